// The plug-in's tools layer in a sandbox, started the way the plug-in does
// it (framework, plug-in preference file as module -3, then the layer):
// the remembered choices in "OstrelPlugins.pref", the pruning of Ostrelets
// no longer published, the list of items to delete and what it may touch,
// the layer's counting, its texts and the interface language.
#include "GCPTApplicationLocale.h"
#include "GCPTDEZarizoToolsLayer.h"
#include "GCPTPluginPrefTool.h"
#include "GCPTSmartFileList.h"
#include "GCPTSmartPathName.h"
#include "DEZarizoTools.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GFileSystem.h"
#include "GPPActorRegistry.h"
#include "GPPPrinterProcessorLayer.h"
#include "GPreferences.h"
#include "GStringPool.h"
#include "GMemoryOutStream.h"
#include "GTrace.h"
#include "GUTF8Encoding.h"
#include "ChildProcess.h"
#include "OstreletWorld.h"
#include "PauseListener.h"
#include "PluginToolsWorld.h"
#include "Sandbox.h"

#include <QCoreApplication>
#include <QString>
#include "QtApplication.h"
#include "PathProbes.h"
#include "TextProbes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using testsupport::Native;
using testsupport::Text;
using testsupport::Utf8;

namespace fs = std::filesystem;

GPathName Path(const std::string& native)
{
    return GPathName(Utf8(native));
}

// The file's text as UTF-8: UTF-16 with a little-endian byte-order mark.
std::string FileText(const std::string& bytes)
{
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0)
        return std::string();
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        units.push_back(char16_t(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    return QString::fromUtf16(units.data(), int(units.size())).toStdString();
}

std::string Pref(int id, const char* group, const std::string& key)
{
    return Text(GPreferences::Get(id, GBuffer(group), GBuffer(key.c_str())));
}

// A preference file's bytes as the plug-in writes them: UTF-16 with a
// little-endian byte-order mark.
std::string PrefFileBytes(const std::string& text)
{
    const std::u16string units = QString::fromStdString(text).toStdU16String();
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : units) {
        bytes.push_back(char(unit & 0xFF));
        bytes.push_back(char(unit >> 8));
    }
    return bytes;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// The preference file with the list of items to delete alone, as a run of
// the plug-in that ended early left it.
void WriteList(const std::string& file, const Entries& entries)
{
    std::string text = "#BEGINPREFS\r\r\"SmartFileList\"\r#BEGINDICT\r";
    for (const auto& [key, value] : entries)
        text += "\"" + key + "\" \"" + value + "\"\r";
    text += "#ENDDICT\r\r#ENDPREFS\r";
    fs::create_directories(fs::path(file).parent_path());
    ASSERT_TRUE(testsupport::WriteFile(file, PrefFileBytes(text)));
}

// The list of items to delete as the preference file holds it.
std::map<std::string, std::string> ListedIn(const std::string& file)
{
    std::map<std::string, std::string> entries;
    const std::string text = FileText(testsupport::ReadFile(file));
    const std::string begin = "\"SmartFileList\"\r#BEGINDICT\r";
    size_t at = text.find(begin);
    if (at == std::string::npos)
        return entries;
    at += begin.size();
    const size_t end = text.find("#ENDDICT", at);
    while (at < end) {
        const size_t line = text.find('\r', at);
        const std::string pair = text.substr(at, line - at);
        const size_t split = pair.find("\" \"");
        if (pair.size() > 4 && split != std::string::npos)
            entries[pair.substr(1, split - 1)] = pair.substr(split + 3, pair.size() - split - 4);
        at = line + 1;
    }
    return entries;
}

class ToolsLayerTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        fTemp = fSandbox.Path("global-temp");
        fStrings = fSandbox.Path("stage/Resources/Strings");
        fs::create_directories(fTemp);
        fs::create_directories(fStrings);
        fs::create_directories(fSandbox.Path("outside"));
    }
    void TearDown() override
    {
        while (fRunning)
            Stop();
    }

    // One run of the plug-in: up to the tools layer, with the items of
    // `listed` put into the preference file before the layer starts.
    void Start(const Entries& listed = {})
    {
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        GFileSystem::AddSpecialPath(GFileSystem::cGlobalTempPathID, Path(fTemp));
        GFileSystem::AddSpecialPath(GFileSystem::cLngPathID, Path(fStrings));
        fPrefFile = PrefFile();
        if (!listed.empty())
            WriteList(fPrefFile, listed);
        EXPECT_EQ(Native(testsupport::UsePluginPreferenceFile()), fPrefFile);
        ASSERT_TRUE(GCPTDEZarizoToolsLayer::Initialize());
        fRunning = true;
    }

    std::string PrefFile() const
    {
        return fSandbox.Home() + "/Library/Preferences/Brevane Prefs Folder/Ostrel_CC2023_InDesign/OstrelPlugins.pref";
    }
    std::map<std::string, std::string> Listed() const { return ListedIn(fPrefFile); }
    // A start after a stop removes every one of `paths` and empties the
    // list.
    template <class Paths> void ExpectTheNextStartRemoves(const Paths& paths)
    {
        Stop();
        Start();
        for (const std::string& path : paths)
            EXPECT_FALSE(fs::exists(path)) << path;
        EXPECT_EQ(Listed(), (std::map<std::string, std::string> {{"MaxCount", "0"}}));
    }
    // The paths listed, each as often as it is listed.
    std::multiset<std::string> ListedPaths() const
    {
        std::multiset<std::string> paths;
        for (const auto& [key, path] : Listed()) {
            if (key != "MaxCount")
                paths.insert(path);
        }
        return paths;
    }

    void Stop()
    {
        fRunning = false;
        GCPTDEZarizoToolsLayer::Finalize();
        GBasicFrameworkCoreLayer::Finalize();
    }

    std::string fTemp;
    std::string fStrings;
    std::string fPrefFile;
    bool fRunning = false;
};

