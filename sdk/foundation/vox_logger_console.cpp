/*
 * Runs the on-screen log console: it listens to the engine log, asks for an access code and draws
 * the stored records with their controls. One component claims Instance in start, and Init
 * restores visibility from a saved preference. Enable then switches the window, or the code prompt
 * while that preference is absent, and on_gui draws whichever is active. Lines from the attaching
 * thread go straight to VoxLogger::HandleLog; those from other threads wait in a locked queue
 * until that thread drains it. The record lists and lineSize are static and shared with HandleLog,
 * so update trims them to the current limit.
 */
#include "sdk/foundation/vox_logger_console.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "sdk/foundation/vox_console_pictures.h"

using platform::Gui;
using platform::GuiContent;
using platform::Rect;

namespace {

// Holds a value exactly while the listener is registered; attaching and detaching both test it, so
// repeated calls do nothing.
std::optional<platform::Log::ListenerId> g_listener;

// Lines that other threads (the song decoder, the analytics bridge) wrote while the handler listened:
// the handler keeps no lock, so they wait here for the main thread, which stores them in the order
// they were written before any line of its own.
std::mutex g_pending_mutex;
std::vector<platform::LogRecord> g_pending;

void store(const platform::LogRecord& record) {
    VoxLogger::Logger().HandleLog(record.message, record.stack, ToLogType(record.level));
}

const VoxLogger& console_logger() {
    static const VoxLogger logger("VoxLoggerConsole: ");
    return logger;
}

// Also strips '\r', which getline leaves at the end of a line from a file with Windows line ends.
// Text of blanks alone gives an empty string.
std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

platform::Color line_color(LogType type) {
    switch (type) {
        case LogType::Error:
        case LogType::Exception:
            return {1, 0, 0, 1};
        case LogType::Warning:
            return {1, 1, 0, 1};
        default:
            return {1, 1, 1, 1};
    }
}

// Gives an empty name while the matching picture isn't loaded, so the toggle is drawn without
// naming a missing picture.
std::string picture_name(bool ticked) {
    const auto& texture = ticked ? VoxLoggerConsole::checkboxTrue : VoxLoggerConsole::checkboxFalse;
    return texture ? (ticked ? VoxLoggerConsole::CHECKBOX_TRUE : VoxLoggerConsole::CHECKBOX_FALSE) : "";
}

// A negative lineSize counts as 0 and empties both lists. When the limit falls from 300 to 120
// with 200 records stored, the oldest 80 go.
void trim_to_line_size() {
    const auto keep = static_cast<std::size_t>(std::max<std::int32_t>(VoxLoggerConsole::lineSize, 0));
    for (auto* list : {&VoxLoggerConsole::logs, &VoxLoggerConsole::collapsedLogs})
        if (*list && (*list)->size() > keep)
            (*list)->erase((*list)->begin(),
                           (*list)->begin() + static_cast<std::ptrdiff_t>((*list)->size() - keep));
}

}  // namespace

// Copies the settings alone. Members not named here, such as the typed password, the access code
// and the scroll position, start at their defaults in the copy.
VoxLoggerConsole::VoxLoggerConsole(const VoxLoggerConsole& other)
    : platform::ComponentOf<VoxLoggerConsole>(other),
      enableConsole(other.enableConsole),
      fontSize(other.fontSize),
      isCollapsed(other.isCollapsed),
      showStackTrace(other.showStackTrace),
      windowSize(other.windowSize),
      margin(other.margin),
      windowTitle(other.windowTitle) {}

// --- the record handler on the engine log ----------------------------------------------------------------

void VoxLoggerConsole::AttachHandler() {
    if (g_listener) return;
    // The thread that attaches is taken as the main one, so this must be called from the thread
    // that updates and draws the console. Records from any other thread are only queued, as the
    // lists have no lock.
    g_listener =
        platform::Log::instance().add_listener([main = std::this_thread::get_id()](const auto& record) {
            if (std::this_thread::get_id() != main) {
                std::lock_guard lock(g_pending_mutex);
                g_pending.push_back(record);
                return;
            }
            // Draining first keeps the order: lines queued earlier by other threads are stored
            // before this one.
            HandlePendingLogs();
            store(record);
        });
}

