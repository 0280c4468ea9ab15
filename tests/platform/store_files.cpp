// Where the file store lives and what it does with files it cannot use: a damaged or foreign
// file is moved aside with its bytes intact and a fresh store starts; anything else that stops
// it opening is reported and touches nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "store_support.h"

namespace {

using engine::SqliteSettingsStore;
using store_test::readFile;
using store_test::TempDir;
using store_test::writeFile;

// Prepares files on disk, opens SqliteSettingsStore on them and checks the store, error, notice
// and warnings it hands back. The files come from the store itself, from raw sqlite3 calls run
// through this helper, or from bytes edited by hand. A database is closed before its bytes are
// read or edited, because in WAL mode recent changes may still sit in the -wal file. The tests
// then look at the folder's names and bytes, and several open the path a second time to see what
// was really saved. A failed ASSERT in a helper ends only that helper, not the test calling it.
void sql(sqlite3* db, const char* text) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, text, nullptr, nullptr, &error), SQLITE_OK) << error;
}

// Writes a database of some other program. In WAL mode its last changes are left in the -wal
// file, not checkpointed, as after a crash of that program.
void makeForeignDatabase(const std::string& path, bool wal) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    if (wal) {
        // Set before the table is made, so the table and its rows go to the -wal and not to the
        // main file.
        sql(db, "PRAGMA journal_mode=WAL");
        // Without this, closing the last connection would copy the WAL into the database and
        // delete it, and the callers that need a leftover -wal would find none.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    sql(db, "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT)");
    // Two rows: the test that reads the moved database back counts them.
    sql(db, "INSERT INTO notes(body) VALUES('keep me'), ('and me')");
    sqlite3_close(db);
}

// A store of ours with enough rows to span several pages, closed cleanly.
void makeOurStore(const std::string& path, int keys) {
    // The store closes when this result goes out of scope, so the file is complete once the
    // function returns. With keys = 0 it holds the store's table and no rows.
    auto opened = SqliteSettingsStore::open(path);
    ASSERT_TRUE(opened.store) << opened.error;
    // Each key's value is its index, so closetshoe1_padding_to_fill_pages reads as 1 and can be
    // told from a default of 0.
    for (int i = 0; i < keys; ++i) {
        opened.store->setInt("closetshoe" + std::to_string(i) + "_padding_to_fill_pages", i);
    }
}

// Works on its own copy and never changes the length: a range running past the end is cut there.
// With at = 4104 and count = 3000 it fills bytes 4104 to 7103.
std::string overwrite(std::string bytes, std::size_t at, std::size_t count, char with) {
    for (std::size_t i = at; i < at + count && i < bytes.size(); ++i) bytes[i] = with;
    return bytes;
}

// One way for the path to hold something the store cannot use. The same test body runs for each
// case, so a case must fit all its checks: a successful open, a notice, and an empty fresh store.
struct DamageCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits, as GoogleTest demands.
    const char* name;
    // Puts the bad file at the given path.
    std::function<void(const std::string&)> make;
};

class StoreDamage : public ::testing::TestWithParam<DamageCase> {};

