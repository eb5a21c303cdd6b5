package com.nimbo.events;

import java.util.PriorityQueue;
import java.util.concurrent.ScheduledThreadPoolExecutor;
import java.util.concurrent.TimeUnit;
import java.util.function.IntSupplier;

/**
 * When the service's answers go out.
 *
 * <p>Real time (the default): a task runs on the one daemon thread of a scheduled executor once its
 * delay has passed. Manual time: nothing runs by itself; {@link #advance} moves a virtual clock and
 * runs the tasks that come due, in due order (ties in scheduling order), on the caller's thread, and
 * {@link #flush} runs those due now. Either way tasks run one at a time, so answers go out in the
 * order they come due.
 *
 * <p>A task runs holding the service's lock; {@code afterTask} (which sends what the task queued)
 * runs after it without the lock, so a message never goes out while the service's state is locked.
 * {@link #reset} drops every pending task; a task of an earlier reset that is already waiting for
 * the lock sees the new generation and does nothing.
 */
final class Timeline {
    /** Runaway guard: a flush or advance that runs this many tasks stops with an error. */
    static final int MAX_TASKS_PER_CALL = 1_000_000;

    private record Entry(long due, long seq, Runnable task) {}

    private final Object lock;
    private final IntSupplier afterTask;  // sends what the task queued; the number sent
    private final PriorityQueue<Entry> queue =
        new PriorityQueue<>((a, b) -> a.due != b.due ? Long.compare(a.due, b.due) : Long.compare(a.seq, b.seq));
    private boolean manual = false;
    private long virtualNow = 0;  // ms, manual time
    private long startNanos = System.nanoTime();
    private long seq = 0;
    private int generation = 0;
    private int pendingReal = 0;  // scheduled in real time and not yet finished
    private ScheduledThreadPoolExecutor executor;

    Timeline(Object lock, IntSupplier afterTask) {
        this.lock = lock;
        this.afterTask = afterTask;
    }

    /** Milliseconds since the last reset: virtual in manual time. Call holding the lock. */
    long now() {
        return manual ? virtualNow : (System.nanoTime() - startNanos) / 1_000_000;
    }

    boolean manual() {
        return manual;
    }

    int generation() {
        return generation;
    }

    /** Runs the task after this many ms (negative: 0). Call holding the lock. */
    void schedule(long delayMs, Runnable task) {
        long delay = Math.max(0, delayMs);
        if (manual) {
            queue.add(new Entry(virtualNow + delay, seq++, task));
            return;
        }
        if (executor == null) {
            executor = new ScheduledThreadPoolExecutor(1, r -> {
                Thread t = new Thread(r, "nimbo-events-service");
                t.setDaemon(true);
                return t;
            });
            executor.setRemoveOnCancelPolicy(true);
        }
        final int gen = generation;
        ++pendingReal;
        executor.schedule(() -> runReal(gen, task), delay, TimeUnit.MILLISECONDS);
    }

    /** Scheduled tasks not yet run (manual time: queued; real time: not yet finished). */
    int pending() {
        synchronized (lock) {
            return manual ? queue.size() : pendingReal;
        }
    }

    /** Manual time: runs the tasks due now, including those they schedule without delay; the messages sent. */
    int flush() {
        return advance(0);
    }

    /** Manual time: moves the virtual clock ms forward, running the tasks that come due; the messages sent. Real time: 0. */
    int advance(long ms) {
        int count = 0;
        int tasks = 0;
        long target;
        synchronized (lock) {
            if (!manual) return 0;
            target = virtualNow + Math.max(0, ms);
        }
        while (true) {
            synchronized (lock) {
                if (!manual) break;  // reset to real time by a task's message handler
                Entry next = queue.peek();
                if (next == null || next.due > target) {
                    virtualNow = Math.max(virtualNow, target);
                    break;
                }
                queue.poll();
                virtualNow = Math.max(virtualNow, next.due);
                runGuarded(next.task);
            }
            count += afterTask.getAsInt();
            if (++tasks >= MAX_TASKS_PER_CALL)
                throw new IllegalStateException("Event: more than " + MAX_TASKS_PER_CALL + " answers in one call");
        }
        return count;
    }

    /** Real time: waits until no scheduled task is left; false on time-out. Manual time: pending() == 0. */
    boolean awaitIdle(long timeoutMs) throws InterruptedException {
        long deadline = System.nanoTime() + Math.max(0, timeoutMs) * 1_000_000;
        synchronized (lock) {
            if (manual) return queue.isEmpty();
            while (pendingReal > 0) {
                long left = (deadline - System.nanoTime()) / 1_000_000;
                if (left <= 0) return false;
                lock.wait(left);
            }
            return true;
        }
    }

    /** Drops every pending task and starts the clock again at 0, in the given mode. Call holding the lock. */
    void reset(boolean manualTime) {
        ++generation;
        queue.clear();
        if (executor != null) {
            executor.shutdownNow();
            executor = null;
        }
        pendingReal = 0;
        virtualNow = 0;
        startNanos = System.nanoTime();
        manual = manualTime;
        lock.notifyAll();
    }

    private void runReal(int gen, Runnable task) {
        synchronized (lock) {
            if (gen != generation) return;
            runGuarded(task);
        }
        afterTask.getAsInt();
        synchronized (lock) {
            if (gen != generation) return;
            --pendingReal;
            lock.notifyAll();
        }
    }

    private static void runGuarded(Runnable task) {
        try {
            task.run();
        } catch (RuntimeException e) {
            // One broken answer must not stop the ones after it.
            System.err.println(Event.CLASS_NAME + ": a scheduled answer failed: " + e);
        }
    }
}
