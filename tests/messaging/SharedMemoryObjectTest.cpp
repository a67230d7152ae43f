/*
 * Exercises the layer that turns identifiers into POSIX shared-memory names and creates, opens,
 * removes and closes the objects behind them by file descriptor. Each test runs in a sandbox whose
 * prefix goes in front of every name. The tests check the name format, the permissions given on
 * creation, exclusive creation, and that removal by name only hits the object a descriptor still
 * refers to.
 */
#include "PUNIXSharedMemoryObject.h"
#include "SharedMemoryTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using shmtest::Bytes;
using shmtest::ObjectExists;
using shmtest::ObjectName;

class SharedMemoryObjectTest : public testsupport::SandboxTest {
};

TEST_F(SharedMemoryObjectTest, EveryNameCarriesThePrefixSetting)
{
    const GBuffer name = PUNIXSharedMemoryObject::MakeObjectName(Bytes("BrvShLx"));
    // The name is a slash, the sandbox's prefix and the identifier, terminated so that it can be
    // read as C text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.GetPtr())), "/" + fSandbox.ShmPrefix() + "BrvShLx");

    // Without the setting the names are the plain ones the peers use.
    fSandbox.SetEnv("OSTREL_SHM_PREFIX", "");
    ::unsetenv("OSTREL_SHM_PREFIX");
    EXPECT_STREQ(reinterpret_cast<const char*>(PUNIXSharedMemoryObject::MakeObjectName(Bytes("GIPC")).GetPtr()),
        "/GIPC");
}

TEST_F(SharedMemoryObjectTest, CreatesForTheCurrentUserOnlyAndNeverTwice)
{
    const GBuffer name = PUNIXSharedMemoryObject::MakeObjectName(Bytes("Created"));
    // With the mask cleared, the 0600 checked below comes from the create call itself rather than
    // from the process mask.
    const mode_t oldMask = ::umask(0);
    const int fd = PUNIXSharedMemoryObject::CreateExclusive(name);
    ::umask(oldMask);
    ASSERT_GE(fd, 0);
    struct stat info;
    ASSERT_EQ(::fstat(fd, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(PUNIXSharedMemoryObject::GetSize(fd), 0);

    // A second exclusive create fails with EEXIST, yet the object can still be opened as an
    // existing one.
    EXPECT_EQ(PUNIXSharedMemoryObject::CreateExclusive(name), -1);
    EXPECT_EQ(errno, EEXIST);
    const int again = PUNIXSharedMemoryObject::OpenExisting(name);
    EXPECT_GE(again, 0);
    PUNIXSharedMemoryObject::Close(again);
    PUNIXSharedMemoryObject::Close(fd);
    EXPECT_TRUE(PUNIXSharedMemoryObject::Unlink(name));
    EXPECT_EQ(PUNIXSharedMemoryObject::OpenExisting(name), -1);
}

TEST_F(SharedMemoryObjectTest, AnObjectCreatedAfreshUnderTheNameIsNeverRemovedByMistake)
{
    const GBuffer name = PUNIXSharedMemoryObject::MakeObjectName(Bytes("Renamed"));
    const int old = PUNIXSharedMemoryObject::CreateExclusive(name);
    ASSERT_GE(old, 0);
    // Someone removed the old object and another process made a new one.
    ASSERT_TRUE(PUNIXSharedMemoryObject::Unlink(name));
    const int fresh = PUNIXSharedMemoryObject::CreateExclusive(name);
    ASSERT_GE(fresh, 0);

    // The old descriptor refers to an object that no longer has this name, so removal by name is
    // refused and the fresh object stays.
    EXPECT_FALSE(PUNIXSharedMemoryObject::UnlinkIfNamed(name, old));
    EXPECT_TRUE(ObjectExists("Renamed"));
    EXPECT_TRUE(PUNIXSharedMemoryObject::UnlinkIfNamed(name, fresh));
    EXPECT_FALSE(ObjectExists("Renamed"));
    EXPECT_FALSE(PUNIXSharedMemoryObject::UnlinkIfNamed(name, fresh)) << "nothing left to remove";
    PUNIXSharedMemoryObject::Close(old);
    PUNIXSharedMemoryObject::Close(fresh);
}

TEST_F(SharedMemoryObjectTest, AnotherUsersObjectIsNotOpened)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give an object to another user";
    ASSERT_TRUE(shmtest::WriteObject("Foreign", std::string(16, 'x')));
    // Hands the object to another user's ids, so opening must fail even though the object exists.
    ASSERT_EQ(::chown(("/dev/shm" + ObjectName("Foreign")).c_str(), 65534, 65534), 0);
    EXPECT_EQ(PUNIXSharedMemoryObject::OpenExisting(PUNIXSharedMemoryObject::MakeObjectName(Bytes("Foreign"))), -1);
    EXPECT_EQ(errno, EACCES);
}

} // namespace
