/*
 * Turns dropped files into levels one at a time. take() queues a file, start_next() hands the
 * front one to a worker thread, and update() polls for its end; finish() then joins the thread,
 * plays the level or keeps the error, and starts the next file. The worker shares only its Job,
 * under that job's mutex; the other state has no lock. Playing borrows the first level controller,
 * whose own name and address are put back once it is inactive.
 */
#include "app/drop_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/menu_scene.h"
#include "frontend/class_localization.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/plugin.h"
#include "platform/core/engine.h"
#include "platform/gui/gui.h"
#include "tools/import/import.h"

namespace app {

using platform::Log;

std::filesystem::path imported_content_dir() { return platform::user_data_dir() / "imported"; }

std::string dropped_level_name(const std::filesystem::path& file) {
    // a level's name holds letters, digits, '-' and '_' (it names its files and its best result)
    std::string name = file.stem().string();
    // "My Song (2).mid" gives "My_Song__2_". The cast matters because isalnum is undefined for
    // negative char values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    // 58 leaves room for "_mine", so the longest result is 63 characters.
    if (name.size() > 58) name.resize(58);
    if (name.empty()) name = "Imported";
    // Compares result keys, not names, so a file whose best result would share a shipped level's
    // key is renamed too.
    const std::string key = best_key(name);
    for (const char* shipped : level_names)
        if (key == best_key(shipped)) return name + "_mine";
    return name;
}

void DropImport::use_folder(const std::filesystem::path& folder) {
    folder_ = folder;
    std::error_code ec;
    // Tried before an import and again after it, since the first import may be what creates the
    // folder. The flag prevents adding it twice, and the error_code form makes a path that cannot
    // be examined count as absent.
    if (!folder_added_ && std::filesystem::is_directory(folder_, ec)) {
        engine().resources().add_folder(folder_);
        folder_added_ = true;
    }
}

void DropImport::take(const std::filesystem::path& file) {
    Log::instance().info("importing the dropped file " + file.string());
    waiting_.push_back(file);
    if (!job_) start_next();
}

void DropImport::start_next() {
    if (waiting_.empty()) return;
    const std::filesystem::path file = waiting_.front();
    waiting_.pop_front();
    file_name_ = file.filename().string();
    file_path_ = file.string();
    error_.clear();
    auto job = std::make_shared<Job>();
    importer::ImportOptions options;
    options.name = dropped_level_name(file);
    // Called while the worker imports. The raw pointer stays valid because ~Job joins the thread
    // before the fields go; a shared_ptr here would let the job keep itself alive.
    options.progress = [j = job.get()](std::string_view stage, double fraction) {
        std::lock_guard lock(j->mutex);
        j->stage = stage;
        j->fraction = std::clamp(fraction, 0.0, 1.0);
    };
    if (folder_.empty()) use_folder(imported_content_dir());
    // the job outlives its thread: its destructor joins it
    job->worker = std::thread([j = job.get(), file, out = folder_, options] {
        std::string level, error;
        // the importer and the libraries it brings are loaded on the first drop
        using Import = void (*)(const std::filesystem::path*, const std::filesystem::path*,
                                const importer::ImportOptions*, importer::ImportResult*, std::string*);
        if (const auto import =
                reinterpret_cast<Import>(platform::plugin_symbol("mr_importer", "mr_import_file", &error))) {
            importer::ImportResult result;
            import(&file, &out, &options, &result, &error);
            if (error.empty()) level = result.name;
        }
        // The result and done change under one lock, so whoever sees done also sees the final
        // level and error.
        std::lock_guard lock(j->mutex);
        j->level = level;
        j->error = error;
        j->done = true;
    });
    job_ = std::move(job);
}

void DropImport::update() {
    if (job_) {
        bool done = false;
        {
            // The lock ends before finish(), which takes the same mutex again and then destroys
            // the job that owns it.
            std::lock_guard lock(job_->mutex);
            done = job_->done;
        }
        if (done) finish();
    }
    restore_first_level();
}

void DropImport::finish() {
    std::string level, error;
    {
        std::lock_guard lock(job_->mutex);
        level = job_->level;
        error = job_->error;
    }
    job_.reset();  // joins the finished thread
    if (!error.empty()) {
        Log::instance().error("cannot import " + file_name_ + ": " + error);
        error_ = error;
    } else {
        Log::instance().info("imported " + file_name_ + " as the level \"" + level + "\"");
        // After a first import the folder may be new, and the resources must know it before play()
        // points the controller at the level.
        use_folder(folder_);
        play(level);
    }
    start_next();
}

void DropImport::play(const std::string& level) {
    auto* panel = core_panel::Instance.get();
    core_level* first = panel && !panel->_cLevel.empty() ? panel->_cLevel[0].get() : nullptr;
    if (!first) {
        error_ = "the menu is not open: the level \"" + level + "\" is ready in " + folder_.string();
        return;
    }
    // a level under way, of any card, ends here
    if (panel->_currentLvl && panel->_currentLvl->game_object().active_self()) panel->homeBtn();
    // An earlier import may still occupy the controller; it is put back first so that the name and
    // address saved next are the card's own.
    restore_first_level();
    first_level_ = Saved{first->game_object().name(), first->_adressParse};
    point_first_level_at(level, engine().resources());
    playing_ = first;
    started_ = level;
    panel->_whatLevel(0);
}

// Runs on every update, including the one that has just called play(), so _whatLevel(0) must leave
// the controller's object active by then: an inactive one is taken as a level the player has left.
void DropImport::restore_first_level() {
    if (!first_level_) return;
    if (!playing_) {  // the scene that held it is gone, and its controllers with it
        first_level_.reset();
        return;
    }
    if (playing_->game_object().active_self()) return;
    core_level& first = *playing_;
    first.game_object().set_name(first_level_->name);
    point_level_at(first, first_level_->address, engine().resources());
    first_level_.reset();
    playing_ = {};
}

// Adds the localization component on first use, which is why this const method casts its constness
// away.
std::string DropImport::text(const std::string& key) const {
    auto* self = const_cast<DropImport*>(this);
    auto* loc = self->game_object().get_component<ClassLocalization>();
    if (!loc) loc = &self->game_object().add_component<ClassLocalization>();
    return loc->GetText(key);
}

std::string DropImport::reason() const {
    // the file's name is on the line above: its path is left out
    const std::string prefix = file_path_ + ": ";
    // With the path "/a/x.mid", the error "/a/x.mid: no notes" shows as "no notes"; an error
    // without that prefix is shown whole.
    return !file_path_.empty() && error_.rfind(prefix, 0) == 0 ? error_.substr(prefix.size()) : error_;
}

std::string DropImport::status_text() const {
    if (!job_) return {};
    std::string stage;
    double fraction = 0;
    {
        std::lock_guard lock(job_->mutex);
        stage = job_->stage;
        fraction = job_->fraction;
    }
    static const std::pair<const char*, const char*> keys[] = {
        {"reading", "ImportReading"},     {"analysing", "ImportAnalysing"},   {"charting", "ImportCharting"},
        {"rendering", "ImportRendering"}, {"converting", "ImportConverting"}, {"writing", "ImportWriting"},
    };
    // Stands before the first progress call and for a stage that is not in the table.
    std::string line = text("ImportReading");
    for (const auto& [name, key] : keys)
        if (stage == name) line = text(key);
    // Rounds down, so 0.999 reads 99% and 100% appears only at a fraction of 1.
    return line + " " + std::to_string(static_cast<int>(std::floor(fraction * 100))) + "%";
}

void DropImport::on_gui(platform::Gui& gui) {
    const bool busy = job_ != nullptr;
    if (!busy && error_.empty()) return;
    const float w = static_cast<float>(gui.screen_width()), h = static_cast<float>(gui.screen_height());
    const float unit = std::min(w, h) / 1080.0f;  // the menu's own scale
    // 230 is half of the height 460, which centres the panel: at 1920 by 1080 unit is 1 and it
    // spans y 310 to 770.
    const platform::Rect panel{w * 0.08f, h * 0.5f - 230 * unit, w * 0.84f, 460 * unit};
    platform::GuiStyle box = gui.skin().box;
    box.background = box.hover_background = {0.06f, 0.07f, 0.11f, 0.92f};
    box.font_size = static_cast<int>(52 * unit);
    box.align = platform::TextAnchor::upper_center;
    gui.box(panel, busy ? text("ImportTitle") : text("ImportFailed"), box);

    platform::GuiStyle line = gui.skin().label;
    line.font_size = static_cast<int>(40 * unit);
    line.align = platform::TextAnchor::middle_center;
    const float inner = panel.width - 80 * unit;
    gui.label({panel.x + 40 * unit, panel.y + 90 * unit, inner, 60 * unit}, file_name_, line);
    if (busy) {
        gui.label({panel.x + 40 * unit, panel.y + 170 * unit, inner, 60 * unit}, status_text(), line);
        double fraction = 0;
        {
            std::lock_guard lock(job_->mutex);
            fraction = job_->fraction;
        }
        platform::GuiStyle bar = gui.skin().box;
        bar.background = bar.hover_background = {0.25f, 0.27f, 0.33f, 1};
        const platform::Rect track{panel.x + 60 * unit, panel.y + 300 * unit, panel.width - 120 * unit,
                                   36 * unit};
        gui.box(track, "", bar);
        bar.background = bar.hover_background = {0.36f, 0.78f, 0.55f, 1};
        // Drawn over the track: at 0.5 it covers the left half, and the clamp in the progress
        // callback keeps it inside.
        gui.box({track.x, track.y, track.width * static_cast<float>(fraction), track.height}, "", bar);
        return;
    }
    line.font_size = static_cast<int>(34 * unit);
    gui.label({panel.x + 40 * unit, panel.y + 160 * unit, inner, 180 * unit}, reason(), line);
    platform::GuiStyle button = gui.skin().button;
    button.font_size = static_cast<int>(44 * unit);
    if (gui.button({panel.x + panel.width / 2 - 150 * unit, panel.y + 360 * unit, 300 * unit, 80 * unit},
                   text("ImportClose"), button))
        error_.clear();
}

}  // namespace app