// Records the bytes, opens the path, finds the moved file by its name, compares the bytes, then
// uses and reopens the fresh store to show that the recovery happens once and not on every start.
TEST_P(StoreDamage, IsMovedAsideWithItsBytesAndAFreshStoreStarts) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    GetParam().make(path);
    // A failed ASSERT inside make only leaves make, so this stops the test when there is no file
    // to go on with.
    ASSERT_TRUE(std::filesystem::exists(path));
    std::map<std::string, std::string> before;  // suffix -> bytes, for the file and companions
    // The empty suffix is the file itself, and "/inside" is the file within the folder case, where
    // the path is no regular file. The -shm is not compared, since SQLite can rebuild it from the
    // WAL.
    for (const char* suffix : {"", "-wal", "/inside"}) {
        if (std::filesystem::is_regular_file(path + suffix))
            before[suffix] = readFile(path + suffix);
    }

    auto opened = SqliteSettingsStore::open(path);
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.error, "");

    // Exactly one new name appears for the old file, and the notice names it and the old path.
    std::string moved;
    for (const auto& name : dir.names()) {
        // rfind with position 0 matches only at the start of the name. The companions carry the
        // same prefix, so they are skipped here to count the main file alone.
        if (name.rfind("settings.db.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos) {
            EXPECT_EQ(moved, "") << "two moved files";
            moved = dir.file(name);
        }
    }
    ASSERT_NE(moved, "");
    // The space matters: the moved name begins with the old path, so searching for the bare path
    // would succeed even if the notice gave only the new name.
    EXPECT_NE(opened.notice.find(path + " "), std::string::npos) << opened.notice;
    EXPECT_NE(opened.notice.find(moved), std::string::npos) << opened.notice;
    EXPECT_EQ(opened.notice.find('\n'), std::string::npos) << "one line";
    // A companion must keep its suffix after the new name, or SQLite would no longer pair a -wal
    // with its database. For the folder case this reads the file inside the moved folder.
    for (const auto& [suffix, bytes] : before) {
        EXPECT_EQ(readFile(moved + suffix), bytes)
            << "bytes of the file with suffix '" << suffix << "' changed when moved";
    }

    // The fresh store starts empty, works, and opens again without anything moved.
    EXPECT_TRUE(opened.store->all().empty());
    opened.store->setInt("coin", 60);
    // Closed before the names are listed, so the -wal and -shm of an open store do not blur the
    // comparison with the list taken after the second close.
    opened.store.reset();
    auto names = dir.names();
    auto again = SqliteSettingsStore::open(path);
    ASSERT_TRUE(again.store) << again.error;
    EXPECT_EQ(again.notice, "");
    EXPECT_EQ(again.store->getInt("coin", 0), 60);
    again.store.reset();
    EXPECT_EQ(dir.names(), names);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StoreDamage,
    ::testing::Values(
        DamageCase{"Garbage",
                   [](const std::string& p) {
                       std::string bytes;
                       // The values run 0, 37, 74 and so on up to 222, then 259 % 251 = 8, and
                       // repeat after 251 bytes. The file is large but does not begin with
                       // SQLite's header text.
                       for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 37 % 251);
                       writeFile(p, bytes);
                   }},
        DamageCase{"TextFile", [](const std::string& p) { writeFile(p, "level_general=3\n"); }},
        DamageCase{"ForeignDatabase", [](const std::string& p) { makeForeignDatabase(p, false); }},
        DamageCase{"ForeignDatabaseWithUnsavedWal",
                   [](const std::string& p) {
                       makeForeignDatabase(p, true);
                       // Guards the setup: without a leftover -wal this case would be the same as
                       // the one before it.
                       ASSERT_TRUE(std::filesystem::exists(p + "-wal"));
                   }},
        DamageCase{"OursCutShort",
                   [](const std::string& p) {
                       makeOurStore(p, 200);
                       // 60 bytes keep the opening text of an SQLite file but end inside its
                       // 100-byte header.
                       writeFile(p, readFile(p).substr(0, 60));
                   }},
        DamageCase{"OursWithATrampledPage",
                   [](const std::string& p) {
                       makeOurStore(p, 300);
                       std::string bytes = readFile(p);
                       // Makes sure there are more than three pages of 4096 bytes, so the bytes
                       // overwritten next lie well inside the database.
                       ASSERT_GT(bytes.size(), 3 * 4096u);
                       // Fills bytes 4104 to 7103. The second page spans 4096 to 8191, so its
                       // first 8 bytes and its tail stay, and the file header on the first page is
                       // untouched.
                       writeFile(p, overwrite(bytes, 4096 + 8, 3000, '\x5a'));
                   }},
        DamageCase{"OursWithoutItsTable",
                   [](const std::string& p) {
                       makeOurStore(p, 1);
                       sqlite3* db = nullptr;
                       ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
                       // What remains is a sound SQLite database, so only a look at its tables can
                       // tell that it is not usable as a store.
                       sql(db, "DROP TABLE settings; CREATE TABLE other(x)");
                       sqlite3_close(db);
                   }},
        DamageCase{"OursWithADamagedCheck",
                   [](const std::string& p) {
                       // The float row still passes the damaged CHECK; every int write would not.
                       {
                           // The inner scope closes the store before the file is read. Otherwise
                           // the schema and the row could still be in the -wal, and the edit below
                           // would miss them.
                           auto opened = SqliteSettingsStore::open(p);
                           ASSERT_TRUE(opened.store);
                           opened.store->setFloat("resell", 1.3f);
                       }
                       std::string bytes = readFile(p);
                       // SQLite keeps the text of CREATE TABLE as it was written, so the
                       // constraint can be found in the raw bytes.
                       const auto at = bytes.find("kind IN (0, 1)");
                       ASSERT_NE(at, std::string::npos);
                       // Offset 9 is the 0 after the bracket, so the text becomes "kind IN (9,
                       // 1)". The length stays the same, which keeps the page's layout valid.
                       bytes[at + 9] = '9';
                       writeFile(p, bytes);
                   }},
        DamageCase{"OursWithAnUnknownWriteVersion",
                   [](const std::string& p) {
                       // SQLite opens it read-only: no save would ever reach it.
                       makeOurStore(p, 3);
                       std::string bytes = readFile(p);
                       // Byte 18 of the header is the version needed for writing, and 2 means WAL.
                       // Byte 19, the version needed for reading, is left alone, so SQLite still
                       // agrees to read the file.
                       ASSERT_EQ(bytes[18], 2);
                       bytes[18] = 3;
                       writeFile(p, bytes);
                   }},
        DamageCase{"OursWithAnExtraTrigger",
                   [](const std::string& p) {
                       makeOurStore(p, 1);
                       sqlite3* db = nullptr;
                       ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
                       // The table and its rows are as the store made them, but any insert into
                       // the table now aborts. Checking the table alone would not reveal that.
                       sql(db,
                           "CREATE TRIGGER t BEFORE INSERT ON settings BEGIN "
                           "SELECT RAISE(ABORT, 'no'); END");
                       sqlite3_close(db);
                   }},
        DamageCase{"BlankWithALostPage",
                   [](const std::string& p) {
                       // No table at all, which the game would make its own in place, but its
                       // freed page is on no list: the integrity check fails.
                       sqlite3* db = nullptr;
                       ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
                       // The page size must be set before the first table creates the file.
                       // Dropping the table leaves its page in the file as a free page, hence two
                       // pages and not one.
                       sql(db, "PRAGMA page_size=4096; CREATE TABLE t(x); DROP TABLE t");
                       sqlite3_close(db);
                       std::string bytes = readFile(p);
                       ASSERT_EQ(bytes.size(), 2 * 4096u);
                       // Bytes 32 to 39 hold the number of the first free-list page and the count
                       // of free pages. With both zero, page 2 belongs to no table and to no list.
                       writeFile(p, overwrite(bytes, 32, 8, '\0'));  // the freelist's head
                   }},
        DamageCase{"OursWithARowOutOfKeyOrder",
                   [](const std::string& p) {
                       // "count" -> "zount": the page still passes the quick check, but a search
                       // for either key misses that row, and a write to one lands in a second row.
                       {
                           auto opened = SqliteSettingsStore::open(p);
                           ASSERT_TRUE(opened.store);
                           // Written in key order. After the edit the rows run coin, zount,
                           // level_general, value, with zount standing ahead of two keys that sort
                           // before it.
                           for (const char* key : {"coin", "count", "level_general", "value"})
                               opened.store->setInt(key, 5);
                       }
                       std::string bytes = readFile(p);
                       const auto at = bytes.find("count");
                       ASSERT_NE(at, std::string::npos);
                       bytes[at] = 'z';
                       writeFile(p, bytes);
                   }},
        DamageCase{"OursWithADuplicatedKey",
                   [](const std::string& p) {
                       // "coio" -> "coin": two rows of one key, side by side.
                       {
                           auto opened = SqliteSettingsStore::open(p);
                           ASSERT_TRUE(opened.store);
                           // The two keys differ only in their last letter and are neighbours in
                           // sort order, so the edit leaves the order intact and makes them equal.
                           // Their values differ, so it would matter which row a read picked.
                           opened.store->setInt("coin", 228);
                           opened.store->setInt("coio", 0);
                       }
                       std::string bytes = readFile(p);
                       const auto at = bytes.find("coio");
                       ASSERT_NE(at, std::string::npos);
                       bytes[at + 3] = 'n';
                       writeFile(p, bytes);
                   }},
        DamageCase{"AFolder",
                   [](const std::string& p) {
                       // The file inside gives the test bytes to compare, as a folder has none of
                       // its own.
                       std::filesystem::create_directory(p);
                       writeFile(p + "/inside", "x");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Moving must keep the foreign program's data usable, not just its bytes. The table and both rows
// exist only in the -wal, so the query below fails if that file is lost or named differently from
// its database.
TEST(StoreFiles, TheForeignDatabaseIsStillReadableWhereItWasMoved) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    makeForeignDatabase(path, true);
    auto opened = SqliteSettingsStore::open(path);
    ASSERT_TRUE(opened.store) << opened.error;
    std::string moved;
    for (const auto& name : dir.names()) {
        if (name.find(".damaged-") != std::string::npos && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos) {
            moved = dir.file(name);
        }
    }
    ASSERT_TRUE(std::filesystem::exists(moved + "-wal")) << "its WAL moved along";
    sqlite3* db = nullptr;
    // Read-only, so that the check itself cannot write to the database it inspects.
    ASSERT_EQ(sqlite3_open_v2(moved.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM notes", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 2);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// A database with no table in it counts as an unfinished start and is taken over in place, unlike
// one that holds another program's tables.
TEST(StoreFiles, AStoreCutOffWhileBeingCreatedOpensQuietly) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    // What a kill leaves after the journal mode was set and before the table was committed.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sql(db, "PRAGMA journal_mode=WAL");
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Closing with the transaction open rolls it back, so the file is left in WAL mode without any
    // table.
    sql(db, "BEGIN; CREATE TABLE half(x); SELECT 1;");  // never committed
    sqlite3_close_v2(db);
    ASSERT_TRUE(std::filesystem::exists(path + "-wal"));

    auto opened = SqliteSettingsStore::open(path);
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.notice, "");
    opened.store->setInt("coin", 3);
    opened.store.reset();
    // An empty notice alone would not show that nothing was moved, so the folder is checked as
    // well.
    for (const auto& name : dir.names()) EXPECT_EQ(name.find(".damaged-"), std::string::npos);
    auto again = SqliteSettingsStore::open(path);
    ASSERT_TRUE(again.store) << again.error;
    EXPECT_EQ(again.store->getInt("coin", 0), 3);
}

TEST(StoreFiles, RepeatedDamageNeverReplacesAnEarlierMovedFile) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    std::set<std::string> notices;
    for (int i = 0; i < 3; ++i) {
        // Replaces the fresh store made in the round before, which was closed when that round's
        // result went out of scope.
        writeFile(path, "broken " + std::to_string(i));
        auto opened = SqliteSettingsStore::open(path);
        ASSERT_TRUE(opened.store) << opened.error;
        notices.insert(opened.notice);
    }
    // Three different notices mean that each round named its own target, even though the rounds
    // follow one another at once.
    EXPECT_EQ(notices.size(), 3u);
    std::set<std::string> contents;
    for (const auto& name : dir.names()) {
        if (name.find(".damaged-") != std::string::npos) contents.insert(readFile(dir.file(name)));
    }
    // Compared by content, so a moved file that was overwritten by a later one shows up as a
    // missing entry.
    EXPECT_EQ(contents, (std::set<std::string>{"broken 0", "broken 1", "broken 2"}));
}

// Such a file is whole, only not for this program, so the open fails and leaves it in place.
// Moving it aside would take the player's progress away from the newer game.
TEST(StoreFiles, AFileOfANewerFormatIsLeftAloneAndReported) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    makeOurStore(path, 3);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // SQLite stores this number in the header for the application's use and gives it no meaning of
    // its own.
    sql(db, "PRAGMA user_version=2");
    // Closing brings the change from the WAL into the main file, so the bytes read next are the
    // whole database and no companions are in the list of names.
    sqlite3_close(db);
    auto names = dir.names();
    std::string bytes = readFile(path);

    auto opened = SqliteSettingsStore::open(path);
    EXPECT_FALSE(opened.store);
    EXPECT_NE(opened.error.find(path), std::string::npos) << opened.error;
    EXPECT_EQ(opened.notice, "");
    EXPECT_EQ(readFile(path), bytes);
    // Reading a WAL database may leave an empty -wal and -shm beside it; nothing else appears.
    auto after = dir.names();
    std::erase_if(after,
                  [](const std::string& n) { return n.ends_with("-wal") || n.ends_with("-shm"); });
    EXPECT_EQ(after, names);
}

// A regular file stands where a parent folder is needed. That fails for every user, root included,
// so no switch to another user is needed here.
TEST(StoreFiles, AFolderThatCannotBeMadeIsReportedByPath) {
    TempDir dir;
    writeFile(dir.file("plain-file"), "not a folder");
    const std::string path = dir.file("plain-file/shoe-runner/settings.db");
    auto opened = SqliteSettingsStore::open(path);
    EXPECT_FALSE(opened.store);
    EXPECT_NE(opened.error.find(path), std::string::npos) << opened.error;
    EXPECT_EQ(readFile(dir.file("plain-file")), "not a folder");
}

// Three levels are missing, so creating only the last one would not be enough.
TEST(StoreFiles, MissingFoldersAreCreated) {
    TempDir dir;
    const std::string path = dir.file("a/b/c/settings.db");
    auto opened = SqliteSettingsStore::open(path);
    ASSERT_TRUE(opened.store) << opened.error;
    opened.store->setInt("level_general", 4);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

// File modes do not bind root, so the open is run through asNobody. The folder stays writable for
// that user: a move would succeed, and leaving the file in place is the store's own decision.
TEST(StoreFiles, AnUnreadableFileIsReportedAndNotMoved) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    makeOurStore(path, 3);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    const auto names = dir.names();
    // Empty when the open was refused as it should be, else what went wrong.
    const auto openUnreadable = [&path]() -> std::string {
        auto opened = SqliteSettingsStore::open(path);
        if (opened.store) return "the unreadable store opened";
        if (opened.error.find(path) == std::string::npos)
            return "the error does not name the file: " + opened.error;
        if (!opened.notice.empty()) return "a notice: " + opened.notice;
        return "";
    };
    if (geteuid() == 0) {
        // Nobody owns the folder and the file, so only the file's mode stands in the way.
        ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    const std::string failure = store_test::asNobody(openUnreadable);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(dir.names(), names);
    chmod(path.c_str(), 0600);
}

// A WAL found beside a missing database must not flow into the new one. Here it comes from another
// program's database and is renamed to fit the store's path.
TEST(StoreFiles, JournalsLeftWithoutTheirDatabaseAreMovedAsideNotReplayed) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    makeForeignDatabase(dir.file("other.db"), true);
    std::filesystem::rename(dir.file("other.db-wal"), path + "-wal");
    // Read before the open, since afterwards the path may belong to the fresh store's own -wal.
    std::string wal = readFile(path + "-wal");

    auto opened = SqliteSettingsStore::open(path);
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_TRUE(opened.store->all().empty());
    EXPECT_NE(opened.notice.find(path), std::string::npos) << opened.notice;
    std::string moved;
    for (const auto& name : dir.names()) {
        // No filter for -wal here, unlike the tests above: the journal itself is what gets moved.
        if (name.find(".damaged-") != std::string::npos) moved = dir.file(name);
    }
    ASSERT_NE(moved, "");
    EXPECT_NE(opened.notice.find(moved), std::string::npos) << opened.notice;
    EXPECT_EQ(readFile(moved), wal);
}

// Sets or clears an environment variable for the length of a scope.
class EnvVar {
public:
    // An empty optional removes the variable, while an empty string sets it to nothing; the two
    // are different cases for the code under test. The name is kept as a pointer, so it must
    // outlive the object, as string literals do.
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied before the change, because setenv and unsetenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // Puts back the earlier state, including the state of not being set at all. It also runs when
    // a failed ASSERT leaves the test early.
    ~EnvVar() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    // Empty when the variable did not exist before.
    std::optional<std::string> old_;
};

// Only an absolute XDG_DATA_HOME is used. Unset, empty and relative values all fall back to
// .local/share under HOME, which is fixed here so the result does not depend on who runs the
// tests.
TEST(StoreFiles, DefaultFolderFollowsXdgDataHomeElseHome) {
    EnvVar home("HOME", "/home/player");
    struct Case {
        std::optional<std::string> xdg;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/data/xdg/shoe-runner"},
        {std::nullopt, "/home/player/.local/share/shoe-runner"},
        {"", "/home/player/.local/share/shoe-runner"},
        {"relative/dir", "/home/player/.local/share/shoe-runner"},  // XDG: relative is invalid
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each case starts from the original environment.
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(SqliteSettingsStore::defaultDirectory(), c.expected)
            << "XDG_DATA_HOME=" << c.xdg.value_or("(unset)");
    }
}

// Bad rows do not make a damaged file: the store opens in place and reports them in warnings, one
// line for each, while notice stays empty.
TEST(StoreFiles, RowsThatAreNoIntOrFloatAreNamedAndReadAsTheirDefaults) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    makeOurStore(path, 0);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // Applies to this connection only. Without it the table's own CHECK could reject the rows
        // this test needs to plant.
        sql(db, "PRAGMA ignore_check_constraints=ON");
        // Only the first row is valid. The others are text as a number, a value above the int
        // limit of 2147483647, a negative value under the float kind, an unknown kind, a key
        // stored as a blob, and a fraction under the int kind.
        sql(db,
            "INSERT INTO settings(key, kind, value) VALUES ('value', 0, 3), ('coin', 0, 'lots'),"
            " ('level_general', 0, 9999999999), ('resell', 1, -1), ('shoe1', 7, 200),"
            " (CAST('skin2' AS BLOB), 0, 1), ('count', 0, 1.5)");
        sqlite3_close(db);
    }
    auto opened = SqliteSettingsStore::open(path);
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_EQ(opened.notice, "") << "the file is ours; only some rows are bad";
    EXPECT_EQ(opened.store->getInt("value", 1), 3);
    std::set<std::string> named;
    for (const std::string& line : opened.warnings) {
        // Takes the key between the first two quotes. If there is none, open + 1 wraps to 0, the
        // second search fails as well, and the next check stops the test.
        const auto open = line.find('"'), close = line.find('"', open + 1);
        ASSERT_NE(close, std::string::npos) << line;
        named.insert(line.substr(open + 1, close - open - 1));
        EXPECT_EQ(line.rfind("settings store " + path + ": key \"", 0), 0u) << line;
        EXPECT_NE(line.find("reads as its default"), std::string::npos) << line;
    }
    EXPECT_EQ(named, (std::set<std::string>{"coin", "level_general", "resell", "shoe1", "skin2",
                                            "count"}));
    EXPECT_EQ(opened.store->getInt("coin", 0), 0);
    EXPECT_FLOAT_EQ(opened.store->getFloat("resell", 1.1f), 1.1f);
    for (const std::string& key : named) {
        // A bad row counts as absent for hasKey, and holdsUnreadable is what tells it from a key
        // that was never written.
        EXPECT_FALSE(opened.store->hasKey(key)) << key;
        EXPECT_TRUE(opened.store->holdsUnreadable(key)) << key;
    }
    EXPECT_FALSE(opened.store->holdsUnreadable("value"));
    // Writing such a key replaces the bad row, and deleting one removes it; the next open finds
    // nothing to say about either.
    opened.store->setInt("coin", 90);
    opened.store->deleteKey("resell");
    EXPECT_FALSE(opened.store->holdsUnreadable("coin"));
    EXPECT_FALSE(opened.store->holdsUnreadable("resell"));
    opened.store.reset();
    auto again = SqliteSettingsStore::open(path);
    ASSERT_TRUE(again.store);
    EXPECT_EQ(again.store->getInt("coin", 0), 90);
    // Six bad rows less the one overwritten and the one deleted.
    EXPECT_EQ(again.warnings.size(), 4u);
}

