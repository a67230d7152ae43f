/*
 * Tests GPPActorRegistry, which stores named actor settings as dictionary entries in one shared
 * preference file under the sandbox home. SetUp initializes the framework and installs
 * RecordProblem as the preference module's problem reporter before any registry is built, and
 * TearDown undoes both in reverse order. Helpers write and read raw entries through
 * GPrefSharedFileModule to act as other programs sharing the file. The tests cover a missing file,
 * round trips, the on-disk format, tolerant parsing, merging updates, concurrent writers in this
 * and child processes, a stale lock, damaged files and the allowed-origins table.
 */
#include "GPPActorRegistry.h"

#include "ChildProcess.h"
#include "GBasicFrameworkCoreLayer.h"
#include "GDateTime.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GPrefFileModule.h"
#include "GPrefSharedFileModule.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "Sandbox.h"
#include "PathProbes.h"
#include "TextProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::Native;
using testsupport::Text;
using testsupport::Texts;
using testsupport::Utf8;

// Takes the vector by value and returns it sorted, so name lists compare equal whatever order the
// registry lists entries in.
std::vector<std::string> Sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

// The file's UTF-16 text (after its byte-order mark) as UTF-8.
std::string FileText(const std::string& bytes)
{
    // Anything shorter than the two-byte mark gives empty text, which avoids computing a negative
    // length below.
    if (bytes.size() < 2)
        return std::string();
    // Skips the two mark bytes and hands the rest to the UTF-16 decoder; the byte count is
    // narrowed to int.
    const GBuffer units(reinterpret_cast<const unsigned char*>(bytes.data()) + 2, static_cast<int>(bytes.size() - 2));
    return Text(GString(units, GUnicodeEncoding::GetInstance()));
}

// Problems reported during one test, as pairs of native path and either the exception ID in
// decimal or "damaged" when no exception came with the report; SetUp clears it.
std::vector<std::pair<std::string, std::string>> sProblems;

void RecordProblem(const GPathName& path, const GException* problem)
{
    // The damaged-file test tells a report that carries an exception apart from a bare one by
    // checking for a second member other than "damaged".
    sProblems.emplace_back(Native(path), problem ? std::to_string(problem->GetExceptionID()) : "damaged");
}

class ActorRegistryTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        // The framework must be up before any registry or preference module is used.
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        sProblems.clear();
        // Installed before any registry is constructed, so problems found while opening the file
        // are captured too.
        GPrefFileModule::SetProblemReporter(RecordProblem);
        fFile = Native(GPPActorRegistry::GetRegistryFile());
    }
    void TearDown() override
    {
        // Removed before Finalize, so no report can reach sProblems once the test has ended.
        GPrefFileModule::SetProblemReporter(nullptr);
        GBasicFrameworkCoreLayer::Finalize();
    }

    // Every string field carries the tag, so a round trip shows which entry was read. The
    // application path lies in a "1234" folder, which the round-trip test reads back as build
    // number 1234. The context folder "guid-" plus tag is what GetActorByID matches, for example
    // "guid-a" for tag "a". The icon path holds a space and quotes to exercise escaping.
    static GPPSettings Sample(const std::string& tag)
    {
        GPPSettings settings;
        GPathName cache = GPPSettings::GetCacheFolder();
        settings.ApplicationPath = cache;
        settings.ApplicationPath.Append(Utf8("1234/" + tag + ".app"));
        settings.ContextFilePath = GPPSettings::GetSettingsFolder();
        settings.ContextFilePath.Append(Utf8("guid-" + tag + "/Context.zip"));
        settings.OstreletIconPath = GPathName(Utf8("/Icons/" + tag + " \"1\".png"));
        settings.PDFSettings = Utf8("PDF " + tag);
        settings.OstreletName = Utf8("Ostrelet " + tag);
        settings.IsVirtualPrinter = true;
        settings.IsPlugin = true;
        settings.IsActive = false;
        return settings;
    }

    // Writes raw entry values, as another program might have.
    void WriteEntries(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // Built only for its side effect: constructing a registry makes the registry folder, which
        // the module below needs in order to create the file.
        GPPActorRegistry makesTheFolder;
        GPrefSharedFileModule module(GPPActorRegistry::GetRegistryFile(), GUnicodeEncoding::GetInstance());
        for (const auto& entry : entries)
            module.Set(GBuffer("PrinterProcessorRegistry"), GBuffer(entry.first.c_str()), Utf8(entry.second));
        // Nothing reaches the file until it is flushed.
        module.FlushPrefs();
    }

    std::string RawEntry(const std::string& key)
    {
        // A fresh module rereads the file, so the text returned is what is stored on disk,
        // including keys the registry does not model.
        GPrefSharedFileModule module(GPPActorRegistry::GetRegistryFile(), GUnicodeEncoding::GetInstance());
        return Text(module.Get(GBuffer("PrinterProcessorRegistry"), GBuffer(key.c_str())));
    }

    // Native path of the registry file, cached in SetUp for raw byte reads and writes.
    std::string fFile;
};

