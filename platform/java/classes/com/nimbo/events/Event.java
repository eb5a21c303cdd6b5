package com.nimbo.events;

import com.nimbo.host.CallRecord;

import com.nimbo.host.SceneMessages;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The host application's events-and-ads service, as a simulated ad network whose behaviour tests
 * script. The game calls the service methods below through the Java bridge; the answers go out
 * later, from the service's own thread, as text messages to named scene objects
 * ({@link SceneMessages#send}), which the engine delivers on its main thread at its next frame.
 *
 * <h2>Where messages go</h2>
 * Messages of an ad kind go to every object registered with {@code addAdListener(object, kind)}
 * for it, once each, in the order registered: interstitial events to "interstitial", rewarded-video
 * events to "rewardedVideo" and "video", share results to "sharing", reachability to "internet",
 * consent events to "policy". With no listener for the kind they go to "VoxEvents", unless
 * {@link #requireListeners}(true). {@code onInterstitialLoaded}/{@code onInterstitialFailed} go to
 * the object of {@code setInterstitialListener}; the answers of {@code disableAd}, {@code enableAd}
 * and the cross clicks to the object and method those calls named.
 *
 * <h2>Time</h2>
 * Every answer is scheduled, never sent inside the call. In real time (the default) answers go out
 * from one daemon thread after their delay in ms. In manual time ({@link #setManualTime}(true))
 * nothing goes out by itself: {@link #flush()} sends what is due now (delay 0, and what those
 * answers schedule without delay), {@link #advance}(ms) moves the service's clock and sends what
 * comes due, in order; scenario tests on the simulated engine clock call them between frames. Both
 * return the number of messages sent. {@link #awaitIdle}(ms) waits in real time until nothing is
 * pending (periodic reachability checks never end; stop them first). {@link #reset()} goes back to
 * real time. A mode switch drops every pending answer (loads and shows in flight start over).
 *
 * <h2>The script (all static, none recorded)</h2>
 * <ul>
 *   <li>{@link #reset()}: every setting below back to its default, nothing pending, no listener,
 *       record and sent messages cleared, real time (the record file stays).
 *   <li>Interstitials: {@link #scriptInterstitial}(available, loadDelayMs, showMs) (default: not
 *       available, 0, 0). An interstitial loads when scripted, when a listener of "interstitial" or
 *       the interstitial listener is set, and again after each close. A load that succeeds makes
 *       {@code isInterstitialReady} true and sends onAdEvent "ready" ("commercialReady" as well with
 *       {@link #setCommercial}(true)) and onInterstitialLoaded; one that fails sends
 *       onInterstitialFailed. {@code showInterstitial} on a ready one sends "imp" at once and
 *       "closed" showMs later; on none it does nothing. {@link #setShowOnNewScene}(true) makes
 *       {@code newScene} show a ready interstitial (default off).
 *       {@link #setInterstitialListenerReady}(ready) is the answer of {@code setInterstitialListener}
 *       (default true).
 *   <li>Rewarded videos: {@link #scriptRewardedVideo}(available, loadDelayMs, showMs, reward,
 *       watchedToEnd) (default: not available, 0, 0, 1, true). Loads like interstitials (listeners
 *       of "rewardedVideo" or "video"); a show sends "imp" at once, then showMs later "success" with
 *       data.reward (only when watched to the end) and "closed".
 *   <li>Banner: {@link #setBannerSize}(w, h) (default 320 x 50); {@link #bannerVisible()} reads
 *       the last {@code setBannerVisible}.
 *   <li>Consent: {@link #setPolicyReady} (default false), {@link #setPolicyLinks}(privacy, eula,
 *       tos), {@link #setRegisterText}; {@code showPolicyContent} / {@code showRegisterPolicyContent}
 *       send "shown" then the answer of {@link #setPolicyAnswer}(event, delayMs) (default
 *       "accepted", 0; the empty event: no answer) with the type "base" / "register";
 *       {@link #policyEvent}(event, type, delayMs) sends any consent event.
 *   <li>Sharing: {@link #setShareResult}(result, errorText) (default "complete", null; a null
 *       errorText leaves the key out).
 *   <li>Reachability: {@link #setReachable} (default true: the answer "true", else "false"),
 *       {@link #setReachabilityAnswer}(text) (any answer text), {@link #setIntervalUnitMs}(ms) (what
 *       one unit of the {@code startInternetChecking} interval lasts, default 1000: seconds; a
 *       period is at least 1 ms). Checking answers at once, then once a period until stopped.
 *   <li>Social networks: {@link #setSocialNetworks}(JSON array text) (default
 *       ["facebook","vk","twitter"]).
 *   <li>Ads switch: {@link #setDisableAdAnswer}, {@link #setEnableAdAnswer} (default "success"; an
 *       answer "success" in any case also switches {@code isAdDisabled} on / off),
 *       {@link #setAdDisabled}.
 *   <li>{@link #setAnswerDelay}(ms): the delay of the share, reachability, disable and enable
 *       answers (default 0).
 *   <li>{@link #crossClick()}: a click on the cross promotion, sent to the object and method of the
 *       last {@code enableCross}; false when there was none.
 *   <li>{@link #sendLater}(object, method, message, delayMs): any message, through the same queue.
 *   <li>Failures: {@link #failNextCall}(message), {@link #failMethod}(method, message): the call
 *       throws a RuntimeException with that message and is not recorded; {@link #clearFailures()}.
 * </ul>
 *
 * <h2>Reading</h2>
 * Every accepted call is recorded, in the order received, as a JSON line
 * {@code {"class": "com.nimbo.events.Event", "method": "share", "args": ["vk", {"k": "v"}]}}
 * (maps as objects sorted by key): {@link #record()}, {@link #recordSize()}, {@link #clearRecord()},
 * and appended to the file of {@link #setRecordFile} (at start: the system property
 * "nimbo.events.record", else "nimbo.analytics.record", which the game sets from its "native_log"
 * setting). {@link #sentMessages()} lists what went out (the latest {@link #SENT_KEPT}, or as many as
 * {@link #setSentKept} says, so that hours of play keep no growing list), one JSON line each
 * ({@code {"object": ..., "method": ..., "message": ..., "thread": ...}}, the thread that sent it:
 * "nimbo-events-service" in real time); {@link #listeners}(kind) gives the
 * objects registered for a kind as a JSON array; {@link #now()} the service's clock in ms.
 *
 * <p>All methods are safe to call from any thread.
 */
public final class Event {
    public static final String CLASS_NAME = "com.nimbo.events.Event";
    public static final String DEFAULT_OBJECT = "VoxEvents";
    public static final String DEFAULT_SOCIAL_NETWORKS = "[\"facebook\",\"vk\",\"twitter\"]";
    static final List<String> KINDS =
        List.of("banner", "interstitial", "video", "rewardedVideo", "sharing", "internet", "policy");

    private enum Phase { IDLE, LOADING, READY, SHOWING }

    /** One ad unit's script and state. */
    private static final class Unit {
        final String bannerType;
        final List<String> listenerKinds;
        boolean available = false;
        long loadDelayMs = 0;
        long showMs = 0;
        Phase phase = Phase.IDLE;
        int loads = 0;  // only the latest load may finish

        Unit(String bannerType, String... listenerKinds) {
            this.bannerType = bannerType;
            this.listenerKinds = List.of(listenerKinds);
        }
    }

    private record Message(int generation, String object, String method, String text) {}

    private static final Object lock = new Object();
    private static final Object sendLock = new Object();
    private static final CallRecord record = new CallRecord(CLASS_NAME, initialRecordFile());
    private static final Timeline timeline = new Timeline(lock, Event::sendQueued);
    private static final List<Message> outbox = new ArrayList<>();
    /** How many of the messages sent {@link #sentMessages()} keeps, the latest ones. */
    public static final int SENT_KEPT = 4096;
    private static final ArrayDeque<String> sent = new ArrayDeque<>();
    private static int sentKept = SENT_KEPT;
    private static final Map<String, String> failingMethods = new HashMap<>();
    private static final Map<String, Set<String>> listeners = new HashMap<>();

    // --- script and state (see defaults())
    private static Unit interstitial;
    private static Unit rewardedVideo;
    private static boolean commercial;
    private static boolean showOnNewScene;
    private static boolean interstitialListenerReady;
    private static String interstitialListener;
    private static int reward;
    private static boolean watchedToEnd;
    private static long lastInterstitialClose;
    private static int interstitialDelay;
    private static boolean requireListeners;
    private static int bannerWidth, bannerHeight;
    private static boolean bannerVisible;
    private static boolean policyReady;
    private static String privacyUrl, eulaUrl, tosUrl, registerText;
    private static String policyAnswer;
    private static long policyAnswerDelayMs;
    private static String shareResult, shareErrorText;
    private static String reachabilityAnswer;
    private static long intervalUnitMs;
    private static int checkingRun;  // a periodic check goes on while its run is the current one
    private static boolean checking;
    private static String socialNetworks;
    private static String disableAdAnswer, enableAdAnswer;
    private static boolean adDisabled;
    private static long answerDelayMs;
    private static String crossObject, crossMethod;
    private static String failNext;

    static {
        defaults();
    }

    private Event() {}

    // ============================================================ the service's calls

    public static void newScene() {
        synchronized (lock) {
            accept("newScene");
            if (showOnNewScene) show(interstitial);
        }
    }

    public static void resumeScene() {
        synchronized (lock) {
            accept("resumeScene");
        }
    }

    public static void pauseScene() {
        synchronized (lock) {
            accept("pauseScene");
        }
    }

    public static void applicationInactive() {
        synchronized (lock) {
            accept("applicationInactive");
        }
    }

    public static boolean addAdListener(String objectName, String kind) {
        synchronized (lock) {
            accept("addAdListener", objectName, kind);
            if (objectName == null || !KINDS.contains(kind)) return false;
            listeners.computeIfAbsent(kind, k -> new LinkedHashSet<>()).add(objectName);
            if (interstitial.listenerKinds.contains(kind)) load(interstitial);
            if (rewardedVideo.listenerKinds.contains(kind)) load(rewardedVideo);
            return true;
        }
    }

    public static boolean removeAdListener(String objectName, String kind) {
        synchronized (lock) {
            accept("removeAdListener", objectName, kind);
            Set<String> objects = listeners.get(kind);
            return objects != null && objects.remove(objectName);
        }
    }

    public static void enableCross(String objectName, String method) {
        synchronized (lock) {
            accept("enableCross", objectName, method);
            crossObject = objectName;
            crossMethod = method;
        }
    }

    public static void disableAd(String objectName, String method) {
        synchronized (lock) {
            accept("disableAd", objectName, method);
            final String answer = disableAdAnswer;
            timeline.schedule(answerDelayMs, () -> {
                if ("success".equalsIgnoreCase(answer)) adDisabled = true;
                post(objectName, method, answer);
            });
        }
    }

    public static void enableAd(String objectName, String method) {
        synchronized (lock) {
            accept("enableAd", objectName, method);
            final String answer = enableAdAnswer;
            timeline.schedule(answerDelayMs, () -> {
                if ("success".equalsIgnoreCase(answer)) adDisabled = false;
                post(objectName, method, answer);
            });
        }
    }

    public static boolean isAdDisabled() {
        synchronized (lock) {
            accept("isAdDisabled");
            return adDisabled;
        }
    }

    public static void setBannerVisible(boolean visible) {
        synchronized (lock) {
            accept("setBannerVisible", visible);
            bannerVisible = visible;
        }
    }

    public static boolean setInterstitialListener(String objectName) {
        synchronized (lock) {
            accept("setInterstitialListener", objectName);
            if (!interstitialListenerReady) return false;
            interstitialListener = objectName;
            if (interstitial.phase == Phase.READY) {
                final String to = objectName;
                timeline.schedule(0, () -> post(to, "onInterstitialLoaded", ""));
            } else {
                load(interstitial);
            }
            return true;
        }
    }

    public static void removeInterstitialListener() {
        synchronized (lock) {
            accept("removeInterstitialListener");
            interstitialListener = null;
        }
    }

    public static boolean isInterstitialReady() {
        synchronized (lock) {
            accept("isInterstitialReady");
            return interstitial.phase == Phase.READY;
        }
    }

    public static boolean isCommercialInterstitialReady() {
        synchronized (lock) {
            accept("isCommercialInterstitialReady");
            return interstitial.phase == Phase.READY && commercial;
        }
    }

    public static void showInterstitial() {
        synchronized (lock) {
            accept("showInterstitial");
            show(interstitial);
        }
    }

    public static boolean setInterstitialDelay(int seconds) {
        synchronized (lock) {
            accept("setInterstitialDelay", seconds);
            if (seconds < 0) return false;
            interstitialDelay = seconds;
            return true;
        }
    }

    /** Seconds. */
    public static int getCurrentInterstitialDelay() {
        synchronized (lock) {
            accept("getCurrentInterstitialDelay");
            return interstitialDelay;
        }
    }

    /** Whole seconds since the last interstitial closed (or since the service started). */
    public static int timeAfterInterstitial() {
        synchronized (lock) {
            accept("timeAfterInterstitial");
            return (int) ((timeline.now() - lastInterstitialClose) / 1000);
        }
    }

    public static void showRewardedVideo() {
        synchronized (lock) {
            accept("showRewardedVideo");
            show(rewardedVideo);
        }
    }

    public static boolean isRewardedVideoReady() {
        synchronized (lock) {
            accept("isRewardedVideoReady");
            return rewardedVideo.phase == Phase.READY;
        }
    }

    /** Pixels. */
    public static int getBannerWidth() {
        synchronized (lock) {
            accept("getBannerWidth");
            return bannerWidth;
        }
    }

    /** Pixels. */
    public static int getBannerHeight() {
        synchronized (lock) {
            accept("getBannerHeight");
            return bannerHeight;
        }
    }

    public static String getPrivacyUrl() {
        synchronized (lock) {
            accept("getPrivacyUrl");
            return privacyUrl;
        }
    }

    public static String getEulaUrl() {
        synchronized (lock) {
            accept("getEulaUrl");
            return eulaUrl;
        }
    }

    public static String getTosUrl() {
        synchronized (lock) {
            accept("getTosUrl");
            return tosUrl;
        }
    }

    public static String getRegisterText() {
        synchronized (lock) {
            accept("getRegisterText");
            return registerText;
        }
    }

    public static void showPolicyContent() {
        synchronized (lock) {
            accept("showPolicyContent");
            showPolicy("base");
        }
    }

    public static void showRegisterPolicyContent() {
        synchronized (lock) {
            accept("showRegisterPolicyContent");
            showPolicy("register");
        }
    }

    public static boolean isPolicyReady() {
        synchronized (lock) {
            accept("isPolicyReady");
            return policyReady;
        }
    }

    public static void checkInternetAccess(String url) {
        synchronized (lock) {
            accept("checkInternetAccess", url);
            timeline.schedule(answerDelayMs, Event::answerReachability);
        }
    }

    /** Checks at once, then every interval units (see setIntervalUnitMs) until stopped. */
    public static void startInternetChecking(String url, int interval) {
        synchronized (lock) {
            accept("startInternetChecking", url, interval);
            final int run = ++checkingRun;
            checking = true;
            final long period = Math.max(1, (long) interval * intervalUnitMs);
            timeline.schedule(answerDelayMs, new Runnable() {
                @Override
                public void run() {
                    if (run != checkingRun) return;
                    answerReachability();
                    timeline.schedule(period, this);
                }
            });
        }
    }

    public static void stopInternetChecking() {
        synchronized (lock) {
            accept("stopInternetChecking");
            ++checkingRun;
            checking = false;
        }
    }

    /** A JSON array of network names. */
    public static String getSocialNetworks() {
        synchronized (lock) {
            accept("getSocialNetworks");
            return socialNetworks;
        }
    }

    public static void share(String network, HashMap<String, String> parameters) {
        synchronized (lock) {
            accept("share", network, parameters == null ? null : new HashMap<>(parameters));
            final String result = shareResult;
            final String errorText = shareErrorText;
            timeline.schedule(answerDelayMs, () -> {
                StringBuilder json = new StringBuilder("{\"network\":");
                json.append(CallRecord.json(network)).append(",\"result\":").append(CallRecord.json(result));
                if (errorText != null) json.append(",\"errorText\":").append(CallRecord.json(errorText));
                deliver(List.of("sharing"), "onShareHandler", json.append('}').toString());
            });
        }
    }

    // ============================================================ the script

    public static void reset() {
        synchronized (sendLock) {
            synchronized (lock) {
                timeline.reset(false);
                outbox.clear();
                record.clear();
                sent.clear();
                sentKept = SENT_KEPT;
                defaults();
            }
        }
    }

    /** Switching drops every pending answer. */
    public static void setManualTime(boolean manual) {
        synchronized (lock) {
            if (manual == timeline.manual()) return;
            timeline.reset(manual);
            outbox.clear();
            lastInterstitialClose = 0;
            // Loads and shows in flight are lost with their answers: those units start over.
            for (Unit unit : List.of(interstitial, rewardedVideo))
                if (unit.phase != Phase.READY) unit.phase = Phase.IDLE;
            checking = false;
            ++checkingRun;
        }
    }

    public static boolean manualTime() {
        synchronized (lock) {
            return timeline.manual();
        }
    }

    /** Manual time: sends what is due now; the number of messages sent. */
    public static int flush() {
        return timeline.flush();
    }

    /** Manual time: moves the service's clock ms forward, sending what comes due; the number sent. */
    public static int advance(int ms) {
        return timeline.advance(ms);
    }

    /** Real time: waits until nothing is pending; false on time-out. */
    public static boolean awaitIdle(int timeoutMs) throws InterruptedException {
        return timeline.awaitIdle(timeoutMs);
    }

    public static int pendingAnswers() {
        return timeline.pending();
    }

    /** The service's clock: ms since the last reset or mode switch. */
    public static int now() {
        synchronized (lock) {
            return (int) timeline.now();
        }
    }

    public static void requireListeners(boolean required) {
        synchronized (lock) {
            requireListeners = required;
        }
    }

    public static void scriptInterstitial(boolean available, int loadDelayMs, int showMs) {
        synchronized (lock) {
            script(interstitial, available, loadDelayMs, showMs);
        }
    }

    public static void setCommercial(boolean isCommercial) {
        synchronized (lock) {
            commercial = isCommercial;
        }
    }

    public static void setShowOnNewScene(boolean show) {
        synchronized (lock) {
            showOnNewScene = show;
        }
    }

    public static void setInterstitialListenerReady(boolean ready) {
        synchronized (lock) {
            interstitialListenerReady = ready;
        }
    }

    public static void scriptRewardedVideo(boolean available, int loadDelayMs, int showMs, int rewardAmount,
                                           boolean toTheEnd) {
        synchronized (lock) {
            reward = rewardAmount;
            watchedToEnd = toTheEnd;
            script(rewardedVideo, available, loadDelayMs, showMs);
        }
    }

    public static void setBannerSize(int width, int height) {
        synchronized (lock) {
            bannerWidth = width;
            bannerHeight = height;
        }
    }

    public static boolean bannerVisible() {
        synchronized (lock) {
            return bannerVisible;
        }
    }

    public static void setPolicyReady(boolean ready) {
        synchronized (lock) {
            policyReady = ready;
        }
    }

    public static void setPolicyLinks(String privacy, String eula, String tos) {
        synchronized (lock) {
            privacyUrl = privacy;
            eulaUrl = eula;
            tosUrl = tos;
        }
    }

    public static void setRegisterText(String text) {
        synchronized (lock) {
            registerText = text;
        }
    }

    public static void setPolicyAnswer(String event, int delayMs) {
        synchronized (lock) {
            policyAnswer = event == null ? "" : event;
            policyAnswerDelayMs = delayMs;
        }
    }

    public static void policyEvent(String event, String type, int delayMs) {
        synchronized (lock) {
            timeline.schedule(delayMs, () -> sendPolicy(event, type));
        }
    }

    public static void setShareResult(String result, String errorText) {
        synchronized (lock) {
            shareResult = result;
            shareErrorText = errorText;
        }
    }

    public static void setReachable(boolean reachable) {
        setReachabilityAnswer(reachable ? "true" : "false");
    }

    public static void setReachabilityAnswer(String text) {
        synchronized (lock) {
            reachabilityAnswer = text == null ? "" : text;
        }
    }

    public static void setIntervalUnitMs(int ms) {
        synchronized (lock) {
            intervalUnitMs = Math.max(0, ms);
        }
    }

    public static boolean isInternetChecking() {
        synchronized (lock) {
            return checking;
        }
    }

    public static void setSocialNetworks(String json) {
        synchronized (lock) {
            socialNetworks = json;
        }
    }

    public static void setDisableAdAnswer(String answer) {
        synchronized (lock) {
            disableAdAnswer = answer == null ? "" : answer;
        }
    }

    public static void setEnableAdAnswer(String answer) {
        synchronized (lock) {
            enableAdAnswer = answer == null ? "" : answer;
        }
    }

    public static void setAdDisabled(boolean disabled) {
        synchronized (lock) {
            adDisabled = disabled;
        }
    }

    public static void setAnswerDelay(int ms) {
        synchronized (lock) {
            answerDelayMs = ms;
        }
    }

    public static boolean crossClick() {
        synchronized (lock) {
            if (crossObject == null || crossMethod == null) return false;
            final String object = crossObject;
            final String method = crossMethod;
            timeline.schedule(0, () -> post(object, method, ""));
            return true;
        }
    }

    public static void sendLater(String object, String method, String message, int delayMs) {
        synchronized (lock) {
            timeline.schedule(delayMs, () -> post(object, method, message));
        }
    }

    public static void failNextCall(String message) {
        synchronized (lock) {
            failNext = message == null ? "" : message;
        }
    }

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

    // --- reading

    /** The record's lines, each ended by a line feed. */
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

    public static String recordFile() {
        return record.file();
    }

    /** The messages sent so far, one JSON line each, ended by a line feed. */
    public static String sentMessages() {
        synchronized (sendLock) {
            StringBuilder out = new StringBuilder();
            for (String line : sent) out.append(line).append('\n');
            return out.toString();
        }
    }

    /** Keeps the latest n messages sent (at least 1) from now on; reset() goes back to SENT_KEPT. */
    public static void setSentKept(int n) {
        synchronized (sendLock) {
            sentKept = Math.max(1, n);
            while (sent.size() > sentKept) sent.removeFirst();
        }
    }

    /** The objects registered for this kind, as a JSON array in registration order. */
    public static String listeners(String kind) {
        synchronized (lock) {
            StringBuilder out = new StringBuilder("[");
            for (String object : listeners.getOrDefault(kind, Set.of())) {
                if (out.length() > 1) out.append(',');
                CallRecord.quote(out, object);
            }
            return out.append(']').toString();
        }
    }

    public static String interstitialListener() {
        synchronized (lock) {
            return interstitialListener == null ? "" : interstitialListener;
        }
    }

    // ============================================================ inner working

    private static String initialRecordFile() {
        String file = System.getProperty("nimbo.events.record");
        return file != null ? file : System.getProperty("nimbo.analytics.record");
    }

    private static void defaults() {
        interstitial = new Unit("interstitial", "interstitial");
        rewardedVideo = new Unit("rewardedVideo", "rewardedVideo", "video");
        commercial = false;
        showOnNewScene = false;
        interstitialListenerReady = true;
        interstitialListener = null;
        reward = 1;
        watchedToEnd = true;
        lastInterstitialClose = 0;
        interstitialDelay = 60;
        requireListeners = false;
        listeners.clear();
        bannerWidth = 320;
        bannerHeight = 50;
        bannerVisible = false;
        policyReady = false;
        privacyUrl = "https://nimbo.example/privacy";
        eulaUrl = "https://nimbo.example/eula";
        tosUrl = "https://nimbo.example/tos";
        registerText = "";
        policyAnswer = "accepted";
        policyAnswerDelayMs = 0;
        shareResult = "complete";
        shareErrorText = null;
        reachabilityAnswer = "true";
        intervalUnitMs = 1000;
        ++checkingRun;
        checking = false;
        socialNetworks = DEFAULT_SOCIAL_NETWORKS;
        disableAdAnswer = "success";
        enableAdAnswer = "success";
        adDisabled = false;
        answerDelayMs = 0;
        crossObject = null;
        crossMethod = null;
        failNext = null;
        failingMethods.clear();
    }

    /** Records a call, or throws its scripted failure. Holding the lock. */
    private static void accept(String method, Object... args) {
        String failure = failingMethods.get(method);
        if (failure == null && failNext != null) {
            failure = failNext;
            failNext = null;
        }
        if (failure != null) throw new RuntimeException(failure);
        record.add(method, args);
    }

    private static void script(Unit unit, boolean available, int loadDelayMs, int showMs) {
        unit.available = available;
        unit.loadDelayMs = loadDelayMs;
        unit.showMs = showMs;
        // A load in progress starts over with the new script.
        if (unit.phase == Phase.LOADING || (!available && unit.phase == Phase.READY)) unit.phase = Phase.IDLE;
        load(unit);
    }

    /** Starts a load unless one is loaded, loading or on screen. */
    private static void load(Unit unit) {
        if (unit.phase != Phase.IDLE) return;
        unit.phase = Phase.LOADING;
        final int load = ++unit.loads;
        timeline.schedule(unit.loadDelayMs, () -> {
            if (load != unit.loads || unit.phase != Phase.LOADING) return;
            if (!unit.available) {
                unit.phase = Phase.IDLE;
                if (unit == interstitial && interstitialListener != null)
                    post(interstitialListener, "onInterstitialFailed", "");
                return;
            }
            unit.phase = Phase.READY;
            adEvent(unit, "ready", null);
            if (unit == interstitial) {
                if (commercial) adEvent(unit, "commercialReady", null);
                if (interstitialListener != null) post(interstitialListener, "onInterstitialLoaded", "");
            }
        });
    }

    private static void show(Unit unit) {
        if (unit.phase != Phase.READY) return;
        unit.phase = Phase.SHOWING;
        final boolean rewarded = unit == rewardedVideo;
        final boolean success = watchedToEnd;
        final int amount = reward;
        timeline.schedule(0, () -> adEvent(unit, "imp", null));
        timeline.schedule(unit.showMs, () -> {
            if (rewarded && success) adEvent(unit, "success", "{\"reward\":" + amount + "}");
            adEvent(unit, "closed", null);
            unit.phase = Phase.IDLE;
            if (!rewarded) lastInterstitialClose = timeline.now();
            load(unit);
        });
    }

    private static void adEvent(Unit unit, String event, String data) {
        StringBuilder json = new StringBuilder("{\"bannerType\":");
        json.append(CallRecord.json(unit.bannerType)).append(",\"event\":").append(CallRecord.json(event));
        if (data != null) json.append(",\"data\":").append(data);
        deliver(unit.listenerKinds, "onAdEvent", json.append('}').toString());
    }

    private static void showPolicy(String type) {
        final String answer = policyAnswer;
        timeline.schedule(0, () -> sendPolicy("shown", type));
        if (!answer.isEmpty()) timeline.schedule(policyAnswerDelayMs, () -> sendPolicy(answer, type));
    }

    private static void sendPolicy(String event, String type) {
        deliver(List.of("policy"), "onPolicyHandler",
                "{\"event\":" + CallRecord.json(event) + ",\"type\":" + CallRecord.json(type) + "}");
    }

    private static void answerReachability() {
        deliver(List.of("internet"), "onInternetConnection", reachabilityAnswer);
    }

    /** To the listeners of these kinds, each once; none: the default object. Holding the lock. */
    private static void deliver(List<String> kinds, String method, String message) {
        Set<String> targets = new LinkedHashSet<>();
        for (String kind : kinds) targets.addAll(listeners.getOrDefault(kind, Set.of()));
        if (targets.isEmpty() && !requireListeners) targets.add(DEFAULT_OBJECT);
        for (String object : targets) post(object, method, message);
    }

    /** Queues a message; it goes out when the running answer ends. Holding the lock. */
    private static void post(String object, String method, String message) {
        outbox.add(new Message(timeline.generation(), object, method, message == null ? "" : message));
    }

    /** Sends the queued messages, outside the service's lock, in order; the number sent. */
    private static int sendQueued() {
        int count = 0;
        synchronized (sendLock) {
            List<Message> batch;
            int gen;
            synchronized (lock) {
                batch = new ArrayList<>(outbox);
                outbox.clear();
                gen = timeline.generation();
            }
            for (Message m : batch) {
                if (m.generation != gen) continue;  // a reset came in between
                try {
                    SceneMessages.send(m.object, m.method, m.text);
                } catch (RuntimeException | UnsatisfiedLinkError e) {
                    System.err.println(CLASS_NAME + ": cannot send " + m.method + " to " + m.object + ": " + e);
                }
                while (sent.size() >= sentKept) sent.removeFirst();
                sent.addLast("{\"object\": " + CallRecord.json(m.object) + ", \"method\": " + CallRecord.json(m.method)
                         + ", \"message\": " + CallRecord.json(m.text) + ", \"thread\": "
                         + CallRecord.json(Thread.currentThread().getName()) + "}");
                ++count;
            }
        }
        return count;
    }
}
