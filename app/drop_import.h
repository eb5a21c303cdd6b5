#pragma once
// A MIDI or song file dropped onto the window becomes a level: imported on a worker thread into
// the content folder "imported" of the user's data folder (which the game reads as it reads a
// `--content` folder), with its progress on screen, then played by the first level controller as
// any level of a content folder is; its best result is kept under its own key. An import that
// fails shows why until the player closes the message. Files dropped while one is imported wait
// their turn.
//
// The first card's controller goes back to its own level once the imported one is left (the
// player went home), so the carousel's first card plays what it shows.
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/core/component.h"
#include "platform/core/tracked.h"

class core_level;

namespace app {

// <user data>/imported
std::filesystem::path imported_content_dir();

// The level name a dropped file is imported under: the file's name without its extension, every
// character but letters, digits and '-' turned into '_'; one that a shipped level already has
// gets "_mine" after it, so the shipped level stays as it is.
std::string dropped_level_name(const std::filesystem::path& file);

class DropImport : public platform::ComponentOf<DropImport> {
public:
    // Where levels are imported (made when the first one is): a content folder of the engine from
    // then on, and at once when it exists already.
    void use_folder(const std::filesystem::path& folder);
    const std::filesystem::path& folder() const { return folder_; }

    void update() override;
    void on_gui(platform::Gui& gui) override;

    // A file dropped onto the window: imported when the one before it is done.
    void take(const std::filesystem::path& file);

    // What the player sees, for tests and the interface dump.
    bool importing() const { return job_ != nullptr; }
    std::string status_text() const;  // the stage and its percent, localized; empty when idle
    const std::string& error() const { return error_; }  // the last failure, until closed
    std::string reason() const;  // the failure as shown: without the path the file's name stands for
    const std::string& started_level() const { return started_; }  // the last imported level started

private:
    // One import on its worker thread; what it reports is read under the lock.
    struct Job {
        std::mutex mutex;
        std::string stage;  // the importer's stage name
        double fraction = 0;
        bool done = false;
        std::string level;  // the level written, once done
        std::string error;  // why it failed, once done
        std::thread worker;
        ~Job() {
            if (worker.joinable()) worker.join();  // its files are moved in whole or not at all
        }
    };

    void start_next();
    void finish();
    void play(const std::string& level);
    void restore_first_level();
    std::string text(const std::string& key) const;

    std::filesystem::path folder_;
    std::deque<std::filesystem::path> waiting_;
    std::shared_ptr<Job> job_;  // the import under way
    std::string file_name_;     // of the file being imported
    std::string file_path_;     // as the importer names it
    std::string error_;
    std::string started_;
    bool folder_added_ = false;
    // the first card's own level, while the controller plays an imported one
    struct Saved {
        std::string name, address;
    };
    std::optional<Saved> first_level_;
    platform::Ref<core_level> playing_;
};

}  // namespace app
