#include "GASCIIEncoding.h"
#include "GAllocatorIdler.h"
#include "GBasicFrameworkCoreLayer.h"
#include "GLanguageInfoCache.h"
#include "GPreferences.h"
#include "GProgressCenter.h"
#include "GStdSupport.h"
#include "GStringPool.h"
#include "GTrace.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GUserMessageHandler.h"
#include "GWinAnsiEncoding.h"
#include "PMacXBasicFrameworkCoreLayer.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Whatever a test leaves running is taken down, so the next one starts from
// a framework that is not up.
class FrameworkCoreLayerTest : public testsupport::SandboxTest {
protected:
    ~FrameworkCoreLayerTest() override
    {
        while (GBasicFrameworkCoreLayer::GetInitializeCount() > 0)
            GBasicFrameworkCoreLayer::Finalize();
    }

    static bool IsUp()
    {
        return GASCIIEncoding::GetInstance() && GWinAnsiEncoding::GetInstance() && GUTF8Encoding::GetInstance()
            && GUnicodeEncoding::GetInstance() && GAllocatorIdler::GetInstance() && GTrace::GetInstance()
            && GLanguageInfoCache::GetInstance() && GUserMessageHandler::GetInstance();
    }
    static bool IsDown()
    {
        return !GASCIIEncoding::GetInstance() && !GWinAnsiEncoding::GetInstance() && !GUTF8Encoding::GetInstance()
            && !GUnicodeEncoding::GetInstance() && !GAllocatorIdler::GetInstance() && !GTrace::GetInstance()
            && !GLanguageInfoCache::GetInstance();
    }
};

TEST_F(FrameworkCoreLayerTest, CountedStartAndStop)
{
    ASSERT_TRUE(IsDown());
    EXPECT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 2);
    EXPECT_TRUE(IsUp());

    GBasicFrameworkCoreLayer::Finalize();
    EXPECT_TRUE(IsUp()) << "one Finalize of two Initialize calls stops nothing";
    GBasicFrameworkCoreLayer::Finalize();
    EXPECT_TRUE(IsDown());
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 0);

    // One Finalize too many: the count stays at 0.
    GBasicFrameworkCoreLayer::Finalize();
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 0);
    EXPECT_TRUE(IsDown());
}

TEST_F(FrameworkCoreLayerTest, TextsOfTheFrameworkAreThereWhileUp)
{
    ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {921032, "English"},
        {921033, "English"},
        {2401, "January"}, // dates
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        GString text;
        ASSERT_TRUE(GStringPool::GetString(c.id, text));
        EXPECT_EQ(GStdSupport::ToStdString(text, GUTF8Encoding::GetInstance()), c.text);
    }
}

// A start-up after a full stop starts everything again, with new singletons;
// strings made before the stop keep their encoding alive.
TEST_F(FrameworkCoreLayerTest, StartsAgainAfterAFullStop)
{
    ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    GString kept(GBuffer("kept"), GASCIIEncoding::GetInstance(), true);
    GBasicFrameworkCoreLayer::Finalize();
    ASSERT_TRUE(IsDown());
    EXPECT_EQ(GStdSupport::ToStdString(kept, kept.GetEncoding()), "kept");

    ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_TRUE(IsUp());
    GString text;
    EXPECT_TRUE(GStringPool::GetString(921032, text));
    GBasicFrameworkCoreLayer::Finalize();
}

// A platform step that fails leaves the count at 0, so the next start-up
// tries again rather than reporting success over a framework that is down.
TEST_F(FrameworkCoreLayerTest, FailedStartUpIsTriedAgain)
{
    PMacXBasicFrameworkCoreLayer::SetFailNextInitializeForTest(true);
    EXPECT_FALSE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 0);
    EXPECT_EQ(PMacXBasicFrameworkCoreLayer::GetInitializeCount(), 0);
    EXPECT_TRUE(IsDown());

    EXPECT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_TRUE(IsUp());
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 1);
}

// Threads that start and stop the framework at once never see it half up.
TEST_F(FrameworkCoreLayerTest, ConcurrentStartsAndStopsAreSerialised)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures {0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&failures] {
            for (int i = 0; i < 5; ++i) {
                if (!GBasicFrameworkCoreLayer::Initialize() || !GASCIIEncoding::GetInstance())
                    ++failures;
                GBasicFrameworkCoreLayer::Finalize();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 0);
    EXPECT_TRUE(IsDown());
}

} // namespace