void VoxLoggerConsole::DetachHandler() {
    if (!g_listener) return;
    platform::Log::instance().remove_listener(*g_listener);
    g_listener.reset();
    HandlePendingLogs();  // written while it listened
}

void VoxLoggerConsole::HandlePendingLogs() {
    std::vector<platform::LogRecord> lines;
    {
        // The queue is swapped out under the lock and stored after it is released. Storing can
        // fail and log, which re-enters the listener and this method; with the mutex still held,
        // that would lock the thread against itself.
        std::lock_guard lock(g_pending_mutex);
        lines.swap(g_pending);
    }
    for (const auto& record : lines) store(record);
}

bool VoxLoggerConsole::HandlerAttached() { return g_listener.has_value(); }

// Empties the lists but leaves them in place, unlike the reset in update that removes them.
void VoxLoggerConsole::ClearLogs() {
    if (logs) logs->clear();
    if (collapsedLogs) collapsedLogs->clear();
}

void VoxLoggerConsole::LoadPictures(platform::Resources& resources) {
    if (!checkboxFalse) checkboxFalse = load_console_picture(resources, CHECKBOX_FALSE, console_logger());
    if (!checkboxTrue) checkboxTrue = load_console_picture(resources, CHECKBOX_TRUE, console_logger());
}

void VoxLoggerConsole::ResetForTests() {
    // Detaching comes first because it may drain queued lines into the lists, which are reset
    // further down.
    DetachHandler();
    {
        std::lock_guard lock(g_pending_mutex);
        g_pending.clear();
    }
    Instance = nullptr;
    lineSize = 300;
    customCodeEnable = false;
    customCodeIsInit = false;
    ccEnableConsole = true;
    ccFontSize = 25;
    ccLineSize = 300;
    voxLoggerEnable = false;
    logs.reset();
    collapsedLogs.reset();
    checkboxFalse.reset();
    checkboxTrue.reset();
}

// --- life cycle -------------------------------------------------------------------------------------------

void VoxLoggerConsole::awake() {
    // The drag strip is a twentieth of the screen width high, by integer division: 54 on a screen
    // 1080 wide.
    titleBarRect = {0, 0, 10000, static_cast<float>(engine().device().screen_width() / 20)};
}

void VoxLoggerConsole::start() {
    // A second console destroys its own object and returns before Init, so the shared settings and
    // the handler of the first one stay untouched.
    if (Instance && !IsInstance()) {
        engine().destroy(game_object());
        return;
    }
    Instance = this;
    engine().dont_destroy_on_load(game_object());
    Init();
}

void VoxLoggerConsole::on_destroy() {
    // A duplicate destroyed by start must not detach the handler that the live console still uses.
    if (!IsInstance()) return;
    DetachHandler();
    Instance = nullptr;
}

// Called from Init and on every update, so while customCodeEnable is set these values replace the
// component's own and a change takes effect while running.
void VoxLoggerConsole::TakeOverrides() {
    enableConsole = ccEnableConsole;
    lineSize = ccLineSize;
    fontSize = ccFontSize;
}

void VoxLoggerConsole::Init() {
    if (customCodeEnable) TakeOverrides();
    if (!enableConsole) {
        DetachHandler();
        return;
    }
    password = false;
    // Only the presence of the key counts, not its value. DrawPrompt writes it after the right
    // code and Forget removes it.
    visible = engine().prefs().has_key(PREFS_KEY);
    if (visible) AttachHandler();
    LoadPictures(engine().resources());
    picturesTried_ = true;
}

