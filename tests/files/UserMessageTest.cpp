/*
 * Tests the user-message service and the handler that queues messages for later display.
 * GUserMessage holds one installed service: installing another deletes the old one, and clearing
 * it brings back a lazily created base service whose dialogs return fixed answers.
 * GUserMessageHandler, created by Initialize and removed by Finalize, takes ownership of queued
 * commands and error messages and listens to the idle signal while its queue is not empty. On an
 * idle signal it runs and deletes the queued commands, including ones queued meanwhile, through
 * whatever service is installed at that moment.
 */
#include "GBasicSignals.h"
#include "GBuffer.h"
#include "GPathName.h"
#include "GSignal.h"
#include "GStdSupport.h"
#include "GUTF8Encoding.h"
#include "GUserMessage.h"
#include "GUserMessageHandler.h"
#include "EncodingsEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

std::string UTF8(const GString& text)
{
    return GStdSupport::ToStdString(text, GUTF8Encoding::GetInstance());
}

// A service that records the errors it was asked to show and its own end.
class RecordingService : public GUserMessage {
public:
    // Neither vector is owned, and each must outlive the service, since GUserMessage deletes an
    // installed service when it is replaced or cleared.
    RecordingService(std::vector<std::string>* shown, const char* name, std::vector<std::string>* deaths = nullptr)
        : fShown(shown)
        , fName(name)
        , fDeaths(deaths)
    {
    }
    ~RecordingService() override
    {
        // Recording the name at destruction lets tests see exactly when a replaced service is
        // deleted.
        if (fDeaths != nullptr)
            fDeaths->push_back(fName);
    }
    void ShowErrorMessage(const GString& title, const GString& text) const override
    {
        if (fShown != nullptr)
            fShown->push_back(fName + ": " + UTF8(title) + " / " + UTF8(text));
    }

private:
    std::vector<std::string>* fShown;
    std::string fName;
    std::vector<std::string>* fDeaths;
};

// Every test starts and ends without a service installed.
class UserMessageTest : public ::testing::Test {
protected:
    // Clearing the service deletes any installed one, so no recording service survives into the
    // next test.
    void TearDown() override { GUserMessage::SetInstance(nullptr); }
};

