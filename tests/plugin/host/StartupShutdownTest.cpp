// The startup service puts the two export commands into the host's menus:
// the exact registration and menu item of each, once only, and nothing when
// the host lacks a part on the way.
#include "GIDCSPID.h"
#include "GIDCSPStartupShutdown.h"

#include "HostServices.h"
#include "IStartupShutdownService.h"
#include "ImplementationBoss.h"
#include "InterfaceFactory.h"
#include "InterfacePtr.h"
#include "PlugIn.h"
#include "RecordingHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The plug-in object passed to every AddImplementation call in this file.
PlugIn sPlugIn;

class StartupShutdownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetHostServices(&fHost);
        // Ensures the startup implementation's factory is registered before any test asks for it.
        ASSERT_TRUE(GetkGIDCSPStartupShutdownImpl_InterfaceFactory().IsRegistered());
    }
    void TearDown() override
    {
        // Every host object reference the service took must have been released by the end of each
        // test.
        EXPECT_EQ(CountHostObjectReferences(), 0);
        SetHostServices(nullptr);
    }

    // Makes the service through its factory, as the host does, and starts
    // it.
    void RunStartup()
    {
        // The InterfacePtr lives in an inner scope so its reference is released before the boss's
        // own Release.
        ImplementationBoss* boss = ImplementationBoss::Create(0x7F3001);
        EXPECT_TRUE(boss->AddImplementation(IID_ISTARTUPSHUTDOWN, sPlugIn, kGIDCSPStartupShutdownImpl));
        {
            InterfacePtr<IStartupShutdownService> service(boss, IID_ISTARTUPSHUTDOWN);
            EXPECT_TRUE(service);
            if (service) {
                service->Startup();
                service->Shutdown();
            }
        }
        boss->Release();
    }

    RecordingHost fHost;
};

TEST_F(StartupShutdownTest, RegistersBothActionsWithTheirMenuItemsOnce)
{
    RunStartup();
    // Each action is added and then given its menu item before the next action starts; the
    // comparison is in this order.
    const std::vector<std::string> registration = {
        "AddAction(1674240, 1674244, \"\", \"KBSCE File menu\", 0, 1, 0, 1)",
        "AddMenuItem(1674244, \"Main:&File\", 1301, 0, 0, 0)",
        "AddAction(1674240, 1674246, \"\", \"KBSCE Palette Menus: Book: \", 0, 1, 0, 1)",
        "AddMenuItem(1674246, \"BookPanelPopup\", 1101, 0, 0, 0)",
    };
    std::vector<std::string> acting;
    // Only acting calls are scanned, and only AddAction and AddMenuItem are kept, so other host
    // calls do not affect the comparison.
    for (const std::string& call : fHost.GetActingCalls()) {
        if (call.rfind("AddAction", 0) == 0 || call.rfind("AddMenuItem", 0) == 0)
            acting.push_back(call);
    }
    EXPECT_EQ(acting, registration);

    // A second start (the host knows both actions now) adds nothing.
    fHost.ClearCalls();
    RunStartup();
    EXPECT_THAT(fHost.GetCalls("AddAction"), IsEmpty());
    EXPECT_THAT(fHost.GetCalls("AddMenuItem"), IsEmpty());
}

TEST_F(StartupShutdownTest, AnActionTheHostKnowsGetsNoSecondMenuItem)
{
    // Because the host already knows the save-as action, the service skips both its AddAction and
    // its AddMenuItem. The book action still registers.
    fHost.fKnownActions.insert(kGIDCSPSaveAsActionID);
    RunStartup();
    EXPECT_THAT(fHost.GetCalls("AddAction"),
        ElementsAre("AddAction(1674240, 1674246, \"\", \"KBSCE Palette Menus: Book: \", 0, 1, 0, 1)"));
    EXPECT_THAT(fHost.GetCalls("AddMenuItem"), ElementsAre("AddMenuItem(1674246, \"BookPanelPopup\", 1101, 0, 0, 0)"));
}

TEST_F(StartupShutdownTest, MissingHostPartsRegisterNothing)
{
    // Each removal takes away one host part on the way to the menus: the session, the application,
    // the action manager, or its menu-manager interface.
    const std::vector<std::function<void(RecordingHost&)>> removals = {
        [](RecordingHost& host) { host.fHasSession = false; },
        [](RecordingHost& host) { host.fHasApplication = false; },
        [](RecordingHost& host) { host.fHasActionManager = false; },
        [](RecordingHost& host) {
            host.RemoveInterface(HostObject(HostObjectKind::kActionManager), IID_IMENUMANAGER);
        },
    };
    for (size_t i = 0; i < removals.size(); ++i) {
        SCOPED_TRACE(i);
        // A fresh host for each removal, so no earlier registration makes the actions known. fHost
        // is reinstalled at the end so that TearDown checks the fixture's host.
        RecordingHost host;
        SetHostServices(&host);
        removals[i](host);
        {
            ImplementationBoss* boss = ImplementationBoss::Create(0x7F3002);
            EXPECT_TRUE(boss->AddImplementation(IID_ISTARTUPSHUTDOWN, sPlugIn, kGIDCSPStartupShutdownImpl));
            InterfacePtr<IStartupShutdownService> service(boss, IID_ISTARTUPSHUTDOWN);
            if (service)
                service->Startup();
            // The pointer is reset before the boss is released, so its reference goes first.
            service.reset();
            boss->Release();
        }
        EXPECT_THAT(host.GetCalls("AddAction"), IsEmpty());
        EXPECT_THAT(host.GetCalls("AddMenuItem"), IsEmpty());
        EXPECT_EQ(CountHostObjectReferences(), 0);
        SetHostServices(&fHost);
    }
}

} // namespace
