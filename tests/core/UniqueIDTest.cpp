#include "GUniqueID.h"

#include "ChildProcess.h"
#include "FakeNetInterfaces.h"
#include "GHexSupport.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

namespace {

class FakeWallClock : public GUniqueID::Clock {
public:
    void Set(int64_t seconds, int32_t microseconds)
    {
        fSeconds = seconds;
        fMicroseconds = microseconds;
    }
    void GetTime(int64_t& seconds, int32_t& microseconds) const override
    {
        seconds = fSeconds;
        microseconds = fMicroseconds;
    }

private:
    int64_t fSeconds = 0;
    int32_t fMicroseconds = 0;
};

std::string Text(const GBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetBytes()), size_t(buffer.GetLength()));
}

std::string Hex(const GBuffer& bytes)
{
    GBuffer hex;
    GHexSupport::SetToHexBuffer(bytes, hex);
    return Text(hex);
}

// The 15 bits of the clock sequence that an identifier keeps (byte 8's
// highest bit is always set).
int SequenceOf(const GBuffer& id)
{
    const unsigned char* b = id.GetBytes();
    return ((b[8] & 0x7F) << 8) | b[9];
}

// A machine whose first built-in Ethernet address is 00:1b:63:a0:0f:2c.
class UniqueIDTest : public testsupport::SandboxTest {
protected:
    UniqueIDTest()
        : fNet(fSandbox)
    {
        fNet.Add("en0", 2, "00:1b:63:a0:0f:2c", testsupport::FakeNetInterfaces::Bus::kPCI);
    }

    testsupport::FakeNetInterfaces fNet;
    FakeWallClock fClock;
};

TEST_F(UniqueIDTest, KnownTimeGivesExactBytesAndHex)
{
    // 2001-09-09 01:46:40.123456 UTC: 0x01D5A4C483551680 intervals since 1582.
    fClock.Set(1000000000, 123456);
    GUniqueID maker(&fClock);
    char sequence[5];
    std::snprintf(sequence, sizeof sequence, "%04x", maker.GetClockSequence() | 0x8000);

    GBuffer id;
    maker.GetBin(id);
    ASSERT_EQ(id.GetLength(), 16);
    EXPECT_EQ(Hex(id), "83551680a4c411d5" + std::string(sequence) + "801b63a00f2c");

    // The same time again: the same bytes but the next sequence.
    GBuffer hex;
    maker.GetHex(hex);
    std::snprintf(sequence, sizeof sequence, "%04x", (maker.GetClockSequence() | 0x8000) & 0xFFFF);
    EXPECT_EQ(Text(hex), "83551680a4c411d5" + std::string(sequence) + "801b63a00f2c");
}

TEST_F(UniqueIDTest, VersionAndVariantBitsAtAnyTime)
{
    const struct {
        int64_t seconds;
        int32_t microseconds;
    } cases[] = {
        {0, 0},
        {1000000000, 999999},
        {2147483647, 500000},  // 2038
        {-12219292800, 0},     // 15 October 1582: timestamp 0
        {100000000000, 1},     // high bits of the timestamp in use
    };
    for (const auto& c : cases) {
        fClock.Set(c.seconds, c.microseconds);
        GUniqueID maker(&fClock);
        GBuffer id;
        maker.GetBin(id);
        SCOPED_TRACE(Hex(id));
        ASSERT_EQ(id.GetLength(), 16);
        EXPECT_EQ(id.GetBytes()[6] >> 4, 1);
        EXPECT_TRUE(id.GetBytes()[8] & 0x80);
    }
}

TEST_F(UniqueIDTest, SequenceMovesOnOnlyWhenTheClockDoesNot)
{
    fClock.Set(1500000000, 42);
    GUniqueID maker(&fClock);
    GBuffer first, second, third;
    maker.GetBin(first);
    maker.GetBin(second);
    EXPECT_EQ(SequenceOf(second), (SequenceOf(first) + 1) & 0x7FFF);
    EXPECT_EQ(Hex(first).substr(0, 16), Hex(second).substr(0, 16));
    fClock.Set(1500000000, 43);
    maker.GetBin(third);
    EXPECT_EQ(SequenceOf(third), SequenceOf(second));
}