TEST_F(UserMessageTest, ServiceLifeCycle)
{
    std::vector<std::string> deaths;
    EXPECT_TRUE(GUserMessage::HasDefaultInstance());
    const GUserMessage* base = GUserMessage::GetInstance();
    ASSERT_NE(base, nullptr);
    // The base service is created on first use and the same object is returned afterwards.
    EXPECT_EQ(GUserMessage::GetInstance(), base);
    EXPECT_TRUE(GUserMessage::HasDefaultInstance());

    auto* a = new RecordingService(nullptr, "a", &deaths);
    GUserMessage::SetInstance(a);
    EXPECT_EQ(GUserMessage::GetInstance(), a);
    EXPECT_FALSE(GUserMessage::HasDefaultInstance());

    auto* b = new RecordingService(nullptr, "b", &deaths);
    // Installing b deletes a at once.
    GUserMessage::SetInstance(b);
    EXPECT_EQ(deaths, std::vector<std::string>{"a"});
    EXPECT_EQ(GUserMessage::GetInstance(), b);
    EXPECT_FALSE(GUserMessage::HasDefaultInstance());

    // Installing the live service again keeps it alive and installed.
    GUserMessage::SetInstance(b);
    EXPECT_EQ(deaths, std::vector<std::string>{"a"});
    EXPECT_EQ(GUserMessage::GetInstance(), b);
    EXPECT_FALSE(GUserMessage::HasDefaultInstance());

    // Clearing deletes b, and the next GetInstance builds a new base service rather than returning
    // a recording one.
    GUserMessage::SetInstance(nullptr);
    EXPECT_EQ(deaths, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(GUserMessage::HasDefaultInstance());
    const GUserMessage* fresh = GUserMessage::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(dynamic_cast<const RecordingService*>(fresh), nullptr);
}

TEST_F(UserMessageTest, ReinstallingTheLazyBaseServiceKeepsIt)
{
    const GUserMessage* base = GUserMessage::GetInstance();
    // Installing the lazily created base service as if it were custom neither deletes it nor makes
    // it count as non-default.
    GUserMessage::SetInstance(base);
    EXPECT_EQ(GUserMessage::GetInstance(), base);
    EXPECT_TRUE(GUserMessage::HasDefaultInstance());
}

TEST_F(UserMessageTest, BaseServiceAnswers)
{
    const GUserMessage* service = GUserMessage::GetInstance();
    const GString title("t");
    const GString text("x");
    // The base service answers yes to these questions, and the info and error calls return
    // nothing.
    EXPECT_TRUE(service->ShowMessage(title, text));
    EXPECT_TRUE(service->ShowWarningMessage(title, text));
    EXPECT_TRUE(service->ShowYesNoMessage(title, text));
    service->ShowInfoMessage(title, text);
    service->ShowErrorMessage(title, text);

    GPathName chosen("/kept/as/is");
    GTable<const GFileType*> types;
    types.AddItem(nullptr);
    // A single chosen path is left as it was, with or without a types list; the list holds one
    // null entry only so that it is not empty.
    EXPECT_TRUE(service->ShowFileChooserDialog(title, nullptr, chosen));
    EXPECT_TRUE(service->ShowFileChooserDialog(title, types, chosen));
    EXPECT_EQ(chosen, GPathName("/kept/as/is"));

    GTable<GPathName> several;
    several.AddItem(GPathName("/a"));
    several.AddItem(GPathName("/b"));
    // For several paths the base service clears the list, whatever it held.
    EXPECT_TRUE(service->ShowFileChooserDialog(title, nullptr, several));
    EXPECT_TRUE(several.IsEmpty());
    several.AddItem(GPathName("/c"));
    EXPECT_TRUE(service->ShowFileChooserDialog(title, types, several));
    EXPECT_TRUE(several.IsEmpty());

    // Folder and save choices are refused and leave the path unchanged.
    EXPECT_FALSE(service->ShowOpenFolder(title, chosen));
    EXPECT_FALSE(service->ChooseSave(title, GString("name"), nullptr, chosen));
    EXPECT_EQ(chosen, GPathName("/kept/as/is"));

    for (bool withCancel : {false, true}) {
        bool dontShowAgain = true;
        // The preference message returns false and leaves the "don't show again" flag as it was,
        // with or without a cancel button.
        EXPECT_FALSE(service->ShowPreferenceMessage(title, text, dontShowAgain, withCancel));
        EXPECT_TRUE(dontShowAgain);
    }

    GBuffer password("secret");
    // Both password dialogs refuse and empty their output buffer or string.
    EXPECT_FALSE(service->ShowPasswordDialog(title, text, password));
    EXPECT_EQ(password.GetLength(), 0);
    GString typed("secret");
    EXPECT_FALSE(service->CreatePasswordDialog(title, text, typed));
    EXPECT_TRUE(typed.IsEmpty());
}

// A command that records its run, may throw, and counts its deletion.
class Probe : public GCommand {
public:
    // The log is not owned and must outlive the probe; the handler deletes probes after running
    // them or when finalized.
    Probe(std::vector<std::string>* log, std::string name, bool throws = false)
        : fLog(log)
        , fName(std::move(name))
        , fThrows(throws)
    {
    }
    // The "~" entry marks deletion, so tests can tell running from freeing.
    ~Probe() override { fLog->push_back("~" + fName); }
    void Execute() override
    {
        fLog->push_back(fName);
        if (fThrows)
            throw std::runtime_error("probe");
    }

private:
    std::vector<std::string>* fLog;
    std::string fName;
    bool fThrows;
};

// The handler as the core layer makes it, and the idle signal's receivers.
class UserMessageHandlerTest : public UserMessageTest {
protected:
    void SetUp() override { GUserMessageHandler::Initialize(); }
    // Finalizing first deletes any commands still queued, then the base class clears the service.
    void TearDown() override
    {
        GUserMessageHandler::Finalize();
        UserMessageTest::TearDown();
    }

    static GUserMessageHandler* Handler() { return GUserMessageHandler::GetInstance(); }
    // The handler adds one receiver here while it has work queued.
    static int IdleReceivers() { return GSignal<GEmptyMessage>::GetSignal(cIdleSignalID)->GetReceiverCount(); }
    static void Queue(std::vector<std::string>* log, const char* name, bool throws = false)
    {
        // The handler takes ownership through the auto pointer and its delete policy.
        Handler()->RegisterMessage(GAutoPtr<GCommand, GDeletePtr>(new Probe(log, name, throws)));
    }
};

TEST_F(UserMessageHandlerTest, LivesBetweenInitializeAndFinalize)
{
    GUserMessageHandler* handler = Handler();
    ASSERT_NE(handler, nullptr);
    // A second Initialize keeps the existing handler.
    GUserMessageHandler::Initialize();
    EXPECT_EQ(Handler(), handler);
    GUserMessageHandler::Finalize();
    EXPECT_EQ(Handler(), nullptr);
    // Finalize without a handler does nothing, and a fresh handler with an empty queue does not
    // listen for idle.
    GUserMessageHandler::Finalize();
    GUserMessageHandler::Initialize();
    EXPECT_NE(Handler(), nullptr);
    EXPECT_EQ(IdleReceivers(), 0);
}

TEST_F(UserMessageHandlerTest, OneIdleSignalShowsEveryQueuedErrorThroughTheServiceOfThatTime)
{
    std::vector<std::string> shown;
    const int before = IdleReceivers();
    Handler()->RegisterErrorMessage(GString("T1"), GString("first"));
    Handler()->RegisterErrorMessage(GString("T2"), GString("second"));
    Handler()->RegisterErrorMessage(GString("T3"), GString("third"));
    // Three messages add only one idle receiver: the handler subscribes once while its queue holds
    // work.
    EXPECT_EQ(IdleReceivers(), before + 1);

    // Installed after queuing: the service current at the drain shows them.
    GUserMessage::SetInstance(new RecordingService(&shown, "later"));
    // One idle signal drains the whole queue in order and then unsubscribes.
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(shown, (std::vector<std::string>{"later: T1 / first", "later: T2 / second", "later: T3 / third"}));
    EXPECT_EQ(IdleReceivers(), before);

    // With the queue empty a further idle signal shows nothing.
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(shown.size(), 3u);

    // A new message subscribes the handler again.
    Handler()->RegisterErrorMessage(GString("T4"), GString("fourth"));
    EXPECT_EQ(IdleReceivers(), before + 1);
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(shown.back(), "later: T4 / fourth");
}

TEST_F(UserMessageHandlerTest, OtherSignalsAreIgnored)
{
    std::vector<std::string> log;
    Queue(&log, "a");
    // Only the idle signal drains; a repeater signal passed to Receive leaves the command queued.
    Handler()->Receive(cRepeaterSignalID, GEmptyMessage());
    EXPECT_TRUE(log.empty());
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "~a"}));
}

