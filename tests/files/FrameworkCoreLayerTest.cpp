/*
 * Tests the counted start-up and shut-down of GBasicFrameworkCoreLayer by checking, after each
 * call, every singleton that start-up installs. Singletons() takes a fresh snapshot of those
 * singletons, NotInState picks out the ones in the wrong state, and IsUp and IsDown report each of
 * them as a separate test failure. The fixture's destructor clears any step probe and calls
 * Finalize until the count is 0, so every test starts from a framework that is down. The tests
 * cover nested calls, a restart after a full stop, a failing or throwing start-up step, a failing
 * preferences flush, the scope holder and threads starting and stopping at once.
 */
#include "GASCIIEncoding.h"
#include "GAllocatorIdler.h"
#include "GBasicFrameworkCoreLayer.h"
#include "GException.h"
#include "GFileType.h"
#include "GIdleTimeManager.h"
#include "GLanguageInfoCache.h"
#include "GMacExpertEncoding.h"
#include "GMacRomanEncoding.h"
#include "GPDFDocEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GPrefMemoryModule.h"
#include "GPreferences.h"
#include "GProcessInfo.h"
#include "GProgressCenter.h"
#include "GStandardEncoding.h"
#include "GStdSupport.h"
#include "GStringPool.h"
#include "GSystemInfo.h"
#include "GTrace.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GUserMessageHandler.h"
#include "GWinAnsiEncoding.h"
#include "PMacXBasicFrameworkCoreLayer.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The singletons the start-up installs, each with whether it is there now.
std::vector<std::pair<std::string, bool>> Singletons()
{
    // Each entry is evaluated when this is called, so the list shows the state at that moment. Not
    // every entry can be checked with GetInstance: the string pool is checked by its cEnglish
    // string, preferences by their encoding, file types by their count and the platform layer by
    // its own start-up count.
    return {
        {"ASCII encoding", GASCIIEncoding::GetInstance() != nullptr},
        {"Mac Roman encoding", GMacRomanEncoding::GetInstance() != nullptr},
        {"PDFDoc encoding", GPDFDocEncoding::GetInstance() != nullptr},
        {"Unicode encoding", GUnicodeEncoding::GetInstance() != nullptr},
        {"Mac Expert encoding", GMacExpertEncoding::GetInstance() != nullptr},
        {"Standard encoding", GStandardEncoding::GetInstance() != nullptr},
        {"UTF-8 encoding", GUTF8Encoding::GetInstance() != nullptr},
        {"WinAnsi encoding", GWinAnsiEncoding::GetInstance() != nullptr},
        {"allocator idler", GAllocatorIdler::GetInstance() != nullptr},
        {"progress center", GProgressCenter::GetInstance() != nullptr},
        {"trace", GTrace::GetInstance() != nullptr},
        {"string pool", !GStringPool::cEnglish.IsEmpty()},
        {"language cache", GLanguageInfoCache::GetInstance() != nullptr},
        {"preferences", GPreferences::GetEncoding() != nullptr},
        {"file types", GFileType::GetFileTypeCount() > 0},
        {"idle time manager", GIdleTimeManager::GetInstance() != nullptr},
        {"user message handler", GUserMessageHandler::GetInstance() != nullptr},
        {"platform layer", PMacXBasicFrameworkCoreLayer::GetInitializeCount() > 0},
        {"platform encodings", GPlatformEncodingFactory::GetInstance() != nullptr},
        {"process info", GProcessInfo::GetInstance() != nullptr},
        {"system info", GSystemInfo::GetInstance() != nullptr},
    };
}

// The names of the singletons that are not in the state asked for.
std::vector<std::string> NotInState(bool up)
{
    // With up true this returns the singletons that are down; with up false it returns the ones
    // still up.
    std::vector<std::string> wrong;
    for (const auto& singleton : Singletons()) {
        if (singleton.second != up)
            wrong.push_back(singleton.first);
    }
    return wrong;
}