// Builds dictionary text as the registry stores it: each pair is a line of two quoted strings
// ended by a carriage return. For example {{"A","b"}} gives "#BEGINDICT\r\"A\" \"b\"\r#ENDDICT\r".
// Nothing is escaped, so values must not contain quotes.
std::string Dict(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string text = "#BEGINDICT\r";
    for (const auto& pair : pairs)
        text += "\"" + pair.first + "\" \"" + pair.second + "\"\r";
    return text + "#ENDDICT\r";
}

TEST_F(ActorRegistryTest, AMissingRegistryIsEmptyAndMakesOnlyItsFolder)
{
    GPPActorRegistry registry;
    GTable<GString> names;
    // The stale item shows GetActorList clears the table even when it returns false.
    names.AddItem(Utf8("stale"));
    EXPECT_FALSE(registry.GetActorList(names));
    EXPECT_TRUE(names.IsEmpty());
    GPPSettings settings;
    EXPECT_FALSE(registry.GetActor(Utf8("Proof Desk"), settings));
    EXPECT_FALSE(registry.Update(Utf8("Proof Desk"), settings));
    EXPECT_FALSE(registry.UnRegister(Utf8("Proof Desk")));
    // The registry file sits at a fixed path under the sandbox home.
    EXPECT_EQ(fFile, fSandbox.Home() + "/Library/Preferences/Brevane Prefs Folder/Printer Processor/"
                     "BrevanePrinterProcessor.prefs");
    // Construction and failed calls make the folder, but neither the file nor its lock file (the
    // file path plus "lock").
    EXPECT_TRUE(GFileSystem::FolderExists(GPPActorRegistry::GetRegistryFolder()));
    EXPECT_FALSE(GFileSystem::FileExists(GPPActorRegistry::GetRegistryFile()));
    EXPECT_FALSE(GFileSystem::FileExists(GPathName(Utf8(fFile + "lock"))));

    GDateTime when;
    const GDateTime before = when;
    GPPActorRegistry::GetModificationDateTime(when);
    // With no file, the modification time call leaves the default GDateTime as it was.
    EXPECT_TRUE(when == before);
}