void VoxLoggerConsole::update() {
    if (!IsInstance()) return;
    if (customCodeEnable) TakeOverrides();
    if (!enableConsole) {
        visible = false;
        password = false;
        passwordForConsole.clear();
        accessCode_.clear();
        voxLoggerEnable = false;
        // Detaching can still store queued lines, so it must come before the two resets or the
        // lists would be created again.
        DetachHandler();
        logs.reset();
        collapsedLogs.reset();
        return;
    }
    // Draining precedes trimming, so the lists meet the limit at the end of the update. This also
    // picks up lines from other threads when the main thread logs nothing.
    HandlePendingLogs();
    trim_to_line_size();
}

void VoxLoggerConsole::Enable() {
    if (!enableConsole) return;
    // Starts from the detached state; only the branch that shows the window attaches again, so a
    // console hidden here stops listening.
    DetachHandler();
    // Clears the request that on_gui acts on, so one request toggles once and not on every GUI
    // pass.
    voxLoggerEnable = false;
    if (engine().prefs().has_key(PREFS_KEY)) {
        visible = !visible;
        if (visible) AttachHandler();
        return;
    }
    // Without the saved key, the call opens or closes the prompt instead of the window. The code
    // is read afresh at each opening and dropped at closing, so a changed setting applies the next
    // time.
    password = !password;
    passwordForConsole.clear();
    if (password)
        accessCode_ = ReadAccessCode();
    else
        accessCode_.clear();
}

// The setting wins over the file, and a blank setting counts as not set. Only the file's first
// line is read. An empty result means that no code was found, and DrawPrompt never accepts it.
std::string VoxLoggerConsole::ReadAccessCode() const {
    if (auto set = platform::settings::get(ACCESS_CODE_SETTING)) {
        std::string code = trimmed(*set);
        if (!code.empty()) return code;
    }
    // Declared outside the try block so that the error below can name the full path; it stays
    // empty when looking up the path threw.
    std::string file;
    try {
        file = engine().resources().raw_file(ACCESS_CODE_FILE).string();
        std::ifstream in(file);
        std::string line;
        if (in && std::getline(in, line)) {
            std::string code = trimmed(line);
            if (!code.empty()) return code;
        }
    } catch (const std::exception&) {
        // reported below, by name only
    }
    console_logger().LogError("no access code configured: the setting " + std::string(ACCESS_CODE_SETTING) +
                              " is not set and " + (file.empty() ? std::string(ACCESS_CODE_FILE) : file) +
                              " holds none; the console cannot be unlocked");
    return {};
}

// --- drawing ----------------------------------------------------------------------------------------------

void VoxLoggerConsole::on_gui(Gui& gui) {
    if (!IsInstance()) return;
    // Handled before drawing, so the prompt or window appears in the same pass as the request.
    if (voxLoggerEnable) Enable();
    if (password)
        DrawPrompt(gui);
    else if (visible)
        DrawWindow(gui);
}

void VoxLoggerConsole::DrawPrompt(Gui& gui) {
    const int w = gui.screen_width(), h = gui.screen_height();
    platform::GuiStyle style = gui.skin().text_field;
    style.font_size = PASSWORD_FONT_SIZE;
    // Integer division gives whole pixels: on 1920 by 1080 the field is at 12, 10 and measures 274
    // by 54. The label then starts at 12 + 274 + 12 = 298.
    const Rect field{static_cast<float>(w / 150), static_cast<float>(h / 100), static_cast<float>(w / 7),
                     static_cast<float>(h / 20)};
    // what the field asks for, on its row to the right (the field itself only shows stars)
    platform::GuiStyle labelStyle = gui.skin().box;
    labelStyle.font_size = PASSWORD_FONT_SIZE;
    labelStyle.align = platform::Align::middle_left;
    const float gap = field.x;
    const float labelWidth = gui.text_size(PROMPT_LABEL, labelStyle).x + 2 * PASSWORD_FONT_SIZE / 2.f;
    gui.box(Rect{field.x + field.width + gap, field.y, labelWidth, field.height}, PROMPT_LABEL, labelStyle);
    passwordForConsole = gui.password_field(field, passwordForConsole, PASSWORD_MAX_LENGTH, style);
    // The empty test is essential: without a configured code, the still empty field would equal
    // the empty code and unlock the console at once.
    if (accessCode_.empty() || passwordForConsole != accessCode_) return;
    password = false;
    passwordForConsole.clear();
    accessCode_.clear();
    visible = !visible;
    auto& prefs = engine().prefs();
    // Written and saved at once, so later starts and calls to Enable skip the prompt.
    prefs.set_string(PREFS_KEY, "true");
    prefs.save();
    AttachHandler();
}