TEST_F(ToolsLayerTest, RememberedChoicesReachThePreferenceFileAtTheEndAndComeBack)
{
    Start();
    GCPTPluginPrefTool::SetLastUsedPDFSetting(Utf8("Proof Desk"));
    GCPTPluginPrefTool::SetIncludeFilePackageValue(Utf8("GUID-PROOF"), true);
    GCPTPluginPrefTool::SetIncludeFilePackageValue(Utf8("GUID-PLATE"), false);
    // Only in memory while the plug-in runs.
    EXPECT_FALSE(fs::exists(fPrefFile));
    Stop();

    const std::string text = FileText(testsupport::ReadFile(fPrefFile));
    EXPECT_NE(text.find("\"DEZarizoUI\"\r#BEGINDICT\r\"LastSelectedPDFSetting\" \"Proof Desk\"\r#ENDDICT\r"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"GUID-PROOF\"\r#BEGINDICT\r\"IncludeFilePackageChecked\" \"true\"\r#ENDDICT\r"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"GUID-PLATE\"\r#BEGINDICT\r\"IncludeFilePackageChecked\" \"false\"\r#ENDDICT\r"),
              std::string::npos)
        << text;

    Start();
    GString last;
    EXPECT_EQ(Text(GCPTPluginPrefTool::GetLastUsedPDFSetting(last)), "Proof Desk");
    EXPECT_TRUE(GCPTPluginPrefTool::HasIncludeFilePackageValue(Utf8("GUID-PROOF")));
    EXPECT_TRUE(GCPTPluginPrefTool::GetIncludeFilePackageValue(Utf8("GUID-PROOF")));
    EXPECT_TRUE(GCPTPluginPrefTool::HasIncludeFilePackageValue(Utf8("GUID-PLATE")));
    EXPECT_FALSE(GCPTPluginPrefTool::GetIncludeFilePackageValue(Utf8("GUID-PLATE")));
    EXPECT_FALSE(GCPTPluginPrefTool::HasIncludeFilePackageValue(Utf8("GUID-NEW")));
    EXPECT_FALSE(GCPTPluginPrefTool::GetIncludeFilePackageValue(Utf8("GUID-NEW")));
}

TEST_F(ToolsLayerTest, PackageChoicesOfOstreletsNoLongerPublishedAreForgotten)
{
    testsupport::OstreletSetup proof;
    proof.fName = "Proof Desk";
    proof.fGuid = "GUID-PROOF";
    testsupport::OstreletSetup hidden;
    hidden.fName = "Hidden Desk";
    hidden.fGuid = "GUID-HIDDEN";
    hidden.fIsPlugin = false;
    ASSERT_TRUE(testsupport::BuildOstreletWorld({proof, hidden}));

    Start();
    GPreferences::Set(-3, GBuffer("General"), GBuffer("UnitV3"), Utf8("mm"));
    GCPTPluginPrefTool::SetLastUsedPDFSetting(Utf8("Proof Desk"));
    for (const char* guid : {"GUID-PROOF", "GUID-HIDDEN", "GUID-GONE"})
        GCPTPluginPrefTool::SetIncludeFilePackageValue(Utf8(guid), true);
    GPreferences::Set(-3, GBuffer("Other"), GBuffer("Key"), Utf8("kept"));

    GCPTPluginPrefTool::UpdatePDFSettingsInPreferences();
    GTable<GBuffer> groups;
    GPreferences::GetGroupNames(-3, groups);
    std::set<std::string> names;
    for (const GBuffer& group : groups)
        names.insert(std::string(reinterpret_cast<const char*>(group.GetBytes()), size_t(group.GetLength())));
    EXPECT_EQ(names, (std::set<std::string> {"General", "DEZarizoUI", "GUID-PROOF", "Other"}));

    // With nothing published, every package choice goes.
    ASSERT_TRUE(DEZarizoTools::DeletePluginOstrelet(Utf8("Proof Desk")));
    GCPTPluginPrefTool::UpdatePDFSettingsInPreferences();
    groups.RemoveAll();
    GPreferences::GetGroupNames(-3, groups);
    names.clear();
    for (const GBuffer& group : groups)
        names.insert(std::string(reinterpret_cast<const char*>(group.GetBytes()), size_t(group.GetLength())));
    EXPECT_EQ(names, (std::set<std::string> {"General", "DEZarizoUI", "Other"}));
}

std::set<std::string> GroupNames()
{
    GTable<GBuffer> groups;
    GPreferences::GetGroupNames(-3, groups);
    std::set<std::string> names;
    for (const GBuffer& group : groups)
        names.insert(std::string(reinterpret_cast<const char*>(group.GetBytes()), size_t(group.GetLength())));
    return names;
}

// A registry that was not read whole (damaged by another program, cut short
// by a full disk) says nothing about who is gone: nothing is forgotten.
TEST_F(ToolsLayerTest, AnUnreadableRegistryForgetsNoRememberedChoice)
{
    testsupport::OstreletSetup proof;
    proof.fName = "Proof Desk";
    proof.fGuid = "GUID-PROOF";
    ASSERT_TRUE(testsupport::BuildOstreletWorld({proof}));
    Start();
    for (const char* guid : {"GUID-PROOF", "GUID-GONE"})
        GCPTPluginPrefTool::SetIncludeFilePackageValue(Utf8(guid), true);

    const std::string registry = Native(GPPActorRegistry::GetRegistryFile());
    const std::string whole = testsupport::ReadFile(registry);
    ASSERT_GT(whole.size(), 40u);
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"damaged text", whole.substr(0, whole.size() / 2) + std::string("\x01\x00#\x00", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(testsupport::WriteFile(registry, c.bytes));
        GCPTPluginPrefTool::UpdatePDFSettingsInPreferences();
        EXPECT_EQ(GroupNames(), (std::set<std::string> {"GUID-PROOF", "GUID-GONE"}));
        // The damaged file itself is left for the registry to deal with.
        fs::remove(registry + ".damaged");
    }

    // Read whole again: the gone Ostrelet's choice goes.
    ASSERT_TRUE(testsupport::WriteFile(registry, whole));
    GCPTPluginPrefTool::UpdatePDFSettingsInPreferences();
    EXPECT_EQ(GroupNames(), (std::set<std::string> {"GUID-PROOF"}));
}