TEST_F(ActorRegistryTest, ARegisteredOstreletReadsBackInAFreshRegistry)
{
    {
        // The inner scope ends this registry before reading, so the reads below go through a new
        // registry and the file.
        GPPActorRegistry registry;
        EXPECT_TRUE(registry.Register(Utf8("Proof Desk"), Sample("a")));
        // A non-ASCII name with default settings checks that names survive the UTF-16 file.
        EXPECT_TRUE(registry.Register(Utf8("Ünïcode Desk"), GPPSettings()));
    }
    // The lock file exists beside the registry file after a write and outlives the registry that
    // wrote.
    EXPECT_TRUE(GFileSystem::FileExists(GPathName(Utf8(fFile + "lock"))));
    GPPActorRegistry registry;
    GTable<GString> names;
    EXPECT_TRUE(registry.GetActorList(names));
    EXPECT_EQ(Sorted(Texts(names)), Sorted({"Proof Desk", "Ünïcode Desk"}));

    GPPSettings read;
    ASSERT_TRUE(registry.GetActor(Utf8("Proof Desk"), read));
    const GPPSettings expected = Sample("a");
    EXPECT_EQ(Native(read.ApplicationPath), Native(expected.ApplicationPath));
    EXPECT_EQ(Native(read.ContextFilePath), Native(expected.ContextFilePath));
    EXPECT_EQ(Native(read.OstreletIconPath), Native(expected.OstreletIconPath));
    EXPECT_EQ(Text(read.PDFSettings), "PDF a");
    EXPECT_EQ(Text(read.OstreletName), "Ostrelet a");
    EXPECT_TRUE(read.IsVirtualPrinter);
    EXPECT_TRUE(read.IsPlugin);
    EXPECT_FALSE(read.IsActive);
    EXPECT_EQ(GPPSettings::GetBuildNumber(read), 1234);

    GString name;
    GPPSettings byID;
    // Lookup by ID matches the "guid-a" context folder and fills both the name and the settings.
    ASSERT_TRUE(registry.GetActorByID(Utf8("guid-a"), name, byID));
    EXPECT_EQ(Text(name), "Proof Desk");
    EXPECT_EQ(Text(byID.PDFSettings), "PDF a");
    EXPECT_FALSE(registry.GetActorByID(Utf8("guid-b"), name, byID));

    GDateTime when;
    const GDateTime before = when;
    GPPActorRegistry::GetModificationDateTime(when);
    // Once the file exists, the call replaces the default value.
    EXPECT_FALSE(when == before);
}

TEST_F(ActorRegistryTest, TheFileIsUTF16WithOneEscapedLinePerEntry)
{
    {
        GPPActorRegistry registry;
        registry.Register(Utf8("Proof Desk"), Sample("a"));
    }
    const std::string bytes = testsupport::ReadFile(fFile);
    ASSERT_GE(bytes.size(), 2u);
    // The UTF-16 little-endian byte-order mark comes first.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    const std::string text = FileText(bytes);
    // Lines end in carriage returns only; no line feed appears anywhere in the file.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("\"PrinterProcessorRegistry\""), std::string::npos);

    // The entry: a 32-digit key, and the dictionary text as one escaped value.
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits on each carriage return, moving start past it; any text after the last one is
    // dropped.
    for (size_t cr; (cr = text.find('\r', start)) != std::string::npos; start = cr + 1)
        lines.push_back(text.substr(start, cr - start));
    // Inside a value, the dictionary's line ends are written as backslash-n, so a whole dictionary
    // fits on the entry's one line.
    const auto entry = std::find_if(lines.begin(), lines.end(),
        [](const std::string& line) { return line.find("\"#BEGINDICT\\n") != std::string::npos; });
    ASSERT_NE(entry, lines.end());
    const size_t keyStart = entry->find('"');
    ASSERT_NE(keyStart, std::string::npos);
    // The key is the 32 characters after the first quote and must be lowercase hex; offset 33 is
    // then the key's closing quote, followed by a space and the value's opening.
    const std::string key = entry->substr(keyStart + 1, 32);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    EXPECT_EQ(entry->substr(keyStart + 33, 15), "\" \"#BEGINDICT\\n");
    EXPECT_NE(entry->find("\\\"ActorName\\\" \\\"Proof Desk\\\"\\n"), std::string::npos);
    EXPECT_NE(entry->find("\\\"IsActive\\\" \\\"false\\\"\\n"), std::string::npos);
    // Quotes inside the dictionary are escaped with a backslash, and the icon path's own escaped
    // quotes are escaped again, so each appears as three backslashes and a quote.
    EXPECT_NE(entry->find("\\\"OstreletIconPath\\\" \\\"/Icons/a \\\\\\\"1\\\\\\\".png\\\"\\n"), std::string::npos);
    EXPECT_NE(entry->find("#ENDDICT\\n\""), std::string::npos);
}