void VoxLoggerConsole::DrawWindow(Gui& gui) {
    // Covers a console whose Init returned early because it was disabled. The flag is set whatever
    // the outcome, so a missing picture isn't looked up again on every pass.
    if (!picturesTried_) {
        LoadPictures(engine().resources());
        picturesTried_ = true;
    }
    const int w = gui.screen_width(), h = gui.screen_height();
    const auto m = static_cast<float>(margin);
    // Placed only once; later passes recompute the size but keep the position that gui.window
    // returned, so a dragged window stays where it was put.
    if (windowRect.empty()) windowRect = {m, m, static_cast<float>(w) - 2 * m, static_cast<float>(h) - 2 * m};
    const bool half = windowSize == WindowSize::HalfSize;
    if (w < h) {
        bannerSpace = windowRect.height / 15;
        windowRect.height =
            half ? static_cast<float>(h / 2) - 2 * m : static_cast<float>(h) - 2 * m - bannerSpace;
    } else {
        // In landscape, half size halves the width; in portrait it halves the height. Full screen
        // at 1920 by 1080 with margin 20 gives a width of 1880, a bannerSpace of about 125 and a
        // height of about 915.
        bannerSpace = windowRect.width / 15;
        windowRect.width = static_cast<float>(half ? w / 2 : w) - 2 * m;
        windowRect.height = static_cast<float>(h) - 2 * m - bannerSpace;
    }
    windowRect = gui.window(
        WINDOW_ID, windowRect, [&] { DrawContents(gui); }, windowTitle, titleBarRect);
}

void VoxLoggerConsole::DrawContents(Gui& gui) {
    const float w = windowRect.width, h = windowRect.height;
    const float u = w / 15;
    // The styles are copied once from the skin, which is reached through gui. Font sizes are set
    // on every pass, since fontSize and the window width can change.
    if (!labelStyle) {
        labelStyle = gui.skin().label;
        labelStyle->word_wrap = false;
    }
    if (!buttonStyle) buttonStyle = gui.skin().button;
    labelStyle->font_size = fontSize;
    buttonStyle->font_size = static_cast<int>(u * 0.5f);

    // For a 1500 by 800 window with a 54 high strip, u is 100, the records run from 54 to 700 and
    // the buttons fill the last 100. In a window lower than u, both positions become 0 and the
    // record area has no height.
    const float top = std::min(titleBarRect.height, std::max(h - u, 0.f));  // under the drag strip
    const float row = std::max(h - u, top);
    DrawRecords(gui, Rect{0, top, w, row - top});
    DrawControls(gui, row);
}