// An identifier beyond ASCII keeps its package choice through the file and
// through the pruning; a file written before reads as it did.
TEST_F(ToolsLayerTest, AnIdentifierBeyondASCIIKeepsItsPackageChoice)
{
    testsupport::OstreletSetup proof;
    proof.fName = "Épreuve";
    proof.fGuid = "GÜID-1";
    ASSERT_TRUE(testsupport::BuildOstreletWorld({proof}));
    Start();
    GString guid;
    ASSERT_TRUE(DEZarizoTools::GetGUID(Utf8("Épreuve"), guid));
    EXPECT_EQ(Text(guid), "GÜID-1");
    GCPTPluginPrefTool::SetIncludeFilePackageValue(guid, true);
    GPreferences::Set(-3, GBuffer("G@@ID-2"), GBuffer("IncludeFilePackageChecked"), Utf8("false"));
    Stop();

    const std::string text = FileText(testsupport::ReadFile(fPrefFile));
    EXPECT_NE(text.find("\"GÜID-1\"\r#BEGINDICT\r\"IncludeFilePackageChecked\" \"true\"\r#ENDDICT\r"),
              std::string::npos)
        << text;

    Start();
    EXPECT_TRUE(GCPTPluginPrefTool::HasIncludeFilePackageValue(guid));
    EXPECT_TRUE(GCPTPluginPrefTool::GetIncludeFilePackageValue(guid));
    EXPECT_EQ(Pref(-3, "G@@ID-2", "IncludeFilePackageChecked"), "false");
    GCPTPluginPrefTool::UpdatePDFSettingsInPreferences();
    EXPECT_EQ(GroupNames(), (std::set<std::string> {"GÜID-1"}));
}

// Every listed path, what must become of it, and whether it may be touched.
TEST_F(ToolsLayerTest, TheListOfItemsToDeleteTouchesOnlyThePluginsTemporaryItems)
{
    const std::string outside = fSandbox.Path("outside");
    testsupport::WriteFile(outside + "/keep.txt", "user data");
    fs::create_directories(outside + "/folder");
    testsupport::WriteFile(outside + "/folder/inner.txt", "user data");

    // Extraction folders, private from the start.
    fs::create_directories(fTemp + "/12340/PrinterFiles");
    testsupport::WriteFile(fTemp + "/12340/PrinterFiles/x.joboptions", "x");
    testsupport::WriteFile(fTemp + "/Reserved.pdf", "");
    testsupport::WriteFile(fTemp + "/Report.pdf", "pdf");
    fs::create_directory_symlink(outside + "/folder", fTemp + "/link");
    fs::create_directories(fTemp + "/56780");
    fs::create_symlink(outside + "/keep.txt", fTemp + "/56780/to-user-file");
    for (const char* folder : {"/12340", "/56780"})
        fs::permissions(fTemp + folder, fs::perms::owner_all);
    fs::create_directory_symlink(outside, fTemp + "/via");
    testsupport::WriteFile(fTemp + "/beyond.pdf", "");
    // An export's own numbered folders: one it never wrote into, one that
    // holds its PDF.
    const std::string exports = fTemp + "/user/Proof Desk";
    fs::create_directories(exports + "/12345");
    fs::create_directories(exports + "/54321");
    testsupport::WriteFile(exports + "/54321/Report.pdf", "pdf");

    Start({
        {"MaxCount", "11"},
        {"FilePathName_1", outside + "/keep.txt"},
        {"FilePathName_2", fTemp + "/12340"},
        {"FilePathName_3", fTemp + "/link"},
        {"FilePathName_4", fTemp + "/56780"},
        {"FilePathName_5", fTemp + "/../outside/folder"},
        {"FilePathName_6", fTemp + "/via/folder"},
        {"FilePathName_7", fTemp},
        {"FilePathName_8", fTemp + "/Report.pdf"},
        {"FilePathName_9", fTemp + "/Reserved.pdf"},
        {"FilePathName_10", exports + "/12345"},
        {"FilePathName_11", exports + "/54321"},
        {"FilePathName_12", fTemp + "/beyond.pdf"},
    });

    // The plug-in's own items are gone, a link in them only as a link; an
    // empty file and an empty folder of an export too. A listed link is
    // never the plug-in's: it stays.
    EXPECT_FALSE(fs::exists(fTemp + "/12340"));
    EXPECT_TRUE(fs::is_symlink(fTemp + "/link"));
    EXPECT_FALSE(fs::exists(fTemp + "/56780"));
    EXPECT_FALSE(fs::exists(fTemp + "/Reserved.pdf"));
    EXPECT_FALSE(fs::exists(exports + "/12345"));
    // Nothing outside them, nothing through a link, not the folder itself,
    // and no byte of a result.
    EXPECT_EQ(testsupport::ReadFile(outside + "/keep.txt"), "user data");
    EXPECT_EQ(testsupport::ReadFile(outside + "/folder/inner.txt"), "user data");
    EXPECT_TRUE(fs::is_directory(fTemp));
    EXPECT_TRUE(fs::exists(fs::symlink_status(fTemp + "/via")));
    EXPECT_EQ(testsupport::ReadFile(fTemp + "/Report.pdf"), "pdf");
    EXPECT_EQ(testsupport::ReadFile(exports + "/54321/Report.pdf"), "pdf");
    // A key beyond the count is not the list's.
    EXPECT_TRUE(fs::exists(fTemp + "/beyond.pdf"));

    // Every entry of the list is worked off; the count starts again.
    EXPECT_EQ(Listed(), (std::map<std::string, std::string> {
                            {"FilePathName_12", fTemp + "/beyond.pdf"}, {"MaxCount", "0"}}));

    // The clean-up runs again at the end.
    testsupport::WriteFile(fTemp + "/Late.pdf", "");
    WriteList(fPrefFile, {{"MaxCount", "1"}, {"FilePathName_1", fTemp + "/Late.pdf"}});
    Stop();
    EXPECT_FALSE(fs::exists(fTemp + "/Late.pdf"));
    EXPECT_EQ(Listed(), (std::map<std::string, std::string> {{"MaxCount", "0"}}));
}

TEST_F(ToolsLayerTest, AListClaimingAHugeCountIsWorkedThroughByItsKeys)
{
    testsupport::WriteFile(fTemp + "/Only.pdf", "");
    Start({{"MaxCount", "2000000000"}, {"FilePathName_1999999999", fTemp + "/Only.pdf"},
           {"FilePathName_x", fTemp + "/Only.pdf"}});
    EXPECT_FALSE(fs::exists(fTemp + "/Only.pdf"));
    EXPECT_EQ(Listed(), (std::map<std::string, std::string> {
                            {"FilePathName_x", fTemp + "/Only.pdf"}, {"MaxCount", "0"}}));
}

