// test-resource-lock: GIPC_PP
#include "GPPJobNotifier.h"

#include "ChildProcess.h"
#include "GPPIPCManager.h"
#include "GPPPrinterProcessorLayer.h"
#include "GUTF8Encoding.h"
#include "MessagingTestSupport.h"
#include "OstreletLog.h"
#include "Sandbox.h"
#include "TextProbes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using testsupport::Utf8;

using testsupport::ChildProcess;

// Returns the UTF-8 bytes of a GString as a std::string, so a serialized job can be compared byte
// for byte with what an Ostrelet logged.
std::string Bytes(const GString& text)
{
    const GBuffer bytes = text.GetBuffer(GUTF8Encoding::GetInstance());
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

// The records the stand-in Ostrelet logged in `path`.
std::vector<std::vector<std::string>> LogRecords(const std::string& path)
{
    // Each inner vector is one logged record split into its fields; field 0 holds the message ID
    // as text and field 1 the sender's process ID.
    return testsupport::OstreletLogRecords(testsupport::ReadFile(path));
}

// The stand-in Ostrelet of tools/, started with switches, ready once it
// listens.
class Ostrelet {
public:
    // The child starts at once and readiness is only recorded, so a child that never became ready
    // is still constructed; each test checks IsReady before relying on it.
    explicit Ostrelet(const std::vector<std::string>& args)
        : fChild(PRINTER_PROCESSOR_PATH, args)
    {
        fReady = testsupport::WaitUntilReady(fChild);
    }

    ::testing::AssertionResult IsReady() const { return fReady; }
    int Pid() const { return static_cast<int>(fChild.Pid()); }
    ChildProcess& Child() { return fChild; }
    // Waits for the child to end, with a limit of 20000, and returns its result; the tests expect
    // 0 from an Ostrelet that ended normally.
    int Wait() { return fChild.Wait(20000); }

private:
    ChildProcess fChild;
    ::testing::AssertionResult fReady = ::testing::AssertionFailure();
};

class JobNotifierTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        // Initialize has to succeed before any GPPJobInfo is built, because the job's strings
        // depend on what it sets up.
        ASSERT_TRUE(GPPPrinterProcessorLayer::Initialize());
        // The encodings exist only from here on.
        fJobStore = std::make_unique<GPPJobInfo>(Utf8("anna"), GPathName(Utf8("/Users/anna/Out/Q3 \"final\" Ü.pdf")),
            Utf8("Proof Desk"), Utf8("10987"), 1, GString());
    }
    void TearDown() override
    {
        // The job is released before Finalize, so it is never destroyed after the layer it was
        // built on has gone.
        fJobStore.reset();
        GPPPrinterProcessorLayer::Finalize();
    }

    std::string LogPath(const std::string& name) const { return fSandbox.Path(name + ".log"); }

    // A listening Ostrelet that ends after its first job.
    std::unique_ptr<Ostrelet> StartOneJob(const std::string& log, std::vector<std::string> more = {})
    {
        // "--exit-after 1" ends the child after its first job, which lets a test wait for it and
        // then read a complete log; extra switches from the caller are appended after these.
        std::vector<std::string> args = {"--log", LogPath(log), "--tick-ms", "5", "--exit-after", "1"};
        args.insert(args.end(), more.begin(), more.end());
        auto ostrelet = std::make_unique<Ostrelet>(args);
        // EXPECT rather than ASSERT, since a fatal gtest assertion cannot be used in a function
        // that returns a value; the caller still gets the child.
        EXPECT_TRUE(ostrelet->IsReady());
        return ostrelet;
    }

    std::unique_ptr<GPPJobInfo> fJobStore;
    const GPPJobInfo& Job() const { return *fJobStore; }
};

