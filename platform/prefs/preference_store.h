#pragma once
// The key-value preference store: 32-bit integers, 32-bit floats and UTF-8 texts of any length under
// text keys, kept in one SQLite file, by default user_data_dir() / "preferences.sqlite3" (the setting
// "prefs_file" names another file; open() may be given one too).
//
// Durability: every set and delete is its own committed transaction before it returns, so save() has
// nothing left to do. The file runs with a write-ahead log and synchronous=FULL: a committed change is
// in the kernel when the call returns, so it survives the process being killed at any instant, and the
// log is fsynced on each commit, so it survives a power cut too. A kill in the middle of a set leaves
// either the old or the new value, never a file that cannot be opened.
//
// Nothing stored is ever written over: a file that cannot be read (not a database, truncated, a folder
// in its place) is renamed to "<name>.corrupt-<UTC time>" and a fresh store starts; where nothing can be
// written (a read-only folder or file) the store keeps what it could read in memory for the session.
// A file that stops taking changes later (a full disk, an I/O error) is left as its last committed
// change left it, and the session goes on in memory from there, the failed change included. Each
// is logged with the file and the reason. One thread uses a store at a time.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class PreferenceStore {
public:
    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;  // one connection per file; hold it by reference
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The file open() uses when given none: the setting "prefs_file" if set, else
    // user_data_dir() / "preferences.sqlite3".
    static std::filesystem::path default_path();

    // Opens the store on `path` (default_path() when empty), creating the file and its folder if
    // needed. Returns an empty text when the file was used as it is; otherwise what went wrong and what
    // the store did about it, naming the file (the same text goes to the engine log). In every case the
    // store is usable afterwards, in memory at worst. Opening again first closes the current file.
    std::string open(const std::filesystem::path& path = {});
    void close();

    bool is_open() const;
    // False while the store works in memory: changes then last until the process ends.
    bool persistent() const;
    // The file given to (or chosen by) the last open(), made absolute; empty before.
    const std::filesystem::path& path() const;
    // Where the last open() moved an unreadable file; empty if it moved none.
    const std::filesystem::path& moved_aside() const;

    // Absent keys, keys stored under another type and a closed store all read as the default.
    std::int32_t get_int(std::string_view key, std::int32_t default_value = 0) const;
    float get_float(std::string_view key, float default_value = 0.0f) const;
    std::string get_string(std::string_view key, std::string_view default_value = {}) const;
    bool has_key(std::string_view key) const;

    // Each returns once the change is committed (or, in memory, applied): true, or false with the
    // reason in the log. A set replaces the key's value whatever its type was.
    bool set_int(std::string_view key, std::int32_t value);
    bool set_float(std::string_view key, float value);
    bool set_string(std::string_view key, std::string_view value);
    bool delete_key(std::string_view key);  // true also when the key was absent
    bool delete_all();
    // Every change is already durable; kept as the flush point callers of key-value stores expect.
    void save() {}

    // Goes up with every set, delete, open and close made through this store: a value read while
    // the count stays the same is still what the store holds (for callers that keep what they
    // read; changes made by another store on the same file are not counted).
    std::uint64_t changes() const { return changes_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint64_t changes_ = 0;
};

}  // namespace platform
