package com.nimbo.analytics;

import com.nimbo.host.CallRecord;

import java.util.HashMap;
import java.util.Map;

/**
 * The host application's analytics service. It records every call it accepts, in the order
 * received, as one JSON line:
 *
 * <pre>{"class": "com.nimbo.analytics.EventGenerator", "method": "generateLogEvent", "args": ["x"]}</pre>
 *
 * Ints are numbers, texts JSON strings, maps JSON objects. A HashMap keeps no order of its own, so a
 * map's entries are written sorted by key (the same map always gives the same line).
 *
 * The record stays in memory until {@link #clearRecord()} and is also appended to a file: the one
 * named by the system property "nimbo.analytics.record" at start, or by {@link #setRecordFile}. A
 * failed write is reported on standard error; the call still counts.
 *
 * Failures can be scripted ({@link #failNextCall}, {@link #failMethod}): the call then throws a
 * RuntimeException with the given message and is not recorded.
 *
 * All methods are safe to call from any thread.
 */
public final class EventGenerator {
    public static final String CLASS_NAME = "com.nimbo.analytics.EventGenerator";
    public static final String RECORD_PROPERTY = "nimbo.analytics.record";

    private static final Object lock = new Object();
    private static final CallRecord record = new CallRecord(CLASS_NAME, System.getProperty(RECORD_PROPERTY));
    private static final Map<String, String> failingMethods = new HashMap<>();
    private static String failNext = null;

    private EventGenerator() {}

    // --- the service's calls

    public static void generateStartSceneEvent(int sceneId, String sceneName) {
        accept("generateStartSceneEvent", sceneId, sceneName);
    }

    public static void generateButtonClickEvent(String buttonName) {
        accept("generateButtonClickEvent", buttonName);
    }

    public static void generateGameOverEvent(String mode) {
        accept("generateGameOverEvent", mode);
    }

    public static void generateLootAppendEvent(String name, int volume) {
        accept("generateLootAppendEvent", name, volume);
    }

    public static void generateLootConsumeEvent(String name, String target, int volume) {
        accept("generateLootConsumeEvent", name, target, volume);
    }

    public static void generateStartLevelEvent(String levelName, String mode) {
        accept("generateStartLevelEvent", levelName, mode);
    }

    public static void generateWinLevelEvent(String levelName, String mode) {
        accept("generateWinLevelEvent", levelName, mode);
    }

    public static void generateLevelLoseEvent(String levelName, String mode) {
        accept("generateLevelLoseEvent", levelName, mode);
    }

    public static void generateLogEvent(String eventName) {
        accept("generateLogEvent", eventName);
    }

    public static void generateLogEvent(String eventName, HashMap<String, String> data) {
        accept("generateLogEvent", eventName, data);
    }

    public static void generateLogTimedEvent(String eventName) {
        accept("generateLogTimedEvent", eventName);
    }

    public static void generateLogTimedEvent(String eventName, HashMap<String, String> data) {
        accept("generateLogTimedEvent", eventName, data);
    }

    public static void generateEndTimedEvent(String eventName) {
        accept("generateEndTimedEvent", eventName);
    }

    public static void generateSetCustomData(HashMap<String, String> data) {
        accept("generateSetCustomData", data);
    }

    public static void generateSetProperty(String property, String value) {
        accept("generateSetProperty", property, value);
    }

    public static void generateSetUserProperties(String properties) {
        accept("generateSetUserProperties", properties);
    }

    // --- reading and scripting, for tests and tools

    /** The record's lines, each ended by a line feed; empty when nothing was recorded. */
    public static String record() {
        return record.text();
    }

    public static int recordSize() {
        return record.size();
    }

    public static void clearRecord() {
        record.clear();
    }

    /** Later calls are appended to this file as well; null or empty: no file. */
    public static void setRecordFile(String path) {
        record.setFile(path);
    }

    /** The record file's path, or the empty text. */
    public static String recordFile() {
        return record.file();
    }

    /** The next call of any service method throws a RuntimeException with this message. */
    public static void failNextCall(String message) {
        synchronized (lock) {
            failNext = message == null ? "" : message;
        }
    }

    /** Every call of the named service method throws a RuntimeException with this message. */
    public static void failMethod(String method, String message) {
        synchronized (lock) {
            failingMethods.put(method, message == null ? "" : message);
        }
    }

    public static void clearFailures() {
        synchronized (lock) {
            failNext = null;
            failingMethods.clear();
        }
    }

    /** Back to the state of a fresh start: no record, no scripted failure (the record file stays). */
    public static void reset() {
        record.clear();
        synchronized (lock) {
            failNext = null;
            failingMethods.clear();
        }
    }

    // --- inner working

    private static void accept(String method, Object... args) {
        synchronized (lock) {
            String failure = failingMethods.get(method);
            if (failure == null && failNext != null) {
                failure = failNext;
                failNext = null;
            }
            if (failure != null) throw new RuntimeException(failure);
        }
        record.add(method, args);
    }
}
