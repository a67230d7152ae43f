// The trace log: silent without settings, the settings file's switches, the
// line layout, re-entry, stream data, blocks, the output file's names, and
// the refusal of a debug folder or output that someone else could have
// prepared. Most tests use a debug folder inside the sandbox; one looks at the
// machine's own debug folder.
// test-resource-lock: roottemp
#include "GDateTime.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GInStream.h"
#include "GLockByFile.h"
#include "GMemoryInStream.h"
#include "GMemoryOutStream.h"
#include "GPrefFileModule.h"
#include "GShutdownStep.h"
#include "GStringPool.h"
#include "GTrace.h"
#include "PSystem.h"

#include "ChildProcess.h"
#include "EncodingsEnvironment.h"
#include "Sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

using Group = std::vector<std::pair<std::string, std::string>>;
using Groups = std::vector<std::pair<std::string, Group>>;

// Preferences text as the settings file holds it: Mac Roman, CR line ends.
std::string PrefsText(const Groups& groups)
{
    // Every line ends in CR. Each group is written as its quoted name on its own line, followed by
    // its pairs between #BEGINDICT and #ENDDICT. For example, {{"Defaults", {{"Log", "1"}}}} gives
    // "#BEGINPREFS\r\r\"Defaults\"\r#BEGINDICT\r\"Log\" \"1\"\r#ENDDICT\r\r#ENDPREFS\r". An empty
    // Groups gives only the begin and end phrases, so no switch is set.
    std::string text = "#BEGINPREFS\r";
    for (const auto& group : groups) {
        text += "\r\"" + group.first + "\"\r#BEGINDICT\r";
        for (const auto& pair : group.second)
            text += "\"" + pair.first + "\" \"" + pair.second + "\"\r";
        text += "#ENDDICT\r";
    }
    return text + "\r#ENDPREFS\r";
}

// Copies exactly GetLength() bytes, so embedded zero bytes are kept and no terminator is needed.
std::string ToString(const GBuffer& bytes)
{
    return std::string(
        reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

// Because of these defaults, every expected line below that shows a location reads
// "Net.cpp:12@Run".
GCodeLocation Here(const char* file = "Net.cpp", const char* function = "Run", int line = 12)
{
    return GCodeLocation {file, function, line};
}

// A trace whose debug folder lies in the sandbox; its output goes to memory
// unless a test asks for the file.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These services are set up before any trace is built in a test body. TearDown finalizes
        // only the string pool.
        PSystem::Initialize();
        GStringPool::Initialize();
        GDateTime::Initialize();
        // Each test gets its own debug folder with mode 0755, owned by the running user. That is
        // the shape AFolderSomeoneElseCouldPrepareIsRefused shows being accepted. If the folder
        // cannot be made, the test stops here.
        fFolderPath = fSandbox.Path("debug");
        ASSERT_EQ(::mkdir(fFolderPath.c_str(), 0755), 0);
    }

    void TearDown() override
    {
        // Tests hand heap traces to SetInstance and never delete them themselves. Clearing the
        // instance here ends the last one before the string pool is finalized.
        GTrace::SetInstance(nullptr);
        GStringPool::Finalize();
    }

    GPathName Folder() const { return GPathName(GString(fFolderPath.c_str())); }
    // Both file names come from the trace name "Plugin", with the extensions that
    // TheMachineDebugFolderIsTheDefault also checks: tpr for settings and tra for output.
    std::string SettingsPath() const { return fFolderPath + "/Plugin.tpr"; }
    std::string OutputPath(const std::string& leaf = "Plugin.tra") const { return fFolderPath + "/" + leaf; }

    void WriteSettings(const Groups& groups)
    {
        ASSERT_TRUE(testsupport::WriteFile(SettingsPath(), PrefsText(groups)));
    }

    // A trace installed as the instance, writing to fOutput.
    GTrace* MakeTrace()
    {
        // The memory stream appends into fOutput. Tests that check a later step therefore reset
        // fOutput to an empty GBuffer first.
        GTrace* trace = new GTrace(Folder(), GString("Plugin"),
            GAutoPtr<GOutStream, GDeletePtr>(new GMemoryOutStream(fOutput), true));
        GTrace::SetInstance(trace);
        return trace;
    }

    // A trace installed as the instance, writing to its file.
    GTrace* MakeFileTrace()
    {
        // With no stream given, the trace writes to Plugin.tra in the debug folder. The
        // output-file tests show that file is only opened once a line is logged.
        GTrace* trace = new GTrace(Folder(), GString("Plugin"));
        GTrace::SetInstance(trace);
        return trace;
    }

    testsupport::Sandbox fSandbox;
    std::string fFolderPath;
    // Target of every memory-stream trace. It lives in the fixture so it outlives the traces
    // installed by MakeTrace.
    GBuffer fOutput;
};

