package com.nimbo.host;

/**
 * The host application's page opener: the game hands it the addresses it wants shown in the
 * device's browser (a promoted application's page or store page). The host opens them outside the
 * game; here each address is recorded, in the order received, as one JSON line:
 *
 * <pre>{"class": "com.nimbo.host.Browser", "method": "open", "args": ["https://..."]}</pre>
 *
 * Safe to call from any thread.
 */
public final class Browser {
    public static final String CLASS_NAME = "com.nimbo.host.Browser";

    private static final CallRecord record = new CallRecord(CLASS_NAME, null);

    private Browser() {}

    public static void open(String url) {
        record.add("open", url);
    }

    /** The recorded calls, one line each. */
    public static String record() {
        return record.text();
    }

    public static void clearRecord() {
        record.clear();
    }
}
