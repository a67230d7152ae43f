#include "ChildProcess.h"
#include "EncodingsEnvironment.h"
#include "GException.h"
#include "GLockByFile.h"
#include "GLockFile.h"
#include "GUTF8Encoding.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <dirent.h>
#include <memory>
#include <string>
#include <thread>

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

GPathName PathOf(const std::string& utf8)
{
    return GPathName(GString(reinterpret_cast<const unsigned char*>(utf8.data()),
        static_cast<int>(utf8.size()), GUTF8Encoding::GetInstance()));
}

bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

class LockFileTest : public testsupport::SandboxTest {
protected:
    std::string fLockPath = fSandbox.Path("Shared.prefslock");
};

// ---- One handle ----

TEST_F(LockFileTest, OneLockAtATimeAndTheSharedKindCoversTheExclusiveOne)
{
    GLockFile lock(PathOf(fLockPath));
    EXPECT_FALSE(Exists(fLockPath)) << "a handle touches no file before it locks";
    lock.UnLock(); // nothing held: nothing happens

    ASSERT_TRUE(lock.Lock(GLockFile::cLockExclusive));
    EXPECT_TRUE(Exists(fLockPath));
    EXPECT_TRUE(lock.IsLocked(GLockFile::cLockExclusive));
    EXPECT_TRUE(lock.IsLocked(GLockFile::cLockShared));
    // A second lock of either kind is refused and the first one stays.
    EXPECT_FALSE(lock.Lock(GLockFile::cLockShared));
    EXPECT_FALSE(lock.Lock(GLockFile::cLockExclusive));
    EXPECT_TRUE(lock.IsLocked(GLockFile::cLockExclusive));

    lock.UnLock();
    EXPECT_FALSE(lock.IsLocked(GLockFile::cLockShared));
    ASSERT_TRUE(lock.Lock(GLockFile::cLockShared));
    EXPECT_TRUE(lock.IsLocked(GLockFile::cLockShared));
    EXPECT_FALSE(lock.IsLocked(GLockFile::cLockExclusive));

    // A copy is a new handle on the same file, holding nothing.
    const GLockFile copy(lock);
    EXPECT_EQ(copy.GetLockFileSpec(), lock.GetLockFileSpec());
    EXPECT_FALSE(copy.IsLocked(GLockFile::cLockShared));
}

TEST_F(LockFileTest, DeleteFileRefusesWhileLocked)
{
    GLockFile lock(PathOf(fLockPath));
    ASSERT_TRUE(lock.Lock(GLockFile::cLockShared));
    try {
        lock.DeleteFile();
        FAIL() << "no exception";
    } catch (const GException& e) {
        EXPECT_EQ(e.GetExceptionID(), GLockFile::cLockFileInUseID);
    }
    EXPECT_TRUE(Exists(fLockPath));
    lock.UnLock();
    lock.DeleteFile();
    EXPECT_FALSE(Exists(fLockPath));
    lock.DeleteFile(); // nothing there: no error
}

// New lock files take their mode from the umask; an existing one keeps its
// mode.
TEST_F(LockFileTest, LockFilesAreNotOpenedUp)
{
    const mode_t previous = ::umask(027);
    {
        GLockFile lock(PathOf(fLockPath));
        EXPECT_TRUE(lock.Lock(GLockFile::cLockShared));
    }
    ::umask(previous);
    struct stat info;
    ASSERT_EQ(::stat(fLockPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const std::string privatePath = fSandbox.Path("Private.lock");
    ASSERT_TRUE(testsupport::WriteFile(privatePath, ""));
    ASSERT_EQ(::chmod(privatePath.c_str(), 0600), 0);
    {
        GLockFile lock(PathOf(privatePath));
        EXPECT_TRUE(lock.Lock(GLockFile::cLockExclusive));
    }
    ASSERT_EQ(::stat(privatePath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A lock file that cannot be opened gives 40092; a failure to create it
// passes out as the file system reports it.
TEST_F(LockFileTest, LockFileThatCannotBeUsedThrows)
{
    const std::string folder = fSandbox.Path("Folder.lock");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string dangling = fSandbox.Path("Dangling.lock");
    ASSERT_EQ(::symlink(fSandbox.Path("missing/target").c_str(), dangling.c_str()), 0);

    const std::pair<std::string, int32_t> cases[] = {
        {folder, 40015}, // a folder where the file belongs: creation refused
        {dangling, GLockFile::cCouldNotLockID}, // there, but cannot be opened
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        GLockFile lock(PathOf(c.first));
        try {
            lock.Lock(GLockFile::cLockShared);
            ADD_FAILURE() << "no exception";
        } catch (const GException& e) {
            EXPECT_EQ(e.GetExceptionID(), c.second);
        }
        EXPECT_FALSE(lock.IsLocked(GLockFile::cLockShared));
    }
}

// The descriptor of this process on the lock file, found the way a fault
// would hit it.
int DescriptorOf(const std::string& path)
{
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real) == nullptr)
        return -1;
    DIR* folder = ::opendir("/proc/self/fd");
    int found = -1;
    while (dirent* entry = folder != nullptr ? ::readdir(folder) : nullptr) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, size_t(n)) == real)
            found = std::atoi(entry->d_name);
    }
    if (folder != nullptr)
        ::closedir(folder);
    return found;
}

