/*
 * Tests PMacXProcessInfo's process queries, PMacXSystemInfo's system report and bundle lookups,
 * and the GProcessInfo and GSessionInfo singletons. The process tests work on live ids: this
 * process, a second thread held by WaitingThread, and helper programs started through
 * ChildProcess, whose pids are checked both while they run and after they are reaped.
 * ProcessProbeHelper reports, one line per id, what it sees of those ids from its own process. The
 * system tests build bundles and plain folders in a sandbox and read versions and library paths
 * back from them.
 */
#include "EncodingsEnvironment.h"
#include "GASCIIEncoding.h"
#include "GProcessInfo.h"
#include "GSessionInfo.h"
#include "GSystemInfo.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PMacXProcessInfo.h"
#include "PMacXSystemInfo.h"

#include "ChildProcess.h"
#include "Sandbox.h"
#include "TextProbes.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::Text;

::testing::Environment* const gEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::BasicEncodingsEnvironment);

// FindItem gives a negative index when the value is absent, so any index of 0 or more means
// present.
bool Contains(const GTable<int>& table, int value)
{
    return table.FindItem(value) >= 0;
}

// 22 characters long, past both the 16 that the listeners' name uses and the 15 that the kernel
// keeps.
const char* const cHelperName = "PrinterProcessorHelper";

TEST(ProcessInfoTest, IsRunningTellsLiveIdsFromInvalidOnes)
{
    // Id 0 and negative ids must count as not running, while this process's own id must count.
    PMacXProcessInfo info;
    EXPECT_FALSE(info.IsRunning(0));
    EXPECT_FALSE(info.IsRunning(-5));
    EXPECT_TRUE(info.IsRunning(info.GetCurrentProcessID()));
    EXPECT_EQ(info.GetCurrentProcessID(), static_cast<int>(::getpid()));
    // Process 1 always exists, whoever owns it.
    EXPECT_TRUE(info.IsRunning(1));
}

// A thread that waits until its holder ends, to have a live thread id that is
// not the process's.
class WaitingThread {
public:
    // The thread starts in the member initializer, and the constructor then blocks until that
    // thread has stored its id, so ID() never returns 0 once construction is done.
    WaitingThread()
        : fThread([this] {
            std::unique_lock<std::mutex> lock(fMutex);
            // gettid gives the kernel's id for the thread, which kill accepts just as it accepts a
            // process id.
            fID = ::gettid();
            fChanged.notify_all();
            // The wait releases fMutex until the destructor sets fDone.
            fChanged.wait(lock, [this] { return fDone; });
        })
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fChanged.wait(lock, [this] { return fID != 0; });
    }
    ~WaitingThread()
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            // fDone is set under the lock so that the thread's wait predicate cannot miss the
            // change.
            fDone = true;
        }
        fChanged.notify_all();
        // The thread is joined before the members it uses are destroyed.
        fThread.join();
    }

    pid_t ID() const { return fID; }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    pid_t fID = 0;
    bool fDone = false;
    // Declared last, so the mutex, the condition and both flags are already initialized when the
    // thread starts using them.
    std::thread fThread;
};