// Whatever a test leaves running is taken down, so the next one starts from
// a framework that is not up.
class FrameworkCoreLayerTest : public testsupport::SandboxTest {
protected:
    // The probe is cleared first, so a probe left by a failed test plays no part in later
    // start-ups. The loop undoes any number of open Initialize calls: two calls with one Finalize
    // leave the count at 1, and one more pass brings it to 0.
    ~FrameworkCoreLayerTest() override
    {
        GBasicFrameworkCoreLayer::SetStepProbeForTest(nullptr);
        while (GBasicFrameworkCoreLayer::GetInitializeCount() > 0)
            GBasicFrameworkCoreLayer::Finalize();
    }

    static bool IsUp()
    {
        // Each wrong singleton gets its own failure, so one run lists all of them; the return
        // value lets callers use ASSERT_TRUE to stop the test.
        const std::vector<std::string> down = NotInState(true);
        for (const std::string& name : down)
            ADD_FAILURE() << name << " is not up";
        return down.empty();
    }
    static bool IsDown()
    {
        const std::vector<std::string> up = NotInState(false);
        for (const std::string& name : up)
            ADD_FAILURE() << name << " is still up";
        return up.empty();
    }
};

TEST_F(FrameworkCoreLayerTest, CountedStartAndStop)
{
    // This holds only because the previous test's fixture destructor took the framework down.
    ASSERT_TRUE(IsDown());
    EXPECT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 2);
    EXPECT_TRUE(IsUp());

    // The count drops from 2 to 1, so nothing may stop yet.
    GBasicFrameworkCoreLayer::Finalize();
    EXPECT_TRUE(IsUp()) << "one Finalize of two Initialize calls stops nothing";
    GBasicFrameworkCoreLayer::Finalize();
    EXPECT_TRUE(IsDown());
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 0);

    // One Finalize too many: the count stays at 0.
    GBasicFrameworkCoreLayer::Finalize();
    // A Finalize at a count of 0 does nothing and never takes the count below 0.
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
    // Each id is looked up in the string pool and converted through UTF-8 before it is compared;
    // SCOPED_TRACE puts the failing id in the report.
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
    // The string is made while the ASCII encoding singleton exists. After the stop, IsDown shows
    // that GetInstance no longer returns it, yet the string still converts through the encoding it
    // holds.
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
    // Only the next platform start-up fails. The framework count and the platform count must both
    // stay at 0.
    PMacXBasicFrameworkCoreLayer::SetFailNextInitializeForTest(true);
    EXPECT_FALSE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 0);
    EXPECT_EQ(PMacXBasicFrameworkCoreLayer::GetInitializeCount(), 0);
    EXPECT_TRUE(IsDown());

    // The flag is not cleared here, so this success shows that it applied to one call only.
    EXPECT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_TRUE(IsUp());
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 1);
}

// A step that throws, before or after its own work, takes back everything
// started so far, the step itself included, and the next start-up tries
// again from scratch.
struct FailingStep {
    // fStep is one of the layer's step constants; fDone says whether to throw after that step's
    // work rather than before it.
    int fStep;
    bool fDone;
};
// The probe is a plain function pointer with no context, so the step to fail is kept in this
// global.
FailingStep sFailingStep {0, false};

// The probe is called with a step and whether its work is done; it throws only for the one pair
// chosen in sFailingStep.
void FailAtStep(int step, bool done)
{
    if (step == sFailingStep.fStep && done == sFailingStep.fDone)
        throw std::runtime_error("step refused for a test");
}

