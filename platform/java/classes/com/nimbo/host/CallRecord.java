package com.nimbo.host;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.util.AbstractMap;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/**
 * The calls a host service accepted (the analytics and the events-and-ads services share this), in the order received, one JSON line each:
 *
 * <pre>{"class": "com.nimbo.events.Event", "method": "share", "args": ["vk", {"text": "hi"}]}</pre>
 *
 * Ints and booleans are JSON numbers and booleans, texts JSON strings, null is null, maps JSON
 * objects with their entries sorted by key (a HashMap keeps no order of its own, so the same map
 * always gives the same line). The lines stay in memory until cleared and are also appended to a
 * file, when one is set. Safe to use from any thread.
 */
public final class CallRecord {
    private final String className;
    private final List<String> lines = new ArrayList<>();
    private Path file;

    public CallRecord(String className, String file) {
        this.className = className;
        this.file = pathOf(file);
    }

    public synchronized void add(String method, Object... args) {
        String line = line(method, args);
        lines.add(line);
        if (file != null) append(file, line);
    }

    /** The lines, each ended by a line feed; empty when nothing was recorded. */
    public synchronized String text() {
        StringBuilder out = new StringBuilder();
        for (String line : lines) out.append(line).append('\n');
        return out.toString();
    }

    public synchronized int size() {
        return lines.size();
    }

    public synchronized void clear() {
        lines.clear();
    }

    /** Null or empty: no file. */
    public synchronized void setFile(String path) {
        file = pathOf(path);
    }

    public synchronized String file() {
        return file == null ? "" : file.toString();
    }

    private static Path pathOf(String path) {
        return path == null || path.isEmpty() ? null : Paths.get(path);
    }

    private void append(Path to, String line) {
        try {
            Files.write(to, (line + "\n").getBytes(StandardCharsets.UTF_8), StandardOpenOption.CREATE,
                        StandardOpenOption.APPEND);
        } catch (IOException e) {
            // The call still counts; the record file is a convenience for tools.
            System.err.println(className + ": cannot write the record file " + to + ": " + e);
        }
    }

    String line(String method, Object... args) {
        StringBuilder out = new StringBuilder();
        out.append("{\"class\": ");
        quote(out, className);
        out.append(", \"method\": ");
        quote(out, method);
        out.append(", \"args\": [");
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) out.append(", ");
            value(out, args[i]);
        }
        return out.append("]}").toString();
    }

    /** A value as JSON, the way the record writes it. */
    public static String json(Object v) {
        StringBuilder out = new StringBuilder();
        value(out, v);
        return out.toString();
    }

    private static void value(StringBuilder out, Object v) {
        if (v == null) {
            out.append("null");
        } else if (v instanceof Integer || v instanceof Long || v instanceof Short || v instanceof Byte
                   || v instanceof Boolean) {
            out.append(v);
        } else if (v instanceof Map<?, ?> map) {
            List<Map.Entry<String, Object>> entries = new ArrayList<>();
            for (Map.Entry<?, ?> e : map.entrySet())
                entries.add(new AbstractMap.SimpleEntry<>(String.valueOf(e.getKey()), e.getValue()));
            entries.sort(Map.Entry.comparingByKey());
            out.append('{');
            boolean first = true;
            for (Map.Entry<String, Object> e : entries) {
                if (!first) out.append(", ");
                first = false;
                quote(out, e.getKey());
                out.append(": ");
                value(out, e.getValue());
            }
            out.append('}');
        } else {
            quote(out, v.toString());
        }
    }

    public static void quote(StringBuilder out, String s) {
        out.append('"');
        for (int i = 0; i < s.length(); ++i) {
            char c = s.charAt(i);
            switch (c) {
                case '"' -> out.append("\\\"");
                case '\\' -> out.append("\\\\");
                case '\n' -> out.append("\\n");
                case '\r' -> out.append("\\r");
                case '\t' -> out.append("\\t");
                case '\b' -> out.append("\\b");
                case '\f' -> out.append("\\f");
                default -> {
                    if (c < 0x20 || c == 0x2028 || c == 0x2029) out.append(String.format("\\u%04x", (int) c));
                    else out.append(c);
                }
            }
        }
        out.append('"');
    }
}