// The signal test alone takes a thread id for a process: a dead holder's id
// given to some thread would keep its shared objects from being taken over.
TEST(ProcessInfoTest, AThreadIdIsNoProcessForItsUserNorForAnother)
{
    WaitingThread thread;
    const int process = static_cast<int>(::getpid());
    const int tid = static_cast<int>(thread.ID());
    // If the thread id equalled the pid, or kill could not reach it, the thread case would prove
    // nothing.
    ASSERT_NE(tid, process);
    ASSERT_EQ(::kill(tid, 0), 0) << "the signal reaches the thread";

    // These are the expected answers per id; the thread must fail every query even though signals
    // reach it.
    const struct {
        const char* name;
        int id;
        bool running;
    } cases[] = {
        {"process", process, true},
        {"thread", tid, false},
    };
    PMacXProcessInfo info;
    // The test program's own name, as the table reads it.
    std::vector<PMacXProcessInfo::Record> table;
    ASSERT_TRUE(PMacXProcessInfo::ReadProcessTable(true, table));
    std::string self;
    // The program name is taken from this process's own record, so the process case matches
    // exactly the command text that the table stores.
    for (const auto& record : table) {
        if (record.fPid == process)
            self = record.fCommand;
    }
    ASSERT_FALSE(self.empty());
    for (const auto& c : cases) {
        EXPECT_EQ(info.IsRunning(c.id), c.running) << c.name;
        EXPECT_EQ(info.IsOfCurrentUser(c.id), c.running) << c.name;
        // The thread id is also refused when it is given the right program name.
        EXPECT_EQ(info.IsProgramOfCurrentUser(c.id, GString(self.c_str())), c.running) << c.name;
    }

    // Seen from another user (when the test may become one), every signal
    // is refused, and the process still counts while the thread does not.
    testsupport::ChildProcess probe(
        testsupport::HelperPath("ProcessProbeHelper"), {std::to_string(process), std::to_string(tid)});
    std::string line;
    ASSERT_TRUE(probe.ReadLine(line));
    // rfind at position 0 is a prefix check; the probe must begin with its "UID " line.
    ASSERT_EQ(line.rfind("UID ", 0), 0u) << line;
    SCOPED_TRACE(line);
    // After that line, the probe sends one "1" or "0" per case, in the order of the cases.
    for (const auto& c : cases) {
        ASSERT_TRUE(probe.ReadLine(line)) << c.name;
        EXPECT_EQ(line, c.running ? "1" : "0") << c.name;
    }
    EXPECT_EQ(probe.Wait(), 0);
}

// The kernel keeps only 15 characters of the helper's command name; the
// listeners' name has 16.
TEST(ProcessInfoTest, ChildFoundByLongNameAndByIdUntilReaped)
{
    testsupport::ChildProcess child(testsupport::HelperPath(cHelperName));
    // The pid is queried only after the helper reports ready, so that the helper is surely running
    // under its own name.
    ASSERT_TRUE(child.WaitForReady());
    const int pid = static_cast<int>(child.Pid());
    PMacXProcessInfo info;

    struct Case {
        const char* name;
        bool found;
    };
    // The cases sit at the 16-character boundary: names of 16 or more characters match on their
    // first 16, and shorter or differing names do not match.
    const Case cases[] = {
        {"PrinterProcessor", true}, // the first 16 characters
        {"PrinterProcessorHelp", true}, // longer names match on their first 16
        {"PrinterProcessorHelper", true}, // the whole name
        {"PrinterProcesso", false}, // shorter than the command name
        {"PrinterProcessoX", false}, // differs in the 16th
    };
    for (const Case& c : cases) {
        for (bool onlyCurrentUser : {true, false}) {
            GTable<int> ids;
            // This sentinel checks that GetProcessID empties the table before filling it.
            ids.AddItem(-1); // emptied first
            info.GetProcessID(GString(c.name), ids, onlyCurrentUser);
            EXPECT_EQ(Contains(ids, pid), c.found) << c.name << " onlyCurrentUser=" << onlyCurrentUser;
            EXPECT_FALSE(Contains(ids, -1));
        }
    }

    // The one-process look matches as the table search does.
    for (const Case& c : cases)
        EXPECT_EQ(info.IsProgramOfCurrentUser(pid, GString(c.name)), c.found) << c.name;
    EXPECT_FALSE(info.IsProgramOfCurrentUser(0, GString("PrinterProcessor")));
    EXPECT_FALSE(info.IsProgramOfCurrentUser(-1, GString("PrinterProcessor")));

    EXPECT_TRUE(info.IsRunning(pid));
    // The helper must appear among this process's children and must have no children of its own.
    EXPECT_TRUE(Contains(info.GetChildProcessIDs(info.GetCurrentProcessID()), pid));
    EXPECT_TRUE(info.GetChildProcessIDs(pid).IsEmpty());

    GTable<GString> names;
    // The list must hold the helper's whole 22-character name, not the kernel's shortened command.
    info.GetProcessList(names, true);
    bool listed = false;
    for (const GString& name : names)
        listed = listed || Text(name) == cHelperName;
    EXPECT_TRUE(listed);

    child.Kill(SIGTERM);
    // Wait reaps the child, and from then on every lookup of its pid must fail.
    ASSERT_NE(child.Wait(), -1);
    EXPECT_FALSE(info.IsRunning(pid));
    EXPECT_FALSE(info.IsProgramOfCurrentUser(pid, GString("PrinterProcessor")));
    GTable<int> ids;
    info.GetProcessID(GString("PrinterProcessor"), ids, false);
    EXPECT_FALSE(Contains(ids, pid));
    EXPECT_FALSE(Contains(info.GetChildProcessIDs(info.GetCurrentProcessID()), pid));
}