TEST_F(ActorRegistryTest, EntriesAreReadAsOtherProgramsWroteThem)
{
    // Booleans are spelled "true", "True", "1" and "yes"; k3 is not a dictionary and k4 has no
    // ActorName.
    WriteEntries({
        {"k1", Dict({{"ActorName", "Alpha"}, {"IsVirtualPrinter", "true"}, {"ApplicationPath", "/A.app"}})},
        {"k2", Dict({{"ActorName", "Beta"}, {"IsPlugin", "True"}, {"IsActive", "1"}, {"IsVirtualPrinter", "yes"}})},
        {"k3", "not a dictionary"},
        {"k4", Dict({{"OstreletName", "nameless"}})},
        {"k5", Dict({{"ActorName", "Gamma"}, {"IsPlugin", "true"}, {"ContextFilePath", "/Ctx/g.zip"}})},
    });
    GPPActorRegistry registry;
    GTable<GString> names;
    EXPECT_TRUE(registry.GetActorList(names));
    // Four readable entries; the nameless one is listed under its key.
    ASSERT_EQ(names.GetCount(), 4);
    const std::vector<std::string> listed = Texts(names);
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;

    struct Case {
        const char* name;
        bool virtualPrinter;
        bool plugin;
        bool active;
        const char* application;
        const char* context;
    };
    // Beta shows that "True", "1" and "yes" all read as false; only "true" reads true. IsActive is
    // expected true for Alpha and Gamma, whose entries have no IsActive key.
    const Case cases[] = {
        {"Alpha", true, false, true, "/A.app", ""},
        {"Beta", false, false, false, "", ""},
        {"Gamma", false, true, true, "", "/Ctx/g.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GPPSettings settings;
        // Preset so that a field absent from the entry can be seen not to be cleared.
        settings.PDFSettings = Utf8("kept");
        ASSERT_TRUE(registry.GetActor(Utf8(c.name), settings));
        EXPECT_EQ(settings.IsVirtualPrinter, c.virtualPrinter);
        EXPECT_EQ(settings.IsPlugin, c.plugin);
        EXPECT_EQ(settings.IsActive, c.active);
        EXPECT_EQ(Native(settings.ApplicationPath), c.application);
        EXPECT_EQ(Native(settings.ContextFilePath), c.context);
        // Missing from the entry: left as it was.
        EXPECT_EQ(Text(settings.PDFSettings), "kept");
    }

    GPPSettings untouched;
    untouched.PDFSettings = Utf8("mine");
    // A failed lookup leaves the caller's settings unchanged.
    EXPECT_FALSE(registry.GetActor(Utf8("Nobody"), untouched));
    EXPECT_EQ(Text(untouched.PDFSettings), "mine");
    // The text of the non-dictionary value k3 is not a findable name.
    EXPECT_FALSE(registry.GetActor(Utf8("not a dictionary"), untouched));
}

TEST_F(ActorRegistryTest, UpdateRewritesOneEntryAndKeepsKeysItDoesNotKnow)
{
    // "Color" is a key the registry does not model; Update must carry it over.
    WriteEntries({{"k1", Dict({{"ActorName", "Alpha"}, {"Color", "blue"}, {"IsPlugin", "true"}})}});
    GPPActorRegistry registry;
    GPPSettings settings;
    ASSERT_TRUE(registry.GetActor(Utf8("Alpha"), settings));
    settings.IsPlugin = false;
    settings.PDFSettings = Utf8("Press");
    // Update changes only the matching entry and merges the new values into its existing
    // dictionary, as the raw text below shows.
    EXPECT_TRUE(registry.Update(Utf8("Alpha"), settings));

    const std::string raw = RawEntry("k1");
    EXPECT_NE(raw.find("\"Color\" \"blue\""), std::string::npos) << raw;
    EXPECT_NE(raw.find("\"IsPlugin\" \"false\""), std::string::npos) << raw;
    EXPECT_NE(raw.find("\"PDFSettings\" \"Press\""), std::string::npos) << raw;
    GPPActorRegistry fresh;
    GPPSettings read;
    ASSERT_TRUE(fresh.GetActor(Utf8("Alpha"), read));
    EXPECT_FALSE(read.IsPlugin);
    EXPECT_EQ(Text(read.PDFSettings), "Press");

    // No match: nothing is written.
    const std::string before = testsupport::ReadFile(fFile);
    EXPECT_FALSE(registry.Update(Utf8("Nobody"), settings));
    EXPECT_FALSE(registry.UnRegister(Utf8("Nobody")));
    EXPECT_EQ(testsupport::ReadFile(fFile), before);

    // Removing the last entry makes GetActorList return false, just as with a missing file.
    EXPECT_TRUE(registry.UnRegister(Utf8("Alpha")));
    GTable<GString> names;
    EXPECT_FALSE(GPPActorRegistry().GetActorList(names));
}

TEST_F(ActorRegistryTest, WritersOfTwoRegistriesKeepEachOthersChanges)
{
    GPPActorRegistry first;
    GPPActorRegistry second;
    first.Register(Utf8("One"), Sample("1"));
    second.Register(Utf8("Two"), Sample("2"));
    // The second registry was made before "One" existed, and still finds it.
    GPPSettings settings = Sample("1");
    settings.IsPlugin = false;
    EXPECT_TRUE(second.Update(Utf8("One"), settings));
    // Written from the registry that made neither the update of "One" nor "Two"; the checks below
    // show it undoes neither.
    first.SetAllowedOrigins(GTable<GString>());
    GTable<GString> names;
    GPPActorRegistry().GetActorList(names);
    EXPECT_EQ(Sorted(Texts(names)), Sorted({"One", "Two"}));
    GPPSettings read;
    ASSERT_TRUE(GPPActorRegistry().GetActor(Utf8("One"), read));
    EXPECT_FALSE(read.IsPlugin);

    // A name registered again is a second entry.
    first.Register(Utf8("Two"), Sample("3"));
    GPPActorRegistry().GetActorList(names);
    EXPECT_EQ(Sorted(Texts(names)), Sorted({"One", "Two", "Two"}));

    // CleanUp removes every entry, so a fresh registry lists nothing.
    first.CleanUp();
    EXPECT_FALSE(GPPActorRegistry().GetActorList(names));
}

TEST_F(ActorRegistryTest, TwoProcessesRegisteringAtOnceLoseNothing)
{
    // Each writer makes one registry per write, as the Ostrelets do.
    constexpr int cCount = 25;
    std::vector<std::unique_ptr<testsupport::ChildProcess>> writers;
    // Each child registers cCount names of its own while this process registers cCount more, so
    // the three writers' read-modify-write cycles overlap; an unserialized write could drop
    // another's entry.
    for (const char* name : {"Left", "Right"}) {
        writers.push_back(std::make_unique<testsupport::ChildProcess>(PRINTER_PROCESSOR_PATH,
            std::vector<std::string> {"--publish", name, "--publish-count", std::to_string(cCount), "--no-listen"}));
    }
    for (int i = 0; i < cCount; ++i) {
        GPPActorRegistry registry;
        registry.Register(Utf8("Here " + std::to_string(i)), GPPSettings());
    }
    for (auto& writer : writers)
        ASSERT_EQ(writer->Wait(60000), 0);

    GTable<GString> names;
    GPPActorRegistry().GetActorList(names);
    const std::vector<std::string> listed = Texts(names);
    const std::set<std::string> unique(listed.begin(), listed.end());
    // 3 × 25 gives 75 entries, and each of the 75 names must appear exactly once, so nothing is
    // lost or duplicated.
    EXPECT_EQ(listed.size(), 3u * cCount);
    for (const char* prefix : {"Left ", "Right ", "Here "}) {
        for (int i = 0; i < cCount; ++i)
            EXPECT_EQ(unique.count(prefix + std::to_string(i)), 1u) << prefix << i;
    }
    // No problem reports: the contention did not show up as a damaged file.
    EXPECT_TRUE(sProblems.empty());
}

TEST_F(ActorRegistryTest, ALockHeldByAProcessThatEndedDoesNotBlockWriters)
{
    // The child takes the registry lock, prints a line starting "READY ", and exits without
    // releasing it.
    testsupport::ChildProcess holder(PRINTER_PROCESSOR_PATH, {"--die-holding-registry-lock"});
    std::string line;
    ASSERT_TRUE(holder.ReadLine(line, 20000));
    ASSERT_EQ(line.compare(0, 6, "READY "), 0);
    ASSERT_EQ(holder.Wait(), 0);
    GPPActorRegistry registry;
    // A write after the holder has ended still succeeds.
    EXPECT_TRUE(registry.Register(Utf8("After"), GPPSettings()));
    GPPSettings read;
    EXPECT_TRUE(GPPActorRegistry().GetActor(Utf8("After"), read));
}

TEST_F(ActorRegistryTest, ADamagedFileIsReadWithoutCrashAndKeptAsideBeforeAWrite)
{
    {
        GPPActorRegistry registry;
        registry.Register(Utf8("One"), Sample("1"));
        registry.Register(Utf8("Two"), Sample("2"));
    }
    std::string bytes = testsupport::ReadFile(fFile);
    // Cut in the middle of the second entry (on a UTF-16 unit).
    bytes.resize((bytes.size() * 3 / 4) & ~size_t(1));
    ASSERT_TRUE(testsupport::WriteFile(fFile, bytes));

    GPPActorRegistry registry;
    // The damage is reported as soon as a registry is constructed on the file.
    EXPECT_FALSE(sProblems.empty());
    GTable<GString> names;
    registry.GetActorList(names);
    // At most the two written entries can come back; how many survive the cut is left open.
    EXPECT_LE(names.GetCount(), 2);

    // The damaged file is not written over silently: it goes aside whole
    // first, and that is reported.
    sProblems.clear();
    EXPECT_TRUE(registry.Register(Utf8("Three"), GPPSettings()));
    // The copy aside, at the file path plus ".damaged", holds exactly the damaged bytes.
    EXPECT_EQ(testsupport::ReadFile(fFile + ".damaged"), bytes);
    // Reported with the problem that says where the file went.
    bool reportedCopy = false;
    for (const auto& problem : sProblems)
        reportedCopy = reportedCopy || (problem.first == fFile && problem.second != "damaged");
    EXPECT_TRUE(reportedCopy);
    GPPSettings read;
    EXPECT_TRUE(GPPActorRegistry().GetActor(Utf8("Three"), read));

    // Garbage of any kind reads without a crash.
    for (const std::string& garbage : {std::string("\xFF\xFE", 2), std::string("\xFF\xFE\"\0\\\0", 6),
             std::string("#BEGINPREFS\r\"PrinterProcessorRegistry\"\r#BEGINDICT\r\"k\" \"#BEGINDICT\\n\\\""),
             std::string(1, '\0')}) {
        ASSERT_TRUE(testsupport::WriteFile(fFile, garbage));
        GPPActorRegistry damaged;
        // Only the absence of a crash is checked; the results are ignored.
        damaged.GetActorList(names);
        GString name;
        damaged.GetActorByID(Utf8("guid"), name, read);
    }
}

TEST_F(ActorRegistryTest, AllowedOriginsAreAListInTheServerSettings)
{
    GTable<GString> origins;
    GPPActorRegistry().GetAllowedOrigins(origins);
    // With no file there are no origins.
    EXPECT_TRUE(origins.IsEmpty());

    GTable<GString> written;
    written.AddItem(Utf8("https://b.example"));
    written.AddItem(Utf8("http://a.example:8080"));
    // The embedded quotes check that values in the table are escaped.
    written.AddItem(Utf8("with \"quote\""));
    GPPActorRegistry().SetAllowedOrigins(written);
    GPPActorRegistry().GetAllowedOrigins(origins);
    // Origins come back in the order they were written.
    EXPECT_EQ(Texts(origins), Texts(written));

    GPrefSharedFileModule module(GPPActorRegistry::GetRegistryFile(), GUnicodeEncoding::GetInstance());
    const std::string raw = Text(module.Get(GBuffer("HTTPServerSettings"), GBuffer("AllowedOriginRequest")));
    // Stored as table text: the UTF-8 byte-order mark, then one quoted line per origin with inner
    // quotes escaped, each line ended by a carriage return.
    EXPECT_EQ(raw, "\xEF\xBB\xBF#BEGINTABLE\r\"https://b.example\"\r\"http://a.example:8080\"\r"
                   "\"with \\\"quote\\\"\"\r#ENDTABLE\r");

    // A value without the table markers is not read as a list; the origins table is left empty,
    // which also clears what it held before.
    module.Set(GBuffer("HTTPServerSettings"), GBuffer("AllowedOriginRequest"), Utf8("\"https://b.example\"\r"));
    module.FlushPrefs();
    GPPActorRegistry().GetAllowedOrigins(origins);
    EXPECT_TRUE(origins.IsEmpty());
}

} // namespace
