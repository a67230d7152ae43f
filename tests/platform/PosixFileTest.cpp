// The POSIX file handle and file-system services: open modes and their
// locks as another process sees them, reads, writes and positions, short
// transfers on pipes, and the in-use test that must not drop this process's
// own locks.
#include "PosixTestFile.h"

#include "ChildProcess.h"
#include "PUNIXFileSystemImp.h"
#include "PUNIXOpenFileRegistry.h"
#include "PUNIXSystemException.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using posixtest::TestFile;

namespace {

// Installed once for the whole run, before any test, because PathOf builds every path through the
// UTF-8 encoding instance and would have none without it.
class EncodingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { posixtest::InstallEncodings(); }
    void TearDown() override { posixtest::RemoveEncodings(); }
};

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new EncodingsEnvironment);

// "OK", or "ERR <id> <errno>" as the helper answers.
std::string Outcome(const std::function<void()>& action)
{
    // A PUNIXSystemException reports its system error code and any other GException reports 0 in
    // that place, so a facade failure such as "ERR 40015 0" reads differently from a failed system
    // call; exceptions outside GException pass through.
    try {
        action();
    } catch (const PUNIXSystemException& e) {
        return "ERR " + std::to_string(e.GetExceptionID()) + " " + std::to_string(e.GetSystemErrorCode());
    } catch (const GException& e) {
        return "ERR " + std::to_string(e.GetExceptionID()) + " 0";
    }
    return "OK";
}

// The Outcome text every failed system call in these tests is expected to give, so cases compare
// against SystemError(ENOENT) rather than a spelled-out id.
std::string SystemError(int error)
{
    return "ERR 40074 " + std::to_string(error);
}

std::string Bytes(const GBuffer& buffer)
{
    // Copies exactly GetLength bytes, so zero bytes inside the data survive and an empty buffer
    // gives "".
    return std::string(reinterpret_cast<const char*>(buffer.GetBytes()), size_t(buffer.GetLength()));
}

GBuffer BufferOf(const std::string& text)
{
    // The length goes through int; the largest text here is the 1 MiB pipe payload.
    return GBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

class PosixFileTest : public testsupport::SandboxTest {
protected:
    std::string P(const std::string& name) const { return fSandbox.Path(name); }

    // The other process, started on first use.
    std::string Ask(const std::string& command)
    {
        // The helper is started only by the first Ask, so tests that never need another process
        // start none; each fixture instance starts at most one.
        if (!fOther) {
            fOther = std::make_unique<testsupport::ChildProcess>(testsupport::HelperPath("PosixLockHelper"));
            EXPECT_TRUE(fOther->WaitForReady());
        }
        std::string answer;
        // One command line out, one answer line back; a missing answer is reported with the
        // command that caused it, and the answer then stays empty.
        EXPECT_TRUE(fOther->WriteLine(command));
        EXPECT_TRUE(fOther->ReadLine(answer)) << command;
        return answer;
    }

    // The probe names the holder as "<lock> <pid>", so a lock of this process is expected with
    // getpid. Record locks a process holds never conflict with its own requests, so only another
    // process can see them.
    std::string Self(const char* lock) const { return std::string(lock) + " " + std::to_string(::getpid()); }

    std::unique_ptr<testsupport::ChildProcess> fOther;
};

// ---- Open modes ----

TEST_F(PosixFileTest, OpenModesSetAccessTruncationAndTheLockAnotherProcessSees)
{
    struct Case {
        int mode;
        int access;
        const char* lock; // as the other process's probe reports it
        bool truncated;
        // True when an exclusive flock from a second descriptor must be refused.
        bool sharedFlock;
    };
    // Each row gives a mode and what the open must produce. A null lock means the other process's
    // probe finds no record lock at all.
    const Case cases[] = {
        {0x01, O_RDONLY, "READ", false, false},
        {0x02, O_WRONLY, "WRITE", false, false},
        {0x03, O_RDWR, "WRITE", false, false},
        {0x06, O_WRONLY, "WRITE", false, false},
        // Read and truncate: read-write access, but the lock follows the read bit.
        {0x09, O_RDWR, "READ", true, false},
        {0x0E, O_WRONLY, "WRITE", true, false},
        // Bits outside the six are ignored.
        {0x4E, O_WRONLY, "WRITE", true, false},
        {0x11, O_RDONLY, nullptr, false, true},
        // Shared write with read: the read lock is still taken.
        {0x23, O_RDWR, "READ", false, true},
        {0x32, O_WRONLY, nullptr, false, true},
    };
    const std::string path = P("modes.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Rewritten every round, because a truncating row leaves the file empty for the next one.
        ASSERT_TRUE(testsupport::WriteFile(path, "hello"));
        TestFile file(path);
        file.Open(c.mode);
        ASSERT_TRUE(file.IsOpen());
        const int fd = file.GetFileDescriptor();
        // Whatever the mode, the descriptor must be non-blocking and close-on-exec.
        const int flags = ::fcntl(fd, F_GETFL);
        EXPECT_EQ(flags & O_ACCMODE, c.access);
        EXPECT_NE(flags & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // Truncation is read through stat, not through the handle, so its cached length plays no
        // part.
        EXPECT_EQ(info.st_size, c.truncated ? 0 : 5);

        EXPECT_EQ(Ask("probe " + path), c.lock ? Self(c.lock) : "NONE");

        // A shared open-time lock keeps out an exclusive one, even from
        // another descriptor of this process.
        const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        // A flock belongs to the open file description, so a second open of this same process
        // conflicts as another process would. The rows with shared flock must refuse LOCK_EX, and
        // all others must let it through.
        EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB) != 0, c.sharedFlock);
        ::close(other);

        file.Close();
        EXPECT_FALSE(file.IsOpen());
        // Closing the descriptor drops its record lock, so every row ends with nothing held.
        EXPECT_EQ(Ask("probe " + path), "NONE");
    }
}

