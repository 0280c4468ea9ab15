// One game per save folder, also on a file system without flock: the record lock stands in, and
// where neither lock works the folder is reported unlockable rather than used unlocked.
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "store_support.h"

namespace {

using engine::FolderLock;
using Outcome = FolderLock::Outcome;

// What the stand-in calls fail with; 0: they make the system's call.
int flockError = 0;
int recordError = 0;

int fakeFlock(int fd, int operation) {
    if (flockError == 0) return FolderLock::systemCalls().wholeFile(fd, operation);
    errno = flockError;
    return -1;
}

int fakeRecord(int fd, struct ::flock* lock) {
    if (recordError == 0) return FolderLock::systemCalls().record(fd, lock);
    errno = recordError;
    return -1;
}

TEST(FolderLock, ASecondTakerIsTurnedAwayWhicheverLockTheFileSystemOffers) {
    struct Case {
        const char* name;
        int flockError, recordError;
        Outcome first, second;
    };
    const Case cases[] = {
        {"flock", 0, 0, Outcome::Locked, Outcome::Taken},
        {"no flock (ENOLCK): the record lock", ENOLCK, 0, Outcome::Locked, Outcome::Taken},
        {"no flock (EOPNOTSUPP): the record lock", EOPNOTSUPP, 0, Outcome::Locked, Outcome::Taken},
        {"no lock at all", ENOLCK, ENOLCK, Outcome::Unavailable, Outcome::Unavailable},
    };
    const FolderLock::Calls calls{&fakeFlock, &fakeRecord};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_test::TempDir dir;
        flockError = c.flockError;
        recordError = c.recordError;
        auto first = FolderLock::acquire(dir.path(), calls);
        auto second = FolderLock::acquire(dir.path(), calls);
        EXPECT_EQ(first.outcome, c.first) << first.error;
        EXPECT_EQ(second.outcome, c.second) << second.error;
        if (c.first == Outcome::Unavailable) {
            EXPECT_NE(first.error.find("No locks available"), std::string::npos) << first.error;
            EXPECT_FALSE(first.lock);
        }
        // Once the holder lets go, the folder can be taken again.
        const bool held = first.lock != nullptr;
        first.lock.reset();
        if (held) {
            EXPECT_EQ(FolderLock::acquire(dir.path(), calls).outcome, Outcome::Locked);
        }
    }
    flockError = recordError = 0;
}

TEST(FolderLock, AFolderThatIsNotThereFails) {
    store_test::TempDir dir;
    auto result = FolderLock::acquire(dir.file("missing"));
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.error, "");
}

}  // namespace