// A host killed between linking its PDF in under the partial name and
// renaming it over the reserved name leaves the partial file beside the
// reservation, or in the export's numbered folder. The start-up clean-up of
// the reservation takes the partial files of its name whose writer is gone;
// one a live writer holds (flock(1) here, taking the writer's lock) stays,
// and so do names of another form, links, folders, and anything in a
// folder that is not an export's own.
TEST_F(ToolsLayerTest, PartialFilesOfAKilledHostGoWithTheReservationUnlessAWriterHoldsThem)
{
    const std::string exports = fTemp + "/user/Proof Desk";
    const std::string outside = fSandbox.Path("outside");
    fs::create_directories(exports);
    ASSERT_TRUE(testsupport::WriteFile(outside + "/keep.txt", "user data"));
    ASSERT_TRUE(testsupport::WriteFile(exports + "/Report.pdf", ""));
    // Numbered folders: two of an export's own (private), one another may
    // enter.
    for (const char* folder : {"/12345", "/23456", "/34567"})
        fs::create_directories(exports + folder);
    fs::permissions(exports + "/12345", fs::perms::owner_all);
    fs::permissions(exports + "/23456", fs::perms::owner_all);

    enum Kind { cFile, cHeld, cLink, cFolder };
    const struct {
        std::string name;
        Kind kind;
        bool stays;
    } items[] = {
        {"/.Report.pdf.4242.0.part", cFile, false},
        {"/.Report.pdf.4242.1.part", cHeld, true},
        {"/.Report.pdf.4242.2.part.keep", cFile, true},
        {"/.Report.pdf.x.0.part", cFile, true},
        {"/Report.pdf.4242.0.part", cFile, true},
        {"/.Report.pdf.0.part", cFile, true},
        {"/.Other.pdf.4242.0.part", cFile, true},
        {"/.Report.pdf.4243.0.part", cLink, true},
        {"/.Report.pdf.4244.0.part", cFolder, true},
        {"/12345/.Report.pdf.4245.0.part", cFile, false},
        {"/23456/.Report.pdf.4246.0.part", cFile, false},
        {"/23456/.Report.pdf.4247.0.part", cHeld, true},
        {"/34567/.Report.pdf.4248.0.part", cFile, true},
    };
    std::vector<std::unique_ptr<testsupport::ChildProcess>> writers;
    for (const auto& item : items) {
        const std::string path = exports + item.name;
        if (item.kind == cLink) {
            fs::create_symlink(outside + "/keep.txt", path);
        } else if (item.kind == cFolder) {
            fs::create_directory(path);
        } else {
            ASSERT_TRUE(testsupport::WriteFile(path, "%PDF-1.4 partial"));
        }
        if (item.kind == cHeld) {
            writers.emplace_back(new testsupport::ChildProcess(
                "/usr/bin/flock", {"--exclusive", path, "/bin/sh", "-c", "echo READY; read line"}));
            ASSERT_TRUE(writers.back()->WaitForReady());
        }
    }

    Start({
        {"MaxCount", "4"},
        {"FilePathName_1", exports + "/Report.pdf"},
        {"FilePathName_2", exports + "/12345"},
        {"FilePathName_3", exports + "/23456"},
        {"FilePathName_4", exports + "/34567"},
    });
    for (const auto& item : items)
        EXPECT_EQ(fs::exists(fs::symlink_status(exports + item.name)), item.stays) << item.name;
    EXPECT_FALSE(fs::exists(exports + "/Report.pdf"));
    EXPECT_FALSE(fs::exists(exports + "/12345"));
    EXPECT_TRUE(fs::exists(exports + "/23456"));
    EXPECT_TRUE(fs::exists(exports + "/34567"));
    EXPECT_EQ(testsupport::ReadFile(outside + "/keep.txt"), "user data");
    EXPECT_EQ(Listed(), (std::map<std::string, std::string> {{"MaxCount", "0"}}));

    for (auto& writer : writers) {
        ASSERT_TRUE(writer->WriteLine("done"));
        EXPECT_EQ(writer->Wait(), 0);
    }
}