TEST_F(PosixFileTest, CreateMakesTheFileAndItsMissingFoldersWithModesFromTheUmask)
{
    struct Case {
        mode_t umask;
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
    };
    // Folders take 0777 less the umask, and the file is 0600 in every row. For example, 022 gives
    // 0755, 077 gives 0700 and 002 gives 0775. The first name checks that non-ASCII UTF-8 reaches
    // the file system.
    const Case cases[] = {
        {022, "new/deeper/Gr\u00fc\u00dfe.txt", 0600, 0755},
        {077, "other/x.txt", 0600, 0700},
        {002, "third/a/b/c/x.txt", 0600, 0775},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The umask is process-wide. Outcome catches whatever Open throws, so the old umask is
        // restored before any ASSERT can leave the test.
        const mode_t saved = ::umask(c.umask);
        const std::string path = P(c.name);
        TestFile file(path);
        const std::string outcome = Outcome([&] { file.Open(0x06); });
        ::umask(saved);
        ASSERT_EQ(outcome, "OK");

        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, c.fileMode);
        // Only the innermost folder's mode is checked.
        const std::string folder = path.substr(0, path.rfind('/'));
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.folderMode);
    }

    // Without the create bit a missing file stays missing, and so do its folders.
    TestFile missing(P("absent/file.txt"));
    EXPECT_EQ(Outcome([&] { missing.Open(0x02); }), SystemError(ENOENT));
    EXPECT_FALSE(missing.IsOpen());
    struct stat info;
    EXPECT_NE(::stat(P("absent").c_str(), &info), 0);

    // A file where a folder should be is reported (by the file-system
    // facade's folder creation, 40015), not replaced.
    ASSERT_TRUE(testsupport::WriteFile(P("plain"), "x"));
    TestFile blocked(P("plain/inner/file.txt"));
    EXPECT_EQ(Outcome([&] { blocked.Open(0x06); }), "ERR 40015 0");
    EXPECT_EQ(testsupport::ReadFile(P("plain")), "x");
}