TEST_F(JobNotifierTest, TheOstreletReceivesTheExactRecord)
{
    auto ostrelet = StartOneJob("one");
    // The notifier sends the fixture's job; the send reports true here because the one listening
    // Ostrelet took it.
    GPPJobNotifier notifier(Job());
    EXPECT_TRUE(notifier.TrySendNotification());
    EXPECT_EQ(notifier.GetOutcome().fListeningCount, 1);
    EXPECT_EQ(notifier.GetOutcome().fTakenCount, 1);
    EXPECT_TRUE(notifier.GetOutcome().ReachedAll());
    ASSERT_EQ(ostrelet->Wait(), 0);

    GString text;
    Job().ToGString(text);
    const auto records = LogRecords(LogPath("one"));
    ASSERT_EQ(records.size(), 1u);
    // Fields: message ID 145, this test process as sender, then the job's values in the order
    // given to its constructor (with the empty last one as an empty field), the word "valid", and
    // the job's whole serialized text, which must match byte for byte.
    const std::vector<std::string> expected = {"145", std::to_string(::getpid()), "anna",
        "/Users/anna/Out/Q3 \"final\" Ü.pdf", "Proof Desk", "10987", "1", "", "valid", Bytes(text)};
    EXPECT_EQ(records[0], expected);
}

TEST_F(JobNotifierTest, EveryListeningOstreletReceivesTheJob)
{
    auto first = StartOneJob("first");
    auto second = StartOneJob("second");
    GPPJobNotifier notifier(Job());
    EXPECT_TRUE(notifier.TrySendNotification());
    // Both children take the job, so fNotTaken stays empty.
    EXPECT_EQ(notifier.GetOutcome().fTakenCount, 2);
    EXPECT_TRUE(notifier.GetOutcome().fNotTaken.IsEmpty());
    ASSERT_EQ(first->Wait(), 0);
    ASSERT_EQ(second->Wait(), 0);
    EXPECT_EQ(LogRecords(LogPath("first")).size(), 1u);
    EXPECT_EQ(LogRecords(LogPath("second")).size(), 1u);
}

TEST_F(JobNotifierTest, NoListeningOstreletIsReported)
{
    GPPJobNotifier notifier(Job());
    // With no Ostrelet running, the send reports false and ReachedAll is false, although nobody
    // was missed.
    EXPECT_FALSE(notifier.TrySendNotification());
    EXPECT_EQ(notifier.GetOutcome().fListeningCount, 0);
    EXPECT_EQ(notifier.GetOutcome().fTakenCount, 0);
    EXPECT_FALSE(notifier.GetOutcome().ReachedAll());

    // One that registered and ended leaves only a stale entry: skipped.
    Ostrelet gone({"--exit-after-register"});
    ASSERT_TRUE(gone.IsReady());
    ASSERT_EQ(gone.Wait(), 0);
    // The exited child's entry is still listed with state 1; this is the stale case the notifier
    // has to pass over.
    EXPECT_EQ(GPPIPCManager::GetInstance()->GetListeningState(gone.Pid()), 1);
    EXPECT_FALSE(notifier.TrySendNotification());
    // Named by the list, looked at, and found gone.
    EXPECT_EQ(notifier.GetOutcome().fCandidateCount, 1);
    EXPECT_EQ(notifier.GetOutcome().fListeningCount, 0);
}

TEST_F(JobNotifierTest, AnOstreletThatDoesNotTakeTheJobIsReportedAndTheOthersStillGetIt)
{
    // "--no-drain" keeps this child listening without taking messages, so the job sent to it
    // counts as not taken.
    Ostrelet stuck({"--log", LogPath("stuck"), "--no-drain"});
    ASSERT_TRUE(stuck.IsReady());
    auto healthy = StartOneJob("healthy");
    GPPJobNotifier notifier(Job());
    // The send still reports true because one listener took the job; the failure shows only in the
    // outcome.
    EXPECT_TRUE(notifier.TrySendNotification());
    const GPPJobNotifier::Outcome& outcome = notifier.GetOutcome();
    EXPECT_EQ(outcome.fListeningCount, 2);
    EXPECT_EQ(outcome.fTakenCount, 1);
    ASSERT_EQ(outcome.fNotTaken.GetCount(), 1);
    // fNotTaken holds process IDs, so the stuck child is recognised by its pid.
    EXPECT_EQ(outcome.fNotTaken[0], stuck.Pid());
    EXPECT_FALSE(outcome.ReachedAll());
    ASSERT_EQ(healthy->Wait(), 0);
    EXPECT_EQ(LogRecords(LogPath("healthy")).size(), 1u);
}

