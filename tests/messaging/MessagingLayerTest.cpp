// test-resource-lock: GIPC_PP
#include "GOCLOstrelCoreLayer.h"
#include "GPPPrinterProcessorLayer.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GException.h"
#include "GOCLShMemID.h"
#include "GPPIPCManager.h"
#include "GStringPool.h"
#include "GUTF8Encoding.h"
#include "MessagingTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

using msgtest::Text;
using shmtest::ObjectExists;

// Name of the message list's data object in shared memory; it exists only while the messaging
// layer is up, and IsDown requires it gone.
const char* const cListObject = "BrvShDGIPC_PP";

// Looks the id up in the string pool and encodes it as UTF-8, so EXPECT_EQ compares and prints
// plain std::string text.
std::string PoolText(int id)
{
    return Text(GStringPool::GetString(id).GetBuffer(GUTF8Encoding::GetInstance()));
}

// A snapshot of the four layers' initialize counts; operator== and operator<< let EXPECT_EQ
// compare two snapshots and print both on a mismatch.
struct Counts {
    int framework;
    int ostrelCore;
    int manager;
    int printerProcessor;
    bool operator==(const Counts& o) const
    {
        return framework == o.framework && ostrelCore == o.ostrelCore && manager == o.manager
            && printerProcessor == o.printerProcessor;
    }
};

std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << "{framework " << c.framework << ", core " << c.ostrelCore << ", manager " << c.manager
               << ", printer processor " << c.printerProcessor << "}";
}

// Fills the fields in declaration order (framework, core, manager, printer processor), so a
// literal such as {2, 1, 1, 1} in the tests reads in that order.
Counts Now()
{
    return {GBasicFrameworkCoreLayer::GetInitializeCount(), GOCLOstrelCoreLayer::GetInitializeCount(),
        GPPIPCManager::GetInitializeCount(), GPPPrinterProcessorLayer::GetInitializeCount()};
}

// A full stop must undo every side effect of a start, not only the counters: no manager instance,
// an empty IPC list ID and no list object.
bool IsDown()
{
    return Now() == Counts {0, 0, 0, 0} && GPPIPCManager::GetInstance() == nullptr
        && GShMemID::GetSpecialID(GShMemID::cIPCListID).IsEmpty() && !ObjectExists(cListObject);
}

// Installed as the framework's step probe; it throws only once the strings step has completed, so
// the framework start fails partway and must take back what it already did.
void FailAtStrings(int step, bool done)
{
    if (step == GBasicFrameworkCoreLayer::cStringsStep && done)
        throw std::runtime_error("step refused for a test");
}

class MessagingLayerTest : public testsupport::SandboxTest { };

TEST_F(MessagingLayerTest, OnlyTheFirstStartAndTheLastStopDoTheWork)
{
    ASSERT_TRUE(IsDown());
    ASSERT_TRUE(GPPPrinterProcessorLayer::Initialize());
    // Each layer holds one start of the layers it stands on.
    EXPECT_EQ(Now(), (Counts {2, 1, 1, 1}));
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Text(GShMemID::GetSpecialID(GShMemID::cIPCListID)), "GIPC");
    EXPECT_TRUE(ObjectExists(cListObject));
    EXPECT_EQ(PoolText(30050000), "Could not create the semaphore (common resources lock)");
    EXPECT_EQ(PoolText(30050003), "Named semaphore already exist but could not unlink");
    EXPECT_EQ(PoolText(30050004), "Launch");
    EXPECT_EQ(PoolText(30050008), "Reset");
    // The messaging failures' own ids, past the layer's texts.
    EXPECT_EQ(PoolText(30050100), "The shared object belongs to another user");
    EXPECT_EQ(PoolText(30050101), "The process could not be registered for messages");

    // Repeated starts raise only the started layers' own counts: the printer processor and core go
    // to 2, while the framework stays at 2 and the manager at 1, and the manager instance is
    // unchanged.
    ASSERT_TRUE(GPPPrinterProcessorLayer::Initialize());
    ASSERT_TRUE(GOCLOstrelCoreLayer::Initialize());
    EXPECT_EQ(Now(), (Counts {2, 2, 1, 2}));
    EXPECT_EQ(GPPIPCManager::GetInstance(), manager);
    // Stopping in reverse order takes the counts back to the single-start state {2, 1, 1, 1}.
    GOCLOstrelCoreLayer::Finalize();
    GPPPrinterProcessorLayer::Finalize();
    EXPECT_EQ(Now(), (Counts {2, 1, 1, 1}));
    EXPECT_EQ(GPPIPCManager::GetInstance(), manager);

    // The last stop of the top layer brings every layer below it down as well.
    GPPPrinterProcessorLayer::Finalize();
    EXPECT_TRUE(IsDown());

    // Stops beyond the starts change nothing, and the next start counts
    // from 1 again.
    GPPPrinterProcessorLayer::Finalize();
    GOCLOstrelCoreLayer::Finalize();
    GPPIPCManager::Finalize();
    EXPECT_TRUE(IsDown());
    ASSERT_TRUE(GPPPrinterProcessorLayer::Initialize());
    EXPECT_EQ(Now(), (Counts {2, 1, 1, 1}));
    GPPPrinterProcessorLayer::Finalize();
    EXPECT_TRUE(IsDown());
}