// A store that can be read but not written is still handed out. The reason shows in saveProblem
// straight after opening, before the game has tried to save anything.
TEST(StoreFiles, AStoreThatCannotWriteStillOpensAndSaysWhy) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    makeOurStore(path, 2);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    const std::string bytes = readFile(path);
    // A read-only file is not damaged: its progress is played with, and never moved away.
    EXPECT_EQ(store_test::asNobody([&]() -> std::string {
                  auto opened = SqliteSettingsStore::open(path);
                  if (!opened.store) return "not opened: " + opened.error;
                  if (!opened.notice.empty()) return "moved: " + opened.notice;
                  // The stored value is 1 and the default 0, so this fails if the store opened
                  // empty instead of reading the file.
                  if (opened.store->getInt("closetshoe1_padding_to_fill_pages", 0) != 1)
                      return "values not read";
                  if (opened.store->saveProblem().empty()) return "no save problem at open";
                  opened.store->setInt("coin", 5);
                  if (opened.store->saveProblem().empty()) return "no save problem after a write";
                  return "";
              }),
              "");
    EXPECT_EQ(readFile(path), bytes);
    EXPECT_TRUE(std::filesystem::exists(path));
}

// While writes fail, values are kept in memory. The next write that gets through must also bring
// the earlier ones to disk, so coin is expected after reopening although its own write failed.
TEST(StoreFiles, AFullDiskIsASaveProblemUntilAWriteGetsThrough) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    // Opened before the limit is set, so that creating the database is not what fails.
    auto opened = SqliteSettingsStore::open(path);
    ASSERT_TRUE(opened.store);
    EXPECT_EQ(opened.store->saveProblem(), "");
    // A file size limit stands in for the full disk: the journal cannot grow.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error that the store can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = before;
    // Only the soft limit is lowered, since an ordinary process could not raise the hard one
    // again.
    tiny.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    opened.store->setInt("coin", 70);
    // Kept in a variable so the limit can be lifted before anything is checked. It covers the
    // whole process, and the test's own output may go to a file.
    const std::string problem = opened.store->saveProblem();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    EXPECT_NE(problem, "");
    EXPECT_EQ(opened.store->getInt("coin", 0), 70);
    opened.store->setInt("level_general", 2);
    EXPECT_EQ(opened.store->saveProblem(), "");
    opened.store.reset();
    auto again = SqliteSettingsStore::open(path);
    ASSERT_TRUE(again.store);
    // This is the value whose first write was refused.
    EXPECT_EQ(again.store->getInt("coin", 0), 70);
    EXPECT_EQ(again.store->getInt("level_general", 0), 2);
}

}  // namespace