TEST_F(JobNotifierTest, AListenerOfAnotherProgramGetsNoJob)
{
    // Listens for 145 like an Ostrelet, but is not one.
    msgtest::ListeningPeer other;
    ASSERT_TRUE(other.IsReady());
    // Only the first 10 characters, "LISTENING ", are compared; the rest of the answer is ignored.
    ASSERT_EQ(other.Do("listen 145").compare(0, 10, "LISTENING "), 0);
    ASSERT_EQ(other.Do("tick 5"), "TICKING");
    GPPJobNotifier notifier(Job());
    // A listener for message 145 that is not an Ostrelet is a candidate but does not count as
    // listening, so the send reports false.
    EXPECT_FALSE(notifier.TrySendNotification());
    // The list names it, and it is no "PrinterProcessor"; the Ostrelets of
    // other tests running beside this one are not in this sandbox's list.
    EXPECT_EQ(notifier.GetOutcome().fCandidateCount, 1);
    EXPECT_EQ(notifier.GetOutcome().fListeningCount, 0);
    // Draining the peer's own queue shows that nothing was delivered to it.
    EXPECT_EQ(other.Do("drain"), "DRAINED");
    EXPECT_FALSE(other.HasMessages());
    EXPECT_EQ(other.Finish(), 0);
}

TEST_F(JobNotifierTest, AnOstreletNeverSendsTheJobToItself)
{
    // Alone, it finds nobody, though it listens itself.
    Ostrelet alone({"--log", LogPath("alone"), "--tick-ms", "5", "--notify", "/tmp/a.pdf"});
    ASSERT_TRUE(alone.IsReady());
    std::string line;
    ASSERT_TRUE(alone.Child().ReadLine(line, 30000));
    // Alone, the child finds no other listener, so every count in its report is 0.
    EXPECT_EQ(line, "NOTIFIED 0 0 0");

    // With a second one listening, only that one gets it.
    auto other = StartOneJob("other");
    Ostrelet sender({"--log", LogPath("sender"), "--tick-ms", "5", "--notify", "/tmp/b.pdf"});
    ASSERT_TRUE(sender.IsReady());
    ASSERT_TRUE(sender.Child().ReadLine(line, 30000));
    // The first one listens too.
    EXPECT_EQ(line, "NOTIFIED 1 2 2");
    ASSERT_EQ(other->Wait(), 0);
    const auto records = LogRecords(LogPath("other"));
    ASSERT_EQ(records.size(), 1u);
    // Field 1 is the sending child's pid, not this test process's, and field 3 is the path it was
    // told to notify.
    EXPECT_EQ(records[0][1], std::to_string(sender.Pid()));
    EXPECT_EQ(records[0][3], "/tmp/b.pdf");

    // Ends the two children that have no exit limit; "other" already ended after its one job.
    EXPECT_TRUE(GPPJobNotifier::TrySendTerminateNotification(false));
    EXPECT_EQ(sender.Wait(), 0);
    EXPECT_EQ(alone.Wait(), 0);
    // The first one got the second's job and no job of its own; the second
    // got no job at all.
    const auto aloneRecords = LogRecords(LogPath("alone"));
    ASSERT_EQ(aloneRecords.size(), 2u);
    EXPECT_EQ(aloneRecords[0][1], std::to_string(sender.Pid()));
    // A terminate record carries 146 in field 0, as the terminate test checks in full.
    EXPECT_EQ(aloneRecords[1][0], "146");
    const auto senderRecords = LogRecords(LogPath("sender"));
    ASSERT_EQ(senderRecords.size(), 1u);
    EXPECT_EQ(senderRecords[0][0], "146");
}

TEST_F(JobNotifierTest, AnOstreletThatEndedHoldingTheListsLockDoesNotStopTheHandOff)
{
    // This child ends while holding the lock named GIPC_PP, the same name the file's resource lock
    // uses.
    Ostrelet holder({"--die-holding-mutex", "GIPC_PP"});
    ASSERT_TRUE(holder.IsReady());
    ASSERT_EQ(holder.Wait(), 0);
    auto ostrelet = StartOneJob("after");
    GPPJobNotifier notifier(Job());
    // The handoff must still succeed after that, and the new Ostrelet must log exactly one job.
    EXPECT_TRUE(notifier.TrySendNotification());
    ASSERT_EQ(ostrelet->Wait(), 0);
    EXPECT_EQ(LogRecords(LogPath("after")).size(), 1u);
}

