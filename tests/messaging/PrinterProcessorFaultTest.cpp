// test-resource-lock: GIPC_PP
// The stand-in Ostrelet (tools/PrinterProcessor) and the hand-off when the
// list of listening processes is held, half made, damaged, full or another
// user's: nothing hangs for good, and every failure is named.
#include "ChildProcess.h"
#include "GIPPrefix.h"
#include "GPPIPCManager.h"
#include "GPPIPCMessageQueue.h"
#include "GPPIPCMessageQueueMgr.h"
#include "GPPJobNotifier.h"
#include "GPPPrinterProcessorLayer.h"
#include "MessagingTestSupport.h"
#include "OstreletLog.h"
#include "PUNIXIPMutexImp.h"
#include "Sandbox.h"
#include "SendPause.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ChildProcess;
using shmtest::ObjectExists;
using shmtest::ObjectName;

const char* const cListLock = "BrvShLGIPC_PP";
const char* const cListData = "BrvShDGIPC_PP";

// How a started Ostrelet ended its start: "READY", or the FAILED line.
std::string StartLine(ChildProcess& ostrelet)
{
    std::string line;
    while (ostrelet.ReadLine(line, 30000)) {
        if (line.compare(0, 6, "READY ") == 0)
            return "READY";
        if (line.compare(0, 7, "FAILED ") == 0)
            return line;
    }
    return std::string();
}

// The lock object of a list, finished, opened once.
std::string FinishedMutex()
{
    return shmtest::LittleEndian({PUNIXIPMutexImp::cMagic, 1, 1, 0, 0}) + std::string(60, '\0');
}

// Hands a job for the file to the listening Ostrelets; whether one took it.
bool Export(const std::string& file)
{
    const GPPJobInfo job(GString("anna"), GPathName(GString(("/x/" + file).c_str())), GString("Desk"),
        GString("1"), 1, GString());
    GPPJobNotifier notifier(job);
    return notifier.TrySendNotification();
}

// How many jobs for the file the Ostrelet logged.
int LoggedCount(const std::string& log, const std::string& file)
{
    int count = 0;
    for (const std::vector<std::string>& record :
        testsupport::OstreletLogRecords(testsupport::ReadFile(log))) {
        if (record.size() > 3 && record[0] == "145" && record[3].find(file) != std::string::npos)
            ++count;
    }
    return count;
}

bool Logged(const std::string& log, const std::string& file)
{
    return LoggedCount(log, file) > 0;
}