// The count as another host or an edit by hand may leave it while a host
// runs: at the top of its range, beyond it, negative, not a number. A new
// entry never runs the count over: it gets a key no entry has, the count
// then reaches every entry (entries under keys no count reaches, as a count
// run over once wrote them, are numbered again), and the clean-up at the
// end reads and removes them all. A valid count keeps its meaning: keys from
// 1 up to it, the next one after it.
TEST_F(ToolsLayerTest, ACountAtTheTopOfItsRangeOrDamagedNeverRunsOverAndLosesNoEntry)
{
    const std::string a = fTemp + "/A.pdf";
    const std::string b = fTemp + "/B.pdf";
    const std::string added = fTemp + "/Added.pdf";
    const struct {
        const char* count;
        Entries listed;
        std::map<std::string, std::string> after;
    } cases[] = {
        {"2147483647", {{"FilePathName_3", a}},
            {{"FilePathName_3", a}, {"FilePathName_4", added}, {"MaxCount", "2147483647"}}},
        {"2147483647", {{"FilePathName_2147483647", a}},
            {{"FilePathName_2147483647", a}, {"FilePathName_1", added}, {"MaxCount", "2147483647"}}},
        {"2147483646", {{"FilePathName_1", a}},
            {{"FilePathName_1", a}, {"FilePathName_2147483647", added}, {"MaxCount", "2147483647"}}},
        {"99999999999", {{"FilePathName_8", a}}, {{"FilePathName_8", a}, {"FilePathName_9", added}, {"MaxCount", "9"}}},
        {"-3", {{"FilePathName_8", a}}, {{"FilePathName_8", a}, {"FilePathName_9", added}, {"MaxCount", "9"}}},
        {"abc", {{"FilePathName_8", a}, {"FilePathName_-2147483648", b}},
            {{"FilePathName_8", a}, {"FilePathName_9", added}, {"FilePathName_10", b}, {"MaxCount", "10"}}},
        {"12abc", {{"FilePathName_0", a}},
            {{"FilePathName_1", added}, {"FilePathName_2", a}, {"MaxCount", "2"}}},
        {"", {{"FilePathName_1", a}}, {{"FilePathName_1", a}, {"FilePathName_2", added}, {"MaxCount", "2"}}},
        {" +7 ", {{"FilePathName_3", a}}, {{"FilePathName_3", a}, {"FilePathName_8", added}, {"MaxCount", "8"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("count \"") + c.count + "\"");
        Start();
        Entries listed = c.listed;
        listed.push_back({"MaxCount", c.count});
        WriteList(fPrefFile, listed);
        for (const std::string& item : {a, b, added})
            testsupport::WriteFile(item, "");
        {
            GCPTSmartPathName item(Path(added));
            EXPECT_EQ(Listed(), c.after);
            // Left listed, as by a host that was killed.
            item.Release();
        }
        Stop();
        for (const auto& [key, path] : c.after)
            EXPECT_FALSE(key != "MaxCount" && fs::exists(path)) << key << " " << path;
        EXPECT_EQ(Listed(), (std::map<std::string, std::string> {{"MaxCount", "0"}}));
    }
}

TEST_F(ToolsLayerTest, AnItemGivenToTheListIsListedAtOnceAndDeletedWithItsObject)
{
    Start();
    WriteList(fPrefFile, {{"MaxCount", "4"}});
    const std::string first = fTemp + "/First.pdf";
    const std::string second = fTemp + "/24680";
    const std::string written = fTemp + "/Written.pdf";
    testsupport::WriteFile(first, "");
    testsupport::WriteFile(written, "pdf");
    fs::create_directories(second + "/inner");
    fs::permissions(second, fs::perms::owner_all);
    {
        GCPTSmartPathName item(Path(first));
        // Listed under the next number, in the file at once.
        EXPECT_EQ(Listed(), (std::map<std::string, std::string> {{"FilePathName_5", first}, {"MaxCount", "5"}}));

        item.SetPath(Path(second));
        EXPECT_FALSE(fs::exists(first));
        EXPECT_EQ(Listed(), (std::map<std::string, std::string> {{"FilePathName_5", second}, {"MaxCount", "5"}}));
        EXPECT_TRUE(fs::exists(second));

        // A file with content is somebody's result: it stays.
        item.SetPath(Path(written));
        EXPECT_FALSE(fs::exists(second));
    }
    EXPECT_EQ(testsupport::ReadFile(written), "pdf");
    EXPECT_EQ(Listed(), (std::map<std::string, std::string> {{"MaxCount", "5"}}));

    // An item outside the plug-in's folders is listed but never deleted.
    const std::string user = fSandbox.Path("outside/mine.txt");
    testsupport::WriteFile(user, "");
    {
        GCPTSmartPathName item(Path(user));
        item.Remove();
        EXPECT_TRUE(fs::exists(user));
    }
    EXPECT_TRUE(fs::exists(user));
    EXPECT_EQ(Listed(), (std::map<std::string, std::string> {{"MaxCount", "6"}}));
}

// Items that another process holds (here util-linux's flock(1), which takes
// the same advisory lock) are in use by a live host: the start-up clean-up
// leaves them and their entries, numbers new entries after them, and takes
// them once they are let go.
TEST_F(ToolsLayerTest, ItemsHeldByAnotherProcessStayListedUntilTheyAreLetGo)
{
    const std::string heldFolder = fTemp + "/11111";
    const std::string heldFile = fTemp + "/Held.pdf";
    const std::string freeFolder = fTemp + "/22222";
    fs::create_directories(heldFolder + "/PrinterFiles");
    testsupport::WriteFile(heldFolder + "/PrinterFiles/x.joboptions", "x");
    testsupport::WriteFile(heldFile, "");
    fs::create_directories(freeFolder + "/PrinterFiles");
    for (const std::string& folder : {heldFolder, freeFolder})
        fs::permissions(folder, fs::perms::owner_all);
    std::vector<std::unique_ptr<testsupport::ChildProcess>> holders;
    for (const std::string& item : {heldFolder, heldFile}) {
        holders.emplace_back(new testsupport::ChildProcess(
            "/usr/bin/flock", {"--exclusive", item, "/bin/sh", "-c", "echo READY; read line"}));
        ASSERT_TRUE(holders.back()->WaitForReady());
    }

    Start({
        {"MaxCount", "3"},
        {"FilePathName_1", heldFolder},
        {"FilePathName_2", freeFolder},
        {"FilePathName_3", heldFile},
    });
    EXPECT_TRUE(fs::exists(heldFolder + "/PrinterFiles/x.joboptions"));
    EXPECT_TRUE(fs::exists(heldFile));
    EXPECT_FALSE(fs::exists(freeFolder));
    EXPECT_EQ(Listed(), (std::map<std::string, std::string> {
                            {"FilePathName_1", heldFolder}, {"FilePathName_3", heldFile}, {"MaxCount", "3"}}));
    {
        GCPTSmartPathName item(Path(fTemp + "/New.pdf"));
        EXPECT_EQ(Listed()["FilePathName_4"], fTemp + "/New.pdf");
    }

    for (auto& holder : holders) {
        ASSERT_TRUE(holder->WriteLine("done"));
        EXPECT_EQ(holder->Wait(), 0);
    }
    Stop();
    EXPECT_FALSE(fs::exists(heldFolder));
    EXPECT_FALSE(fs::exists(heldFile));
    EXPECT_EQ(Listed(), (std::map<std::string, std::string> {{"MaxCount", "0"}}));
}

// A folder made through the list is listed before it exists, under a name
// that moves on, deleting nothing, while the names tried are taken; it is
// held while its object lives (another process cannot take its lock) and
// goes with it.
TEST_F(ToolsLayerTest, AFolderMadeThroughTheListIsListedFirstAndHeldWhileItLives)
{
    Start();
    const std::string taken = fTemp + "/44444";
    const std::string folder = fTemp + "/33333";
    fs::create_directories(taken);
    {
        GCPTSmartPathName item(Path(taken));
        EXPECT_EQ(item.MakeFolder(), EEXIST);
        item.Retarget(Path(folder));
        EXPECT_FALSE(fs::exists(folder));
        const std::string listed = FileText(testsupport::ReadFile(fPrefFile));
        EXPECT_NE(listed.find(folder), std::string::npos);
        EXPECT_EQ(listed.find(taken), std::string::npos);

        ASSERT_EQ(item.MakeFolder(), 0);
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        testsupport::ChildProcess taker("/usr/bin/flock", {"--exclusive", "--nonblock", folder, "/bin/true"});
        EXPECT_NE(taker.Wait(), 0);
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(taken));

    {
        GCPTSmartPathName item(Path(taken));
        item.Forget();
        EXPECT_EQ(FileText(testsupport::ReadFile(fPrefFile)).find(taken), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(taken));
}

// The system refuses the lock of an item just made through the list for a
// reason other than another holder (the test hook stands for ENOLCK, EMFILE
// and ENOMEM): the item, empty and this process's own, goes again at once,
// and taking it off the list leaves nothing listed. Without the refusal a
// new file is made, held and listed, and goes with its object.
TEST_F(ToolsLayerTest, AnItemRefusedItsLockIsRemovedAgain)
{
    Start();
    const std::string item = fTemp + "/Refused";
    const struct {
        const char* name;
        int error;
    } refusals[] = {{"ENOLCK", ENOLCK}, {"EMFILE", EMFILE}, {"ENOMEM", ENOMEM}};
    for (const auto& refusal : refusals) {
        fSandbox.SetEnv("OSTREL_ITEM_LOCK_FAILURE", refusal.name);
        for (const bool folder : {true, false}) {
            SCOPED_TRACE(std::string(refusal.name) + (folder ? " folder" : " file"));
            GCPTSmartPathName listed(Path(item));
            EXPECT_EQ(folder ? listed.MakeFolder() : listed.MakeFile(), refusal.error);
            EXPECT_FALSE(fs::exists(fs::symlink_status(item)));
            listed.Forget();
            std::map<std::string, std::string> entries = Listed();
            entries.erase("MaxCount");
            EXPECT_TRUE(entries.empty());
        }
    }

    fSandbox.SetEnv("OSTREL_ITEM_LOCK_FAILURE", "");
    {
        GCPTSmartPathName listed(Path(item));
        ASSERT_EQ(listed.MakeFile(), 0);
        EXPECT_TRUE(fs::is_regular_file(item));
        EXPECT_EQ(fs::file_size(item), 0u);
        // Made already: the name is taken, and the item stays held.
        EXPECT_EQ(listed.MakeFile(), EEXIST);
        testsupport::ChildProcess taker("/usr/bin/flock", {"--exclusive", "--nonblock", item, "/bin/true"});
        EXPECT_NE(taker.Wait(), 0);
        EXPECT_EQ(Listed().size(), 2u);
    }
    EXPECT_FALSE(fs::exists(item));
    EXPECT_EQ(Listed().size(), 1u);
}

// Hosts (real processes) change the list at the same moment, each making
// folders through it and taking every second one away again: every entry
// still wanted is in the file under a key of its own, no entry taken off
// is, and the next start removes what the hosts, killed, left. A host
// killed while it holds the list's lock holds it no more.
TEST_F(ToolsLayerTest, HostsChangingTheListAtOnceLoseNoEntry)
{
    Start();
    {
        testsupport::ChildProcess holder(testsupport::HelperPath("SmartListHost"), {"lock", fPrefFile});
        ASSERT_TRUE(holder.WaitForReady());
        holder.Kill(SIGKILL);
        EXPECT_EQ(holder.Wait(), 128 + SIGKILL);
        GCPTSmartPathName item(Path(fTemp + "/After.pdf"));
        EXPECT_EQ(Listed(), (std::map<std::string, std::string> {{"FilePathName_1", fTemp + "/After.pdf"},
                                {"MaxCount", "1"}}));
    }

    const int hosts = 4;
    const int count = 16;
    std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
    for (int host = 0; host < hosts; ++host) {
        children.emplace_back(new testsupport::ChildProcess(testsupport::HelperPath("SmartListHost"),
            {"churn", fTemp, "host" + std::to_string(host), std::to_string(count)}));
    }
    for (auto& child : children)
        ASSERT_TRUE(child->WaitForReady(60000));
    for (auto& child : children)
        ASSERT_TRUE(child->WriteLine("go"));
    for (auto& child : children)
        ASSERT_TRUE(child->WaitForLine("DONE", 120000));

    std::set<std::string> wanted;
    for (int host = 0; host < hosts; ++host) {
        for (int i = 0; i < count; i += 2)
            wanted.insert(fTemp + "/host" + std::to_string(host) + "-" + std::to_string(i));
    }
    std::multiset<std::string> paths = ListedPaths();
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), wanted);
    EXPECT_EQ(paths.size(), wanted.size());

    for (auto& child : children) {
        child->Kill(SIGKILL);
        EXPECT_EQ(child->Wait(), 128 + SIGKILL);
    }
    Stop();
    Start();
    for (const std::string& path : wanted)
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_EQ(Listed(), (std::map<std::string, std::string> {{"MaxCount", "0"}}));
}

// The trace log of the running test, in memory, for as long as it lives.
class TraceInMemory {
public:
    explicit TraceInMemory(const std::string& folder)
    {
        std::filesystem::create_directories(folder);
        testsupport::WriteFile(folder + "/Tools.tpr",
            "#BEGINPREFS\r\r\"Defaults\"\r#BEGINDICT\r\"Log\" \"true\"\r#ENDDICT\r\r#ENDPREFS\r");
        GTrace::SetInstance(new GTrace(GPathName(Utf8(folder)), GString("Tools"),
            GAutoPtr<GOutStream, GDeletePtr>(new GMemoryOutStream(fTraced), true)));
    }
    ~TraceInMemory() { GTrace::SetInstance(nullptr); }
    TraceInMemory(const TraceInMemory&) = delete;
    TraceInMemory& operator=(const TraceInMemory&) = delete;

    std::string Text() const
    {
        return std::string(reinterpret_cast<const char*>(fTraced.GetBytes()), size_t(fTraced.GetLength()));
    }
    int Count(const std::string& line) const
    {
        const std::string text = Text();
        int count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

private:
    GBuffer fTraced;
};

// A host that hangs holding the list's lock (stopped here, never killed)
// holds another host's changes for one bounded wait only: the change is then
// made without the lock, so the new entry is kept, and the trace says why.
// The process remembers that the holder does not answer: its later changes
// only glance at the lock, so that five of them together take less than the
// one wait. Once the holder is gone, the lock is had again.
TEST_F(ToolsLayerTest, AHostHangingWithTheListsLockHoldsNoChangeForGood)
{
    Start();
    TraceInMemory trace(fSandbox.Path("debug"));
    const std::string withoutLock = "the list of items to delete is changed without its lock: ";
    testsupport::ChildProcess holder(testsupport::HelperPath("SmartListHost"), {"lock", fPrefFile});
    ASSERT_TRUE(holder.WaitForReady());
    holder.Kill(SIGSTOP);
    auto item = std::make_unique<GCPTSmartPathName>(Path(fTemp + "/Waited.pdf"));
    EXPECT_EQ(Listed()["FilePathName_1"], fTemp + "/Waited.pdf");
    EXPECT_EQ(trace.Count(withoutLock + "another host held it for too long"), 1) << trace.Text();

    const auto begin = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<GCPTSmartPathName>> more;
    for (int i = 0; i < 5; ++i)
        more.emplace_back(new GCPTSmartPathName(Path(fTemp + "/Glanced" + std::to_string(i) + ".pdf")));
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_LT(waited, std::chrono::milliseconds(GCPTSmartFileList::cLockWaitMilliseconds));
    EXPECT_EQ(Listed().size(), 7u);
    EXPECT_EQ(trace.Count(withoutLock + "another host holds it and did not answer before"), 5) << trace.Text();

    holder.Kill(SIGKILL);
    EXPECT_EQ(holder.Wait(), 128 + SIGKILL);
    item.reset();
    more.clear();
    EXPECT_EQ(Listed(), (std::map<std::string, std::string> {{"MaxCount", "6"}}));
    EXPECT_EQ(trace.Count(withoutLock), 6) << trace.Text();
}

// A host (a real process) pauses while it holds the list's lock with its
// copy read, and hangs there (stopped); meanwhile this process and two more
// hosts list items, without the lock once they have waited for it, and at
// the same moment. The hanging host then goes on: its late write keeps
// every entry listed meanwhile, its own entry gets a key no other entry
// has, and it knows that key (it takes its entry off again).
TEST_F(ToolsLayerTest, AHostsLateWriteKeepsTheEntriesOthersListedMeanwhile)
{
    Start();
    testsupport::PauseListener pause(fSandbox.Path("list.sock"), GCPTSmartFileList::GetPauseSettingName(), "LIST");
    ASSERT_TRUE(pause.IsListening());
    testsupport::ChildProcess late(testsupport::HelperPath("SmartListHost"), {"list", fTemp, "Late", pause.GetPath()});
    ASSERT_TRUE(late.WaitForReady(60000));
    ASSERT_TRUE(late.WriteLine("go"));
    ASSERT_EQ(pause.WaitForPause(60000), late.Pid());
    pause.Close();
    late.Kill(SIGSTOP);

    std::set<std::string> wanted;
    std::vector<std::unique_ptr<testsupport::ChildProcess>> hosts;
    for (int host = 0; host < 2; ++host) {
        hosts.emplace_back(new testsupport::ChildProcess(testsupport::HelperPath("SmartListHost"),
            {"churn", fTemp, "host" + std::to_string(host), "4"}));
        for (int i = 0; i < 4; i += 2)
            wanted.insert(fTemp + "/host" + std::to_string(host) + "-" + std::to_string(i));
    }
    for (auto& host : hosts)
        ASSERT_TRUE(host->WaitForReady(60000));
    for (auto& host : hosts)
        ASSERT_TRUE(host->WriteLine("go"));
    std::vector<std::unique_ptr<GCPTSmartPathName>> mine;
    for (int i = 0; i < 3; ++i) {
        const std::string path = fTemp + "/Mine" + std::to_string(i) + ".pdf";
        mine.emplace_back(new GCPTSmartPathName(Path(path)));
        wanted.insert(path);
    }
    for (auto& host : hosts)
        ASSERT_TRUE(host->WaitForLine("DONE", 120000));

    late.Kill(SIGCONT);
    pause.Release();
    ASSERT_TRUE(late.WaitForLine("LISTED", 60000));
    wanted.insert(fTemp + "/Late");
    std::multiset<std::string> paths = ListedPaths();
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), wanted);
    EXPECT_EQ(paths.size(), wanted.size());

    ASSERT_TRUE(late.WriteLine("drop"));
    ASSERT_TRUE(late.WaitForLine("DROPPED", 60000));
    wanted.erase(fTemp + "/Late");
    paths = ListedPaths();
    EXPECT_EQ(std::multiset<std::string>(wanted.begin(), wanted.end()), paths);

    // Killed, the hosts leave their folders; the next start takes them.
    late.Kill(SIGKILL);
    for (auto& host : hosts)
        host->Kill(SIGKILL);
    mine.clear();
    ExpectTheNextStartRemoves(wanted);
}

