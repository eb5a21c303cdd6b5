#pragma once
// The hidden on-screen log console. An invisible tap button (ButtonLogger) asks for it after six
// taps; the first time, an access-code prompt shows, and once the right code is typed the device
// remembers (preference key "VoxLogger" = "true") and later requests show or hide the window at once.
// The window lists the stored records (all, or collapsed with counts), with a row of controls:
// size (full screen / half), collapse, stack traces, clear, and close (which forgets the device).
//
// The records are process-wide: VoxLogger::HandleLog fills `logs` and `collapsedLogs`, attached to
// the engine log while the window may show, and fed directly while the plug-in bootstrap starts.
// The handler stores records on the main thread only and keeps no lock: lines written on other
// threads while it listens wait in a queue and are stored, in the order written, at the console's
// next frame (or before the main thread's next line, whichever comes first).
//
// The access code is configuration, never part of the program: the setting "console_access_code"
// (environment MR_CONSOLE_ACCESS_CODE) when set and not blank, else the first line of the raw file
// "console_access.txt" shipped with the content (content/raw/), a default meant for development
// builds; release builds set the setting or ship their own file. Surrounding white space is ignored;
// without a code the prompt accepts nothing. The code is read when the prompt opens, and is never
// logged or drawn: the prompt's field shows one '*' per typed character, labelled beside it.
//
// The check-box pictures are the PNG files "Image/checkbox_false.png" and "Image/checkbox_true.png"
// of the content folders (the text resources only hold UTF-8 text, so the image bytes live beside
// them as files). They are decoded once into textures and registered in the engine's asset cache
// under their resource path, which is also the picture name the toggles hand to the interface. A
// missing or broken picture is logged as a warning and the toggle is drawn without it.
//
// Decisions beyond the usual console: lowering `lineSize` trims both lists to the new size (at the
// next frame or record); a `lineSize` below 1 keeps nothing; while `enableConsole` is off a pending
// open request is dropped too, so taps made then never open anything later; a destroyed console
// stops listening to the engine log.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "platform/gui/gui.h"
#include "platform/ui/texture.h"
#include "sdk/foundation/vox_logger.h"

namespace platform {
class Resources;
}

class VoxLoggerConsole : public platform::ComponentOf<VoxLoggerConsole> {
public:
    // One stored record.
    struct Log {
        std::string timestamp;   // "[date time] " taken from the text, or empty
        std::string message;     // the text after the timestamp
        std::string stackTrace;  // empty on desktop
        LogType type = LogType::Log;
        std::int32_t logCount = 1;  // stored records with the same message and stack trace
    };
    enum class WindowSize { FullScreen = 0, HalfSize = 1 };

    static constexpr int WINDOW_ID = 123456;
    static constexpr const char* PREFS_KEY = "VoxLogger";  // "true": the device may show it
    static constexpr const char* ACCESS_CODE_SETTING = "console_access_code";  // wins over the file
    static constexpr const char* ACCESS_CODE_FILE = "console_access.txt";      // in the raw-files folder
    static constexpr const char* CHECKBOX_FALSE = "Image/checkbox_false";
    static constexpr const char* CHECKBOX_TRUE = "Image/checkbox_true";
    static constexpr int PASSWORD_FONT_SIZE = 40;                       // pixels
    static constexpr int PASSWORD_MAX_LENGTH = 25;                      // characters
    static constexpr const char* PROMPT_LABEL = "Console access code";  // beside the masked field

    // --- process-wide state
    static inline platform::Ref<VoxLoggerConsole> Instance;  // the live console; null when none
    static inline std::int32_t lineSize = 300;               // most records kept in each list
    static inline bool customCodeEnable = false;  // set by the bootstrap: the cc… overrides apply
    static inline bool customCodeIsInit = false;  // set by the bootstrap once it has started
    static inline bool ccEnableConsole = true;    // overrides, pushed by the bootstrap every frame
    static inline std::int32_t ccFontSize = 25;
    static inline std::int32_t ccLineSize = 300;
    static inline bool voxLoggerEnable = false;                  // a pending open request from the tap button
    static inline std::optional<std::deque<Log>> logs;           // created on first use
    static inline std::optional<std::deque<Log>> collapsedLogs;  // one record per message and stack trace
    // The decoded check-box pictures; null until loaded, or when missing.
    static inline std::shared_ptr<const platform::Texture> checkboxFalse;
    static inline std::shared_ptr<const platform::Texture> checkboxTrue;
    static inline const platform::GuiContent clearLabel{"Clear", "", "Clear the contents of the console."};
    static inline const platform::GuiContent stackTraceLabel{"StackTrace", "", "Show log stack traces."};
    static inline const platform::GuiContent collapseLabel{"Collapse", "", "Hide repeated messages."};
    static inline const platform::GuiContent closeLabel{"Close", "", "Close console window."};

    // --- per component
    bool enableConsole = true;
    std::int32_t fontSize = 25;  // pixels, of the record lines
    bool visible = false;        // the window shows
    bool password = false;       // the access-code prompt shows
    bool isCollapsed = false;
    bool showStackTrace = false;
    WindowSize windowSize = WindowSize::FullScreen;
    std::string passwordForConsole;  // typed so far
    platform::Rect titleBarRect;     // drag strip: (0, 0, 10000, screen width / 20), taken on creation
    platform::Rect windowRect;       // pixels; empty until first shown, then where the user left it
    float bannerSpace = 0;           // pixels kept free for a banner
    std::int32_t margin = 20;        // pixels around the window
    std::string windowTitle = "VoxLoggerConsole";
    std::optional<platform::GuiStyle> labelStyle;   // record lines; made on first use
    std::optional<platform::GuiStyle> buttonStyle;  // the row of controls; made on first use
    platform::Vec2 scrollPosition{0, 0};            // pixels into the list
    bool followLatest = true;                       // the list stays scrolled to the newest record

    VoxLoggerConsole() = default;
    VoxLoggerConsole(const VoxLoggerConsole& other);  // settings only, no access code

    // Takes the overrides, checks whether this device may show the console (then it shows at once
    // and records), and loads the check-box pictures. Run when the console starts.
    void Init();
    // Handles an open request: shows or hides the window on a remembered device, else shows or
    // hides the access-code prompt. Nothing while enableConsole is off.
    void Enable();
    // Empties both lists.
    static void ClearLogs();

    // The record handler on the engine log's notification, at most once.
    static void AttachHandler();
    static void DetachHandler();
    static bool HandlerAttached();
    // Stores the lines other threads wrote since the last call (main thread; run every frame).
    static void HandlePendingLogs();

    // Loads (once) the two check-box pictures; a missing or broken one stays null.
    static void LoadPictures(platform::Resources& resources);

    // TESTS ONLY: back to the state of a fresh process (detaches the handler, drops the records).
    static void ResetForTests();

    void awake() override;
    void start() override;
    void update() override;
    void on_gui(platform::Gui& gui) override;
    void on_destroy() override;

private:
    bool IsInstance() const { return Instance.get() == this; }
    void TakeOverrides();
    void DrawPrompt(platform::Gui& gui);
    void DrawWindow(platform::Gui& gui);
    void DrawContents(platform::Gui& gui);
    void DrawRecords(platform::Gui& gui, const platform::Rect& view);
    void DrawControls(platform::Gui& gui, float top);
    void Forget();  // the close button
    std::string ReadAccessCode() const;

    std::string accessCode_;  // while the prompt shows
    bool picturesTried_ = false;
};