TEST(ProcessInfoTest, ProcessTableHoldsValidRecordsInIdOrder)
{
    for (bool onlyCurrentUser : {true, false}) {
        std::vector<PMacXProcessInfo::Record> table;
        ASSERT_TRUE(PMacXProcessInfo::ReadProcessTable(onlyCurrentUser, table));
        bool self = false;
        // Starting from 0 makes the first check also require a positive pid; after that, pids must
        // rise strictly.
        int previous = 0;
        for (const auto& record : table) {
            EXPECT_GT(record.fPid, previous);
            previous = record.fPid;
            EXPECT_FALSE(record.fCommand.empty());
            // A command has at most 16 characters, as the name-matching cases rely on.
            EXPECT_LE(record.fCommand.size(), 16u);
            self = self || record.fPid == ::getpid();
        }
        // This process must be present whether the table is limited to the current user or not.
        EXPECT_TRUE(self) << "onlyCurrentUser=" << onlyCurrentUser;
    }
}

// Counts its own deletions, to see what the holders delete.
class CountedProcessInfo : public PMacXProcessInfo {
public:
    explicit CountedProcessInfo(int& deleted)
        : fDeleted(deleted)
    {
    }
    // The destructor counts through the reference, so deletions stay visible after the object is
    // gone.
    ~CountedProcessInfo() override { ++fDeleted; }

private:
    int& fDeleted;
};

TEST(ProcessInfoTest, SetInstanceDeletesTheObjectItReplaces)
{
    int deleted = 0;
    // The test needs no instance set on entry, and it leaves none set on exit.
    ASSERT_EQ(GProcessInfo::GetInstance(), nullptr);
    auto* first = new CountedProcessInfo(deleted);
    GProcessInfo::SetInstance(first);
    EXPECT_EQ(GProcessInfo::GetInstance(), first);
    GProcessInfo::SetInstance(first); // the same object again is kept
    EXPECT_EQ(deleted, 0);
    GProcessInfo::SetInstance(new CountedProcessInfo(deleted));
    EXPECT_EQ(deleted, 1);
    // Setting nullptr deletes the current instance and clears the slot.
    GProcessInfo::SetInstance(nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(GProcessInfo::GetInstance(), nullptr);
}

TEST(ProcessInfoTest, SessionSingletonIsOneObjectForAllThreads)
{
    GSessionInfo* seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&seen, i] { seen[i] = GSessionInfo::GetInstance(); });
    for (auto& thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (GSessionInfo* session : seen)
        EXPECT_EQ(session, seen[0]);
    EXPECT_EQ(GSessionInfo::GetInstance(), seen[0]);
    // The session reported is -1.
    EXPECT_EQ(seen[0]->GetCurrentSession(), -1);
}

class SystemInfoTest : public testsupport::SandboxTest {
protected:
    // Each test gets a fresh system info together with its own sandbox.
    PMacXSystemInfo fInfo;
};

TEST_F(SystemInfoTest, ReportStartsWithVersionAndEndsWithEmptyLine)
{
    GString report;
    fInfo.AddOSVersionInfo(report);
    fInfo.AddMemoryInfo(report);
    fInfo.AddProcessorInfo(report);
    const std::string text = Text(report);
    EXPECT_EQ(text.rfind("SystemVersion: \t", 0), 0u) << text;
    ASSERT_GE(text.size(), 2u);
    // The report must end with a blank line, so its last two characters are both newlines.
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    for (const char* label : {"Mach kernel version: \t", "Processors physically available: \t",
             "Processors logically available: \t", "Processor type: \t", "Memory available: \t"})
        EXPECT_NE(text.find(label), std::string::npos) << label;
    EXPECT_NE(text.find(" MB\n"), std::string::npos);
    // The absence of "Unable" means every section was obtained.
    EXPECT_EQ(text.find("Unable"), std::string::npos);

    GSystemInfo::MemoryInfo memory;
    fInfo.GetMemoryInfo(memory);
    EXPECT_GT(memory.fPhysicalMemoryMB, 0);
    EXPECT_GT(fInfo.GetNumberOfProcessors(), 0);
}