// The same for the whole file a host writes at its end (its other groups
// are its own): paused with the list's lock held and the file's list read,
// and hanging, while this process lists items and another host makes
// folders through the list; written late, the file holds the hanging host's
// setting and every entry listed meanwhile.
TEST_F(ToolsLayerTest, TheFileWrittenWholeAtTheEndKeepsTheEntriesOthersListedMeanwhile)
{
    Start();
    testsupport::PauseListener pause(fSandbox.Path("list.sock"), GCPTSmartFileList::GetPauseSettingName(), "LIST");
    ASSERT_TRUE(pause.IsListening());
    testsupport::ChildProcess ending(testsupport::HelperPath("SmartListHost"), {"shutdown", fTemp, pause.GetPath()});
    ASSERT_TRUE(ending.WaitForReady(60000));
    ASSERT_TRUE(ending.WriteLine("go"));
    ASSERT_EQ(pause.WaitForPause(60000), ending.Pid());
    pause.Close();
    ending.Kill(SIGSTOP);

    testsupport::ChildProcess host(testsupport::HelperPath("SmartListHost"), {"churn", fTemp, "host", "4"});
    ASSERT_TRUE(host.WaitForReady(60000));
    ASSERT_TRUE(host.WriteLine("go"));
    std::set<std::string> wanted = {fTemp + "/host-0", fTemp + "/host-2"};
    std::vector<std::unique_ptr<GCPTSmartPathName>> mine;
    for (int i = 0; i < 2; ++i) {
        const std::string path = fTemp + "/Mine" + std::to_string(i);
        mine.emplace_back(new GCPTSmartPathName(Path(path)));
        ASSERT_EQ(mine.back()->MakeFolder(), 0);
        wanted.insert(path);
    }
    ASSERT_TRUE(host.WaitForLine("DONE", 120000));

    ending.Kill(SIGCONT);
    pause.Release();
    ASSERT_TRUE(ending.WaitForLine("DONE", 60000));
    EXPECT_EQ(ending.Wait(60000), 0);
    const std::string text = FileText(testsupport::ReadFile(fPrefFile));
    EXPECT_NE(text.find("\"General\"\r#BEGINDICT\r\"UnitV3\" \"cm\"\r#ENDDICT\r"), std::string::npos) << text;
    std::multiset<std::string> paths = ListedPaths();
    EXPECT_EQ(std::multiset<std::string>(wanted.begin(), wanted.end()), paths);

    host.Kill(SIGKILL);
    EXPECT_EQ(host.Wait(), 128 + SIGKILL);
    mine.clear();
    ExpectTheNextStartRemoves(wanted);
}