TEST_F(PosixFileTest, OpenOverAnOpenHandleReplacesItsDescriptorAndAFailedOneKeepsIt)
{
    ASSERT_TRUE(testsupport::WriteFile(P("a.txt"), "a"));
    ASSERT_TRUE(testsupport::WriteFile(P("b.txt"), "b"));
    TestFile file(P("a.txt"));
    file.Open(0x01);
    const int first = file.GetFileDescriptor();

    // fPath is public, so pointing it elsewhere redirects the next Open on the same handle.
    file.fPath = posixtest::PathOf(P("missing.txt"));
    EXPECT_EQ(Outcome([&] { file.Open(0x01); }), SystemError(ENOENT));
    // The failed open leaves the first descriptor in place and still valid, and its READ lock is
    // still held. The replacement is therefore opened before the old descriptor goes.
    EXPECT_EQ(file.GetFileDescriptor(), first);
    EXPECT_GE(::fcntl(first, F_GETFD), 0);
    EXPECT_EQ(Ask("probe " + P("a.txt")), Self("READ"));

    file.fPath = posixtest::PathOf(P("b.txt"));
    file.Open(0x02);
    EXPECT_NE(file.GetFileDescriptor(), first);
    // After a successful replacing open, the first descriptor number is closed and its lock is
    // gone.
    EXPECT_EQ(::fcntl(first, F_GETFD), -1);
    EXPECT_EQ(Ask("probe " + P("a.txt")), "NONE");
    EXPECT_EQ(Ask("probe " + P("b.txt")), Self("WRITE"));

    // Reopen closes, then opens with the new mode.
    file.Reopen(0x01);
    EXPECT_EQ(Ask("probe " + P("b.txt")), Self("READ"));
    file.Close();
    // A second Close on a closed handle must not throw.
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Ask("probe " + P("b.txt")), "NONE");
}

// ---- Locks between processes ----

TEST_F(PosixFileTest, WholeFileLocksKeepOtherProcessesOutAsTheModeSays)
{
    struct Case {
        int ourMode;
        int theirMode;
        bool theyGetIn;
    };
    // Only record locks decide this. A row whose mode takes no record lock in the open-mode table
    // lets either of theirs in, a READ lock keeps out only their modes that take WRITE, and a
    // WRITE lock keeps out everything.
    const Case cases[] = {
        {0x01, 0x01, true},
        {0x01, 0x02, false},
        {0x01, 0x06, false},
        {0x02, 0x01, false},
        {0x02, 0x02, false},
        {0x0E, 0x01, false},
        {0x11, 0x02, true},
        {0x32, 0x01, true},
        {0x32, 0x02, true},
    };
    const std::string path = P("shared.txt");
    ASSERT_TRUE(testsupport::WriteFile(path, "data"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ourMode) + " then " + std::to_string(c.theirMode));
        TestFile file(path);
        file.Open(c.ourMode);
        // The refusal must come back at once as EAGAIN. A blocking lock request would hang the
        // helper and this test.
        EXPECT_EQ(Ask("open " + std::to_string(c.theirMode) + " " + path),
            c.theyGetIn ? "OK" : SystemError(EAGAIN));
        // Sent even after a refused open, because a refused open still leaves its descriptor open
        // in the handle. The next test shows this.
        EXPECT_EQ(Ask("close"), "OK");
        file.Close();
        // Once we let go, they get in.
        EXPECT_EQ(Ask("open " + std::to_string(c.theirMode) + " " + path), "OK");
        EXPECT_EQ(Ask("close"), "OK");
    }
}

TEST_F(PosixFileTest, ARefusedLockFailsTheOpenWithoutWaitingAndKeepsTheNewDescriptor)
{
    const std::string path = P("held.txt");
    ASSERT_TRUE(testsupport::WriteFile(path, "data"));
    // The helper holds a read record lock on the whole file for the rest of the test.
    ASSERT_EQ(Ask("lock r " + path), "OK");

    TestFile writer(path);
    EXPECT_EQ(Outcome([&] { writer.Open(0x02); }), SystemError(EAGAIN));
    // Open threw, yet the descriptor it opened before the lock attempt stays in the handle. The
    // destructor closes it.
    EXPECT_TRUE(writer.IsOpen());

    TestFile reader(path);
    EXPECT_EQ(Outcome([&] { reader.Open(0x01); }), "OK");
}