TEST_F(SystemInfoTest, FindDLLAndBundleVersion)
{
    const std::string bundle = fSandbox.Path("Plugin.bundle");
    ASSERT_EQ(::mkdir(bundle.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((bundle + "/Contents").c_str(), 0700), 0);
    // Both version keys are present; GetDLLVersion must return the short string 4.2.1, not 99.
    std::ofstream(bundle + "/Contents/Info.plist")
        << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n"
           "  <key>CFBundleVersion</key><string>99</string>\n"
           "  <key>CFBundleShortVersionString</key>\n  <string>4.2.1</string>\n</dict></plist>\n";
    const std::string plain = fSandbox.Path("plain");
    ASSERT_EQ(::mkdir(plain.c_str(), 0700), 0);
    std::ofstream(plain + "/lib.so") << "x";

    GPathName bundlePath;
    bundlePath.SetMachOPathString(GString(bundle.c_str(), GUTF8Encoding::GetInstance()));
    GPathName plainPath;
    plainPath.SetMachOPathString(GString(plain.c_str(), GUTF8Encoding::GetInstance()));

    EXPECT_EQ(Text(fInfo.GetDLLVersion(bundlePath)), "4.2.1");
    // A folder without an information file has no version.
    EXPECT_TRUE(fInfo.GetDLLVersion(plainPath).IsEmpty());

    // FindDLL joins the folder and the name only when that file exists there.
    const GPathName found = fInfo.FindDLL(plainPath, GString("lib.so"));
    EXPECT_EQ(Text(found.GetMachOPathString()), plain + "/lib.so");
    EXPECT_TRUE(fInfo.FindDLL(plainPath, GString("missing.so")).IsEmpty());
    // A folder is no library.
    EXPECT_TRUE(fInfo.FindDLL(bundlePath, GString("Contents")).IsEmpty());
}

// The information file is XML read as XML: entities and character
// references decoded, comments and CDATA as XML has them; a binary one is
// not read, and neither is one that is not well-formed.
TEST_F(SystemInfoTest, BundleVersionIsReadAsXML)
{
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    // The lambda wraps the given entries in a top-level plist dictionary.
    const auto plist = [&](const std::string& entries) {
        return header + "<plist version=\"1.0\">\n<dict>\n" + entries + "</dict>\n</plist>\n";
    };
    const std::string key = "<key>CFBundleShortVersionString</key>";
    const struct {
        const char* label;
        std::string info;
        const char* version;
    } cases[] = {
        {"entity", plist(key + "<string>1.0 &amp; more</string>"), "1.0 & more"},
        {"character references", plist(key + "<string>&#x32;.&#48; &lt;beta&gt;</string>"), "2.0 <beta>"},
        {"comment and CDATA", plist(key + "<!-- next --><string>3.<![CDATA[1 <x>]]></string>"), "3.1 <x>"},
        {"key in a comment only", plist("<!-- " + key + "<string>9</string> -->"), ""},
        {"key of a nested dictionary only",
            plist("<key>Inner</key><dict>" + key + "<string>9</string></dict>"), ""},
        {"the text of the key, not a later one",
            plist("<key>CFBundleVersion</key><string>1</string>" + key + "<string>5.5</string>"), "5.5"},
        {"binary", std::string("bplist00\xD1\x01\x02", 11) + key + "<string>9</string>", ""},
        {"not well-formed", header + "<plist version=\"1.0\"><dict>" + key + "<string>9</string>", ""},
        {"no information file", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own bundle named by its index (Plugin-0.bundle, Plugin-1.bundle,
        // ...), since mkdir fails on a folder that already exists.
        const std::string bundle
            = fSandbox.Path(std::string("Plugin-") + std::to_string(&c - cases) + ".bundle");
        ASSERT_EQ(::mkdir(bundle.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((bundle + "/Contents").c_str(), 0700), 0);
        // An empty info string means no information file is written at all.
        if (!c.info.empty()) {
            ASSERT_TRUE(testsupport::WriteFile(bundle + "/Contents/Info.plist", c.info));
        }
        GPathName path;
        path.SetMachOPathString(GString(bundle.c_str(), GUTF8Encoding::GetInstance()));
        EXPECT_EQ(Text(fInfo.GetDLLVersion(path)), c.version);
    }
}

} // namespace