TEST_F(ToolsLayerTest, TheLayerCountsItsStartsAndNeverGoesBelowZero)
{
    Start({{"MaxCount", "1"}, {"FilePathName_1", fTemp + "/First.pdf"}});
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 1);
    EXPECT_EQ(GPPPrinterProcessorLayer::GetInitializeCount(), 1);
    ASSERT_NE(GCPTDEZarizoToolsLayer::GetLocale(), nullptr);

    // A second start neither cleans up again nor makes a second locale.
    const GCPTApplicationLocale* locale = GCPTDEZarizoToolsLayer::GetLocale();
    testsupport::WriteFile(fTemp + "/Second.pdf", "");
    WriteList(fPrefFile, {{"MaxCount", "1"}, {"FilePathName_1", fTemp + "/Second.pdf"}});
    ASSERT_TRUE(GCPTDEZarizoToolsLayer::Initialize());
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 2);
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetLocale(), locale);
    EXPECT_TRUE(fs::exists(fTemp + "/Second.pdf"));
    GCPTDEZarizoToolsLayer::Finalize();
    EXPECT_TRUE(fs::exists(fTemp + "/Second.pdf"));
    EXPECT_NE(GCPTDEZarizoToolsLayer::GetLocale(), nullptr);

    GCPTDEZarizoToolsLayer::Finalize();
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 0);
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetLocale(), nullptr);
    EXPECT_EQ(GPPPrinterProcessorLayer::GetInitializeCount(), 0);
    EXPECT_FALSE(fs::exists(fTemp + "/Second.pdf"));

    // Surplus ends change nothing; the next start starts.
    GCPTDEZarizoToolsLayer::Finalize();
    GCPTSmartPathName::Finalize();
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 0);
    EXPECT_EQ(GCPTSmartPathName::GetInitializeCount(), 0);
    ASSERT_TRUE(GCPTDEZarizoToolsLayer::Initialize());
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 1);
    EXPECT_EQ(GCPTSmartPathName::GetInitializeCount(), 1);
    EXPECT_EQ(GPPPrinterProcessorLayer::GetInitializeCount(), 1);
    EXPECT_NE(GCPTDEZarizoToolsLayer::GetLocale(), nullptr);
}