TEST_F(FrameworkCoreLayerTest, AStepThatThrowsRollsBackTheStartUp)
{
    using Layer = GBasicFrameworkCoreLayer;
    // Eleven steps, each failed before and after its work, give 22 start-ups. Each must throw,
    // leave the count at 0 and every singleton down, and then a start-up without a probe must
    // bring everything up again.
    const int steps[] = {Layer::cSystemStep, Layer::cPlatformLayerStep, Layer::cUnicodeStep, Layer::cSignalStep,
        Layer::cStringPoolSupportStep, Layer::cSingletonsStep, Layer::cStringsStep, Layer::cPreferencesStep,
        Layer::cFileTypeStep, Layer::cIdleTimeStep, Layer::cUserMessageStep};
    for (int step : steps) {
        for (bool done : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(step) + (done ? " after its work" : " before its work"));
            sFailingStep = {step, done};
            // The probe is set again on each pass because it is cleared below before the clean
            // start-up.
            Layer::SetStepProbeForTest(&FailAtStep);
            EXPECT_THROW(Layer::Initialize(), std::runtime_error);
            EXPECT_EQ(Layer::GetInitializeCount(), 0);
            EXPECT_TRUE(IsDown());

            Layer::SetStepProbeForTest(nullptr);
            ASSERT_TRUE(Layer::Initialize());
            EXPECT_TRUE(IsUp());
            Layer::Finalize();
            EXPECT_TRUE(IsDown());
        }
    }
}

// A preferences module that cannot be written does not stop the shut-down.
class UnwritableModule : public GPrefMemoryModule {
public:
    explicit UnwritableModule(int* deaths)
        : fDeaths(deaths)
    {
    }
    ~UnwritableModule() override { ++*fDeaths; }
    // Only a dirty module throws, so the test can decide when a flush fails.
    void WriteDict() override
    {
        if (IsDirty())
            throw GSimpleException(cGeneralExceptionID);
    }

private:
    int* fDeaths;
};

TEST_F(FrameworkCoreLayerTest, AFailingPreferencesFlushDoesNotStopTheShutDown)
{
    ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    int deaths = 0;
    GPreferences::SetPrefModule(-3, new UnwritableModule(&deaths), true);
    // The Set leaves module -3 dirty, so the flush throws; ASSERT_THROW confirms that before the
    // shut-down is tried.
    GPreferences::Set(-3, GBuffer("General"), GBuffer("k"), GString("unsaved"));
    ASSERT_THROW(GPreferences::FlushPrefs(), GException);

    // Finalize must absorb the flush failure, delete the module exactly once and unregister it.
    EXPECT_NO_THROW(GBasicFrameworkCoreLayer::Finalize());
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(GPreferences::GetPrefModule(-3), nullptr);
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 0);
    EXPECT_TRUE(IsDown());

    ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
    EXPECT_TRUE(IsUp());
}

// The scope holder stops only what its own start-up started: after a failed
// start, the framework another caller brought up stays up.
TEST_F(FrameworkCoreLayerTest, TheScopeHolderFinalizesOnlyWhatItInitialized)
{
    {
        // The holder built while the platform step fails records that it started nothing. When it
        // leaves scope it must not call Finalize, so the count of 1 from the explicit Initialize
        // survives.
        PMacXBasicFrameworkCoreLayer::SetFailNextInitializeForTest(true);
        GBasicFrameworkCoreLayer failed;
        EXPECT_FALSE(failed.IsInitialized());
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize()); // another caller
    }
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 1);
    EXPECT_TRUE(IsUp());
    {
        // The holder adds one start-up, bringing the count to 2, and its destructor takes back
        // only that one.
        GBasicFrameworkCoreLayer holder;
        EXPECT_TRUE(holder.IsInitialized());
        EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 2);
    }
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 1);
    EXPECT_TRUE(IsUp());
    GBasicFrameworkCoreLayer::Finalize();
    EXPECT_TRUE(IsDown());
    {
        // Here the holder is the only caller, so its scope alone brings the framework up and takes
        // it down.
        GBasicFrameworkCoreLayer holder;
        EXPECT_TRUE(IsUp());
    }
    EXPECT_TRUE(IsDown());
}

// Threads that start and stop the framework at once never see it half up.
TEST_F(FrameworkCoreLayerTest, ConcurrentStartsAndStopsAreSerialised)
{
    // Four threads each run five Initialize and Finalize pairs. A failure is counted when
    // Initialize returns false or the ASCII encoding is missing while that thread holds a
    // start-up. At the end the count must be 0 and everything down.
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