// A release that the system refuses: reported by UnLock, swallowed by the
// scoped lock's destructor (which must not end the program).
TEST_F(LockFileTest, FailedReleaseNeverLeavesTheDestructor)
{
    // A descriptor opened only for its path cannot hold or drop record
    // locks: put one in place of the lock's descriptor.
    auto breakDescriptor = [this]() {
        const int fd = DescriptorOf(fLockPath);
        ASSERT_GE(fd, 0);
        const int pathOnly = ::open(fLockPath.c_str(), O_PATH | O_CLOEXEC);
        ASSERT_GE(pathOnly, 0);
        ASSERT_EQ(::dup2(pathOnly, fd), fd);
        ::close(pathOnly);
    };

    {
        GLockFile lock(PathOf(fLockPath));
        ASSERT_TRUE(lock.Lock(GLockFile::cLockExclusive));
        breakDescriptor();
        try {
            lock.UnLock();
            FAIL() << "no exception";
        } catch (const GException& e) {
            EXPECT_EQ(e.GetExceptionID(), GLockFile::cCouldNotLockID);
        }
        EXPECT_FALSE(lock.IsLocked(GLockFile::cLockShared));
        // The handle can lock again.
        EXPECT_TRUE(lock.Lock(GLockFile::cLockShared));
    }
    static int sReported;
    sReported = 0;
    GLockByFile::SetFailureReporter([](const GPathName&) {
        ++sReported;
        throw GException(); // a failing reporter changes nothing
    });
    {
        GLockByFile scoped(PathOf(fLockPath), GLockFile::cLockExclusive, false);
        ASSERT_TRUE(scoped.HasLock());
        breakDescriptor();
    }
    GLockByFile::SetFailureReporter(nullptr);
    EXPECT_EQ(sReported, 1);
    GLockFile again(PathOf(fLockPath));
    EXPECT_TRUE(again.Lock(GLockFile::cLockExclusive));
}

// ---- Two processes ----

class LockFileProcessTest : public LockFileTest {
protected:
    void SetUp() override
    {
        fOther = std::make_unique<testsupport::ChildProcess>(testsupport::HelperPath("LockFileHelper"));
        ASSERT_TRUE(fOther->WaitForReady());
    }

    std::string Ask(const std::string& command)
    {
        std::string answer;
        EXPECT_TRUE(fOther->WriteLine(command));
        EXPECT_TRUE(fOther->ReadLine(answer)) << command;
        return answer;
    }

    std::unique_ptr<testsupport::ChildProcess> fOther;
};

TEST_F(LockFileProcessTest, ExclusiveHolderKeepsOthersOutUntilItLetsGo)
{
    ASSERT_EQ(Ask("lock x " + fLockPath), "LOCKED");

    GLockFile lock(PathOf(fLockPath));
    EXPECT_FALSE(lock.Lock(GLockFile::cLockShared));
    EXPECT_FALSE(lock.Lock(GLockFile::cLockExclusive));
    EXPECT_FALSE(lock.IsLocked(GLockFile::cLockShared));
    {
        GLockByFile once(PathOf(fLockPath), GLockFile::cLockShared, false);
        EXPECT_FALSE(once.HasLock());
    }

    // A waiting lock returns only once the other process has let go.
    std::atomic<bool> released(false);
    std::atomic<bool> releasedBeforeLocked(false);
    std::thread waiter([&]() {
        GLockByFile waiting(PathOf(fLockPath), GLockFile::cLockExclusive, true);
        releasedBeforeLocked = waiting.HasLock() && released.load();
    });
    released = true;
    EXPECT_EQ(Ask("unlock"), "OK");
    waiter.join();
    EXPECT_TRUE(releasedBeforeLocked);

    EXPECT_TRUE(lock.Lock(GLockFile::cLockExclusive));
    EXPECT_EQ(Ask("lock s " + fLockPath), "BUSY");
}

TEST_F(LockFileProcessTest, LockOfAProcessThatEndedIsGone)
{
    ASSERT_EQ(Ask("lock x " + fLockPath), "LOCKED");
    GLockFile lock(PathOf(fLockPath));
    EXPECT_FALSE(lock.Lock(GLockFile::cLockShared));
    fOther->Kill(SIGKILL);
    fOther->Wait();
    EXPECT_TRUE(lock.Lock(GLockFile::cLockShared));
}

TEST_F(LockFileProcessTest, SharedHoldersCoexistAndKeepWritersOut)
{
    ASSERT_EQ(Ask("lock s " + fLockPath), "LOCKED");
    GLockFile reader(PathOf(fLockPath));
    EXPECT_TRUE(reader.Lock(GLockFile::cLockShared));
    reader.UnLock();
    EXPECT_FALSE(reader.Lock(GLockFile::cLockExclusive));
    EXPECT_EQ(Ask("unlock"), "OK");
    EXPECT_TRUE(reader.Lock(GLockFile::cLockExclusive));

    // The other side waits for this process in turn.
    std::thread release([&]() { reader.UnLock(); });
    EXPECT_EQ(Ask("wait x " + fLockPath), "LOCKED");
    release.join();
    EXPECT_FALSE(reader.Lock(GLockFile::cLockShared));
}

} // namespace