void FailAtPreferences(int step, bool done)
{
    if (step == GBasicFrameworkCoreLayer::cPreferencesStep && !done)
        throw std::runtime_error("preferences refused");
}

TEST_F(ToolsLayerTest, AFailedStartLeavesNothingStartedAndTheNextStartTriesAgain)
{
    GBasicFrameworkCoreLayer::SetStepProbeForTest(&FailAtPreferences);
    EXPECT_THROW(GCPTDEZarizoToolsLayer::Initialize(), std::runtime_error);
    GBasicFrameworkCoreLayer::SetStepProbeForTest(nullptr);
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 0);
    EXPECT_EQ(GBasicFrameworkCoreLayer::GetInitializeCount(), 0);
    EXPECT_EQ(GPPPrinterProcessorLayer::GetInitializeCount(), 0);
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetLocale(), nullptr);

    Start();
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetInitializeCount(), 1);
    EXPECT_EQ(GPPPrinterProcessorLayer::GetInitializeCount(), 1);
    EXPECT_NE(GCPTDEZarizoToolsLayer::GetLocale(), nullptr);
}

TEST_F(ToolsLayerTest, TheExportTextsAreThereInEnglish)
{
    Start();
    struct {
        int id;
        const char* text;
    } texts[] = {
        {30060000, "Can't acquire plug-in"},
        {30060004, "Unable to retrieve PDF setting: %1"},
        {30060009, "Unable to read job options. Reselect the job options setting under the Printer tab and "
                   "recreate the Ostrelet again."},
        {30060014, "Export to Ostrelet error"},
        {30060023, "No current book."},
    };
    for (const auto& t : texts)
        EXPECT_EQ(Text(GStringPool::GetString(GString("enUS"), t.id)), t.text) << t.id;
}

// A Qt translation file with one German text, made by the toolkit's own
// release tool; empty when the tool is missing.
std::string MakeTranslation(const std::string& folder, const std::string& name)
{
    const std::string ts = folder + "/" + name + ".ts";
    testsupport::WriteFile(ts,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"de_DE\">\n"
        "<context><name>GCSPUSaveAsQuillonPDFDialog</name><message><source>Cancel</source>"
        "<translation>Abbrechen</translation></message></context>\n</TS>\n");
    const std::string qm = folder + "/" + name + ".qm";
    const std::string command = "lrelease -silent '" + ts + "' -qm '" + qm + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !fs::exists(qm))
        return std::string();
    fs::remove(ts);
    return qm;
}

TEST_F(ToolsLayerTest, TheInterfaceLanguageBringsThePluginsTextsAndTranslation)
{
    fSandbox.SetEnv("OSTREL_LANGUAGES", "de-DE,en");
    // The host's toolkit layer has made the application by now.
    qttest::Application();
    const auto translated = [] {
        return QCoreApplication::translate("GCSPUSaveAsQuillonPDFDialog", "Cancel").toStdString();
    };

    // No translation file: nothing installed, English texts.
    Start();
    EXPECT_FALSE(GCPTDEZarizoToolsLayer::GetLocale()->HasTranslation());
    EXPECT_EQ(translated(), "Cancel");
    EXPECT_EQ(Text(GStringPool::GetString(30060014)), "Export to Ostrelet error");
    Stop();

    // A German string file and translation in the strings folder.
    testsupport::WriteFile(fStrings + "/CSP_deDE.lng",
                           "StringTable deDE MacRomanEncoding\nString 30060014, \"Fehler beim Export\"\n");
    if (MakeTranslation(fStrings, "Plugin_deDE").empty())
        GTEST_SKIP() << "lrelease is not installed";
    Start();
    EXPECT_TRUE(GCPTDEZarizoToolsLayer::GetLocale()->HasTranslation());
    EXPECT_EQ(translated(), "Abbrechen");
    EXPECT_EQ(Text(GStringPool::GetLanguage()), "deDE");
    EXPECT_EQ(Text(GStringPool::GetString(30060014)), "Fehler beim Export");
    // Texts the file lacks stay English.
    EXPECT_EQ(Text(GStringPool::GetString(30060001)), "No current document");
    Stop();
    // The translation goes with the layer.
    EXPECT_EQ(translated(), "Cancel");
}

} // namespace
