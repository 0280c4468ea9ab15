// The settings store in an SQLite file.
//
// The file holds one table with a row per key: `kind` is the value's type (0: 32-bit int,
// 1: 32-bit float) and `value` the int itself or the float's bit pattern. Keeping the bits makes
// every float come back exactly, negative zero and NaN included, which a REAL column does not
// promise (SQLite folds integral reals and drops NaN to NULL).
//
// Durability: WAL journal, synchronous=NORMAL, one transaction per write. When a write returns,
// its COMMIT has handed the frames to the kernel with write(), so a killed process keeps it: the
// pages are the kernel's now, not the process's. NORMAL does not sync the WAL at every commit;
// only a power cut or a kernel crash could then roll back the last writes, and even then the file
// stays whole (SQLite syncs before each checkpoint). FULL would close that gap at the price of
// one fsync per write, several milliseconds each on an ordinary disk, taken on the main thread
// where the game writes (an upgrade purchase writes 16 keys): visible stutter for a risk the
// player almost never meets. The checkpoints (which sync) run on a thread of their own
// (platform/wal_checkpointer.h), so that no write on the main thread waits for one.
//
// Reads are served from a copy in memory, loaded at open and changed with every write under the
// same lock. A write the disk refuses (full disk, I/O error) therefore still holds for the rest of
// the run, and the keys it touched are written again with the next write that gets through.
// Rows another program puts in the file while the store is open are seen at the next open.
//
// A file that is damaged or not ours is moved aside, never rewritten: its bytes are left to
// whoever wants to look at them. A folder or file we cannot open for another reason (no
// permission, a newer format) is left alone and reported.
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include "platform/settings_store.h"
#include "platform/wal_checkpointer.h"

namespace engine {

namespace {

// "SRST": marks a file as this game's settings store.
constexpr std::int32_t kApplicationId = 0x53525354;
constexpr std::int32_t kFormatVersion = 1;
constexpr int kBusyTimeoutMs = 5000;
constexpr std::int64_t kKindInt = 0;
constexpr std::int64_t kKindFloat = 1;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL CHECK (kind IN (0, 1)),"
    " value INTEGER NOT NULL CHECK (typeof(value) = 'integer' AND"
    "  (kind = 0 AND value BETWEEN -2147483648 AND 2147483647 OR"
    "   kind = 1 AND value BETWEEN 0 AND 4294967295))"
    ") WITHOUT ROWID";

// The table definition as SQLite keeps it for kCreateTable, learnt once from a database in memory.
// A file whose definition differs in any byte (a damaged CHECK, a missing constraint) is not ours.
const std::string& expectedTableSql() {
    static const std::string sql = [] {
        std::string out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master", -1, &s, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW) {
                out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return out;
    }();
    return sql;
}

// The companions SQLite keeps next to a database file; they belong to it and move with it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }
    void close() {
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }
    std::string message() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Outcome of one SQL step: the SQLite code, and the message captured at once (a later call on
// the same connection would replace it).
struct Step {
    int rc = SQLITE_OK;
    std::string message;
    bool ok() const { return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW; }
};

Step failure(sqlite3* db, int rc) { return {rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)}; }

// Runs constant SQL (never built from keys) to the end.
Step execute(sqlite3* db, const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    Step result{rc, error ? error : (rc == SQLITE_OK ? "" : sqlite3_errstr(rc))};
    sqlite3_free(error);
    return result;
}

// The first column of the first row of constant SQL, as an integer.
Step queryInt(sqlite3* db, const char* sql, std::int64_t& out) {
    Statement s;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK) return failure(db, rc);
    rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW) return failure(db, rc == SQLITE_DONE ? SQLITE_ERROR : rc);
    out = sqlite3_column_int64(s.stmt, 0);
    return {};
}

