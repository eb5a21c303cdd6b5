#include "platform/prefs/preference_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// The outcome of one step of setting a database up: SQLITE_OK, or the failing code and its message.
struct Status {
    int code = SQLITE_OK;
    std::string message;
    bool ok() const { return code == SQLITE_OK; }
};

Status status_of(sqlite3* db, int code) {
    if (code == SQLITE_OK) return {};
    Status s{code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code)};
    // "unable to open database file" alone does not say why
    const int primary = code & 0xff;
    if (db && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && sqlite3_system_errno(db) != 0)
        s.message += std::string(": ") + std::strerror(sqlite3_system_errno(db));
    return s;
}

Status exec(sqlite3* db, const char* sql) {
    return status_of(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// The value column has no declared type, so each value keeps the storage class it was bound with and
// a read can tell an integer from a float from a text.
constexpr const char* schema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

enum Slot { select_value, upsert, delete_one, delete_every, slot_count };
constexpr std::array<const char*, slot_count> statement_sql = {
    "SELECT value FROM prefs WHERE key = ?1",
    "INSERT OR REPLACE INTO prefs(key, value) VALUES (?1, ?2)",
    "DELETE FROM prefs WHERE key = ?1",
    "DELETE FROM prefs",
};

// Resets a cached statement on scope exit, so it holds no read lock and no pointer to a caller's text.
struct Reset {
    sqlite3_stmt* s;
    ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

void bind_text(sqlite3_stmt* s, int index, std::string_view text) {
    // a null pointer would bind SQL NULL, and an empty text must stay a text
    sqlite3_bind_text64(s, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string utc_stamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

constexpr std::array<const char*, 3> companions = {"-wal", "-shm", "-journal"};

// Renames `file` and its journal companions to a free "<file>.corrupt-<UTC time>" name; never replaces
// an existing file. Returns the new name, or empty with `ec` set.
fs::path move_aside(const fs::path& file, std::error_code& ec) {
    const std::string base = file.string() + ".corrupt-" + utc_stamp();
    auto taken = [](const std::string& name) {
        std::error_code e;
        if (fs::exists(fs::symlink_status(name, e))) return true;
        for (const char* c : companions)
            if (fs::exists(fs::symlink_status(name + c, e))) return true;
        return false;
    };
    std::string target = base;
    for (int n = 2; taken(target); ++n) target = base + "-" + std::to_string(n);
    fs::rename(file, target, ec);
    if (ec) return {};
    // a stale log left beside a fresh file would be replayed into it
    for (const char* c : companions) {
        std::error_code e;
        if (fs::exists(fs::symlink_status(file.string() + c, e)))
            fs::rename(file.string() + c, target + c, e);
    }
    return target;
}

// A URI that opens `file` read-only without creating its shared-memory index, for folders where
// nothing can be created.
std::string immutable_uri(const fs::path& file) {
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) ||
            std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
            uri += static_cast<char>(c);
        } else {
            constexpr char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

struct PreferenceStore::Impl {
    DbPtr db;
    std::array<StmtPtr, slot_count> statements;  // declared after db, so finalized before it closes
    fs::path path;
    fs::path moved_aside;
    bool persistent = false;

    Status prepare() {
        if (auto s = exec(db.get(), schema); !s.ok()) return s;
        for (int i = 0; i < slot_count; ++i) {
            sqlite3_stmt* s = nullptr;
            int rc =
                sqlite3_prepare_v3(db.get(), statement_sql[i], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
            statements[i].reset(s);
            if (rc != SQLITE_OK) return status_of(db.get(), rc);
        }
        return {};
    }

    void reset_db() {
        for (auto& s : statements) s.reset();
        db.reset();
    }

    Status open_file() {
        reset_db();
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        db.reset(raw);
        if (rc != SQLITE_OK) return status_of(db.get(), rc);
        sqlite3_extended_result_codes(db.get(), 1);
        sqlite3_busy_timeout(db.get(), 3000);  // ms; another instance of the game may hold a write lock
        if (sqlite3_db_readonly(db.get(), "main") == 1) return {SQLITE_READONLY, "the file is read-only"};
        // read everything before the first write, so a file that is not ours is never touched
        std::string check;
        rc = sqlite3_exec(
            db.get(), "PRAGMA quick_check",
            [](void* out, int, char** row, char**) {
                auto& first = *static_cast<std::string*>(out);
                if (first.empty() && row[0]) first = row[0];
                return 0;
            },
            &check, nullptr);
        if (rc != SQLITE_OK) return status_of(db.get(), rc);
        if (check != "ok") {
            std::replace(check.begin(), check.end(), '\n', ' ');  // one log line
            return {SQLITE_CORRUPT, "database disk image is malformed: " + check.substr(0, 200)};
        }
        for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"})
            if (auto s = exec(db.get(), sql); !s.ok()) return s;
        if (auto s = prepare(); !s.ok()) return s;
        // an empty write transaction finds out now whether changes can reach the disk at all
        if (auto s = exec(db.get(), "BEGIN IMMEDIATE; COMMIT"); !s.ok()) return s;
        persistent = true;
        return {};
    }

    // Works in memory from here on, starting from what can still be read of the file if `copy`.
    Status open_memory(bool copy) {
        reset_db();
        persistent = false;
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
        db.reset(raw);
        if (rc != SQLITE_OK) return status_of(db.get(), rc);
        Status copied;
        if (copy) {
            // Without a log beside it the file holds every committed change, and reading it as
            // immutable leaves no index or log files behind in a place we cannot clean up.
            std::error_code ec;
            if (!fs::exists(path.string() + "-wal", ec)) {
                copied = copy_from(immutable_uri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
            } else {
                copied = copy_from(path.string(), SQLITE_OPEN_READONLY);
                if (!copied.ok())
                    copied = copy_from(immutable_uri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
            }
        }
        if (auto s = prepare(); !s.ok()) return s;
        return copied;
    }

    Status copy_from(const std::string& name, int flags) {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
        DbPtr source(raw);
        if (rc != SQLITE_OK) return status_of(source.get(), rc);
        sqlite3_backup* backup = sqlite3_backup_init(db.get(), "main", source.get(), "main");
        if (!backup) return status_of(db.get(), sqlite3_errcode(db.get()));
        sqlite3_backup_step(backup, -1);
        rc = sqlite3_backup_finish(backup);
        return status_of(db.get(), rc);
    }

    void log_failure(const char* what, std::string_view key) const {
        Log::instance().error("Preferences: cannot " + std::string(what) + " \"" + std::string(key) +
                              "\" in " + path.string() + ": " + sqlite3_errmsg(db.get()));
    }

    // Looks `key` up and hands the row to `read`, which gives the value or nothing for a wrong type.
    template <class T, class Read>
    T lookup(std::string_view key, T fallback, Read read) const {
        if (!db) return fallback;
        sqlite3_stmt* s = statements[select_value].get();
        Reset reset{s};
        bind_text(s, 1, key);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) return read(s).value_or(std::move(fallback));
        if (rc != SQLITE_DONE) log_failure("read", key);
        return fallback;
    }

    // One step of a cached change statement: its result code (extended) and SQLite's message.
    template <class Bind>
    std::pair<int, std::string> step(Slot slot, std::string_view key, Bind& bind) {
        sqlite3_stmt* s = statements[slot].get();
        Reset reset{s};
        if (slot != delete_every) bind_text(s, 1, key);
        bind(s);
        if (sqlite3_step(s) == SQLITE_DONE) return {SQLITE_DONE, {}};
        const int code = sqlite3_extended_errcode(db.get());
        std::string message = sqlite3_errmsg(db.get());
        // "disk I/O error" alone does not say why
        if (const int primary = code & 0xff;
            (primary == SQLITE_IOERR || primary == SQLITE_FULL) && sqlite3_system_errno(db.get()) != 0)
            message += std::string(": ") + std::strerror(sqlite3_system_errno(db.get()));
        return {code, message};
    }

    template <class Bind>
    bool change(Slot slot, std::string_view key, Bind bind) {
        if (!db) {
            Log::instance().error("Preferences: the store is not open; \"" + std::string(key) +
                                  "\" is not changed");
            return false;
        }
        auto [code, message] = step(slot, key, bind);
        if (code == SQLITE_DONE) return true;
        const std::string what = slot == delete_one || slot == delete_every ? "delete" : "store";
        std::string line = "Preferences: cannot " + what + " \"" + std::string(key) + "\" in " +
                           path.string() + ": " + message;
        // The file stopped taking changes (a full disk, an I/O error, a file made read-only): what
        // it holds is every change committed so far, so the session goes on in memory from there,
        // this change included, rather than losing each change from now on.
        const int primary = code & 0xff;
        if (!persistent ||
            (primary != SQLITE_FULL && primary != SQLITE_IOERR && primary != SQLITE_READONLY)) {
            Log::instance().error(line);
            return false;
        }
        if (Status copied = open_memory(true); !copied.ok())
            line += "; nor read it back (" + copied.message + ")";
        line += "; working in memory, changes will not persist after this session";
        Log::instance().error(line);
        std::tie(code, message) = step(slot, key, bind);
        return code == SQLITE_DONE;
    }
};

PreferenceStore::PreferenceStore() : impl_(std::make_unique<Impl>()) {}
PreferenceStore::~PreferenceStore() = default;

fs::path PreferenceStore::default_path() {
    if (auto file = settings::get("prefs_file"); file && !file->empty()) return *file;
    return user_data_dir() / "preferences.sqlite3";
}

std::string PreferenceStore::open(const fs::path& requested) {
    close();
    ++changes_;
    auto& d = *impl_;
    std::error_code ec;
    d.path = fs::absolute(requested.empty() ? default_path() : requested, ec);
    fs::create_directories(d.path.parent_path(), ec);  // a failure shows up as the file failing to open
    const std::string file = d.path.string();
    const bool in_place = fs::exists(d.path, ec);

    Status status;
    if (in_place && !fs::is_regular_file(d.path, ec)) {
        status = {SQLITE_CANTOPEN,
                  fs::is_directory(d.path, ec) ? "a folder is in its place" : "not a regular file"};
    } else {
        status = d.open_file();
        if (status.ok()) return {};
    }
    const int primary = status.code & 0xff;
    const bool unreadable = in_place && (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ||
                                         !fs::is_regular_file(d.path, ec));
    std::string report;
    if (unreadable) {
        d.reset_db();  // let go of the file before renaming it
        std::error_code move_error;
        d.moved_aside = move_aside(d.path, move_error);
        if (!d.moved_aside.empty()) {
            report = "Preferences: cannot read " + file + " (" + status.message + "); moved it to " +
                     d.moved_aside.string() + " and started a fresh store";
            Status fresh = d.open_file();
            if (fresh.ok()) {
                Log::instance().error(report);
                return report;
            }
            report += ", which failed too (" + fresh.message + ")";
        } else {
            report = "Preferences: cannot read " + file + " (" + status.message + ") nor move it aside (" +
                     move_error.message() + "); left it untouched";
        }
        d.open_memory(false);
    } else {
        // SQLite's last errno comes from its read-only retry, which hides the real reason
        if (::access(d.path.parent_path().c_str(), W_OK) != 0)
            status.message = "its folder cannot be written: " + std::string(std::strerror(errno));
        report = "Preferences: cannot write " + file + " (" + status.message + ")";
        if (Status copied = d.open_memory(in_place); !in_place || copied.ok()) {
            if (in_place) report += "; using its stored values";
        } else {
            report += "; nor read it (" + copied.message + ")";
        }
    }
    report += "; working in memory, changes will not persist after this session";
    Log::instance().write(unreadable ? LogLevel::error : LogLevel::warning, report);
    return report;
}

void PreferenceStore::close() {
    ++changes_;
    impl_->reset_db();
    *impl_ = Impl{};
}

bool PreferenceStore::is_open() const { return impl_->db != nullptr; }
bool PreferenceStore::persistent() const { return impl_->persistent; }
const fs::path& PreferenceStore::path() const { return impl_->path; }
const fs::path& PreferenceStore::moved_aside() const { return impl_->moved_aside; }

std::int32_t PreferenceStore::get_int(std::string_view key, std::int32_t default_value) const {
    return impl_->lookup(key, default_value, [](sqlite3_stmt* s) -> std::optional<std::int32_t> {
        if (sqlite3_column_type(s, 0) != SQLITE_INTEGER) return {};
        sqlite3_int64 v = sqlite3_column_int64(s, 0);
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            return {};
        return static_cast<std::int32_t>(v);
    });
}

float PreferenceStore::get_float(std::string_view key, float default_value) const {
    return impl_->lookup(key, default_value, [](sqlite3_stmt* s) -> std::optional<float> {
        switch (sqlite3_column_type(s, 0)) {
            case SQLITE_FLOAT:
                return static_cast<float>(sqlite3_column_double(s, 0));
            case SQLITE_NULL:
                return std::numeric_limits<float>::quiet_NaN();  // SQLite keeps NaN as NULL
            default:
                return {};
        }
    });
}

std::string PreferenceStore::get_string(std::string_view key, std::string_view default_value) const {
    return impl_->lookup(key, std::string(default_value), [](sqlite3_stmt* s) -> std::optional<std::string> {
        if (sqlite3_column_type(s, 0) != SQLITE_TEXT) return {};
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, 0))) : std::string();
    });
}

bool PreferenceStore::has_key(std::string_view key) const {
    return impl_->lookup(key, false, [](sqlite3_stmt*) { return std::optional<bool>(true); });
}

bool PreferenceStore::set_int(std::string_view key, std::int32_t value) {
    ++changes_;
    return impl_->change(upsert, key, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, value); });
}

bool PreferenceStore::set_float(std::string_view key, float value) {
    ++changes_;
    return impl_->change(upsert, key, [&](sqlite3_stmt* s) {
        if (std::isnan(value))
            sqlite3_bind_null(s, 2);
        else
            sqlite3_bind_double(s, 2, value);
    });
}

bool PreferenceStore::set_string(std::string_view key, std::string_view value) {
    ++changes_;
    return impl_->change(upsert, key, [&](sqlite3_stmt* s) { bind_text(s, 2, value); });
}

bool PreferenceStore::delete_key(std::string_view key) {
    ++changes_;
    return impl_->change(delete_one, key, [](sqlite3_stmt*) {});
}

bool PreferenceStore::delete_all() {
    ++changes_;
    return impl_->change(delete_every, {}, [](sqlite3_stmt*) {});
}

}  // namespace platform
