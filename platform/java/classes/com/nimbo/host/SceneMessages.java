package com.nimbo.host;

/**
 * Messages from the host application to named objects of the game's scenes. The game registers the
 * native method when it starts the JVM; a message is queued and delivered on the game's main thread
 * at the start of its next frame, in the order sent.
 */
public final class SceneMessages {
    private SceneMessages() {}

    /** Callable from any Java thread. A null text counts as the empty text. */
    public static native void send(String objectName, String method, String message);
}