TEST_F(PosixFileTest, RegionLocksAreSharedOrExclusiveAndCanBeCleared)
{
    const std::string path = P("region.txt");
    ASSERT_TRUE(testsupport::WriteFile(path, "0123456789"));
    TestFile file(path);
    // Both share bits: read-write access without a whole-file record lock.
    file.Open(0x33);
    EXPECT_EQ(Ask("probe " + path), "NONE");

    // Start 0 and length 0 give a region the whole-file probe reports. The shared lock lets their
    // read open in and keeps their write open out.
    file.SetRegionLocked(0, 0, true, false);
    EXPECT_EQ(Ask("probe " + path), Self("READ"));
    EXPECT_EQ(Ask("open 1 " + path), "OK");
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(Ask("open 2 " + path), SystemError(EAGAIN));
    EXPECT_EQ(Ask("close"), "OK");

    // The same region turns exclusive in one call, without unlocking first.
    file.SetRegionLocked(0, 0, true, true);
    EXPECT_EQ(Ask("probe " + path), Self("WRITE"));
    EXPECT_EQ(Ask("open 1 " + path), SystemError(EAGAIN));
    EXPECT_EQ(Ask("close"), "OK");

    file.SetRegionLocked(0, 0, false, false);
    EXPECT_EQ(Ask("probe " + path), "NONE");

    // A region past the end of the data still counts.
    file.SetRegionLocked(100, 10, true, true);
    EXPECT_EQ(Ask("probe " + path), Self("WRITE"));
    EXPECT_EQ(Ask("close"), "OK");
    file.SetRegionLocked(100, 10, false, false);

    // Their lock refuses ours at once.
    ASSERT_EQ(Ask("lock w " + path), "OK");
    // Their lock refuses ours with EAGAIN at once. Region locking never waits either.
    EXPECT_EQ(Outcome([&] { file.SetRegionLocked(0, 5, true, false); }), SystemError(EAGAIN));
}

// ---- In use ----

TEST_F(PosixFileTest, FileInUseSeesOtherProcessesLocksOnly)
{
    const std::string path = P("use.txt");
    ASSERT_TRUE(testsupport::WriteFile(path, "data"));
    ASSERT_EQ(::symlink(path.c_str(), P("alias").c_str()), 0);
    const GPathName name = posixtest::PathOf(path);
    const GPathName alias = posixtest::PathOf(P("alias"));

    struct Case {
        const char* theirCommand; // null: they hold nothing
        int ourMode; // 0: we hold nothing
        bool inUse;
    };
    // Only locks of another process count. Rows where only we hold something must answer false,
    // and the last row is true because of their lock alone. "open 49" opens without any record
    // lock.
    const Case cases[] = {
        {nullptr, 0, false},
        {"lock r", 0, true},
        {"lock w", 0, true},
        {"open 1", 0, true},
        {"open 14", 0, true},
        {"open 49", 0, false}, // shared-read open: no record lock
        {nullptr, 0x02, false},
        {nullptr, 0x01, false},
        {"open 1", 0x01, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.theirCommand ? c.theirCommand : "-") + " / " + std::to_string(c.ourMode));
        if (c.theirCommand) {
            ASSERT_EQ(Ask(std::string(c.theirCommand) + " " + path), "OK");
        }
        TestFile ours(path);
        if (c.ourMode)
            ours.Open(c.ourMode);
        // The answer is asked both by path and through the symbolic link, and each case expects
        // the same.
        EXPECT_EQ(PUNIXFileSystemImp::FileInUse(name), c.inUse);
        // An alias answers for its target.
        EXPECT_EQ(PUNIXFileSystemImp::FileInUse(alias), c.inUse);
        // From their side, our lock is the one in the way.
        if (c.ourMode && !c.theirCommand) {
            // The helper's own in-use test counts our lock as foreign, the mirror image of the
            // rows above.
            EXPECT_EQ(Ask("inuse " + path), "TRUE");
        }
        // Sent every round, even when they hold nothing, to release whatever the command took; the
        // helper answers OK either way.
        EXPECT_EQ(Ask("close"), "OK");
    }

    // A missing file throws ENOENT rather than answering false.
    EXPECT_EQ(Outcome([&] { PUNIXFileSystemImp::FileInUse(posixtest::PathOf(P("missing.txt"))); }),
        SystemError(ENOENT));
    // Once every handle is gone, no descriptor may stay parked in the registry.
    EXPECT_EQ(PUNIXOpenFileRegistry::CountParked(), 0);
}

