#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "archive/DurableFile.h"
#include "support/TestDir.h"

// Who holds a file, as the in-use messages tell it: only a process that has the file open
// now, never this process, and its name only as printable characters.
namespace tavrel {
namespace {

namespace fs = std::filesystem;

// A process that holds an exclusive flock on `path` until the object goes. With
// `locker_exits`, the process that takes the lock hands the file to a child of its own and
// ends: the lock table then names a process that is gone.
class Holder {
public:
    Holder(const fs::path& path, const char* name, bool locker_exits) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(release_), 0);
        locker_ = fork();
        if (locker_ == 0) {
            close(ready[0]);
            close(release_[1]);
            const int fd = open(path.c_str(), O_RDONLY);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
            prctl(PR_SET_NAME, name);
            if (locker_exits && fork() != 0) _exit(write(ready[1], "r", 1) == 1 ? 0 : 1);
            if (!locker_exits && write(ready[1], "r", 1) != 1) _exit(1);
            char byte;
            while (read(release_[0], &byte, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char byte = 0;
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        if (locker_exits) {
            int status = 0;
            waitpid(locker_, &status, 0);
        }
        exits_ = locker_exits;
    }
    ~Holder() {
        close(release_[1]);  // the holder reads the end and goes
        if (!exits_) waitpid(locker_, nullptr, 0);
    }
    pid_t locker() const { return locker_; }

private:
    pid_t locker_ = -1;
    int release_[2] = {-1, -1};
    bool exits_ = false;
};

fs::path SomeFile(const test::TestDir& dir) {
    const fs::path path = dir / "held.bin";
    std::ofstream(path) << "LINK";
    return path;
}

TEST(FileHolder, NamesAProcessThatHoldsTheFileInPrintableCharactersOnly) {
    test::TestDir dir;
    const fs::path path = SomeFile(dir);
    const Holder holder(path, "ev\x1b[31mil\a", false);
    const FileHolder found = FindFileHolder(path);
    EXPECT_EQ(found.pid, holder.locker());
    EXPECT_EQ(found.program, "ev?[31mil?");
    const std::string message = InUseMessage(path);
    EXPECT_EQ(message,
              "the file is in use by ev?[31mil? (process " + std::to_string(holder.locker()) + ")");
}

TEST(FileHolder, AGoneLockerOrThisProcessIsNeverNamed) {
    test::TestDir dir;
    const fs::path path = SomeFile(dir);
    {
        const Holder holder(path, "gone", true);
        // The lock lives on in the locker's child, which the lock table does not name.
        EXPECT_FALSE(OpenFile(path, FileAccess::ReadWriteHeld));
        const FileHolder found = FindFileHolder(path);
        EXPECT_EQ(found.pid, 0);
        EXPECT_EQ(found.program, "");
        EXPECT_EQ(InUseMessage(path), "the file is in use by another program");
    }
    FileDescriptor fd;  // the child lets go once it reads the end of the pipe
    for (int i = 0; i < 1000 && !fd.valid(); ++i) {
        if (auto opened = OpenFile(path, FileAccess::ReadWriteHeld))
            fd = std::move(*opened);
        else
            usleep(10000);
    }
    ASSERT_TRUE(fd.valid());
    EXPECT_EQ(FindFileHolder(path).pid, 0);  // held here
    EXPECT_EQ(InUseMessage(path), "the file is in use by another program");
}

}  // namespace
}  // namespace tavrel