unsigned ModeOf(const std::string& object)
{
    struct stat info;
    if (::stat(("/dev/shm" + ObjectName(object)).c_str(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

class PrinterProcessorFaultTest : public testsupport::SandboxTest {
protected:
    void SetUp() override { ASSERT_TRUE(GPPPrinterProcessorLayer::Initialize()); }
    void TearDown() override
    {
        PUNIXIPMutexImp::SetWaitBoundMilliseconds(0);
        ::unsetenv(PUNIXIPMutexImp::GetWaitBoundSettingName());
        GPPPrinterProcessorLayer::Finalize();
    }

    std::vector<std::string> Listener() const { return {"--log", fSandbox.Path("job.log"), "--tick-ms", "5"}; }
};

TEST_F(PrinterProcessorFaultTest, AHungHolderOfTheListsLockHangsNothingAndIsNamed)
{
    ChildProcess holder(PRINTER_PROCESSOR_PATH, {"--hold-mutex", "GIPC_PP"});
    ASSERT_TRUE(testsupport::WaitUntilReady(holder));

    // A listener gives up after the bound, and says why.
    ::setenv(PUNIXIPMutexImp::GetWaitBoundSettingName(), "300", 1);
    {
        ChildProcess listener(PRINTER_PROCESSOR_PATH, Listener());
        EXPECT_EQ(StartLine(listener).substr(0, 13), "FAILED 40202 ");
        EXPECT_NE(listener.Wait(20000), 0);
    }
    // One that waits much longer still ends on SIGTERM.
    ::setenv(PUNIXIPMutexImp::GetWaitBoundSettingName(), "600000", 1);
    {
        ChildProcess listener(PRINTER_PROCESSOR_PATH, Listener());
        ASSERT_TRUE(shmtest::WaitUntil([&] {
            return shmtest::SleepsOnWordHolding(listener.Pid(), holder.Pid());
        })) << "the listener never waited for the held lock";
        listener.Kill(SIGTERM);
        const int status = listener.Wait(20000);
        EXPECT_NE(status, -1);
        EXPECT_NE(status, 0);
    }

    // The sending side: the hand-off ends after the bound with the named
    // error (the holder is a "PrinterProcessor" too).
    PUNIXIPMutexImp::SetWaitBoundMilliseconds(300);
    GPPJobNotifier notifier(*std::make_unique<GPPJobInfo>(GString("anna"), GPathName(GString("/x/a.pdf")),
        GString("Desk"), GString("1"), 1, GString()));
    EXPECT_FALSE(notifier.TrySendNotification());
    EXPECT_EQ(notifier.GetOutcome().fErrorID, 40202);

    // Once the holder lets go, all is well again.
    holder.Kill(SIGTERM);
    EXPECT_EQ(holder.Wait(20000), 0);
    ChildProcess listener(PRINTER_PROCESSOR_PATH, Listener());
    EXPECT_EQ(StartLine(listener), "READY");
    listener.Kill(SIGTERM);
    EXPECT_EQ(listener.Wait(20000), 0);
}

TEST_F(PrinterProcessorFaultTest, AHalfMadeLockOfTheListIsReplaced)
{
    const std::string cases[] = {std::string(), std::string(80, '\0')};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        // Its creator died before finishing it.
        shmtest::RemoveObject(cListLock);
        ASSERT_TRUE(shmtest::WriteObject(cListLock, bytes));
        ChildProcess listener(PRINTER_PROCESSOR_PATH, Listener());
        EXPECT_EQ(StartLine(listener), "READY");
        EXPECT_EQ(shmtest::WordAt(shmtest::ReadObject(cListLock), 0), static_cast<int32_t>(PUNIXIPMutexImp::cMagic));
        listener.Kill(SIGTERM);
        EXPECT_EQ(listener.Wait(20000), 0);
    }
}

TEST_F(PrinterProcessorFaultTest, AnotherUsersListIsNamedAndAnOwnOneOpenToOthersIsNarrowed)
{
    // The list's objects exist (this process has the list open): narrowed
    // to the user when anyone opens them.
    ASSERT_TRUE(ObjectExists(cListLock));
    ASSERT_TRUE(ObjectExists(cListData));
    for (const char* object : {cListLock, cListData})
        ASSERT_EQ(::chmod(("/dev/shm" + ObjectName(object)).c_str(), 0666), 0);
    {
        ChildProcess listener(PRINTER_PROCESSOR_PATH, Listener());
        EXPECT_EQ(StartLine(listener), "READY");
        EXPECT_EQ(ModeOf(cListLock), 0600u);
        EXPECT_EQ(ModeOf(cListData), 0600u);
        listener.Kill(SIGTERM);
        EXPECT_EQ(listener.Wait(20000), 0);
    }
    GPPPrinterProcessorLayer::Finalize();

    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give an object to another user";
    // Another user made the list's lock, or its data, first.
    for (const char* object : {cListLock, cListData}) {
        SCOPED_TRACE(object);
        shmtest::RemoveObject(cListLock);
        shmtest::RemoveObject(cListData);
        const std::string bytes = object == cListLock ? FinishedMutex() : std::string(4108 + 3084, '\0');
        ASSERT_TRUE(shmtest::WriteObject(object, bytes));
        ASSERT_EQ(::chown(("/dev/shm" + ObjectName(object)).c_str(), 65534, 65534), 0);

        ChildProcess listener(PRINTER_PROCESSOR_PATH, Listener());
        EXPECT_EQ(StartLine(listener), "FAILED 30050100 another user's shared object blocks messaging");
        EXPECT_NE(listener.Wait(20000), 0);

        // The plug-in's side starts, and the hand-off names the cause.
        ASSERT_TRUE(GPPPrinterProcessorLayer::Initialize());
        ChildProcess candidate(PRINTER_PROCESSOR_PATH, {"--hold-mutex", "Unrelated"});
        ASSERT_TRUE(testsupport::WaitUntilReady(candidate));
        const GPPJobInfo job(GString("anna"), GPathName(GString("/x/a.pdf")), GString("Desk"), GString("1"), 1,
            GString());
        GPPJobNotifier notifier(job);
        EXPECT_FALSE(notifier.TrySendNotification());
        EXPECT_EQ(notifier.GetOutcome().fErrorID, 30050100);
        candidate.Kill(SIGTERM);
        EXPECT_EQ(candidate.Wait(20000), 0);
        GPPPrinterProcessorLayer::Finalize();
        // Not touched.
        EXPECT_EQ(shmtest::ReadObject(object), bytes);
    }
    shmtest::RemoveObject(cListLock);
    shmtest::RemoveObject(cListData);
    ASSERT_TRUE(GPPPrinterProcessorLayer::Initialize());
}

TEST_F(PrinterProcessorFaultTest, ARegistrationTheListRefusesIsReportedAndADamagedListIsReset)
{
    GPPIPCMessageQueueMgr list(false, GPPIPCMessageQueueMgr::cDefaultManager);
    // Full: 256 entries of this running process.
    for (int i = 0; i < GPPIPCMessageQueueMgr::cMaxEntries; ++i)
        ASSERT_NE(list.Register(::getpid()), 0);
    {
        ChildProcess listener(PRINTER_PROCESSOR_PATH, Listener());
        EXPECT_EQ(StartLine(listener), "FAILED 30050101 the list of listening processes takes no registration");
        EXPECT_NE(listener.Wait(20000), 0);
    }
    list.Unregister(::getpid());

    // An end offset no writer leaves: the list is emptied and the
    // registration goes on.
    GPPIPCMessageQueueMgr::Segment& segment = list.GetSegment();
    segment.SetPosition(GPPIPCMessageQueueMgr::cEndOffsetOffset);
    const int32_t damaged = 13;
    ASSERT_EQ(segment.Write(reinterpret_cast<const unsigned char*>(&damaged), 4), 4);
    ChildProcess listener(PRINTER_PROCESSOR_PATH, Listener());
    EXPECT_EQ(StartLine(listener), "READY");
    EXPECT_TRUE(list.IsRegistered(static_cast<int>(listener.Pid())));
    listener.Kill(SIGTERM);
    EXPECT_EQ(listener.Wait(20000), 0);
}

} // namespace

namespace {

// The registration ids the list holds for the process.
std::vector<int> RegistrationsOf(GPPIPCMessageQueueMgr& list, int pid, int& session)
{
    GTable<int> ids;
    list.GetRegistered(pid, session, ids);
    return std::vector<int>(ids.begin(), ids.end());
}

// A listener that is already draining goes from the list: a damaged end
// offset empties the list, or a sender drops the listener because its
// queue was replaced by one of another layout version. The listener finds
// itself missing, registers again (under a new id, so with a new queue) and
// the next export reaches it.
TEST_F(PrinterProcessorFaultTest, ARunningListenerThatWentFromTheListRegistersAgain)
{
    enum Damage { cEndOffset, cQueueVersion };
    for (const Damage damage : {cEndOffset, cQueueVersion}) {
        SCOPED_TRACE(damage == cEndOffset ? "damaged end offset" : "queue of another version");
        const std::string log = fSandbox.Path(damage == cEndOffset ? "offset.log" : "queue.log");
        ChildProcess listener(PRINTER_PROCESSOR_PATH, {"--log", log, "--tick-ms", "5"});
        ASSERT_TRUE(testsupport::WaitUntilReady(listener));
        const int pid = static_cast<int>(listener.Pid());
        ASSERT_TRUE(Export("before.pdf"));
        ASSERT_TRUE(shmtest::WaitUntil([&] { return Logged(log, "before.pdf"); }));

        GPPIPCMessageQueueMgr list(false, GPPIPCMessageQueueMgr::cDefaultManager);
        int session = 0;
        const std::vector<int> before = RegistrationsOf(list, pid, session);
        ASSERT_EQ(before.size(), 1u);
        std::unique_ptr<GPPIPCMessageQueue> planted;
        if (damage == cEndOffset) {
            GPPIPCMessageQueueMgr::Segment& segment = list.GetSegment();
            segment.SetPosition(GPPIPCMessageQueueMgr::cEndOffsetOffset);
            const int32_t damaged = 13;
            ASSERT_EQ(segment.Write(reinterpret_cast<const unsigned char*>(&damaged), 4), 4);
        } else {
            bool created = false;
            planted = std::make_unique<GPPIPCMessageQueue>(session, pid, before.front(), created);
            GPPIPCMessageQueue::Segment& segment = planted->GetSegment();
            segment.SetPosition(GPPIPCMessageQueue::cVersionOffset);
            const int32_t otherVersion = 2;
            ASSERT_EQ(segment.Write(reinterpret_cast<const unsigned char*>(&otherVersion), 4), 4);
            // The export that meets it drops the listener from the list.
            EXPECT_FALSE(Export("dropped.pdf"));
        }

        std::vector<int> now;
        ASSERT_TRUE(shmtest::WaitUntil([&] {
            now = RegistrationsOf(list, pid, session);
            return now.size() == 1 && now.front() != before.front();
        })) << "the listener never registered again";
        EXPECT_TRUE(Export("after.pdf"));
        EXPECT_TRUE(shmtest::WaitUntil([&] { return Logged(log, "after.pdf"); }));
        listener.Kill(SIGTERM);
        EXPECT_EQ(listener.Wait(20000), 0);
    }
}

} // namespace

namespace {

// A damaged end offset to the list: the next look at it empties it.
void DamageEndOffset(GPPIPCMessageQueueMgr& list)
{
    GPPIPCMessageQueueMgr::Segment& segment = list.GetSegment();
    segment.SetPosition(GPPIPCMessageQueueMgr::cEndOffsetOffset);
    const int32_t damaged = 13;
    ASSERT_EQ(segment.Write(reinterpret_cast<const unsigned char*>(&damaged), 4), 4);
}

// An Ostrelet hands a job on and is held (the send pause hook) after it
// read the list, while the list's end offset is damaged: the list is
// emptied, and the running listener registers again under a new id and
// drains its old queue once more. Only then does the sender go on, to the
// entry it read: it finds the entry gone, puts nothing into the old queue,
// which nobody reads any more, and hands the job to the listener's new
// queue. The listener logs it exactly once, and the sender counts it taken.
TEST_F(PrinterProcessorFaultTest, ASenderHeldWhileTheListenerRegistersAgainHandsTheJobOnOnce)
{
    const std::string log = fSandbox.Path("job.log");
    ChildProcess listener(PRINTER_PROCESSOR_PATH, {"--log", log, "--tick-ms", "5"});
    ASSERT_TRUE(testsupport::WaitUntilReady(listener));
    const int pid = static_cast<int>(listener.Pid());
    GPPIPCMessageQueueMgr list(false, GPPIPCMessageQueueMgr::cDefaultManager);
    int session = 0;
    const std::vector<int> before = RegistrationsOf(list, pid, session);
    ASSERT_EQ(before.size(), 1u);

    msgtest::SendPause pause(fSandbox.Path("send.sock"));
    ASSERT_TRUE(pause.IsListening());
    pause.Enable();
    ChildProcess sender(PRINTER_PROCESSOR_PATH,
        {"--log", fSandbox.Path("sender.log"), "--tick-ms", "5", "--notify", "/x/held.pdf"});
    pause.Disable();
    ASSERT_EQ(pause.WaitForSender(), static_cast<int>(sender.Pid()));

    DamageEndOffset(list);
    ASSERT_TRUE(shmtest::WaitUntil([&] {
        const std::vector<int> now = RegistrationsOf(list, pid, session);
        return now.size() == 1 && now.front() != before.front();
    })) << "the listener never registered again";
    // A job taken through the new queue: the tick that registered again,
    // and drained the old queue, is over.
    ASSERT_TRUE(Export("marker.pdf"));
    ASSERT_TRUE(shmtest::WaitUntil([&] { return Logged(log, "marker.pdf"); }));

    pause.Release();
    std::string line;
    while (sender.ReadLine(line, 20000) && line.compare(0, 9, "NOTIFIED ") != 0) {
    }
    EXPECT_EQ(line, "NOTIFIED 1 1 1");
    EXPECT_TRUE(shmtest::WaitUntil([&] { return Logged(log, "held.pdf"); }));
    // Nothing comes late or twice: a later job is logged after it, once.
    EXPECT_TRUE(Export("after.pdf"));
    EXPECT_TRUE(shmtest::WaitUntil([&] { return Logged(log, "after.pdf"); }));
    EXPECT_EQ(LoggedCount(log, "held.pdf"), 1);
    EXPECT_EQ(LoggedCount(log, "after.pdf"), 1);

    sender.Kill(SIGTERM);
    EXPECT_EQ(sender.Wait(20000), 0);
    listener.Kill(SIGTERM);
    EXPECT_EQ(listener.Wait(20000), 0);
}

} // namespace