TEST_F(TraceTest, IsSilentWithoutSettingsAndCreatesNoFile)
{
    // No Plugin.tpr exists, so normal, assert (suffix AS) and detail (suffix DE) categories all
    // stay off. With nothing logged, the file trace never creates its output.
    GTrace* trace = MakeFileTrace();
    for (const char* category : {"Net", "AssertAS", "ParserDE"}) {
        EXPECT_FALSE(trace->GetNeedsLogging(GBuffer(category))) << category;
        EXPECT_FALSE(trace->GetAlertOnLog(GBuffer(category))) << category;
        trace->Trace(GBuffer(category), Here(), "hello");
    }
    // TraceAssert is static and reaches the trace through the installed instance.
    GTrace::TraceAssert("failed", Here());
    // Clearing the instance ends the trace, so access() sees the folder as the trace left it.
    GTrace::SetInstance(nullptr);
    EXPECT_NE(::access(OutputPath().c_str(), F_OK), 0);
}

TEST_F(TraceTest, WritesTheLineLayout)
{
    WriteSettings({{"Defaults", {{"Log", "true"}}}});
    GTrace* trace = MakeTrace();
    trace->Trace(GBuffer("Net"), Here(), "hello");
    // LF first, the indent (one blank at level 0: none), the prefix, the
    // category, the location, the local time, the text.
    EXPECT_THAT(ToString(fOutput),
        ::testing::MatchesRegex("\n \\*\\*\\* Net Net\\.cpp:12@Run [0-9]{2}:[0-9]{2}:[0-9]{2} hello"));

    // The second Trace overload takes its text as a GBuffer. Each line begins with LF rather than
    // ending with one, so the first byte of a fresh output is '\n'.
    fOutput = GBuffer();
    trace->Trace(GBuffer("Net"), Here(), GBuffer("second"));
    EXPECT_THAT(ToString(fOutput), ::testing::EndsWith(" second"));
    EXPECT_EQ(fOutput.GetBytes()[0], '\n');
}

TEST_F(TraceTest, ComposesLocations)
{
    // ComposeLocation is static and needs neither an instance nor settings.
    const struct {
        GCodeLocation location;
        const char* expected;
    } cases[] = {
        {{"Net.cpp", "Run", 12}, "Net.cpp:12@Run"},
        // Only the platform separator (':') cuts the file name.
        {{"/src/files/Net.cpp", "Run", 7}, "/src/files/Net.cpp:7@Run"},
        {{"Disk:src:Net.cpp", "Run", 7}, "Net.cpp:7@Run"},
        {{"Net.cpp", nullptr, 3}, "Net.cpp:3"},
        {{nullptr, "Run", 3}, ":3@Run"},
        {{nullptr, nullptr, -1}, ":-1"},
    };
    // Traced cases: "Disk:src:Net.cpp" keeps only what follows the last ':', giving "Net.cpp". A
    // null function drops the "@" part. A null file leaves nothing before ':'. The line number is
    // printed as given, even -1.
    for (const auto& c : cases) {
        GBuffer out;
        GTrace::ComposeLocation(c.location, out);
        EXPECT_EQ(ToString(out), c.expected);
    }
}