TEST_F(JobNotifierTest, TheTerminateMessageEndsTheOstrelets)
{
    Ostrelet first({"--log", LogPath("t1"), "--tick-ms", "5"});
    Ostrelet second({"--log", LogPath("t2"), "--tick-ms", "5"});
    ASSERT_TRUE(first.IsReady());
    ASSERT_TRUE(second.IsReady());
    GPPJobNotifier::Outcome outcome;
    // The outcome pointer is filled in as for a job; both children take the terminate message.
    EXPECT_TRUE(GPPJobNotifier::TrySendTerminateNotification(false, &outcome));
    EXPECT_EQ(outcome.fTakenCount, 2);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    // A terminate record has only two fields: 146 and the sender's pid.
    const std::vector<std::string> expected = {"146", std::to_string(::getpid())};
    ASSERT_EQ(LogRecords(LogPath("t1")).size(), 1u);
    EXPECT_EQ(LogRecords(LogPath("t1"))[0], expected);
    EXPECT_EQ(LogRecords(LogPath("t2"))[0], expected);
    // Ended cleanly: no longer in the list.
    EXPECT_EQ(GPPIPCManager::GetInstance()->GetListeningState(first.Pid()), 0);
    // With no Ostrelet left listening, a second terminate reaches nobody and reports false.
    EXPECT_FALSE(GPPJobNotifier::TrySendTerminateNotification(false));
}

TEST_F(JobNotifierTest, ARecordArrivesWithTheBytesOfItsTexts)
{
    // Record texts written by hand, as any sender may write them: the job
    // path arrives byte for byte, decomposed or with trailing slashes.
    const std::string paths[] = {
        "/x/Re\xCC\x81sume\xCC\x81.pdf",
        "/x/R\xC3\xA9sum\xC3\xA9.pdf",
        "/x/Out/",
        "/x/Out//",
    };
    // "--exit-after 5" covers the four raw records plus the one job sent after them.
    auto ostrelet = std::make_unique<Ostrelet>(
        std::vector<std::string> {"--log", LogPath("bytes"), "--tick-ms", "5", "--exit-after", "5"});
    ASSERT_TRUE(ostrelet->IsReady());
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    for (const std::string& path : paths) {
        // The record is a text dictionary with fields ended by carriage returns; the path is
        // spliced in unchanged, so its exact bytes are what the Ostrelet must log.
        const std::string record = "#BEGINDICT\r\"UserName\" \"anna\"\r\"JobPath\" \"" + path
            + "\"\r\"PrinterName\" \"Desk\"\r\"PortName\" \"1\"\r\"CopyCount\" \"1\"\r\"PrinterID\" \"\"\r#ENDDICT\r";
        // SendOnceRaw sends bytes to one process, chosen by pid, and reports cTaken when that
        // Ostrelet accepted them.
        EXPECT_EQ(manager->SendOnceRaw(ostrelet->Pid(), GPPJobInfo::cJobInfoMessageID, shmtest::Bytes(record)),
            GPPIPCManager::cTaken);
    }
    // A printer name holding a lone surrogate (as a name read from the
    // registry may) goes out as valid UTF-8, with U+FFFD in its place.
    const char16_t lone[] = {u'P', 0xD800, u'x', 0xDC00, 0};
    const GPPJobInfo job(Utf8("anna"), GPathName(Utf8("/x/a.pdf")), GString(lone), Utf8("1"), 1, GString());
    EXPECT_EQ(manager->SendOnce(ostrelet->Pid(), GPPJobInfo::cJobInfoMessageID, job), GPPIPCManager::cTaken);
    ASSERT_EQ(ostrelet->Wait(), 0);

    const auto records = LogRecords(LogPath("bytes"));
    ASSERT_EQ(records.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(records[i][3], paths[i]);
        EXPECT_EQ(records[i][8], "valid");
    }
    // Each unpaired surrogate becomes EF BF BD, the UTF-8 form of U+FFFD, while 'P' and 'x' pass
    // through unchanged.
    EXPECT_EQ(records[4][4], "P\xEF\xBF\xBDx\xEF\xBF\xBD");
    // The serialized text in field 9 is checked too, not just the printer field.
    EXPECT_EQ(records[4][9].find("\xED\xA0\x80"), std::string::npos);
}

} // namespace
