// The host's modal-dialog state around modal toolkit windows: each start
// acquires a state and each stop releases the one acquired last, so nested
// windows leave the host as they found it.
#include "GIDCSPWindowSupport.h"

#include "HostServices.h"
#include "IDInterfaceIDs.h"
#include "RecordingHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WindowSupportTest : public ::testing::Test {
protected:
    void SetUp() override { SetHostServices(&fHost); }
    void TearDown() override
    {
        // Stops any loop a failed test left open, so the held-state stack is empty before the
        // reference count is checked.
        while (!GIDCSPWindowSupport::GetHeldModalStates().empty())
            GIDCSPWindowSupport::StopModalLoop(nullptr);
        EXPECT_EQ(CountHostObjectReferences(), 0);
        SetHostServices(nullptr);
    }

    // The modal-state calls among the acting calls, in the order the host received them.
    std::vector<std::string> ModalCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string& call : fHost.GetActingCalls()) {
            if (call.find("ModalDialogState") != std::string::npos)
                calls.push_back(call);
        }
        return calls;
    }

    RecordingHost fHost;
};

TEST_F(WindowSupportTest, NestedModalLoopsReleaseEveryStateLastFirst)
{
    // Two starts without a stop nest. The host numbers their handles 1 and 2 in acquisition order,
    // and the stops release them last first.
    GIDCSPWindowSupport::StartModalLoop(nullptr);
    GIDCSPWindowSupport::StartModalLoop(nullptr);
    EXPECT_EQ(fHost.GetHeldModalStates().size(), 2u);
    GIDCSPWindowSupport::StopModalLoop(nullptr);
    GIDCSPWindowSupport::StopModalLoop(nullptr);
    EXPECT_THAT(ModalCalls(),
        ElementsAre("AcquireModalDialogState(handle 1)", "AcquireModalDialogState(handle 2)",
            "ReleaseModalDialogState(handle 2)", "ReleaseModalDialogState(handle 1)"));
    EXPECT_THAT(fHost.GetHeldModalStates(), IsEmpty());
    EXPECT_THAT(GIDCSPWindowSupport::GetHeldModalStates(), IsEmpty());
}

TEST_F(WindowSupportTest, StopWithoutStartDoesNothing)
{
    // With nothing held, a stop makes no host call at all.
    GIDCSPWindowSupport::StopModalLoop(nullptr);
    EXPECT_THAT(ModalCalls(), IsEmpty());
}

TEST_F(WindowSupportTest, StartWithoutModalUtilitiesStillPairsWithItsStop)
{
    GIDCSPWindowSupport::StartModalLoop(nullptr);
    // The utilities interface is missing only for the second start, so that start acquires
    // nothing. It is back before either stop, so the inner stop's skip comes from what its start
    // recorded.
    fHost.RemoveInterface(HostObject(HostObjectKind::kUtilities), IID_IMODALDIALOGUTILS);
    GIDCSPWindowSupport::StartModalLoop(nullptr);
    fHost.RestoreInterface(HostObject(HostObjectKind::kUtilities), IID_IMODALDIALOGUTILS);
    // The inner window's stop has no state to release; the outer one's
    // releases its own.
    GIDCSPWindowSupport::StopModalLoop(nullptr);
    EXPECT_EQ(fHost.GetHeldModalStates().size(), 1u);
    GIDCSPWindowSupport::StopModalLoop(nullptr);
    EXPECT_THAT(fHost.GetHeldModalStates(), IsEmpty());
}

TEST_F(WindowSupportTest, HostHasNoMainWindowToOffer)
{
    // The recording host offers no main window, so the handle is null.
    EXPECT_EQ(GIDCSPWindowSupport::GetMainWindowHandle(), nullptr);
}

} // namespace