TEST_F(TraceTest, SettingsSwitchAndShapeTheLines)
{
    // Findings from the cases: "yes" is no boolean, so Log stays off. "tRuE", "TRUE" and "1" count
    // as true; "false" and "0" as false. The default prefix is " *** ", leading blank included, so
    // "##" replaces that blank too and gives "\n##Net". A group named after a category overrides
    // Defaults for that category only. Detail categories follow LogDetail and assert categories
    // follow LogAssert, not Log.
    const struct {
        const char* name;
        Groups settings;
        const char* category;
        const char* expected; // null: nothing written
    } cases[] = {
        {"yes is no boolean", {{"Defaults", {{"Log", "yes"}, {"LogTime", "0"}}}}, "Net", nullptr},
        {"true in any case", {{"Defaults", {{"Log", "tRuE"}, {"LogTime", "0"}}}}, "Net",
            "\n *** Net Net.cpp:12@Run hi"},
        {"one", {{"Defaults", {{"Log", "1"}, {"LogTime", "false"}, {"LogLocation", "0"}}}}, "Net",
            "\n *** Net hi"},
        {"empty prefix keeps the default",
            {{"Defaults", {{"Log", "1"}, {"Prefix", ""}, {"LogTime", "0"}, {"LogLocation", "0"}}}}, "Net",
            "\n *** Net hi"},
        {"own prefix",
            {{"Defaults", {{"Log", "1"}, {"Prefix", "##"}, {"LogTime", "0"}, {"LogLocation", "0"}}}}, "Net",
            "\n##Net hi"},
        {"category group silences", {{"Defaults", {{"Log", "1"}}}, {"Cache", {{"Log", "0"}}}}, "Cache",
            nullptr},
        {"other categories still log",
            {{"Defaults", {{"Log", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}, {"Cache", {{"Log", "0"}}}},
            "Net", "\n *** Net hi"},
        {"detail kind follows LogDetail", {{"Defaults", {{"Log", "1"}}}}, "ParserDE", nullptr},
        {"detail kind logged",
            {{"Defaults", {{"LogDetail", "TRUE"}, {"LogTime", "0"}, {"LogLocation", "0"}}}}, "ParserDE",
            "\n *** ParserDE hi"},
        {"detail group of its own",
            {{"Defaults", {{"LogTime", "0"}, {"LogLocation", "0"}}}, {"ParserDE", {{"Log", "1"}}}},
            "ParserDE", "\n *** ParserDE hi"},
        {"assert kind follows LogAssert", {{"Defaults", {{"Log", "1"}}}}, "AssertAS", nullptr},
        {"not the settings' first word", {}, "Net", nullptr},
    };
    // Settings are taken when a trace is built, so each case writes its file before making a fresh
    // trace.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.settings);
        fOutput = GBuffer();
        GTrace* trace = MakeTrace();
        trace->Trace(GBuffer(c.category), Here(), "hi");
        EXPECT_EQ(ToString(fOutput), c.expected ? c.expected : "");
        // Dropping the trace makes the next iteration's MakeTrace install one that read the
        // rewritten file.
        GTrace::SetInstance(nullptr);
    }
}

TEST_F(TraceTest, AssertsAndAlertsFollowTheirKind)
{
    // LogAssert switches on assert categories, and AssertOnAssert makes every assert category
    // alert, OtherAS included. The Net group's Assert key makes Net alert even though Net itself
    // is not logged, because no Log key is set. Cache has neither switch.
    WriteSettings(
        {{"Defaults", {{"LogAssert", "1"}, {"AssertOnAssert", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}},
            {"Net", {{"Assert", "TRUE"}}}});
    GTrace* trace = MakeTrace();
    // TraceAssert writes under the category AssertAS.
    GTrace::TraceAssert("broken", Here());
    EXPECT_EQ(ToString(fOutput), "\n *** AssertAS broken");
    EXPECT_TRUE(trace->GetAlertOnLog(GBuffer("OtherAS")));
    EXPECT_TRUE(trace->GetAlertOnLog(GBuffer("Net")));
    EXPECT_FALSE(trace->GetNeedsLogging(GBuffer("Net")));
    EXPECT_FALSE(trace->GetAlertOnLog(GBuffer("Cache")));
}

TEST_F(TraceTest, KindsOfCategories)
{
    // The kind is read from the last two letters, case-sensitively. "AS" alone counts as assert.
    // One letter or an empty name is normal, and a lowercase "de" is not detail.
    EXPECT_EQ(GTrace::GetCatType(GBuffer("AssertAS")), GTrace::cAssertCategory);
    EXPECT_EQ(GTrace::GetCatType(GBuffer("ParserDE")), GTrace::cDetailCategory);
    EXPECT_EQ(GTrace::GetCatType(GBuffer("AS")), GTrace::cAssertCategory);
    EXPECT_EQ(GTrace::GetCatType(GBuffer("S")), GTrace::cNormalCategory);
    EXPECT_EQ(GTrace::GetCatType(GBuffer("")), GTrace::cNormalCategory);
    EXPECT_EQ(GTrace::GetCatType(GBuffer("Parserde")), GTrace::cNormalCategory);
}

TEST_F(TraceTest, MalformedSettingsApplyWhatWasRead)
{
    // The reader keeps what it parsed before an error. A missing begin phrase yields nothing. A
    // damaged later group or a stray word still leaves Defaults' Log on. An empty file yields
    // nothing.
    const struct {
        const char* name;
        std::string text;
        bool netLogged;
    } cases[] = {
        {"no begin phrase", "\"Defaults\"\r#BEGINDICT\r\"Log\" \"1\"\r#ENDDICT\r", false},
        {"a damaged later group",
            "#BEGINPREFS\r\"Defaults\"\r#BEGINDICT\r\"Log\" \"1\"\r#ENDDICT\r\"Net\"\r#BEGINDICT\r\"Log\" "
            "\"0\r",
            true},
        {"a stray word after a group",
            "#BEGINPREFS\r\"Defaults\"\r#BEGINDICT\r\"Log\" \"1\"\r#ENDDICT\rstray\r", true},
        {"UTF-16 with its mark", "", true},
        {"empty file", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // The UTF-16 text is built here, not in the table, because a literal with embedded zero
        // bytes would be cut short at the first one when turned into a std::string from const
        // char*. A zero byte follows each ASCII byte, giving little-endian order behind the
        // two-byte mark.
        if (std::string(c.name) == "UTF-16 with its mark") {
            const std::string plain = PrefsText({{"Defaults", {{"Log", "True"}}}});
            text = "\xFF\xFE";
            for (char ch : plain)
                text += std::string {ch, '\0'};
        }
        ASSERT_TRUE(testsupport::WriteFile(SettingsPath(), text));
        // This trace is on the stack and never installed. Only its settings are checked, and it is
        // destroyed at the end of each iteration.
        GTrace trace(Folder(), GString("Plugin"));
        EXPECT_EQ(trace.GetNeedsLogging(GBuffer("Net")), c.netLogged);
    }
}

TEST_F(TraceTest, ASettingsFileThatCannotBeReadLeavesTheLogOff)
{
    WriteSettings({{"Defaults", {{"Log", "1"}}}});
    // Another process holds the file locked for writing.
    testsupport::ChildProcess holder(testsupport::HelperPath("PosixLockHelper"));
    ASSERT_TRUE(holder.WaitForReady());
    ASSERT_TRUE(holder.WriteLine("lock w " + SettingsPath()));
    std::string answer;
    ASSERT_TRUE(holder.ReadLine(answer));
    ASSERT_EQ(answer, "OK");

    std::unique_ptr<GTrace> trace;
    // An unreadable settings file must neither throw from the constructor nor switch anything on.
    EXPECT_NO_THROW(trace.reset(new GTrace(Folder(), GString("Plugin"))));
    ASSERT_TRUE(trace);
    EXPECT_FALSE(trace->GetNeedsLogging(GBuffer("Net")));
}

TEST_F(TraceTest, KeptPreferenceFilesAndUnreleasedLocksAreTraced)
{
    // LogAssert is needed because both reports below go to the assert categories PreferencesAS and
    // LockFileAS.
    WriteSettings({{"Defaults", {{"LogAssert", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}});
    MakeTrace();
    // Installing a trace registers GTrace's reporters with the preference module and with
    // GLockByFile. Clearing it unregisters them, as the checks at the end show.
    EXPECT_EQ(GPrefFileModule::GetProblemReporter(), &GTrace::ReportPrefProblem);

    const std::string damaged = fSandbox.Path("damaged.prefs");
    // The text ends inside a quoted value, so the module keeps a copy of the file and reports that
    // its text is damaged.
    ASSERT_TRUE(testsupport::WriteFile(damaged, "#BEGINPREFS\r\"G\"\r#BEGINDICT\r\"k\" \"v"));
    GPrefFileModule module(GPathName(GString(damaged.c_str())), nullptr);
    EXPECT_EQ(
        ToString(fOutput), "\n *** PreferencesAS Preference file kept: " + damaged + ": its text is damaged");
    // The copy made before the file is written anew is traced too.
    module.Set(GBuffer("G"), GBuffer("k"), GString("w"));
    module.FlushPrefs();
    // find and rfind differ only if the "kept" line appears at least twice: once on loading and
    // once when FlushPrefs writes the file anew.
    EXPECT_NE(ToString(fOutput).find("\n *** PreferencesAS Preference file kept: " + damaged + ": "),
        ToString(fOutput).rfind("\n *** PreferencesAS Preference file kept: " + damaged + ": "));
    // The second report names the kept copy, which is the original path plus ".damaged", in
    // quotes.
    EXPECT_NE(ToString(fOutput).find("\"" + damaged + ".damaged\""), std::string::npos) << ToString(fOutput);

    ASSERT_EQ(GLockByFile::GetFailureReporter(), &GTrace::ReportLockProblem);
    // The registered reporter is called directly with a made-up path that need not exist.
    GLockByFile::GetFailureReporter()(GPathName(GString("/x/y.lock")));
    EXPECT_NE(ToString(fOutput).find("\n *** LockFileAS Lock not released: /x/y.lock"), std::string::npos);

    GTrace::SetInstance(nullptr);
    EXPECT_EQ(GPrefFileModule::GetProblemReporter(), nullptr);
    EXPECT_EQ(GLockByFile::GetFailureReporter(), nullptr);
}

// An output stream that traces while it writes, as a stream that reports its
// own work would.
class TracingStream : public GOutStream {
public:
    explicit TracingStream(GBuffer& target)
        : fTarget(target)
    {
    }
    int Write(const GBuffer& data) override
    {
        GTrace::GetInstance()->Trace(GBuffer("Net"), Here(), "inner");
        fTarget += data;
        return data.GetLength();
    }

private:
    GBuffer& fTarget;
};

TEST_F(TraceTest, ATraceInsideATraceWritesNothing)
{
    WriteSettings({{"Defaults", {{"Log", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}});
    GTrace* trace = new GTrace(
        Folder(), GString("Plugin"), GAutoPtr<GOutStream, GDeletePtr>(new TracingStream(fOutput)));
    GTrace::SetInstance(trace);
    trace->Trace(GBuffer("Net"), Here(), "outer");
    EXPECT_EQ(ToString(fOutput), "\n *** Net outer");

    {
        // A GTraceLock marks the trace as entered. Only the first lock reports being outermost.
        // While any lock lives, Trace writes nothing; once both are gone, "after" is written
        // again.
        GTraceLock lock;
        EXPECT_TRUE(lock.WasOutermost());
        GTraceLock inner;
        EXPECT_FALSE(inner.WasOutermost());
        trace->Trace(GBuffer("Net"), Here(), "locked");
    }
    trace->Trace(GBuffer("Net"), Here(), "after");
    EXPECT_EQ(ToString(fOutput), "\n *** Net outer\n *** Net after");
}

// A stream whose kind cannot be cloned.
class UnclonableStream : public GInStream {
public:
    GInStream* CreateClone() const override { return nullptr; }
    int Read(GBuffer& out, int) override
    {
        out = GBuffer("x");
        return 1;
    }
    void Reset() override { }
};

// TraceStreamData reads from a clone at the stream's current position and appends the bytes to the
// line just written, only when that line was logged. Example: after "01" has been read, a count of
// 5 appends "23456", and the original stream then reads "2".
TEST_F(TraceTest, StreamDataFollowsOnlyALoggedLine)
{
    WriteSettings(
        {{"Defaults", {{"Log", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}, {"Quiet", {{"Log", "0"}}}});
    GTrace* trace = MakeTrace();
    const GBuffer bytes("0123456789");
    GMemoryInStream data(bytes);
    GBuffer first;
    ASSERT_EQ(data.Read(first, 2), 2);

    trace->Trace(GBuffer("Net"), Here(), "data:");
    trace->TraceStreamData(&data, 5);
    EXPECT_EQ(ToString(fOutput), "\n *** Net data:23456");
    // The caller's stream has not moved.
    GBuffer next;
    ASSERT_EQ(data.Read(next, 1), 1);
    EXPECT_EQ(ToString(next), "2");

    fOutput = GBuffer();
    // The Quiet group turns Log off, so both the line and its stream data are dropped.
    trace->Trace(GBuffer("Quiet"), Here(), "data:");
    trace->TraceStreamData(&data, 5);
    EXPECT_EQ(ToString(fOutput), "");

    trace->Trace(GBuffer("Net"), Here(), "more:");
    UnclonableStream unclonable;
    trace->TraceStreamData(&unclonable, 5);
    // A null stream is accepted and adds nothing.
    trace->TraceStreamData(nullptr, 5);
    EXPECT_EQ(ToString(fOutput), "\n *** Net more:");
}

TEST_F(TraceTest, BlocksIndentTheirLines)
{
    WriteSettings({{"Defaults", {{"Log", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}, {"Indent", ".."}}}});
    GTrace* trace = MakeTrace();
    {
        // A block writes "Starting:Load" at the outer level when built and "Ending:Load" when
        // destroyed. Lines in between get one Indent string per level, here "..", placed before
        // the default prefix.
        GTraceBlock block(GBuffer("Net"), GBuffer("Load"), Here());
        trace->Trace(GBuffer("Net"), Here(), "inside");
    }
    // The level is back at 0 once the block is destroyed.
    EXPECT_EQ(trace->GetIndentLevel(), 0);
    EXPECT_EQ(ToString(fOutput), "\n *** Net Starting:Load\n.. *** Net inside\n *** Net Ending:Load");
}

// An output stream that fails every write; what it was asked to write goes
// to `offered` when given.
class FailingStream : public GOutStream {
public:
    explicit FailingStream(bool framework, std::string* offered = nullptr)
        : fFramework(framework)
        , fOffered(offered)
    {
    }
    // Records what was offered before throwing, so tests can see complete lines even though every
    // write fails.
    int Write(const GBuffer& bytes) override
    {
        if (fOffered != nullptr)
            *fOffered += ToString(bytes);
        if (fFramework)
            throw GSimpleException(cGeneralExceptionID);
        throw std::runtime_error("disk gone");
    }

private:
    bool fFramework;
    std::string* fOffered;
};

TEST_F(TraceTest, FailuresNeverReachTheCaller)
{
    WriteSettings({{"Defaults", {{"Log", "1"}}}});
    // The flag selects whether the output throws a framework exception or a standard one. Each
    // pass installs a new trace in place of the previous one.
    for (bool framework : {true, false}) {
        GTrace* trace = new GTrace(
            Folder(), GString("Plugin"), GAutoPtr<GOutStream, GDeletePtr>(new FailingStream(framework)));
        GTrace::SetInstance(trace);
        EXPECT_NO_THROW(trace->Trace(GBuffer("Net"), Here(), "lost"));
        EXPECT_NO_THROW(GTrace::TraceAssert("lost", Here()));
        const GBuffer bytes("abc");
        GMemoryInStream data(bytes);
        EXPECT_NO_THROW(trace->TraceStreamData(&data, 3));
        {
            // The temporary block is built and destroyed in one statement, so both its start and
            // its end line meet the failing stream.
            EXPECT_NO_THROW(GTraceBlock(GBuffer("Net"), GBuffer("Block"), Here()));
        }
        // The entry count was restored: a later trace still runs.
        EXPECT_TRUE(trace->Enter());
        trace->Leave();
    }
}

// The one quiet trace of code where nothing may be thrown: each kind of text
// gives its line (a GString in UTF-8), without a trace nothing happens, and a
// failing output goes no further. A shut-down step that throws is traced as
// "<step>: <reason>" and swallowed.
TEST_F(TraceTest, QuietTracesAndShutdownStepsWriteTheirLineAndSwallowFailures)
{
    WriteSettings({{"Defaults", {{"Log", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}});
    // Without a trace: no trace is made for it, and nothing is written.
    GTraceQuietly("PluginTools", Here(), "no trace yet");
    EXPECT_EQ(GTrace::GetInstance(), nullptr);
    EXPECT_NE(::access(OutputPath().c_str(), F_OK), 0);

    const struct {
        const char* name;
        std::function<void()> trace;
        const char* line;
    } cases[] = {
        {"bytes", [] { GTraceQuietly("PluginTools", Here(), "a listed item could not be deleted"); },
            "\n *** PluginTools a listed item could not be deleted"},
        {"buffer", [] { GTraceQuietly("PluginHost", Here(), GBuffer("the book could not be saved")); },
            "\n *** PluginHost the book could not be saved"},
        {"string in UTF-8",
            [] {
                GTraceQuietly(
                    "PluginTools", Here(), GString(u"Export for the Ostrelet Caf\u00E9 \u65E5\u672C"));
            },
            "\n *** PluginTools Export for the Ostrelet Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
        {"step failing with a standard exception",
            [] {
                GRunShutdownStep("QtLayer", Here(), "hover help", [] { throw std::runtime_error("gone"); });
            },
            "\n *** QtLayer hover help: gone"},
        {"step failing with a framework exception",
            [] {
                GRunShutdownStep(
                    "PluginUI", Here(), "tools layer", [] { throw GSimpleException(cGeneralExceptionID); });
            },
            "\n *** PluginUI tools layer: framework exception"},
        {"step failing with anything else",
            [] { GRunShutdownStep("PluginHost", Here(), "signals", [] { throw 7; }); },
            "\n *** PluginHost signals: unknown failure"},
        {"step that works", [] { GRunShutdownStep("PluginHost", Here(), "signals", [] {}); }, ""},
    };
    // A failing step is traced as "<step>: <reason>". The reason is what() for a standard
    // exception, "framework exception" for a GSimpleException, and "unknown failure" for anything
    // else. A step that works writes nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fOutput = GBuffer();
        MakeTrace();
        c.trace();
        EXPECT_EQ(ToString(fOutput), c.line);
        GTrace::SetInstance(nullptr);
    }

    // An output that refuses every line: each line is offered to it whole,
    // and the trace still runs afterwards.
    for (bool framework : {true, false}) {
        SCOPED_TRACE(framework ? "framework exception" : "standard exception");
        std::string offered;
        // Every write throws, yet both lines reach the stream intact and in order. Enter shows the
        // trace is still usable afterwards.
        GTrace* trace = new GTrace(Folder(), GString("Plugin"),
            GAutoPtr<GOutStream, GDeletePtr>(new FailingStream(framework, &offered)));
        GTrace::SetInstance(trace);
        GTraceQuietly("PluginTools", Here(), GString(u"lost \u00E9"));
        GRunShutdownStep("QtLayer", Here(), "wrapper", [] { throw std::runtime_error("gone"); });
        EXPECT_EQ(offered, "\n *** PluginTools lost \xC3\xA9\n *** QtLayer wrapper: gone");
        EXPECT_TRUE(trace->Enter());
        trace->Leave();
    }
}

// ---- The output file ----

TEST_F(TraceTest, OutputFileIsCreatedOnTheFirstLineAndReused)
{
    // The old contents are replaced on the first line. The second line goes to the same file, and
    // no numbered file is made.
    ASSERT_TRUE(testsupport::WriteFile(OutputPath(), "old contents that will go"));
    WriteSettings({{"Defaults", {{"Log", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}});
    GTrace* trace = MakeFileTrace();
    trace->Trace(GBuffer("Net"), Here(), "one");
    trace->Trace(GBuffer("Net"), Here(), "two");
    EXPECT_EQ(testsupport::ReadFile(OutputPath()), "\n *** Net one\n *** Net two");
    GTrace::SetInstance(nullptr);
    EXPECT_NE(::access(OutputPath("Plugin (0).tra").c_str(), F_OK), 0);
}

TEST_F(TraceTest, NewOrBusyFilesMoveToNumberedNames)
{
    ASSERT_TRUE(testsupport::WriteFile(OutputPath(), "plain"));
    WriteSettings(
        {{"Defaults", {{"Log", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}, {"AlwaysUseNewFile", "1"}}}});
    MakeFileTrace()->Trace(GBuffer("Net"), Here(), "first");
    GTrace::SetInstance(nullptr);
    EXPECT_EQ(testsupport::ReadFile(OutputPath()), "plain");
    EXPECT_EQ(testsupport::ReadFile(OutputPath("Plugin (0).tra")), "\n *** Net first");

    // Another process holds "(0)": the next free number is used.
    testsupport::ChildProcess holder(testsupport::HelperPath("PosixLockHelper"));
    ASSERT_TRUE(holder.WaitForReady());
    ASSERT_TRUE(holder.WriteLine("lock w " + OutputPath("Plugin (0).tra")));
    std::string answer;
    ASSERT_TRUE(holder.ReadLine(answer));
    ASSERT_EQ(answer, "OK");
    // While another process holds a lock on "(0)", the new trace moves on to "(1)" and leaves
    // "(0)" as it was.
    MakeFileTrace()->Trace(GBuffer("Net"), Here(), "second");
    GTrace::SetInstance(nullptr);
    EXPECT_EQ(testsupport::ReadFile(OutputPath("Plugin (0).tra")), "\n *** Net first");
    EXPECT_EQ(testsupport::ReadFile(OutputPath("Plugin (1).tra")), "\n *** Net second");
}

TEST_F(TraceTest, APlantedLinkIsNeverOpened)
{
    const std::string victim = fSandbox.Path("victim.txt");
    ASSERT_TRUE(testsupport::WriteFile(victim, "precious"));
    // A link to another file is planted where Plugin.tra would go. The trace must not write
    // through it.
    ASSERT_EQ(::symlink(victim.c_str(), OutputPath().c_str()), 0);
    WriteSettings({{"Defaults", {{"Log", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}});
    GTrace* trace = MakeFileTrace();
    EXPECT_NO_THROW(trace->Trace(GBuffer("Net"), Here(), "line"));
    GTrace::SetInstance(nullptr);
    EXPECT_EQ(testsupport::ReadFile(victim), "precious");
    // The line went to a numbered file beside the link.
    bool found = false;
    // Numbers 0 to 11 are searched because the test does not fix which number is used.
    for (int n = 0; n <= 11; ++n)
        found = found
            || testsupport::ReadFile(OutputPath("Plugin (" + std::to_string(n) + ").tra"))
                == "\n *** Net line";
    EXPECT_TRUE(found);
}

// ---- The debug folder ----

TEST_F(TraceTest, AFolderSomeoneElseCouldPrepareIsRefused)
{
    // Each refused folder must yield no settings. The final check shows the same settings are read
    // once the folder is acceptable, so the refusals come from the folder checks.
    const Groups settings = {{"Defaults", {{"Log", "1"}, {"LogTime", "0"}, {"LogLocation", "0"}}}};
    WriteSettings(settings);

    // A link in place of the folder, pointing at a folder with settings.
    const std::string link = fSandbox.Path("linkedDebug");
    // For the linked path, the output must not appear even in the real folder the link points to.
    ASSERT_EQ(::symlink(fFolderPath.c_str(), link.c_str()), 0);
    {
        GTrace trace(GPathName(GString(link.c_str())), GString("Plugin"));
        EXPECT_FALSE(trace.GetNeedsLogging(GBuffer("Net")));
        trace.Trace(GBuffer("Net"), Here(), "line");
    }
    EXPECT_NE(::access(OutputPath().c_str(), F_OK), 0);

    // A folder that everybody may write to.
    ASSERT_EQ(::chmod(fFolderPath.c_str(), 0777), 0);
    {
        GTrace trace(Folder(), GString("Plugin"));
        EXPECT_FALSE(trace.GetNeedsLogging(GBuffer("Net")));
    }
    ASSERT_EQ(::chmod(fFolderPath.c_str(), 0755), 0);

    // Another user's folder.
    if (::geteuid() == 0) {
        // As root, the folder is given to another owner, then returned to root (0, 0). Without
        // root rights, "/" serves as a folder owned by someone else.
        ASSERT_EQ(::chown(fFolderPath.c_str(), 65534, 65534), 0);
        GTrace trace(Folder(), GString("Plugin"));
        EXPECT_FALSE(trace.GetNeedsLogging(GBuffer("Net")));
        ASSERT_EQ(::chown(fFolderPath.c_str(), 0, 0), 0);
    } else {
        // The root folder belongs to root.
        GTrace trace(GPathName(GString("/")), GString("Plugin"));
        EXPECT_FALSE(trace.GetNeedsLogging(GBuffer("Net")));
    }

    // The folder itself is fine.
    GTrace trace(Folder(), GString("Plugin"));
    EXPECT_TRUE(trace.GetNeedsLogging(GBuffer("Net")));
}

TEST_F(TraceTest, AMissingFolderGivesNoSettingsAndStaysMissing)
{
    // The parent "new" does not exist either. The trace reads no settings and creates no folders.
    const std::string missing = fSandbox.Path("new/debug");
    GTrace trace(GPathName(GString(missing.c_str())), GString("Plugin"));
    EXPECT_FALSE(trace.GetNeedsLogging(GBuffer("Net")));
    EXPECT_NE(::access(missing.c_str(), F_OK), 0);
}

TEST_F(TraceTest, TheMachineDebugFolderIsTheDefault)
{
    // The default constructor uses the machine's debug folder outside the sandbox. Only paths are
    // checked, and nothing is written there.
    GTrace* trace = new GTrace();
    GTrace::SetInstance(trace);
    EXPECT_EQ(trace->GetFolder().GetCrossPlatformString(), GString("/tmp/BrevaneDebug"));
    EXPECT_EQ(trace->GetSettingsPath().GetExtension(), GString("tpr"));
    EXPECT_EQ(trace->GetOutputPath().GetExtension(), GString("tra"));
}

} // namespace