// Every identifier of one maker differs from all before it, whatever the
// clock does; a clock that steps back replays times already used.
TEST_F(UniqueIDTest, NeverRepeatsWhenTheClockStandsOrStepsBack)
{
    std::vector<int> run;
    for (int t = 100; t < 200; ++t)
        run.push_back(t);
    std::vector<int> repeated;
    for (int t = 100; t < 200; ++t)
        repeated.insert(repeated.end(), {t, t, t});

    const struct {
        const char* name;
        std::vector<std::vector<int>> passes;  // the clock restarts at each pass
    } cases[] = {
        {"stands still", {std::vector<int>(500, 7)}},
        {"steps back once", {run, run}},
        {"steps back to the last time", {run, {199, 199, 200}}},
        {"steps back twice", {run, run, run}},
        {"steps back into repeated times", {repeated, run, repeated}},
        {"steps back a little at a time", {{10, 11, 12}, {11, 12, 13}, {12, 13, 14}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GUniqueID maker(&fClock);
        std::set<std::string> seen;
        int made = 0;
        for (const auto& pass : c.passes) {
            for (int microseconds : pass) {
                fClock.Set(1600000000, microseconds);
                GBuffer id;
                maker.GetBin(id);
                ++made;
                EXPECT_TRUE(seen.insert(Hex(id)).second) << "repeated at " << microseconds;
            }
        }
        EXPECT_EQ(int(seen.size()), made);
    }
}

TEST_F(UniqueIDTest, HexIsThirtyTwoLowerCaseDigits)
{
    GUniqueID maker;
    for (int i = 0; i < 100; ++i) {
        GBuffer hex;
        maker.GetHex(hex);
        const std::string text = Text(hex);
        ASSERT_EQ(text.size(), 32u) << text;
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
        EXPECT_EQ(text.substr(20), "801b63a00f2c");
    }
}

TEST_F(UniqueIDTest, NodeIsBuiltInAddressElseRandom)
{
    // A later built-in interface is not the first one.
    fNet.Add("en1", 3, "02:00:00:00:00:01", testsupport::FakeNetInterfaces::Bus::kPCI);
    EXPECT_EQ(Hex(GUniqueID().GetNode()), "801b63a00f2c");
}

class UniqueIDWithoutEthernetTest : public testsupport::SandboxTest {};

TEST_F(UniqueIDWithoutEthernetTest, NodeIsRandomWithHighestBitSet)
{
    const struct {
        const char* name;
        testsupport::FakeNetInterfaces::Bus bus;
    } cases[] = {
        {"no interface", testsupport::FakeNetInterfaces::Bus::kNone},
        {"USB adapter only", testsupport::FakeNetInterfaces::Bus::kUSB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Sandbox sandbox;
        testsupport::FakeNetInterfaces net(sandbox);
        if (c.bus != testsupport::FakeNetInterfaces::Bus::kNone)
            net.Add("en5", 7, "00:11:22:33:44:55", c.bus);
        GUniqueID a;
        GUniqueID b;
        ASSERT_EQ(a.GetNode().GetLength(), 6);
        EXPECT_TRUE(a.GetNode().GetBytes()[0] & 0x80);
        EXPECT_TRUE(b.GetNode().GetBytes()[0] & 0x80);
        EXPECT_NE(Hex(a.GetNode()), "801122334455");
        // 47 random bits each: equal only by a fault.
        EXPECT_NE(Hex(a.GetNode()), Hex(b.GetNode()));
    }
}

// Two processes that make identifiers at the same moment. Without an
// Ethernet address, with the C library's unseeded generator, both would take
// the same node and sequence; with one, they share the node and only the
// shared state keeps every identifier made in the same microsecond apart.
TEST_F(UniqueIDWithoutEthernetTest, TwoProcessesMakeNoSameIdentifier)
{
    const struct {
        const char* name;
        bool ethernet;
    } cases[] = {
        {"random nodes", false},
        {"one Ethernet address", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Sandbox sandbox;
        testsupport::FakeNetInterfaces net(sandbox);
        if (c.ethernet)
            net.Add("en0", 2, "00:1b:63:a0:0f:2c", testsupport::FakeNetInterfaces::Bus::kPCI);
        const int perProcess = 50000;
        const std::string helper = testsupport::HelperPath("UniqueIDPrinter");
        testsupport::ChildProcess first(helper, {std::to_string(perProcess)});
        testsupport::ChildProcess second(helper, {std::to_string(perProcess)});
        ASSERT_TRUE(first.WaitForReady());
        ASSERT_TRUE(second.WaitForReady());
        ASSERT_TRUE(first.WriteLine("GO"));
        ASSERT_TRUE(second.WriteLine("GO"));

        std::set<std::string> seen;
        std::vector<std::string> nodes;
        int duplicates = 0;
        for (testsupport::ChildProcess* child : {&first, &second}) {
            std::string line;
            for (int i = 0; i < perProcess; ++i) {
                ASSERT_TRUE(child->ReadLine(line)) << "line " << i;
                ASSERT_EQ(line.size(), 32u) << line;
                if (!seen.insert(line).second)
                    ++duplicates;
            }
            nodes.push_back(line.substr(20));
            EXPECT_EQ(child->Wait(), 0);
        }
        EXPECT_EQ(duplicates, 0);
        if (c.ethernet) {
            EXPECT_EQ(nodes[0], nodes[1]);
        } else {
            EXPECT_NE(nodes[0], nodes[1]);
        }
    }
}

// Two makers of one process on one address, at a clock that stands still
// and steps back, take turns: the state they share keeps them apart. A shared
// state that another could change (open to others) is not used; each maker
// then keeps its own and still never repeats itself.
TEST_F(UniqueIDTest, MakersSharingTheAddressNeverMeet)
{
    for (bool openToOthers : {false, true}) {
        SCOPED_TRACE(openToOthers ? "state open to others" : "shared state");
        testsupport::Sandbox sandbox;
        testsupport::FakeNetInterfaces net(sandbox);
        net.Add("en0", 2, "00:1b:63:a0:0f:2c", testsupport::FakeNetInterfaces::Bus::kPCI);
        if (openToOthers) {
            const std::string name = "/" + sandbox.ShmPrefix() + "GUniqueIDState." + std::to_string(::geteuid());
            const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::fchmod(fd, 0644), 0);
            ::close(fd);
        }
        GUniqueID a(&fClock);
        GUniqueID b(&fClock);
        std::set<std::string> seenA, seenB, all;
        for (int pass = 0; pass < 3; ++pass) {
            for (int microseconds = 0; microseconds < 50; ++microseconds) {
                fClock.Set(1600000000, microseconds / 5);
                GBuffer idA, idB;
                a.GetBin(idA);
                b.GetBin(idB);
                EXPECT_TRUE(seenA.insert(Hex(idA)).second);
                EXPECT_TRUE(seenB.insert(Hex(idB)).second);
                all.insert(Hex(idA));
                all.insert(Hex(idB));
            }
        }
        if (!openToOthers) {
            EXPECT_EQ(all.size(), seenA.size() + seenB.size());
        }
    }
}

// The shared state is the users' own: it stays while any process uses it
// and goes with the last, also after a user that was killed and could not
// clean up.
TEST_F(UniqueIDTest, TheSharedStateGoesWithItsLastUser)
{
    const std::string name = "/dev/shm/" + fSandbox.ShmPrefix() + "GUniqueIDState." + std::to_string(::geteuid());
    auto exists = [&] { return ::access(name.c_str(), F_OK) == 0; };
    const std::string helper = testsupport::HelperPath("UniqueIDPrinter");
    auto finish = [](testsupport::ChildProcess& child) {
        std::string line;
        ASSERT_TRUE(child.WriteLine("GO"));
        ASSERT_TRUE(child.ReadLine(line));
        EXPECT_EQ(line.size(), 32u);
        EXPECT_EQ(child.Wait(), 0);
    };
    ASSERT_FALSE(exists());
    {
        testsupport::ChildProcess first(helper, {"1"});
        testsupport::ChildProcess second(helper, {"1"});
        ASSERT_TRUE(first.WaitForReady());
        ASSERT_TRUE(second.WaitForReady());
        EXPECT_TRUE(exists());
        finish(first);
        EXPECT_TRUE(exists()) << "removed while the second process uses it";
        finish(second);
        EXPECT_FALSE(exists());
    }
    {
        testsupport::ChildProcess killed(helper, {"1"});
        ASSERT_TRUE(killed.WaitForReady());
        killed.Kill(SIGKILL);
        EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
        EXPECT_TRUE(exists());
        testsupport::ChildProcess next(helper, {"1"});
        ASSERT_TRUE(next.WaitForReady());
        finish(next);
        EXPECT_FALSE(exists());
    }
    // This process, too, removes it when it moves to another prefix.
    {
        GUniqueID maker;
        GBuffer id;
        maker.GetHex(id);
        EXPECT_TRUE(exists());
    }
    testsupport::Sandbox other;
    GUniqueID maker;
    GBuffer id;
    maker.GetHex(id);
    EXPECT_FALSE(exists());
}

}  // namespace