// A key for a message: quoted, with control and non-ASCII bytes escaped, cut at 80 bytes.
std::string printable(const std::string& key) {
    std::string out = "\"";
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i == 80) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(key[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Whether this process may write the file and create files beside it (its journal), so that a
// database opened read-only has only itself to blame.
bool writableHere(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    return access(path.c_str(), W_OK) == 0 && access(folder.c_str(), W_OK) == 0;
}

// Moves `from` to `to` without ever replacing a file at `to`.
bool moveNoReplace(const std::string& from, const std::string& to, std::string& error) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        error = std::strerror(errno);
        return false;
    }
    // A file system without no-replace renames: a hard link fails when the name is taken.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST || exists(to)) {
        error = "the new name is taken";
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Moves the database at `path` (when `withMain`) and its companions to a free name
// "<path>.damaged-<time>[-N]" (companions keep their suffix after it). Returns the new names, or
// nothing and `error`.
std::vector<std::string> moveAside(const std::string& path, bool withMain, std::string& error) {
    std::string base = path + ".damaged-" + timestamp();
    std::string target;
    for (int n = 0; n < 10000 && target.empty(); ++n) {
        std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
        bool taken = exists(candidate);
        for (const char* suffix : kCompanions) taken = taken || exists(candidate + suffix);
        if (!taken) target = candidate;
    }
    if (target.empty()) {
        error = "no free name next to it";
        return {};
    }
    std::vector<std::string> moved;
    // Companions first: a journal left behind next to a fresh database would be replayed into it.
    for (const char* suffix : kCompanions) {
        if (!exists(path + suffix)) continue;
        if (!moveNoReplace(path + suffix, target + suffix, error)) {
            error = "cannot move " + path + suffix + " to " + target + suffix + ": " + error;
            return {};
        }
        moved.push_back(target + suffix);
    }
    if (withMain) {
        if (!moveNoReplace(path, target, error)) {
            error = "cannot move " + path + " to " + target + ": " + error;
            return {};
        }
        // The main file's new name is the one to report; its companions sit beside it.
        moved.insert(moved.begin(), target);
    }
    return moved;
}

enum class FileState {
    Missing,   // no file: create one
    Empty,     // a zero-length file: SQLite starts a database in it
    Blank,     // a database without a single table (ours, cut off while it was being created)
    Ours,      // our format, checked
    Damaged,   // not a database, or one that fails its checks: move it aside
    Foreign,   // a database of some other program: move it aside
    Unusable,  // cannot be read for a reason that is not the file's fault: leave it alone
};

struct Inspection {
    FileState state = FileState::Missing;
    std::string reason;
};

// Looks at the file through a read-only connection that never checkpoints, so that a foreign
// database and its journal stay byte for byte as they were (reading a WAL database may leave an
// empty -wal and -shm beside it).
Inspection inspect(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT && !exists(path)) return {FileState::Missing, {}};
        if (errno == ENOENT) return {FileState::Damaged, "a link to nowhere"};
        return {FileState::Unusable, std::strerror(errno)};
    }
    if (S_ISDIR(st.st_mode)) return {FileState::Foreign, "a folder"};
    if (!S_ISREG(st.st_mode)) return {FileState::Unusable, "not a regular file"};
    if (st.st_size == 0) return {FileState::Empty, {}};

    Connection c;
    int rc = sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) return {FileState::Unusable, c.message()};
    sqlite3_extended_result_codes(c.db, 1);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(c.db, kBusyTimeoutMs);

    auto classify = [](const Step& s) {
        if (isDamageCode(s.rc)) return Inspection{FileState::Damaged, s.message};
        return Inspection{FileState::Unusable, s.message};
    };
    std::int64_t appId = 0, version = 0, objects = 0;
    Step s = queryInt(c.db, "PRAGMA application_id", appId);
    if (s.ok()) s = queryInt(c.db, "PRAGMA user_version", version);
    if (s.ok()) s = queryInt(c.db, "SELECT count(*) FROM sqlite_master", objects);
    if (!s.ok()) return classify(s);

    // SQLite's integrity check over the whole file, then `state`. The quick check is not enough:
    // it passes a table whose rows are out of key order (one changed byte in a key does it), and
    // a write to a key whose row lies out of place goes to a second row that the next open may
    // never read. A row that breaks the table's constraints (a value that is no 32-bit int or
    // float) is that row's problem, not the file's: loading names its key and reads it as absent.
    // On the game's store (a few hundred rows) it takes about 30 microseconds, the quick one 20.
    auto afterIntegrityCheck = [&](FileState state) -> Inspection {
        Statement check;
        int qc = sqlite3_prepare_v2(c.db, "PRAGMA integrity_check", -1, &check.stmt, nullptr);
        if (qc != SQLITE_OK) return classify(failure(c.db, qc));
        bool whole = true;
        while ((qc = sqlite3_step(check.stmt)) == SQLITE_ROW) {
            const unsigned char* verdict = sqlite3_column_text(check.stmt, 0);
            const std::string v = verdict ? reinterpret_cast<const char*>(verdict) : "";
            if (v == "ok") break;
            if (v.rfind("CHECK constraint failed in settings", 0) != 0 &&
                v.rfind("NULL value in settings.", 0) != 0) {
                whole = false;
            }
        }
        if (qc != SQLITE_ROW && qc != SQLITE_DONE) return classify(failure(c.db, qc));
        if (!whole) return {FileState::Damaged, "it fails its integrity check"};
        return {state, {}};
    };

    // A file without a single table is made ours in place, which rewrites its header: only when
    // nothing in it is broken, else it is kept as it was, moved aside.
    if (appId == 0 && version == 0 && objects == 0) return afterIntegrityCheck(FileState::Blank);
    if (appId != kApplicationId) {
        return {FileState::Foreign, "an SQLite database of another program"};
    }
    if (version > kFormatVersion) {
        return {FileState::Unusable,
                "written by a newer version of the game (format " + std::to_string(version) + ")"};
    }
    Statement probe;
    rc =
        sqlite3_prepare_v2(c.db, "SELECT key, kind, value FROM settings", -1, &probe.stmt, nullptr);
    if (rc != SQLITE_OK) {
        Step p = failure(c.db, rc);
        if (!isDamageCode(rc) && (rc & 0xff) != SQLITE_ERROR) return classify(p);
        return {FileState::Damaged, "its settings table is missing or malformed"};
    }
    if (version != kFormatVersion) return {FileState::Damaged, "its format number is missing"};

    // Bytes 18 and 19 of the header: the file format versions for writing and reading, 1 (rollback
    // journal) or 2 (WAL). SQLite opens a file with a higher write version read-only, and every
    // save would then fail.
    unsigned char header[20] = {};
    if (int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        const ssize_t got = ::pread(fd, header, sizeof header, 0);
        ::close(fd);
        if (got == static_cast<ssize_t>(sizeof header) &&
            (header[18] < 1 || header[18] > 2 || header[19] < 1 || header[19] > 2)) {
            return {FileState::Damaged, "its header names an unknown file format version"};
        }
    }
    {
        Statement schema;
        rc = sqlite3_prepare_v2(c.db, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1,
                                &schema.stmt, nullptr);
        if (rc != SQLITE_OK) return classify(failure(c.db, rc));
        int rows = 0;
        bool same = true;
        while ((rc = sqlite3_step(schema.stmt)) == SQLITE_ROW) {
            auto text = [&](int i) {
                const unsigned char* t = sqlite3_column_text(schema.stmt, i);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            same = same && text(0) == "table" && text(1) == "settings" && text(2) == "settings" &&
                   text(3) == expectedTableSql();
            ++rows;
        }
        if (rc != SQLITE_DONE) return classify(failure(c.db, rc));
        if (rows != 1 || !same) {
            return {FileState::Damaged, "its table definition is not the one the game creates"};
        }
    }

    return afterIntegrityCheck(FileState::Ours);
}

}  // namespace