// A command that queues another while it runs.
class Requeue : public GCommand {
public:
    explicit Requeue(std::vector<std::string>* log)
        : fLog(log)
    {
    }
    void Execute() override
    {
        fLog->push_back("requeue");
        // Queues a probe while the handler is draining its queue.
        GUserMessageHandler::GetInstance()->RegisterMessage(
            GAutoPtr<GCommand, GDeletePtr>(new Probe(fLog, "queued while running")));
    }

private:
    std::vector<std::string>* fLog;
};

TEST_F(UserMessageHandlerTest, CommandsQueuedDuringTheDrainRunInTheSameDrain)
{
    std::vector<std::string> log;
    Handler()->RegisterMessage(GAutoPtr<GCommand, GDeletePtr>(new Requeue(&log)));
    GBasicSignals::DevoteTimeToIdlers();
    // The command queued during the drain runs before the drain ends, after which the handler
    // unsubscribes; Requeue logs nothing on deletion, so its own end does not show.
    EXPECT_EQ(log, (std::vector<std::string>{"requeue", "queued while running", "~queued while running"}));
    EXPECT_EQ(IdleReceivers(), 0);
}

TEST_F(UserMessageHandlerTest, AThrowingCommandIsDeletedAndTheRestWaitForTheNextSignal)
{
    std::vector<std::string> log;
    Queue(&log, "a");
    Queue(&log, "bad", true);
    Queue(&log, "c");
    // The exception leaves DevoteTimeToIdlers after the throwing command is deleted; c has not run
    // and stays queued.
    EXPECT_THROW(GBasicSignals::DevoteTimeToIdlers(), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "~a", "bad", "~bad"}));
    // Still subscribed because c is waiting; the next idle signal runs and deletes it.
    EXPECT_EQ(IdleReceivers(), 1);
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(log.back(), "~c");
    EXPECT_EQ(IdleReceivers(), 0);
}

TEST_F(UserMessageHandlerTest, FinalizeDeletesQueuedCommandsWithoutRunningThem)
{
    std::vector<std::string> log;
    Queue(&log, "a");
    Queue(&log, "b");
    GUserMessageHandler::Finalize();
    // Queued commands are deleted without running, newest first, and the handler stops listening,
    // so a later idle signal changes nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"~b", "~a"}));
    EXPECT_EQ(IdleReceivers(), 0);
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(UserMessageHandlerTest, MessagesMayBeQueuedFromOtherThreads)
{
    std::vector<std::string> shown;
    GUserMessage::SetInstance(new RecordingService(&shown, "s"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads each register 50 errors, and one idle signal on the main thread shows all 4
        // × 50 = 200.
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                Handler()->RegisterErrorMessage(GString("x"), GString(t));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    GBasicSignals::DevoteTimeToIdlers();
    EXPECT_EQ(shown.size(), 200u);
    EXPECT_EQ(IdleReceivers(), 0);
}

} // namespace