TEST_F(PosixFileTest, FileInUseKeepsTheLocksOfThisProcess)
{
    const std::string path = P("mine.txt");
    ASSERT_TRUE(testsupport::WriteFile(path, "data"));
    const GPathName name = posixtest::PathOf(path);

    // Held through a file handle: the test borrows the handle's descriptor.
    {
        TestFile file(path);
        file.Open(0x02);
        // Closing any descriptor of a process on a file drops all of that process's record locks
        // on it. The in-use test must borrow the handle's descriptor instead of opening and
        // closing its own, and the refused helper open confirms the lock survived.
        EXPECT_FALSE(PUNIXFileSystemImp::FileInUse(name));
        EXPECT_EQ(Ask("open 1 " + path), SystemError(EAGAIN));
        EXPECT_EQ(Ask("close"), "OK");
        EXPECT_EQ(PUNIXOpenFileRegistry::CountParked(), 0);
    }

    // Held through a descriptor of someone else's (a lock-file library): the
    // test's own descriptor stays open while the lock lives.
    {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Zeroed, so l_start and l_len are 0 and the lock covers the whole file from offset 0 to
        // any end.
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
        EXPECT_FALSE(PUNIXFileSystemImp::FileInUse(name));
        // Asked twice, yet exactly one descriptor stays parked afterwards, so a repeated check
        // does not park another.
        EXPECT_FALSE(PUNIXFileSystemImp::FileInUse(name));
        EXPECT_EQ(Ask("open 1 " + path), SystemError(EAGAIN));
        EXPECT_EQ(Ask("close"), "OK");
        EXPECT_EQ(PUNIXOpenFileRegistry::CountParked(), 1);
        ::close(fd);
        EXPECT_FALSE(PUNIXFileSystemImp::FileInUse(name));
        // Once the foreign descriptor and its lock are gone, the next check releases the parked
        // descriptor.
        EXPECT_EQ(PUNIXOpenFileRegistry::CountParked(), 0);
    }

    // Both they and we hold read locks: theirs must not hide ours.
    {
        ASSERT_EQ(Ask("lock r " + path), "OK");
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct flock lock = {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
        // True because of their read lock, even though ours is of the same kind.
        EXPECT_TRUE(PUNIXFileSystemImp::FileInUse(name));
        EXPECT_EQ(Ask("close"), "OK");
        // Their lock is already gone, and their write open is still refused, so our read lock
        // survived the in-use check.
        EXPECT_EQ(Ask("open 2 " + path), SystemError(EAGAIN));
        EXPECT_EQ(Ask("close"), "OK");
        ::close(fd);
        EXPECT_FALSE(PUNIXFileSystemImp::FileInUse(name));
        EXPECT_EQ(PUNIXOpenFileRegistry::CountParked(), 0);
    }
}

TEST(PosixFileSystemTest, CheckErrnoThrowsOnlyForAFailureWithAnError)
{
    struct Case {
        bool ok;
        int error;
        std::string outcome;
    };
    // An error is thrown only when the call failed and errno is set. A failure with errno 0
    // passes, and errno is ignored on success.
    const Case cases[] = {
        {true, 0, "OK"},
        {true, ENOENT, "OK"},
        {false, 0, "OK"},
        {false, ENOENT, SystemError(ENOENT)},
        {false, EACCES, SystemError(EACCES)},
    };
    for (const Case& c : cases) {
        errno = c.error;
        EXPECT_EQ(Outcome([&] { PUNIXFileSystemImp::CheckErrno(c.ok); }), c.outcome)
            << c.ok << " " << c.error;
    }
}

// ---- Reading, writing, positions ----

TEST_F(PosixFileTest, WritesReadsAndPositionsRoundTripThroughTheCache)
{
    const std::string path = P("rw.txt");
    TestFile file(path);
    // The file does not exist yet, so this mode must create it as well as open it read-write.
    file.Open(0x0F);

    EXPECT_EQ(file.Write(BufferOf("hello world")), 11);
    EXPECT_EQ(file.fCachedPos, 11);
    // Starts as -1 (unknown). A write never computes a length that was never known.
    EXPECT_EQ(file.fCachedLength, -1); // an unset length stays unset

    file.fCachedLength = 11;
    file.fCachedPos = 6;
    // SetFilePosition moves the descriptor to the cached position, as GetFilePosition confirms.
    file.SetFilePosition();
    EXPECT_EQ(file.GetFilePosition(), 6);
    EXPECT_EQ(file.Write(BufferOf("WORLD!")), 6);
    EXPECT_EQ(file.fCachedPos, 12);
    // Writing 6 bytes at 6 ends at 12, past the cached length 11, so the length becomes 12.
    EXPECT_EQ(file.fCachedLength, 12);
    file.fCachedPos = 0;
    file.SetFilePosition();
    file.Write(BufferOf("J"));
    // Writing 1 byte at 0 ends at 1, within 12, so the length stays 12.
    EXPECT_EQ(file.fCachedLength, 12); // not past the end: unchanged

    // The length keeps the offset and unsets the cached position.
    EXPECT_EQ(file.GetLength(), 12);
    EXPECT_EQ(file.GetFilePosition(), 1);
    EXPECT_EQ(file.fCachedPos, -1);

    // The buffer starts out non-empty to show that Read replaces its content.
    GBuffer out("stale");
    file.fCachedPos = 0;
    file.SetFilePosition();
    EXPECT_EQ(file.Read(out, 5), 5);
    EXPECT_EQ(Bytes(out), "Jello");
    EXPECT_EQ(file.fCachedPos, 5);
    // Fewer bytes than asked for: what is there.
    EXPECT_EQ(file.Read(out, 100), 7);
    EXPECT_EQ(Bytes(out), " WORLD!");
    EXPECT_EQ(file.fCachedPos, 12);
    EXPECT_EQ(file.Read(out, 100), 0);
    // At the end, Read returns 0 and empties the buffer.
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(file.Read(out, 0), 0);

    // An unset cached position is asked of the descriptor after the read.
    file.fCachedPos = 2;
    file.SetFilePosition();
    file.fCachedPos = -1;
    const int calls = file.fGetPosCalls;
    EXPECT_EQ(file.Read(out, 3), 3);
    EXPECT_EQ(Bytes(out), "llo");
    // GetPos filled the unset position from the descriptor: 2 + 3 = 5.
    EXPECT_GT(file.fGetPosCalls, calls);
    EXPECT_EQ(file.fCachedPos, 5);

    file.Close();
    EXPECT_EQ(testsupport::ReadFile(path), "Jello WORLD!");
    // After Close the length comes from the path. For a missing file it is -1, not an exception.
    EXPECT_EQ(file.GetLength(), 12);
    file.fPath = posixtest::PathOf(P("missing.txt"));
    EXPECT_EQ(file.GetLength(), -1);
}

TEST_F(PosixFileTest, FailedTransfersThrowWithTheSystemError)
{
    const std::string path = P("ro.txt");
    ASSERT_TRUE(testsupport::WriteFile(path, "data"));
    TestFile file(path);
    // A handle never opened fails with EBADF for both read and write.
    EXPECT_EQ(Outcome([&] { file.Write(BufferOf("x")); }), SystemError(EBADF));
    GBuffer out;
    EXPECT_EQ(Outcome([&] { file.Read(out, 1); }), SystemError(EBADF));
    file.Open(0x01);
    EXPECT_EQ(Outcome([&] { file.Write(BufferOf("x")); }), SystemError(EBADF));
    // A failed write leaves the cached position unchanged, and the file is untouched.
    EXPECT_EQ(file.fCachedPos, 0);
    EXPECT_EQ(testsupport::ReadFile(path), "data");
}

class PosixPipeTest : public PosixFileTest {
protected:
    void SetUp() override
    {
        fFifo = P("fifo");
        ASSERT_EQ(::mkfifo(fFifo.c_str(), 0600), 0);
    }
    std::string fFifo;
};

TEST_F(PosixPipeTest, AWriteLargerThanThePipeIsCompletedAcrossShortWrites)
{
    // The reading end first, so that the non-blocking write open succeeds.
    const int reader = ::open(fFifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    TestFile file(fFifo);
    file.Open(0x02);
    // The reader becomes blocking, so the drain thread waits for data instead of ending on EAGAIN.
    ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);

    // 1 MiB, more than the pipe can hold at once. The varying byte pattern makes a lost, repeated
    // or misplaced chunk show up.
    std::string data(1 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7919) >> 3);
    std::string received;
    // Reads until end of file and retries on EINTR. End of file comes only when the handle closes
    // the last write end.
    std::thread drain([&] {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(reader, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                received.append(chunk, size_t(n));
    });
    // The write descriptor is non-blocking, so the kernel takes part of the data at a time. Write
    // must keep going until every byte is taken and return the full count.
    EXPECT_EQ(file.Write(BufferOf(data)), int(data.size()));
    EXPECT_EQ(file.fCachedPos, (long long)data.size());
    // Closed before the join, or the drain thread would never see end of file.
    file.Close();
    drain.join();
    ::close(reader);
    // Compared with == and reported by size, so a failure does not dump a megabyte.
    EXPECT_TRUE(received == data) << received.size() << " of " << data.size() << " bytes arrived intact";
}

TEST_F(PosixPipeTest, AReadReturnsWhatHasArrivedAndWaitsWhenNothingHas)
{
    TestFile file(fFifo);
    // The non-blocking read open of a FIFO succeeds with no writer, and makes the following
    // blocking write open possible.
    file.Open(0x01);
    const int writer = ::open(fFifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);

    ASSERT_EQ(::write(writer, "abc", 3), 3);
    GBuffer out;
    // Asks for 100 bytes and gets the 3 that have arrived.
    EXPECT_EQ(file.Read(out, 100), 3);
    EXPECT_EQ(Bytes(out), "abc");

    // Nothing there yet: the read waits for the data instead of failing.
    std::thread late([&] { EXPECT_EQ(::write(writer, "xyz", 3), 3); });
    // The descriptor is non-blocking, yet Read must wait for data rather than throw EAGAIN.
    EXPECT_EQ(file.Read(out, 100), 3);
    EXPECT_EQ(Bytes(out), "xyz");
    late.join();
    // The cached position also counts bytes on a pipe: 3 + 3.
    EXPECT_EQ(file.fCachedPos, 6);

    ::close(writer);
    // With the writer closed, the read sees end of file and returns 0 with an empty buffer.
    EXPECT_EQ(file.Read(out, 100), 0);
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(PosixPipeTest, AWriteWithNobodyReadingThrows)
{
    const int reader = ::open(fFifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    TestFile file(fFifo);
    file.Open(0x02);
    ::close(reader);
    // With no reader left, the write must throw EPIPE. Because the test expects an exception, the
    // process must survive the write.
    EXPECT_EQ(Outcome([&] { file.Write(BufferOf("lost")); }), SystemError(EPIPE));
    EXPECT_EQ(file.fCachedPos, 0);
}

} // namespace