struct SqliteSettingsStore::Impl {
    std::string path;
    Connection connection;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    // Checkpoints off the writing thread; stopped before the connection closes.
    std::unique_ptr<WalCheckpointer> checkpointer;

    mutable std::mutex mutex;
    std::map<std::string, Value> values;
    // Keys whose row holds no value of ours: they read as absent until the game writes them.
    std::set<std::string> unreadable;
    // Keys whose latest change the file has not taken yet.
    std::set<std::string> unsaved;
    bool failing = false;
    std::string saveProblem;  // why the last write did not reach the file; empty when it did
    std::vector<std::string> warnings;  // found while loading, one line each

    ~Impl() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
    }

    sqlite3* db() const { return connection.db; }

    // Opens the read-write connection, loads every value and checks that the file takes writes.
    // `create` lays down the schema. A failure that only the file's damage explains is said in
    // `damage`: the file is then still as it was found, to be moved aside. A write check that
    // fails for another reason (a read-only file or folder) leaves `saveProblem` set.
    Step start(bool create, std::string& damage) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
        int rc = sqlite3_open_v2(path.c_str(), &connection.db, flags, nullptr);
        if (rc != SQLITE_OK) return failure(db(), rc);
        sqlite3_extended_result_codes(db(), 1);
        sqlite3_busy_timeout(db(), kBusyTimeoutMs);

        // An existing file is read and checked before anything below could change its bytes
        // (switching a file to the WAL journal rewrites its header).
        const auto check = [&]() -> Step {
            Step s = load();
            if (!s.ok()) {
                if (isDamageCode(s.rc)) damage = s.message;  // beyond the integrity check
                return s;
            }
            const Step w = probeWrite();
            if (w.ok()) return {};
            const int primary = w.rc & 0xff;
            if (primary == SQLITE_CONSTRAINT || isDamageCode(w.rc) ||
                (primary == SQLITE_READONLY && writableHere(path))) {
                damage = "it refuses writes: " + w.message;
                return w;
            }
            // Not the file's fault (a read-only file or folder, a full disk): play on, and let
            // the player know that nothing is kept.
            saveProblem = w.message;
            return {};
        };
        if (!create) {
            Step s = check();
            if (!s.ok()) return s;
        }

        std::int64_t pages = -1;
        if (create && queryInt(db(), "PRAGMA page_count", pages).ok() && pages == 0) {
            // Turning a new file into a WAL database writes its first page under a rollback
            // journal; kept in memory, a kill at that moment cannot leave a -journal file that
            // would look like someone else's.
            Step s = execute(db(), "PRAGMA journal_mode=MEMORY");
            if (!s.ok()) return s;
        }
        {
            Statement mode;
            rc = sqlite3_prepare_v2(db(), "PRAGMA journal_mode=WAL", -1, &mode.stmt, nullptr);
            if (rc == SQLITE_OK) rc = sqlite3_step(mode.stmt);
            if (rc != SQLITE_ROW) return failure(db(), rc);
            const unsigned char* journal = sqlite3_column_text(mode.stmt, 0);
            if (!journal || std::strcmp(reinterpret_cast<const char*>(journal), "wal") != 0) {
                return {SQLITE_CANTOPEN, "the file system does not support a WAL journal"};
            }
        }
        Step s = execute(db(), "PRAGMA synchronous=NORMAL");
        if (!s.ok()) return s;

        if (create) {
            // One transaction: a file cut off while being created holds no table at all and is
            // recognised as empty next time.
            s = execute(db(), "BEGIN IMMEDIATE");
            if (s.ok()) s = execute(db(), kCreateTable);
            std::string ids = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                              "; PRAGMA user_version=" + std::to_string(kFormatVersion);
            if (s.ok()) s = execute(db(), ids.c_str());
            if (s.ok()) s = execute(db(), "COMMIT");
            if (!s.ok()) {
                if (!sqlite3_get_autocommit(db())) execute(db(), "ROLLBACK");
                return s;
            }
        }
        rc = sqlite3_prepare_v3(db(),
                                "INSERT OR REPLACE INTO settings(key, kind, value) "
                                "VALUES(?1, ?2, ?3)",
                                -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_prepare_v3(db(), "DELETE FROM settings WHERE key = ?1", -1,
                                    SQLITE_PREPARE_PERSISTENT, &remove, nullptr);
        }
        if (rc != SQLITE_OK) return failure(db(), rc);
        checkpointer = std::make_unique<WalCheckpointer>(path, db());
        return create ? check() : Step{};
    }

    Step load() {
        Statement all;
        int rc = sqlite3_prepare_v2(db(), "SELECT key, kind, value FROM settings", -1, &all.stmt,
                                    nullptr);
        if (rc != SQLITE_OK) return failure(db(), rc);
        // The table is read in key order, so each text key must sort after the one before it:
        // one out of order, or twice, is damage that a search by key would not see.
        std::string previousKey;
        bool anyKey = false;
        while ((rc = sqlite3_step(all.stmt)) == SQLITE_ROW) {
            // Types first: reading a column as text converts it.
            const bool textKey = sqlite3_column_type(all.stmt, 0) == SQLITE_TEXT;
            const bool typed = textKey && sqlite3_column_type(all.stmt, 1) == SQLITE_INTEGER &&
                               sqlite3_column_type(all.stmt, 2) == SQLITE_INTEGER;
            const unsigned char* text = sqlite3_column_text(all.stmt, 0);
            std::string key(text ? reinterpret_cast<const char*>(text) : "",
                            static_cast<std::size_t>(sqlite3_column_bytes(all.stmt, 0)));
            if (textKey) {
                if (anyKey && !(previousKey < key)) {
                    return {SQLITE_CORRUPT,
                            "its rows are not in key order (at key " + printable(key) + ")"};
                }
                previousKey = key;
                anyKey = true;
            }
            std::int64_t kind = sqlite3_column_int64(all.stmt, 1);
            std::int64_t raw = sqlite3_column_int64(all.stmt, 2);
            if (typed && kind == kKindInt && raw >= INT32_MIN && raw <= INT32_MAX) {
                values[key] = static_cast<std::int32_t>(raw);
            } else if (typed && kind == kKindFloat && raw >= 0 && raw <= UINT32_MAX) {
                values[key] = std::bit_cast<float>(static_cast<std::uint32_t>(raw));
            } else {
                // Written by another program: left in the file until the game writes the key.
                unreadable.insert(key);
                warnings.push_back("settings store " + path + ": key " + printable(key) +
                                   " holds no 32-bit integer or float; it reads as its default");
            }
        }
        if (rc != SQLITE_DONE) return failure(db(), rc);
        return {};
    }

    Step writeOne(const std::string& key) {
        auto it = values.find(key);
        sqlite3_stmt* stmt = it == values.end() ? remove : upsert;
        sqlite3_reset(stmt);
        int rc =
            sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (rc == SQLITE_OK && it != values.end()) {
            if (const auto* i = std::get_if<std::int32_t>(&it->second)) {
                rc = sqlite3_bind_int64(stmt, 2, kKindInt);
                if (rc == SQLITE_OK) rc = sqlite3_bind_int64(stmt, 3, *i);
            } else {
                std::uint32_t bits = std::bit_cast<std::uint32_t>(std::get<float>(it->second));
                rc = sqlite3_bind_int64(stmt, 2, kKindFloat);
                if (rc == SQLITE_OK) rc = sqlite3_bind_int64(stmt, 3, bits);
            }
        }
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        Step result = rc == SQLITE_DONE ? Step{} : failure(db(), rc);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return result;
    }

    // Writes the current value (or absence) of `keys`, and of any key an earlier failed write
    // left behind, in one transaction. Called with the lock held, after `values` changed.
    void persist(const std::vector<std::string>& keys) {
        unsaved.insert(keys.begin(), keys.end());
        Step s = execute(db(), "BEGIN IMMEDIATE");
        for (auto it = unsaved.begin(); s.ok() && it != unsaved.end(); ++it) s = writeOne(*it);
        if (s.ok()) s = execute(db(), "COMMIT");
        if (!s.ok()) {
            if (!sqlite3_get_autocommit(db())) execute(db(), "ROLLBACK");
            if (!failing) {
                std::fprintf(stderr,
                             "settings store %s: cannot save (%s); changes are kept for this run "
                             "and saved with the next write that succeeds\n",
                             path.c_str(), s.message.c_str());
            }
            failing = true;
            saveProblem = s.message;
            return;
        }
        unsaved.clear();
        if (failing) std::fprintf(stderr, "settings store %s: saving again\n", path.c_str());
        failing = false;
        saveProblem.clear();
    }

    // Makes the writes the game will make, at the edges of both kinds, and rolls them back: a
    // file that opens but refuses them would lose every later save.
    Step probeWrite() {
        Step s = execute(db(), "BEGIN IMMEDIATE");
        if (s.ok()) {
            s = execute(
                db(),
                "INSERT OR REPLACE INTO settings(key, kind, value) VALUES"
                " (char(1) || 'probe0', 0, -2147483648), (char(1) || 'probe1', 0, 2147483647),"
                " (char(1) || 'probe2', 1, 0), (char(1) || 'probe3', 1, 4294967295)");
        }
        if (!sqlite3_get_autocommit(db())) execute(db(), "ROLLBACK");
        return s;
    }

    void set(const std::string& key, Value value) {
        std::lock_guard lock(mutex);
        values[key] = value;
        unreadable.erase(key);
        persist({key});
    }
};

