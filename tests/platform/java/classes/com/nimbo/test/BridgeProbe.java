package com.nimbo.test;

import com.nimbo.host.SceneMessages;
import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/** Static methods of every argument and result kind the Java bridge handles, for its tests. */
public final class BridgeProbe {
    private static String stored = "";
    private static final List<WeakReference<Object>> tracked = new ArrayList<>();

    private BridgeProbe() {}

    public static void store(String text) {
        stored = text;
    }

    public static String stored() {
        return stored;
    }

    public static boolean negate(boolean value) {
        return !value;
    }

    public static int add(int a, int b) {
        return a + b;
    }

    public static int pick(boolean first, int a, int b) {
        return first ? a : b;
    }

    public static String echo(String text) {
        return text;
    }

    public static String nothing() {
        return null;
    }

    /** Every kind in one call, so a swapped or mistyped argument shows. */
    public static String mix(String text, boolean flag, int number, Object object) {
        return text + "|" + flag + "|" + number + "|" + (object == null ? "null" : object.getClass().getName() + ":" + object);
    }

    public static HashMap<String, String> pair(String key, String value) {
        HashMap<String, String> map = new HashMap<>();
        map.put(key, value);
        return map;
    }

    public static int codeUnits(String text) {
        return text.length();
    }

    public static void fail(String message) {
        throw new IllegalStateException(message);
    }

    public static int failWithoutMessage() {
        throw new UnsupportedOperationException();
    }

    public static int size(HashMap<String, String> map) {
        return map.size();
    }

    /**
     * Remembers its argument weakly (a map with its keys and values) and answers a new text, also
     * remembered weakly: whatever the bridge still holds stays alive.
     */
    public static String track(Object object) {
        String answer = new String(object + "!");
        synchronized (tracked) {
            tracked.add(new WeakReference<>(object));
            if (object instanceof Map<?, ?> map) {
                for (Map.Entry<?, ?> e : map.entrySet()) {
                    tracked.add(new WeakReference<>(e.getKey()));
                    tracked.add(new WeakReference<>(e.getValue()));
                }
            }
            tracked.add(new WeakReference<>(answer));
        }
        return answer;
    }

    /** How many remembered objects are still alive after a few full collections. */
    public static int trackedAlive() {
        int alive = 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            System.gc();
            alive = 0;
            synchronized (tracked) {
                for (WeakReference<Object> ref : tracked)
                    if (ref.get() != null) ++alive;
            }
            if (alive == 0) break;
        }
        return alive;
    }

    public static void clearTracked() {
        synchronized (tracked) {
            tracked.clear();
        }
    }

    /** Sends `count` messages "0", "1", ... from a new Java thread and waits until it is done. */
    public static boolean sendFromThread(String objectName, String method, int count) throws InterruptedException {
        Thread sender = new Thread(() -> {
            for (int i = 0; i < count; ++i) SceneMessages.send(objectName, method, Integer.toString(i));
        }, "probe-sender");
        sender.start();
        sender.join();
        return true;
    }

    /** Sends one message from a new Java thread, null texts allowed. */
    public static void sendOneFromThread(String objectName, String method, String message) throws InterruptedException {
        Thread sender = new Thread(() -> SceneMessages.send(objectName, method, message), "probe-sender");
        sender.start();
        sender.join();
    }
}