TEST_F(MessagingLayerTest, ACoreLayerStartThatFailsIsTakenBackAndTriedAgain)
{
    // The probe stays in force until it is cleared, so every start before that fails in the same
    // way.
    GBasicFrameworkCoreLayer::SetStepProbeForTest(&FailAtStrings);
    EXPECT_THROW(GOCLOstrelCoreLayer::Initialize(), std::runtime_error);
    // The throwing core start left nothing behind, so the framework's partial start was rolled
    // back.
    EXPECT_TRUE(IsDown());
    // The messaging layer answers with its result instead of throwing.
    EXPECT_FALSE(GPPPrinterProcessorLayer::Initialize());
    // The failure is the probe's exception, so the layer reports no error number.
    EXPECT_EQ(GPPPrinterProcessorLayer::GetLastError(), 0);
    EXPECT_TRUE(IsDown());
    GBasicFrameworkCoreLayer::SetStepProbeForTest(nullptr);

    ASSERT_TRUE(GOCLOstrelCoreLayer::Initialize());
    // The core layer started on its own starts only the framework beneath it, and neither
    // messaging layer.
    EXPECT_EQ(Now(), (Counts {1, 1, 0, 0}));
    GOCLOstrelCoreLayer::Finalize();
    EXPECT_TRUE(IsDown());
}

TEST_F(MessagingLayerTest, AMessageManagerThatCannotStartLeavesEveryLayerDown)
{
    // A list of another layout version under the list's name, held by a
    // running process: the manager cannot open it.
    std::string list(4108 + 3084, '\0');
    shmtest::PutWord(list, 0, 4108 + 3084);
    shmtest::PutWord(list, 4, 1);
    shmtest::PutWord(list, 8, 4);
    // This test process's own pid, so the planted list counts as held by a running process.
    shmtest::PutWord(list, 12, ::getpid());
    shmtest::PutWord(list, 4108, 2);
    ASSERT_TRUE(shmtest::WriteObject(cListObject, list));

    EXPECT_FALSE(GPPPrinterProcessorLayer::Initialize());
    EXPECT_EQ(GPPPrinterProcessorLayer::GetLastError(), 40154);
    // IsDown is not used here because the planted list object still exists; every other trace of
    // the start must be gone.
    EXPECT_EQ(Now(), (Counts {0, 0, 0, 0}));
    EXPECT_EQ(GPPIPCManager::GetInstance(), nullptr);
    EXPECT_TRUE(GShMemID::GetSpecialID(GShMemID::cIPCListID).IsEmpty());

    // Once the planted object is removed, the same start succeeds.
    shmtest::RemoveObject(cListObject);
    ASSERT_TRUE(GPPPrinterProcessorLayer::Initialize());
    EXPECT_NE(GPPIPCManager::GetInstance(), nullptr);
    GPPPrinterProcessorLayer::Finalize();
    EXPECT_TRUE(IsDown());
}

} // namespace