SqliteSettingsStore::OpenResult SqliteSettingsStore::open(const std::string& path) {
    OpenResult result;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            result.error = "cannot open settings store " + path + ": cannot create its folder " +
                           folder.string() + ": " + ec.message();
            return result;
        }
    }

    auto unusable = [&](const std::string& why) {
        result.error = "cannot open settings store " + path + ": " + why;
        result.store.reset();
        return std::move(result);
    };
    std::string moveError;
    auto setAside = [&](const std::string& what, bool withMain) {
        std::vector<std::string> moved = moveAside(path, withMain, moveError);
        if (moved.empty()) return false;
        std::string where = moved.front();
        if (!withMain) {
            for (std::size_t i = 1; i < moved.size(); ++i) where += ", " + moved[i];
        }
        result.notice = "settings store " + path + " " + what + "; moved " +
                        (withMain ? "it" : "them") + " to " + where +
                        " and started with fresh settings";
        return true;
    };

    Inspection seen = inspect(path);
    switch (seen.state) {
        case FileState::Missing:
        case FileState::Empty: {
            // A journal without its database belongs to no file we have: SQLite would drop it
            // or replay it into the new one, so it is kept out of the way instead.
            bool leftovers = false;
            for (const char* suffix : {"-wal", "-journal"}) leftovers |= exists(path + suffix);
            if (leftovers && !setAside("had journal files left without their database", false)) {
                return unusable(moveError);
            }
            break;
        }
        case FileState::Blank:
        case FileState::Ours:
            break;
        case FileState::Damaged:
            if (!setAside("is damaged (" + seen.reason + ")", true)) {
                return unusable("it is damaged (" + seen.reason + ") and " + moveError);
            }
            break;
        case FileState::Foreign:
            if (!setAside("is not a shoe-runner settings file (" + seen.reason + ")", true)) {
                return unusable("it is not a shoe-runner settings file and " + moveError);
            }
            break;
        case FileState::Unusable:
            return unusable(seen.reason);
    }

    auto impl = std::make_unique<Impl>();
    impl->path = path;
    std::string damage;
    Step s = impl->start(seen.state != FileState::Ours, damage);
    if (!damage.empty()) {
        impl.reset();
        if (!setAside("is damaged (" + damage + ")", true)) {
            return unusable("it is damaged (" + damage + ") and " + moveError);
        }
        impl = std::make_unique<Impl>();
        impl->path = path;
        damage.clear();
        s = impl->start(true, damage);
        if (!damage.empty()) return unusable(damage);
    }
    if (!s.ok()) return unusable(s.message);
    result.warnings = std::move(impl->warnings);
    result.store.reset(new SqliteSettingsStore(std::move(impl)));
    return result;
}