void VoxLoggerConsole::DrawRecords(Gui& gui, const Rect& view) {
    if (!logs) logs.emplace();
    if (!collapsedLogs) collapsedLogs.emplace();
    const auto& list = isCollapsed ? *collapsedLogs : *logs;
    const float countMin = windowRect.width / 20;
    platform::GuiStyle countStyle = gui.skin().box;
    countStyle.font_size = fontSize;
    countStyle.align = platform::Align::middle_center;

    // A collapsed entry stands for lines from several moments, so it is shown without a timestamp.
    // The stack trace replaces the message in either mode.
    auto text_of = [&](const Log& r) {
        if (showStackTrace) return r.stackTrace;
        if (isCollapsed) return r.message;
        return r.timestamp + r.message;
    };
    struct Line {
        std::string text, count;
        float height, countWidth;
    };
    // All lines are measured before any is drawn, because the scroll view needs the total height
    // when it begins.
    std::vector<Line> lines;
    lines.reserve(list.size());
    float total = 0;
    for (const auto& r : list) {
        Line line{text_of(r), {}, 0, 0};
        line.height = std::max(gui.text_size(line.text, *labelStyle).y, static_cast<float>(fontSize));
        if (isCollapsed) {
            line.count = std::to_string(r.logCount);
            const auto size = gui.text_size(line.count, countStyle);
            // The count box is at least a twentieth of the window wide and high, so a 1500 wide
            // window gives 75. It widens for longer numbers and its width is taken from the label.
            line.countWidth = std::max(size.x + countStyle.font_size, countMin);
            line.height = std::max({line.height, size.y, countMin});
        }
        total += line.height;
        lines.push_back(std::move(line));
    }

    if (followLatest) scrollPosition.y = total;  // clamped to the end
    scrollPosition = gui.begin_scroll_view(view, scrollPosition, {view.width, total});
    // Following goes on while the view is within half a pixel of the end. With a total of 1000 and
    // a view of 600 the end is 400: scrolling up to 300 stops it and returning to 400 resumes it.
    // Content that fits always follows.
    followLatest = scrollPosition.y + 0.5f >= std::max(total - view.height, 0.f);
    float y = 0;
    // Walks the list in step with lines, so the list must not change until the loop ends. A line
    // logged on this thread in between could be stored in it and invalidate the iterator.
    auto record = list.begin();
    for (const auto& line : lines) {
        platform::GuiStyle style = *labelStyle;
        style.text_color = line_color(record->type);
        gui.label(Rect{0, y, view.width - line.countWidth, line.height}, line.text, style);
        if (isCollapsed)
            gui.box(Rect{view.width - line.countWidth, y, line.countWidth, line.height}, line.count,
                    countStyle);
        y += line.height;
        ++record;
    }
    gui.end_scroll_view();
}

void VoxLoggerConsole::DrawControls(Gui& gui, float top) {
    const float w = windowRect.width;
    const float u = w / 15;
    const auto& style = *buttonStyle;
    if (gui.button(Rect{0, top, u, u}, windowSize == WindowSize::FullScreen ? "FS" : "1/2", style))
        windowSize = windowSize == WindowSize::FullScreen ? WindowSize::HalfSize : WindowSize::FullScreen;

    // The picture shows the state before this pass's click, as the content is built before toggle
    // returns the new state.
    auto toggle_content = [&](const GuiContent& c, bool on) {
        return GuiContent(" " + c.text, picture_name(on), c.tooltip);
    };
    isCollapsed =
        gui.toggle(Rect{u, top, 3 * u, u}, isCollapsed, toggle_content(collapseLabel, isCollapsed), style);
    showStackTrace = gui.toggle(Rect{4 * u, top, 3 * u, u}, showStackTrace,
                                toggle_content(stackTraceLabel, showStackTrace), style);

    // The row is 15 units wide: 1 for the size button and 3 for each toggle leave 8, so clear and
    // close get 4 each, or 400 pixels in a 1500 wide window.
    const float rest = std::max(w - 7 * u, 0.f) / 2;  // clear and close share the rest of the row
    if (gui.button(Rect{7 * u, top, rest, u}, clearLabel, style)) ClearLogs();
    if (gui.button(Rect{7 * u + rest, top, rest, u}, closeLabel, style)) Forget();
}

// Removing the key undoes the unlocking as well as hiding the window, so the next Enable opens the
// code prompt.
void VoxLoggerConsole::Forget() {
    auto& prefs = engine().prefs();
    prefs.delete_key(PREFS_KEY);
    prefs.save();
    visible = false;
}