std::string SqliteSettingsStore::defaultDirectory() {
    // Relative values of XDG_DATA_HOME are invalid by the XDG rules and are ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/shoe-runner";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] != '\0') {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    if (home.empty()) return ".local/share/shoe-runner";
    return home + "/.local/share/shoe-runner";
}

SqliteSettingsStore::SqliteSettingsStore(std::unique_ptr<Impl> impl)
    : SettingsStore(true), impl_(std::move(impl)) {}
SqliteSettingsStore::~SqliteSettingsStore() = default;

std::int32_t SqliteSettingsStore::getInt(const std::string& key, std::int32_t defaultValue) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return defaultValue;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : defaultValue;
}

float SqliteSettingsStore::getFloat(const std::string& key, float defaultValue) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return defaultValue;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

void SqliteSettingsStore::setInt(const std::string& key, std::int32_t value) {
    impl_->set(key, value);
    noteChange();
}

void SqliteSettingsStore::setFloat(const std::string& key, float value) {
    impl_->set(key, value);
    noteChange();
}

bool SqliteSettingsStore::hasKey(const std::string& key) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->values.count(key) != 0;
}

bool SqliteSettingsStore::holdsUnreadable(const std::string& key) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->unreadable.count(key) != 0;
}

void SqliteSettingsStore::deleteKey(const std::string& key) { deleteKeys({key}); }

void SqliteSettingsStore::deleteKeys(const std::vector<std::string>& keys) {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> present;
    for (const auto& key : keys) {
        const bool held = impl_->values.erase(key) != 0;
        if (impl_->unreadable.erase(key) != 0 || held) present.push_back(key);
    }
    if (!present.empty() || !impl_->unsaved.empty()) impl_->persist(present);
    noteChange();
}

std::string SqliteSettingsStore::saveProblem() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->saveProblem;
}

std::map<std::string, SettingsStore::Value> SqliteSettingsStore::all() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->values;
}

}  // namespace engine
