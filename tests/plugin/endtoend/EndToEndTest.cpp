// test-resource-lock: GIPC_PP
// The whole system from the outside, with real processes: the stand-in host
// program loads the plug-in module, runs a command on its documents or
// books, and the export dialog is answered from a script; the test Ostrelet
// (tools/PrinterProcessor) logs the job records it receives; the PDFs are
// read back with Debian's own PDF tools. Each case has a sandbox of its own
// (HOME, the root temporary folder, the shared-memory names), and every
// process it starts is ended and reaped.
#include "ChildProcess.h"
#include "CommaLocale.h"
#include "GBasicFrameworkCoreLayer.h"
#include "GPPActorRegistry.h"
#include "GPPSettings.h"
#include "OstreletLog.h"
#include "PauseListener.h"
#include "PdfProbes.h"
#include "Sandbox.h"
#include "TextProbes.h"
#include "ZipFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ChildProcess;
using testsupport::ReadFile;
using testsupport::WriteFile;

const char cLaunchManually[] = "Unable to automatically launch Ostrelet. Launch the Ostrelet manually and try again.";
const char cExportErrorTitle[] = "Export to Ostrelet error";

std::string LogonName()
{
    const passwd* user = ::getpwuid(::geteuid());
    return user ? user->pw_name : "";
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Runs a program to its end and gives its standard output and standard
// error, in the order written; a file-size limit (bytes; 0: none) is the
// program's own.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string& output,
    unsigned long long fileSizeLimit = 0)
{
    return testsupport::RunToEnd(program, args, output, 60000, fileSizeLimit);
}

// The stand-in host's exit statuses.
enum HostStatus { kExported = 0, kBadInput = 1, kNotAsScripted = 3, kCancelled = 4, kPlugInError = 5 };

struct HostRun {
    int fStatus = -1;
    QJsonObject fTranscript;
    std::string fOutput;

    QJsonArray List(const char* name) const { return fTranscript.value(name).toArray(); }
    // The texts of one field over a list's entries.
    QStringList Texts(const char* list, const char* field) const
    {
        QStringList texts;
        for (const QJsonValue& entry : List(list))
            texts << entry.toObject().value(field).toString();
        return texts;
    }
};

class EndToEndTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        fGlobalTemp = fSandbox.Path("global temp");
        fDocuments = fSandbox.Path("documents");
        ASSERT_EQ(::mkdir(fGlobalTemp.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(fDocuments.c_str(), 0755), 0);
        const std::string runtime = fSandbox.Path("runtime");
        ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
        fSandbox.SetEnv("OSTREL_GLOBAL_TEMP", fGlobalTemp);
        fSandbox.SetEnv("XDG_RUNTIME_DIR", runtime);
        fSandbox.SetEnv("QT_QPA_PLATFORM", "offscreen");
        fSandbox.SetEnv("LANGUAGE", "en");
        fSandbox.SetEnv("OSTREL_LANGUAGES", "en");
    }

    void TearDown() override { StopOstrelet(); }

    // The Ostrelets' registry entries, files and archives, by the world tool.
    void BuildWorld(const std::vector<std::string>& args)
    {
        std::string output;
        ASSERT_EQ(RunProgram(OSTRELET_WORLD_PATH, args, output), 0) << output;
    }

    // The same, giving the native path of each Ostrelet's context archive.
    std::vector<std::string> BuildWorldArchives(const std::vector<std::string>& args)
    {
        std::string output;
        EXPECT_EQ(RunProgram(OSTRELET_WORLD_PATH, args, output), 0) << output;
        std::vector<std::string> archives;
        for (const QString& line : Q(output).split('\n')) {
            const QStringList fields = line.split('\t');
            if (fields.size() == 4 && fields[0] == "OSTRELET")
                archives.push_back(fields[3].toStdString());
        }
        return archives;
    }

    // What the global temporary folder holds at its top: after an export only
    // the user's output folder, never an extraction folder.
    std::set<std::string> GlobalTempItems() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(fGlobalTemp))
            names.insert(entry.path().filename().string());
        return names;
    }

    void StartOstrelet()
    {
        fOstreletLog = fSandbox.Path("ostrelet" + std::to_string(++fOstrelets) + ".log");
        fOstrelet.reset(new ChildProcess(PRINTER_PROCESSOR_PATH, {"--log", fOstreletLog, "--tick-ms", "5"}));
        ASSERT_TRUE(testsupport::WaitUntilReady(*fOstrelet));
    }

    // Ends the Ostrelet (it takes what is queued first) and gives its job
    // records.
    std::vector<std::vector<std::string>> StopOstrelet()
    {
        if (!fOstrelet)
            return {};
        fOstrelet->Kill(SIGTERM);
        EXPECT_EQ(fOstrelet->Wait(20000), 0);
        fOstrelet.reset();
        std::vector<std::vector<std::string>> jobs;
        for (const auto& record : testsupport::OstreletLogRecords(ReadFile(fOstreletLog))) {
            if (!record.empty() && record[0] == "145")
                jobs.push_back(record);
        }
        return jobs;
    }

    // A document file for the host and the document file itself.
    std::string Document(const std::string& name, const std::string& settings)
    {
        const std::string ini = fDocuments + "/" + name + ".ini";
        EXPECT_TRUE(WriteFile(ini, "[document]\nname=" + name + "\n" + settings));
        EXPECT_TRUE(WriteFile(fDocuments + "/" + name, "document " + name + "\n"));
        return ini;
    }

    std::string Book(const std::string& name, const std::string& settings)
    {
        const std::string ini = fDocuments + "/" + name + ".ini";
        EXPECT_TRUE(WriteFile(ini, "[book]\nname=" + name + "\n" + settings));
        EXPECT_TRUE(WriteFile(fDocuments + "/" + name, "book " + name + "\n"));
        return ini;
    }

    // The host's switches for one run: the script and the transcript go
    // into files of their own.
    std::vector<std::string> HostArgs(const std::vector<std::string>& args, const std::string& script,
        std::string& transcript)
    {
        ++fRuns;
        const std::string scriptPath = fSandbox.Path("script" + std::to_string(fRuns) + ".txt");
        transcript = fSandbox.Path("transcript" + std::to_string(fRuns) + ".json");
        EXPECT_TRUE(WriteFile(scriptPath, script));
        std::vector<std::string> all = {"--plugin", OSTREL_PLUGIN_MODULE, "--script", scriptPath, "--transcript",
            transcript, "--timeout", "90"};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    static QJsonObject ReadTranscript(const std::string& transcript)
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(transcript))).object();
    }

    // Runs the host to its end; with a `wrapper`, the host is started by
    // that program, given the host's path and switches after its own.
    HostRun RunHost(const std::vector<std::string>& args, const std::string& script, unsigned long long fileSizeLimit = 0,
        const std::vector<std::string>& wrapper = {})
    {
        std::string transcript;
        std::vector<std::string> all = HostArgs(args, script, transcript);
        HostRun run;
        if (wrapper.empty()) {
            run.fStatus = RunProgram(STANDIN_HOST_PATH, all, run.fOutput, fileSizeLimit);
        } else {
            std::vector<std::string> wrapped(wrapper.begin() + 1, wrapper.end());
            wrapped.push_back(STANDIN_HOST_PATH);
            wrapped.insert(wrapped.end(), all.begin(), all.end());
            run.fStatus = RunProgram(wrapper[0], wrapped, run.fOutput, fileSizeLimit);
        }
        run.fTranscript = ReadTranscript(transcript);
        EXPECT_FALSE(run.fTranscript.isEmpty()) << run.fOutput;
        return run;
    }

    // A host left running: one whose script holds its dialog ("hold") says
    // "HOLDING" once the plug-in has the Ostrelet's job options out.
    struct RunningHost {
        std::unique_ptr<ChildProcess> fProcess;
        std::string fTranscript;
    };
    RunningHost StartHost(const std::vector<std::string>& args, const std::string& script)
    {
        RunningHost host;
        const std::vector<std::string> all = HostArgs(args, script, host.fTranscript);
        host.fProcess.reset(new ChildProcess(STANDIN_HOST_PATH, all));
        return host;
    }
    static HostRun FinishHost(RunningHost& host)
    {
        HostRun run;
        run.fStatus = host.fProcess->Wait(120000);
        run.fTranscript = ReadTranscript(host.fTranscript);
        EXPECT_FALSE(run.fTranscript.isEmpty());
        return run;
    }

    // The extraction folders right below the root temporary folder (five
    // digits each).
    std::set<std::string> ExtractionFolders() const
    {
        std::set<std::string> names;
        for (const std::string& name : GlobalTempItems()) {
            if (IsExtractionFolderName(name))
                names.insert(name);
        }
        return names;
    }
    static bool IsExtractionFolderName(const std::string& name)
    {
        return name.size() == 5 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    // Where the plug-in puts an Ostrelet's exports.
    std::string OutputFolder(const std::string& ostrelet) const
    {
        return fGlobalTemp + "/" + LogonName() + "/" + ostrelet;
    }

    // The plug-in's list of items to delete, key by key, as its preference
    // file (UTF-16 with a byte-order mark, CR line ends) holds it.
    std::map<std::string, std::string> ListedItems() const
    {
        const std::string bytes = ReadFile(
            fSandbox.Home() + "/Library/Preferences/Brevane Prefs Folder/Ostrel_CC2023_InDesign/OstrelPlugins.pref");
        const QString text = QString::fromUtf16(
            reinterpret_cast<const ushort*>(bytes.data()), static_cast<int>(bytes.size() / 2));
        std::map<std::string, std::string> items;
        const QString begin = "\"SmartFileList\"\r#BEGINDICT\r";
        const int at = text.indexOf(begin);
        if (at < 0)
            return items;
        const int end = text.indexOf("#ENDDICT", at);
        for (const QString& line : text.mid(at + begin.size(), end - at - begin.size()).split('\r')) {
            const int split = line.indexOf("\" \"");
            if (line.size() > 4 && split > 0)
                items[line.mid(1, split - 1).toStdString()] = line.mid(split + 3, line.size() - split - 4).toStdString();
        }
        items.erase("MaxCount");
        return items;
    }

    // Puts the list of items to delete into the plug-in's preference file,
    // as a damaged, edited or older file may hold it: UTF-16 with a
    // byte-order mark, CR line ends.
    void WriteListedItems(const std::vector<std::string>& paths) const
    {
        QString text = "#BEGINPREFS\r\r\"SmartFileList\"\r#BEGINDICT\r";
        text += "\"MaxCount\" \"" + QString::number(paths.size()) + "\"\r";
        for (size_t i = 0; i < paths.size(); ++i)
            text += "\"FilePathName_" + QString::number(i + 1) + "\" \"" + Q(paths[i]) + "\"\r";
        text += "#ENDDICT\r\r#ENDPREFS\r";
        std::string bytes = "\xFF\xFE";
        for (const QChar c : text) {
            bytes.push_back(static_cast<char>(c.unicode() & 0xFF));
            bytes.push_back(static_cast<char>(c.unicode() >> 8));
        }
        const std::string folder = fSandbox.Home() + "/Library/Preferences/Brevane Prefs Folder/Ostrel_CC2023_InDesign";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(WriteFile(folder + "/OstrelPlugins.pref", bytes));
    }

    // The page count and the page texts of a PDF, by Debian's PDF tools; the
    // PDF must pass qpdf's check.
    void ReadPdf(const std::string& pdf, int& pages, std::vector<std::string>& texts)
    {
        std::string output;
        ASSERT_EQ(RunProgram("/usr/bin/qpdf", {"--check", pdf}, output), 0) << output;
        ASSERT_EQ(RunProgram("/usr/bin/pdfinfo", {pdf}, output), 0) << output;
        const size_t at = output.find("\nPages:");
        ASSERT_NE(at, std::string::npos) << output;
        pages = std::stoi(output.substr(at + 7));
        texts.clear();
        for (int page = 1; page <= pages; ++page) {
            const std::string number = std::to_string(page);
            ASSERT_EQ(RunProgram("/usr/bin/pdftotext", {"-f", number, "-l", number, pdf, "-"}, output), 0);
            QString text = Q(output).simplified();
            texts.push_back(text.toStdString());
        }
    }

    std::string fGlobalTemp;
    std::string fDocuments;
    std::string fOstreletLog;
    std::unique_ptr<ChildProcess> fOstrelet;
    int fRuns = 0;
    int fOstrelets = 0;
};

TEST_F(EndToEndTest, DocumentExportWritesThePdfAndHandsItToTheOstrelet)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    StartOstrelet();
    const std::string document = Document("Report.indd", "pages=3\n");

    const HostRun run = RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\n");
    EXPECT_EQ(run.fStatus, 0);

    // The host's view: both commands registered in their menus, the document
    // command enabled with its shortcut, the modal state given back.
    EXPECT_EQ(run.Texts("registrations", "action"), (QStringList {"0x198C04", "0x198C06"}));
    EXPECT_EQ(run.Texts("registrations", "area"), (QStringList {"KBSCE File menu", "KBSCE Palette Menus: Book: "}));
    EXPECT_EQ(run.Texts("menu_items", "menu"), (QStringList {"Main:&File", "BookPanelPopup"}));
    const QJsonArray states = run.List("action_states");
    ASSERT_GE(states.size(), 2);
    EXPECT_TRUE(states[0].toObject().value("enabled").toBool());
    EXPECT_EQ(states[0].toObject().value("name").toString(), "Export to Ostrelet...");
    EXPECT_FALSE(states[1].toObject().value("enabled").toBool());
    EXPECT_TRUE(run.Texts("shortcuts", "text").contains("Opt+Shift+E"));
    const QJsonObject modal = run.fTranscript.value("modal").toObject();
    EXPECT_GE(modal.value("acquired").toInt(), 1);
    EXPECT_EQ(modal.value("acquired").toInt(), modal.value("released").toInt());
    EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();

    // One export command with the Ostrelet's job options, all pages.
    const QJsonArray commands = run.List("commands");
    ASSERT_EQ(commands.size(), 1);
    const QJsonObject command = commands[0].toObject();
    EXPECT_EQ(command.value("class").toInt(), 9477);
    EXPECT_EQ(command.value("job_options").toArray().size(), 1);
    EXPECT_EQ(command.value("pages").toArray(), (QJsonArray {1, 2, 3}));

    const std::string pdf = OutputFolder("Proof Desk") + "/Report.pdf";
    EXPECT_EQ(command.value("output").toString().toStdString(), pdf);
    int pages = 0;
    std::vector<std::string> texts;
    ReadPdf(pdf, pages, texts);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(texts, (std::vector<std::string> {"Report.indd page 1", "Report.indd page 2", "Report.indd page 3"}));

    const auto jobs = StopOstrelet();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_GE(jobs[0].size(), 9u);
    EXPECT_EQ(jobs[0][2], LogonName());
    EXPECT_EQ(jobs[0][3], pdf);
    EXPECT_EQ(jobs[0][4], "Proof Desk");
    EXPECT_EQ(jobs[0][8], "valid");
}

TEST_F(EndToEndTest, BookExportTakesTheDocumentsSelectedInTheBookPanel)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    StartOstrelet();
    Document("Intro.indd", "pages=2\n");
    Document("Prices.indd", "pages=1\n");
    Document("Index.indd", "pages=2\n");
    const std::string book = Book("Catalog.indb",
        "documents=Intro.indd.ini, Prices.indd.ini, Index.indd.ini\n"
        "selection=Prices.indd.ini, Index.indd.ini\n"
        "open=Intro.indd.ini\n");

    const HostRun run = RunHost({"--book", book, "--command", "book"}, "dialog choose \"Proof Desk\" ok\n");
    EXPECT_EQ(run.fStatus, 0);
    EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
    // The book command is enabled, and its dialog offers no page range.
    EXPECT_TRUE(run.List("action_states")[1].toObject().value("enabled").toBool());
    ASSERT_EQ(run.List("dialogs").size(), 1);
    EXPECT_FALSE(run.List("dialogs")[0].toObject().value("range_enabled").toBool(true));
    // Every document is checked for fonts; those the host had closed are
    // closed again, the open one stays open.
    EXPECT_EQ(run.Texts("opened", "document"), (QStringList {"Prices.indd", "Index.indd"}));
    EXPECT_EQ(run.Texts("closed", "document"), (QStringList {"Prices.indd", "Index.indd"}));

    QJsonObject export_;
    for (const QJsonValue& command : run.List("commands")) {
        if (command.toObject().value("class").toInt() == 65563)
            export_ = command.toObject();
    }
    ASSERT_FALSE(export_.isEmpty());
    EXPECT_FALSE(export_.value("whole_book").toBool(true));
    EXPECT_TRUE(export_.value("current_book_is_target").toBool());
    EXPECT_EQ(export_.value("documents").toArray(), (QJsonArray {"Prices.indd", "Index.indd"}));

    const std::string pdf = OutputFolder("Proof Desk") + "/Catalog.pdf";
    int pages = 0;
    std::vector<std::string> texts;
    ReadPdf(pdf, pages, texts);
    EXPECT_EQ(texts, (std::vector<std::string> {"Prices.indd page 1", "Index.indd page 1", "Index.indd page 2"}));

    const auto jobs = StopOstrelet();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0][3], pdf);
}

TEST_F(EndToEndTest, PageRangeExportsThePagesItNamesAndRefusesOthers)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    StartOstrelet();
    const std::string document = Document("Report.indd", "pages=5\n");

    const HostRun run = RunHost({"--document", document}, "dialog choose \"Proof Desk\" range 2-3,5 ok\n");
    EXPECT_EQ(run.fStatus, 0);
    EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
    int pages = 0;
    std::vector<std::string> texts;
    ReadPdf(OutputFolder("Proof Desk") + "/Report.pdf", pages, texts);
    EXPECT_EQ(texts, (std::vector<std::string> {"Report.indd page 2", "Report.indd page 3", "Report.indd page 5"}));

    // A page the document does not have: the toolkit's "Pages" in the
    // plug-in's error frame, and nothing more is written or sent.
    const HostRun refused = RunHost({"--document", document}, "dialog choose \"Proof Desk\" range 7 ok\nbox ok\n");
    EXPECT_EQ(refused.fStatus, kPlugInError);
    EXPECT_NE(refused.fOutput.find("Plug-in Error: Pages"), std::string::npos) << refused.fOutput;
    EXPECT_EQ(refused.Texts("boxes", "text"), (QStringList {"Plug-in Error: Pages"}));
    EXPECT_EQ(refused.Texts("boxes", "title"), (QStringList {cExportErrorTitle}));
    EXPECT_TRUE(refused.List("commands").isEmpty());
    EXPECT_EQ(StopOstrelet().size(), 1u);
}

// The Ostrelet's own settings become the export preferences on top of its
// job options; with spreads the PDF holds a page per spread.
TEST_F(EndToEndTest, TheOstreletsSettingsShapeTheExportAndSpreadsArePagedTogether)
{
    BuildWorld({"--ostrelet", "Spread Desk", "--build", "637640", "--setting", "UserSettings=false", "--setting",
        "PrintSpreads=true", "--setting", "BleedChoice=BleedValueSet", "--setting", "BleedTopValue=3.000000",
        "--setting", "MarkWeight=MarkWeight050"});
    StartOstrelet();
    const std::string document = Document("Report.indd", "pages=5\n");

    const HostRun run = RunHost({"--document", document}, "dialog choose \"Spread Desk\" ok\n");
    EXPECT_EQ(run.fStatus, 0);
    EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
    ASSERT_EQ(run.List("commands").size(), 1);
    const QJsonObject command = run.List("commands")[0].toObject();
    EXPECT_TRUE(command.value("spreads").toBool());
    const QJsonObject prefs = command.value("prefs").toObject();
    EXPECT_EQ(prefs.value("Spreads").toDouble(), 1.0);
    EXPECT_EQ(prefs.value("UseDocumentBleed").toDouble(-1), 0.0);
    EXPECT_EQ(prefs.value("BleedTop").toDouble(), 3.0);
    EXPECT_EQ(prefs.value("MarkWeight").toDouble(), 0.5);

    int pages = 0;
    std::vector<std::string> texts;
    ReadPdf(OutputFolder("Spread Desk") + "/Report.pdf", pages, texts);
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Report.indd page 1");
    for (const char* page : {"Report.indd page 2", "Report.indd page 3"})
        EXPECT_NE(texts[1].find(page), std::string::npos) << texts[1];
    for (const char* page : {"Report.indd page 4", "Report.indd page 5"})
        EXPECT_NE(texts[2].find(page), std::string::npos) << texts[2];
    EXPECT_EQ(StopOstrelet().size(), 1u);
}

// Ostrelets before build 637640 get the package as a plain path, later ones
// (and build 666) as a file URL marked as an InDesign package.
TEST_F(EndToEndTest, PackageGoesWithThePdfAsPathOrFileURLByTheOstreletsBuild)
{
    const struct {
        const char* name;
        const char* build;
        bool url;
    } cases[] = {
        {"Old Desk", "637639", false},
        {"New Desk", "637640", true},
        {"Special Desk", "666", true},
    };
    std::vector<std::string> world;
    for (const auto& c : cases) {
        world.insert(world.end(), {"--ostrelet", c.name, "--build", c.build, "--setting", "UserSettings=true",
                                      "--setting", "IncludeFilePackage=false"});
    }
    BuildWorld(world);
    const std::string document = Document("Report.indd", "pages=2\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartOstrelet();
        const HostRun run = RunHost(
            {"--document", document}, std::string("dialog choose \"") + c.name + "\" package on ok\n");
        EXPECT_EQ(run.fStatus, 0);
        EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
        const std::string folder = OutputFolder(c.name) + "/Report Folder";
        const QDir package(Q(folder));
        EXPECT_TRUE(package.exists("Report.indd"));
        EXPECT_TRUE(package.exists("Fonts"));
        EXPECT_TRUE(package.exists("Links"));
        EXPECT_TRUE(package.exists("Instructions.txt"));

        const auto jobs = StopOstrelet();
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(jobs[0][3], OutputFolder(c.name) + "/Report.pdf");
        QString announced = Q(jobs[1][3]);
        if (c.url) {
            const QUrl url(announced);
            EXPECT_EQ(url.scheme(), "file");
            EXPECT_EQ(url.query(), "isinddpkg=true");
            announced = url.toLocalFile();
        }
        while (announced.endsWith('/'))
            announced.chop(1);
        EXPECT_EQ(announced.toStdString(), folder);
    }
}

// A book's package holds the book file and its documents, without a report.
TEST_F(EndToEndTest, BookPackageHoldsTheBookAndItsDocuments)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637639", "--setting", "UserSettings=true", "--setting",
        "IncludeFilePackage=true"});
    StartOstrelet();
    Document("Intro.indd", "pages=1\n");
    Document("Index.indd", "pages=1\n");
    const std::string book = Book("Catalog.indb", "documents=Intro.indd.ini, Index.indd.ini\n");

    const HostRun run = RunHost({"--book", book}, "dialog choose \"Proof Desk\" ok\n");
    EXPECT_EQ(run.fStatus, 0);
    EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
    // The Ostrelet's own package choice is the box's state.
    EXPECT_TRUE(run.List("dialogs")[0].toObject().value("package_sent").toBool());
    const std::string folder = OutputFolder("Proof Desk") + "/Catalog Folder";
    const QDir package(Q(folder));
    for (const char* item : {"Catalog.indb", "Intro.indd", "Index.indd", "Fonts", "Links"})
        EXPECT_TRUE(package.exists(item)) << item;
    EXPECT_FALSE(package.exists("Instructions.txt"));

    const auto jobs = StopOstrelet();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0][3], OutputFolder("Proof Desk") + "/Catalog.pdf");
    QString announced = Q(jobs[1][3]);
    while (announced.endsWith('/'))
        announced.chop(1);
    EXPECT_EQ(announced.toStdString(), folder);
}

// Names are Unicode from the INI files to the PDF, its title, its page
// texts, the package and the job record.
TEST_F(EndToEndTest, NamesBeyondAsciiReachThePdfThePackageAndTheJob)
{
    const std::string ostrelet = "Prüfstand – 東京";
    BuildWorld({"--ostrelet", ostrelet, "--build", "637639", "--setting", "UserSettings=true", "--setting",
        "IncludeFilePackage=true"});
    StartOstrelet();
    const std::string document = Document("Übersicht – 東京.indd", "pages=2\n");
    Document("Anhang – Ärger.indd", "pages=1\n");
    const std::string book = Book("Katalog – 東京.indb", "documents=Übersicht – 東京.indd.ini, Anhang – Ärger.indd.ini\n");

    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string base;
        std::string title;
        std::vector<std::string> texts;
        std::vector<std::string> packaged;
    } cases[] = {
        {"document", {"--document", document}, "Übersicht – 東京", "Übersicht – 東京.indd",
            {"Übersicht – 東京.indd page 1", "Übersicht – 東京.indd page 2"}, {"Übersicht – 東京.indd"}},
        {"book", {"--book", book}, "Katalog – 東京", "Katalog – 東京.indb",
            {"Übersicht – 東京.indd page 1", "Übersicht – 東京.indd page 2", "Anhang – Ärger.indd page 1"},
            {"Katalog – 東京.indb", "Übersicht – 東京.indd", "Anhang – Ärger.indd"}},
    };
    size_t jobCount = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun run = RunHost(c.args, "dialog choose \"" + ostrelet + "\" ok\n");
        EXPECT_EQ(run.fStatus, kExported) << run.fOutput;
        EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
        EXPECT_EQ(run.List("dialogs")[0].toObject().value("chosen").toString().toStdString(), ostrelet);

        const std::string pdf = OutputFolder(ostrelet) + "/" + c.base + ".pdf";
        int pages = 0;
        std::vector<std::string> texts;
        ReadPdf(pdf, pages, texts);
        EXPECT_EQ(texts, c.texts);
        std::string info;
        ASSERT_EQ(RunProgram("/usr/bin/pdfinfo", {pdf}, info), 0);
        const QString title = Q(info).section('\n', 0, 0);
        EXPECT_EQ(title.section(':', 0, 0), "Title");
        EXPECT_EQ(title.section(':', 1).trimmed().toStdString(), c.title) << info;

        const std::string folder = OutputFolder(ostrelet) + "/" + c.base + " Folder";
        for (const std::string& item : c.packaged)
            EXPECT_TRUE(QFileInfo(Q(folder + "/" + item)).isFile()) << folder << "/" << item;
        jobCount += 2;
    }

    const auto jobs = StopOstrelet();
    ASSERT_EQ(jobs.size(), jobCount);
    for (size_t index = 0; index < jobs.size(); ++index) {
        const auto& c = cases[index / 2];
        const std::string announced = OutputFolder(ostrelet) + "/" + c.base + (index % 2 ? " Folder" : ".pdf");
        std::string path = jobs[index][3];
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        EXPECT_EQ(path, announced);
        EXPECT_EQ(jobs[index][4], ostrelet);
        EXPECT_EQ(jobs[index][8], "valid");
    }
}

// What the host's exit status says, for each way an export can end
// without a PDF.
TEST_F(EndToEndTest, TheExitStatusTellsAnExportFromACancelAndAnError)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    const std::string document = Document("Report.indd", "pages=2\n");
    const struct {
        const char* what;
        bool ostrelet;
        std::string script;
        int status;
        const char* result;
        const char* stderrText;
    } cases[] = {
        {"exported", true, "dialog choose \"Proof Desk\" ok\n", kExported, "ok", nullptr},
        {"dialog cancelled", true, "dialog cancel\n", kCancelled, "cancelled", nullptr},
        {"no Ostrelet running", false, "dialog choose \"Proof Desk\" ok\nbox ok\n", kPlugInError,
            "the plug-in reported an error", cLaunchManually},
        {"refused page range", true, "dialog choose \"Proof Desk\" range 3 ok\nbox ok\n", kPlugInError,
            "the plug-in reported an error", "Plug-in Error: Pages"},
        {"a step left over", true, "dialog cancel\nbox ok\n", kNotAsScripted,
            "the command did not run as the script says", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ostrelet)
            StartOstrelet();
        const HostRun run = RunHost({"--document", document}, c.script);
        EXPECT_EQ(run.fStatus, c.status) << run.fOutput;
        EXPECT_EQ(run.fTranscript.value("result").toString().toStdString(), c.result);
        if (c.stderrText)
            EXPECT_NE(run.fOutput.find(std::string("the plug-in reported: ") + cExportErrorTitle + ": " + c.stderrText),
                std::string::npos)
                << run.fOutput;
        else
            EXPECT_EQ(run.fOutput.find("the plug-in reported"), std::string::npos) << run.fOutput;
        EXPECT_EQ(StopOstrelet().size(), c.status == kExported ? 1u : 0u);
    }
}

// A document's page size the host cannot read refuses the document before
// the plug-in is loaded: bad input, named with the file and the size as
// written, also for a document of a book; nothing is exported.
TEST_F(EndToEndTest, APageSizeTheHostCannotReadIsRefusedAsBadInput)
{
    BuildWorld({"--ostrelet", "Proof Desk"});
    StartOstrelet();
    const struct {
        const char* size;
        bool inBook;
    } cases[] = {
        {"abc", false},
        {"0x0mm", false},
        {"-5x3in", false},
        {"210x297furlongs", false},
        {"210mmx11in", false},
        {"210 x", false},
        {"8,5x11in", false}, // a decimal comma
        {"300x300in", false}, // beyond the largest page
        {"", false},
        {"0x297mm", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("size=") + c.size + (c.inBook ? " in a book" : ""));
        const std::string document = Document("Sized Über.indd", std::string("pages=1\nsize=") + c.size + "\n");
        const std::string book = Book("Sized.indb", "documents=Sized Über.indd.ini\n");
        const HostRun run = c.inBook ? RunHost({"--book", book, "--command", "book"}, "dialog choose \"Proof Desk\" ok\n")
                                     : RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\n");
        EXPECT_EQ(run.fStatus, kBadInput) << run.fOutput;
        const std::string message = "StandinHost: " + document + ": the size \"" + c.size
            + "\" is not <width>x<height> in mm, cm, in or points\n";
        EXPECT_EQ(run.fOutput, message);
        EXPECT_EQ("StandinHost: " + run.fTranscript.value("result").toString().toStdString() + "\n", message);
        EXPECT_TRUE(run.List("commands").isEmpty());
        EXPECT_TRUE(run.List("dialogs").isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(Q(OutputFolder("Proof Desk"))));
    EXPECT_TRUE(StopOstrelet().empty());
}

// A page count the host cannot read, or one far beyond any real document,
// refuses the document before the plug-in is loaded, as a bad size does:
// bad input, named with the file and the value as written, also for a
// document of a book. No pages and the largest count are documents.
TEST_F(EndToEndTest, AnUnreadableOrAbsurdPageCountIsRefusedAsBadInput)
{
    const struct {
        const char* pages;
        bool inBook;
    } cases[] = {
        {"three", false},
        {"2147483647", false},
        {"100001", false},
        {"-1", false},
        {"1.5", false},
        {"1,000", false},
        {"", false},
        {"99999999999999999999", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("pages=") + c.pages + (c.inBook ? " in a book" : ""));
        const std::string document = Document("Paged Über.indd", std::string("pages=") + c.pages + "\n");
        const std::string book = Book("Paged.indb", "documents=Paged Über.indd.ini\n");
        const HostRun run = c.inBook ? RunHost({"--book", book, "--command", "book"}, "")
                                     : RunHost({"--document", document}, "");
        EXPECT_EQ(run.fStatus, kBadInput) << run.fOutput;
        EXPECT_EQ(run.fOutput,
            "StandinHost: " + document + ": the pages \"" + c.pages
                + "\" are not a number from 0 to 100000\n");
        EXPECT_TRUE(run.List("action_states").isEmpty());
    }
    for (const char* pages : {"0", "100000"}) {
        SCOPED_TRACE(std::string("pages=") + pages);
        const HostRun run = RunHost(
            {"--document", Document("Paged.indd", std::string("pages=") + pages + "\n"), "--command", "none"},
            "");
        EXPECT_EQ(run.fStatus, kExported) << run.fOutput;
    }
}

// The archive's password from a file or from the setting the plug-in reads,
// instead of a command line any user can read: the plug-in opens the
// archive with the same setting, and not with another password.
TEST_F(EndToEndTest, TheWorldToolTakesTheArchivePasswordFromAFileOrTheSetting)
{
    const std::string passwordFile = fSandbox.Path("password.txt");
    ASSERT_TRUE(WriteFile(passwordFile, "from the file\n"));
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* worldSetting;
        const char* hostSetting;
        int status;
    } cases[] = {
        {"file", {"--password-file", passwordFile}, nullptr, "from the file", kExported},
        {"setting", {}, "from the setting", "from the setting", kExported},
        {"file before setting", {"--password-file", passwordFile}, "from the setting", "from the file", kExported},
        {"another password", {"--password-file", passwordFile}, nullptr, "not this one", kPlugInError},
    };
    const std::string document = Document("Report.indd", "pages=1\n");
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ostrelet = "Desk " + std::to_string(++number);
        std::vector<std::string> args = {"--ostrelet", ostrelet, "--guid", "GUID-PASSWORD-" + std::to_string(number)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        fSandbox.SetEnv("OSTREL_ARCHIVE_PASSWORD", c.worldSetting ? c.worldSetting : "");
        if (!c.worldSetting)
            ::unsetenv("OSTREL_ARCHIVE_PASSWORD");
        std::string output;
        ASSERT_EQ(RunProgram(OSTRELET_WORLD_PATH, args, output), 0) << output;
        EXPECT_EQ(output.find("from the"), std::string::npos) << output;

        fSandbox.SetEnv("OSTREL_ARCHIVE_PASSWORD", c.hostSetting);
        StartOstrelet();
        const HostRun run = RunHost({"--document", document}, "dialog choose \"" + ostrelet + "\" ok\n");
        EXPECT_EQ(run.fStatus, c.status) << run.fOutput;
        EXPECT_EQ(run.List("commands").size(), c.status == kExported ? 1 : 0);
        StopOstrelet();
    }
}

// The world tool run again over the same home keeps one registry entry per
// name: the same switches leave the registry's bytes as they were, other
// ones replace the entry, and the export dialog lists the Ostrelet once.
TEST_F(EndToEndTest, TheWorldToolRunAgainReplacesTheEntryOfTheSameName)
{
    const std::string registry = fSandbox.Home()
        + "/Library/Preferences/Brevane Prefs Folder/Printer Processor/BrevanePrinterProcessor.prefs";
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    const std::string first = ReadFile(registry);
    ASSERT_FALSE(first.empty());
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    EXPECT_TRUE(ReadFile(registry) == first) << "the registry's bytes changed";

    BuildWorld({"--ostrelet", "Other Desk", "--ostrelet", "Proof Desk", "--build", "637641", "--guid", "GUID-NEW"});
    {
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        {
            GPPActorRegistry actors;
            GTable<GString> names;
            actors.GetActorList(names);
            std::vector<std::string> listed;
            for (const GString& name : names)
                listed.push_back(testsupport::Text(name));
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, (std::vector<std::string> {"Other Desk", "Proof Desk"}));
            GPPSettings settings;
            ASSERT_TRUE(actors.GetActor(GString("Proof Desk"), settings));
            EXPECT_EQ(GPPSettings::GetBuildNumber(settings), 637641);
        }
        GBasicFrameworkCoreLayer::Finalize();
    }

    StartOstrelet();
    const std::string document = Document("Report.indd", "pages=1\n");
    const HostRun run = RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\n");
    EXPECT_EQ(run.fStatus, kExported) << run.fOutput;
    ASSERT_EQ(run.List("dialogs").size(), 1);
    std::vector<std::string> listed;
    for (const QJsonValue& name : run.List("dialogs")[0].toObject().value("listed").toArray())
        listed.push_back(name.toString().toStdString());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string> {"Other Desk", "Proof Desk"}));
    EXPECT_EQ(StopOstrelet().size(), 1u);
}

// The world tool called once for each Ostrelet: a new name takes an
// identifier that no entry of the registry uses and no --guid of the call
// names, so no call writes over another Ostrelet's context archive, and a
// name built again keeps its own. Each Ostrelet then exports with the job
// options and the settings of its own archive.
TEST_F(EndToEndTest, TheWorldToolCalledAgainWithANewNameLeavesTheOtherArchivesAlone)
{
    const std::vector<std::string> proof = BuildWorldArchives({"--ostrelet", "Proof Desk", "--compatibility", "1.6"});
    const std::vector<std::string> press
        = BuildWorldArchives({"--ostrelet", "Press Room", "--guid", "GUID-3", "--compatibility", "1.5"});
    const std::vector<std::string> plain = BuildWorldArchives(
        {"--ostrelet", "Ohne Einstellungen", "--no-project-prefs", "--compatibility", "1.3", "--ostrelet", "Web Desk",
            "--guid", "GUID-4", "--compatibility", "1.7"});
    const std::vector<std::string> proofAgain
        = BuildWorldArchives({"--ostrelet", "Proof Desk", "--compatibility", "1.6"});
    ASSERT_EQ(proof.size(), 1u);
    ASSERT_EQ(press.size(), 1u);
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(proofAgain.size(), 1u);
    const auto folderOf = [](const std::string& archive) {
        return std::filesystem::path(archive).parent_path().filename().string();
    };
    EXPECT_EQ(folderOf(proof[0]), "GUID-1");
    EXPECT_EQ(folderOf(press[0]), "GUID-3");
    EXPECT_EQ(folderOf(plain[0]), "GUID-2");
    EXPECT_EQ(folderOf(plain[1]), "GUID-4");
    EXPECT_EQ(proofAgain, proof);

    StartOstrelet();
    const std::string document = Document("Report.indd", "pages=1\n");
    const struct {
        const char* ostrelet;
        const char* version;
        bool settings;
    } cases[] = {
        {"Proof Desk", "1.6", true},
        {"Press Room", "1.5", true},
        {"Ohne Einstellungen", "1.3", false},
        {"Web Desk", "1.7", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ostrelet);
        const HostRun run = RunHost(
            {"--document", document}, std::string("dialog choose \"") + c.ostrelet + "\" ok\n" + (c.settings ? "" : "box ok\n"));
        EXPECT_EQ(run.fStatus, kExported) << run.fOutput;
        const QStringList boxes = run.Texts("boxes", "text");
        if (c.settings) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join("; ").toStdString();
        } else {
            EXPECT_EQ(boxes,
                (QStringList {QString("The context archive of %1 holds no plug-in settings. Click OK to export with the "
                                      "default settings (no bleed, no printer marks) or Cancel to stop.")
                                  .arg(c.ostrelet)}));
        }
        ASSERT_EQ(run.List("commands").size(), 1);
        EXPECT_EQ(run.List("commands")[0].toObject().value("pdf_version").toString(), c.version);
    }
    EXPECT_EQ(StopOstrelet().size(), 4u);
}

TEST_F(EndToEndTest, WithoutARunningOstreletTheUserIsToldToLaunchIt)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    const std::string document = Document("Report.indd", "pages=1\n");

    const HostRun run = RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\nbox ok\n");
    EXPECT_EQ(run.fStatus, kPlugInError);
    EXPECT_NE(run.fOutput.find(cLaunchManually), std::string::npos) << run.fOutput;
    EXPECT_EQ(run.fTranscript.value("result").toString(), "the plug-in reported an error");
    EXPECT_EQ(run.Texts("boxes", "text"), (QStringList {cLaunchManually}));
    EXPECT_EQ(run.Texts("boxes", "title"), (QStringList {cExportErrorTitle}));
}

TEST_F(EndToEndTest, MissingFontsStopTheExportWithTheirList)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    StartOstrelet();
    const std::string document = Document("Report.indd", "pages=2\nmissing_fonts=Minion Pro, Myriad Pro\n");

    const HostRun run = RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\nbox ok\n");
    EXPECT_EQ(run.fStatus, kPlugInError);
    EXPECT_EQ(run.Texts("boxes", "text"),
        (QStringList {"Plug-in Error: Fonts are Missing! Correct the following fonts and try again:\n"
                      "    1. Minion Pro\n"
                      "    2. Myriad Pro\n"}));
    EXPECT_FALSE(QFileInfo::exists(Q(OutputFolder("Proof Desk") + "/Report.pdf")));
    EXPECT_TRUE(run.List("commands").isEmpty());
    EXPECT_TRUE(StopOstrelet().empty());
}

TEST_F(EndToEndTest, AltOKRemovesTheOstreletForThisAndTheNextRun)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640", "--ostrelet", "Press Room", "--build", "637640"});
    const std::string document = Document("Report.indd", "pages=1\n");

    const HostRun first
        = RunHost({"--document", document}, "dialog choose \"Press Room\" remove\ndialog cancel\n");
    EXPECT_EQ(first.fStatus, kCancelled);
    EXPECT_EQ(first.fTranscript.value("result").toString(), "cancelled");
    const QJsonArray dialogs = first.List("dialogs");
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[0].toObject().value("listed").toArray(), (QJsonArray {"Press Room", "Proof Desk"}));
    EXPECT_EQ(dialogs[0].toObject().value("ok_text_while_alt").toString(), "Remove");
    EXPECT_EQ(dialogs[1].toObject().value("listed").toArray(), (QJsonArray {"Proof Desk"}));
    EXPECT_TRUE(first.List("commands").isEmpty());

    const HostRun second = RunHost({"--document", document}, "dialog cancel\n");
    EXPECT_EQ(second.fStatus, kCancelled);
    ASSERT_EQ(second.List("dialogs").size(), 1);
    EXPECT_EQ(second.List("dialogs")[0].toObject().value("listed").toArray(), (QJsonArray {"Proof Desk"}));
}

TEST_F(EndToEndTest, ChoicesAreRememberedFromOneHostRunToTheNext)
{
    BuildWorld({"--ostrelet", "Alpha Desk", "--build", "637640", "--setting", "UserSettings=true", "--setting",
        "IncludeFilePackage=false", "--ostrelet", "Proof Desk", "--build", "637640", "--setting",
        "UserSettings=true", "--setting", "IncludeFilePackage=false"});
    const std::string document = Document("Report.indd", "pages=1\n");

    const HostRun first = RunHost({"--document", document}, "dialog choose \"Proof Desk\" package on cancel\n");
    EXPECT_EQ(first.fStatus, kCancelled);
    ASSERT_EQ(first.List("dialogs").size(), 1);
    // Without a remembered choice the first Ostrelet is chosen.
    EXPECT_EQ(first.List("dialogs")[0].toObject().value("selected").toString(), "Alpha Desk");
    // The plug-in's preference file is UTF-16 with a byte-order mark.
    const std::string prefs = ReadFile(
        fSandbox.Home() + "/Library/Preferences/Brevane Prefs Folder/Ostrel_CC2023_InDesign/OstrelPlugins.pref");
    const QString prefsText = QString::fromUtf16(
        reinterpret_cast<const ushort*>(prefs.data()), static_cast<int>(prefs.size() / 2));
    EXPECT_TRUE(prefsText.contains("\"LastSelectedPDFSetting\"")) << prefsText.toStdString();
    EXPECT_TRUE(prefsText.contains("Proof Desk")) << prefsText.toStdString();

    const HostRun second = RunHost({"--document", document}, "dialog cancel\n");
    EXPECT_EQ(second.fStatus, kCancelled);
    ASSERT_EQ(second.List("dialogs").size(), 1);
    const QJsonObject dialog = second.List("dialogs")[0].toObject();
    EXPECT_EQ(dialog.value("selected").toString(), "Proof Desk");
    EXPECT_TRUE(dialog.value("package_checked").toBool());
}

// A document with unsaved changes is saved before it is exported; when the
// save fails, nothing is exported.
TEST_F(EndToEndTest, AnUnsavedDocumentIsSavedFirstOrNotExported)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    StartOstrelet();
    const struct {
        const char* settings;
        bool saved;
        QStringList boxes;
    } cases[] = {
        {"saved=false\n", true, {}},
        {"saved=false\nsave_fails=true\n", false,
            {"Plug-in Error: Unable to save current document. Save the document and try again."}},
    };
    int exported = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const std::string document = Document("Report.indd", std::string("pages=1\n") + c.settings);
        const HostRun run = RunHost(
            {"--document", document}, std::string("dialog choose \"Proof Desk\" ok\n") + (c.saved ? "" : "box ok\n"));
        EXPECT_EQ(run.fStatus, c.saved ? kExported : kPlugInError);
        const QJsonArray saves = run.List("saves");
        ASSERT_EQ(saves.size(), 1);
        EXPECT_EQ(saves[0].toObject().value("saved").toBool(), c.saved);
        EXPECT_EQ(run.Texts("boxes", "text"), c.boxes);
        EXPECT_EQ(run.List("commands").size(), c.saved ? 1 : 0);
        exported += c.saved ? 1 : 0;
    }
    EXPECT_EQ(StopOstrelet().size(), static_cast<size_t>(exported));
}

TEST_F(EndToEndTest, TheAboutCommandIsAHostAlert)
{
    const HostRun run = RunHost({"--command", "about"}, "");
    EXPECT_EQ(run.fStatus, 0);
    const QJsonArray alerts = run.List("alerts");
    ASSERT_EQ(alerts.size(), 1);
    const QJsonObject alert = alerts[0].toObject();
    EXPECT_TRUE(alert.value("message").toString().contains("Ostrel_CC2023"));
    EXPECT_TRUE(alert.value("message").toString().endsWith(",Version 23"));
    EXPECT_EQ(alert.value("buttons").toArray(), (QJsonArray {"OK", "", ""}));
    EXPECT_EQ(alert.value("default").toInt(), 1);
    EXPECT_EQ(alert.value("kind").toInt(), 1);
}

// The host never hangs on a window nobody answers: its watchdog closes it
// and the run says so; a step it cannot carry out cancels the dialog rather
// than export something the script did not ask for.
TEST_F(EndToEndTest, TheHostEndsWindowsNobodyAnswersAndStepsItCannotTake)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    const std::string document = Document("Report.indd", "pages=1\n");

    ++fRuns;
    const std::string transcript = fSandbox.Path("watched.json");
    std::string output;
    const int status = RunProgram(STANDIN_HOST_PATH,
        {"--plugin", OSTREL_PLUGIN_MODULE, "--document", document, "--show", "--timeout", "2", "--transcript", transcript},
        output);
    EXPECT_EQ(status, 3);
    EXPECT_NE(
        output.find("StandinHost: the watchdog closed the windows after 2 seconds\n"), std::string::npos)
        << output;
    const QJsonObject watched = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(transcript))).object();
    EXPECT_TRUE(watched.value("watchdog").toBool());
    EXPECT_TRUE(watched.value("commands").toArray().isEmpty());

    const HostRun refused = RunHost({"--document", document}, "dialog choose \"No Such Desk\" ok\n");
    EXPECT_EQ(refused.fStatus, kNotAsScripted);
    ASSERT_EQ(refused.List("dialogs").size(), 1);
    EXPECT_EQ(refused.List("dialogs")[0].toObject().value("problem").toString(),
        "no Ostrelet shown as \"No Such Desk\"");
    EXPECT_TRUE(refused.List("commands").isEmpty());
}

// Every run that does not go as scripted (status 3) says why on standard
// error, not only in its transcript.
TEST_F(EndToEndTest, EveryRunNotAsScriptedSaysWhyOnStandardError)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    StartOstrelet();
    const std::string document = Document("Report.indd", "pages=1\n");
    const std::string emptyBook = Book("Empty.indb", "");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string script;
        std::string reason;
    } cases[] = {
        {"an Ostrelet the dialog does not list", {"--document", document},
            "dialog choose \"No Such Desk\" ok\n",
            "the step \"dialog choose \"No Such Desk\" ok\" could not be taken: no Ostrelet shown as \"No "
            "Such "
            "Desk\""},
        {"a book with no documents", {"--book", emptyBook}, "dialog choose \"Proof Desk\" ok\n",
            "the book command is not enabled: the book has no documents"},
        {"no document for the document command", {"--book", emptyBook, "--command", "document"}, "",
            "the document command is not enabled: no document is open (--document)"},
        {"a step left over", {"--document", document}, "dialog cancel\nbox ok\n",
            "1 script step(s) left unused, from \"box ok\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun run = RunHost(c.args, c.script);
        EXPECT_EQ(run.fStatus, kNotAsScripted) << run.fOutput;
        EXPECT_NE(run.fOutput.find("StandinHost: " + c.reason + "\n"), std::string::npos) << run.fOutput;
        EXPECT_TRUE(run.List("commands").isEmpty());
    }
    EXPECT_TRUE(StopOstrelet().empty());
}

// The plug-in's texts in a second language, from the translations staged in
// its bundle: the menu, the dialog and the messages in German.
TEST_F(EndToEndTest, ASecondLanguageShowsTheGermanTexts)
{
    fSandbox.SetEnv("LANGUAGE", "de");
    fSandbox.SetEnv("OSTREL_LANGUAGES", "de-DE,en");
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640", "--ostrelet", "Press Room", "--build", "637640"});
    const std::string document = Document("Bericht.indd", "pages=1\n");

    // No Ostrelet runs: the export ends with the German message.
    const HostRun run = RunHost({"--document", document},
        "dialog choose \"Press Room\" remove\ndialog choose \"Proof Desk\" ok\nbox ok\n");
    EXPECT_EQ(run.fStatus, kPlugInError);
    EXPECT_EQ(run.List("action_states")[0].toObject().value("name").toString(), "An Ostrelet exportieren...");
    const QJsonArray dialogs = run.List("dialogs");
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[0].toObject().value("title").toString(), "An Ostrelet exportieren");
    EXPECT_TRUE(dialogs[0].toObject().value("labels").toArray().contains("PDF-Einstellungen:"));
    EXPECT_EQ(dialogs[0].toObject().value("ok_text_while_alt").toString(), "Entfernen");
    EXPECT_EQ(dialogs[0].toObject().value("cancel_text").toString(), "Abbrechen");
    EXPECT_EQ(run.Texts("boxes", "title"), (QStringList {"Fehler beim Export an Ostrelet"}));
    EXPECT_EQ(run.Texts("boxes", "text"),
        (QStringList {"Das Ostrelet kann nicht automatisch gestartet werden. Starten Sie das Ostrelet manuell und "
                      "versuchen Sie es erneut."}));
}

// ---- Context archives as standard tools make them, and every failure named ----

const char cArchivePassword[] = "Ctx-Secret-42";

// A plug-in settings text as an Ostrelet writes it: the preference format in
// UTF-8 with its byte-order mark.
std::string SettingsText(const std::vector<std::pair<std::string, std::string>>& settings)
{
    std::string text = "\xEF\xBB\xBF#BEGINPREFS\r\r\"PluginSettings\"\r#BEGINDICT\r";
    for (const auto& [key, value] : settings)
        text += "\"" + key + "\" \"" + value + "\"\r";
    return text + "#ENDDICT\r\r#ENDPREFS\r";
}

// The folders "Project" and "PrinterFiles" of an Ostrelet's context, to be
// zipped in `folder`.
void WriteContext(const std::string& folder, const std::string& jobOptionsName, const std::string& jobOptions,
    const std::optional<std::string>& settings)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/PrinterFiles");
    std::filesystem::create_directories(folder + "/Project");
    ASSERT_TRUE(WriteFile(folder + "/PrinterFiles/" + jobOptionsName, jobOptions));
    if (settings) {
        ASSERT_TRUE(WriteFile(folder + "/Project/Project.prefs", *settings));
    }
}

// A context archive made by Info-ZIP's zip ("zip -r -P <password> ctx.zip
// Project PrinterFiles" writes the folder entries, "Project" first), with
// and without a password and with the folder entries last, or written
// through minizip's zip API as a Qt-based Ostrelet writes it (the checksum
// given for the encryption header, the sizes after the data), is what the
// export takes its job options and settings from. The job options are
// extracted once, for the export, and go with it.
TEST_F(EndToEndTest, ContextArchivesMadeByInfoZipOrMinizipAreExported)
{
    fSandbox.SetEnv("OSTREL_ARCHIVE_PASSWORD", cArchivePassword);
    const std::string pw = cArchivePassword;
    const std::string context = fSandbox.Path("context");
    const auto infoZip = [&](const std::vector<std::vector<std::string>>& runs) {
        return [&context, runs](const std::string& archive) {
            for (const auto& args : runs) {
                if (!testsupport::InfoZip(context, archive, args))
                    return false;
            }
            return true;
        };
    };
    const struct {
        const char* name;
        std::function<bool(const std::string&)> write;
    } cases[] = {
        {"Zip Desk", infoZip({{"-r", "-P", pw, "Project", "PrinterFiles"}})},
        {"Open Desk", infoZip({{"-r", "Project", "PrinterFiles"}})},
        {"Late Desk",
            infoZip({{"-P", pw, "Project/Project.prefs", "PrinterFiles/Zip Desk.joboptions"},
                {"-P", pw, "Project/", "PrinterFiles/"}})},
        {"Qt Desk",
            [&](const std::string& archive) {
                return testsupport::MinizipZipWithChecksum(
                    context, archive, {"Project/Project.prefs", "PrinterFiles/Zip Desk.joboptions"}, pw);
            }},
    };
    const std::string document = Document("Report.indd", "pages=5\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> archives
            = BuildWorldArchives({"--ostrelet", c.name, "--guid", std::string("GUID-") + c.name, "--build", "637640"});
        ASSERT_EQ(archives.size(), 1u);
        WriteContext(context, "Zip Desk.joboptions", "<< /ZipDesk true >>",
            SettingsText({{"UserSettings", "false"}, {"PrintSpreads", "true"}, {"BleedChoice", "BleedValueSet"},
                {"BleedTopValue", "3.000000"}}));
        std::filesystem::remove(archives[0]);
        ASSERT_TRUE(c.write(archives[0]));

        StartOstrelet();
        const HostRun run = RunHost({"--document", document}, std::string("dialog choose \"") + c.name + "\" ok\n");
        EXPECT_EQ(run.fStatus, 0);
        EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
        ASSERT_EQ(run.List("commands").size(), 1);
        const QJsonObject command = run.List("commands")[0].toObject();
        const QJsonArray jobOptions = command.value("job_options").toArray();
        ASSERT_EQ(jobOptions.size(), 1);
        EXPECT_EQ(QFileInfo(jobOptions[0].toString()).fileName(), "Zip Desk.joboptions");
        EXPECT_FALSE(QFileInfo::exists(jobOptions[0].toString()));
        const QJsonObject prefs = command.value("prefs").toObject();
        EXPECT_EQ(prefs.value("Spreads").toDouble(), 1.0);
        EXPECT_EQ(prefs.value("BleedTop").toDouble(), 3.0);
        EXPECT_EQ(StopOstrelet().size(), 1u);
        EXPECT_EQ(GlobalTempItems(), std::set<std::string> {LogonName()});
    }
}

// Every cause that keeps the job options from the export is named in the
// host's message box; settings that cannot be read are a warning that the
// user answers before the export goes on.
TEST_F(EndToEndTest, EveryArchiveFailureIsNamedInTheMessageBox)
{
    fSandbox.SetEnv("OSTREL_ARCHIVE_PASSWORD", cArchivePassword);
    const std::string pw = cArchivePassword;
    const std::string context = fSandbox.Path("context");
    const std::string settings = SettingsText({{"UserSettings", "false"}});
    const std::string recreate = " Recreate the Ostrelet and try again.";
    const std::string unable = "Unable to read the context archive of ";

    // Info-ZIP with a password until the check byte of the first entry
    // (the job options, zipped first) fails or passes the plug-in's password
    // as asked; zip draws its header bytes at random.
    const auto zipWithWrongPassword = [&](const std::string& archive, bool passes) {
        for (int i = 0; i < 5000; ++i) {
            std::filesystem::remove(archive);
            if (!testsupport::InfoZip(
                    context, archive, {"-P", "Wrong-" + std::to_string(i), "PrinterFiles/Desk.joboptions",
                                          "Project/Project.prefs"}))
                return false;
            const std::vector<bool> checks = testsupport::ZipPasswordCheckResults(archive, pw);
            if (!checks.empty() && checks[0] == passes)
                return true;
        }
        return false;
    };

    struct Case {
        const char* label;
        std::string jobOptions;                       // the job options' content
        std::function<bool(const std::string&)> make; // makes the archive at the path
        std::vector<std::string> boxes;               // %1: the Ostrelet's name
        std::string answers;                          // the script's box steps
        bool exported;
    };
    const std::vector<Case> cases = {
        {"archive missing", "J", [](const std::string&) { return true; },
            {unable + "%1: the archive is missing." + recreate}, "box ok\n", false},
        {"cut short", "J" + std::string(20000, 'x'),
            [&](const std::string& archive) {
                if (!testsupport::InfoZip(context, archive, {"-r", "-P", pw, "Project", "PrinterFiles"}))
                    return false;
                const std::string bytes = ReadFile(archive);
                return WriteFile(archive, bytes.substr(0, bytes.size() / 2));
            },
            {unable + "%1: it is not a ZIP archive or it is incomplete." + recreate}, "box ok\n", false},
        {"wrong password", "J", [&](const std::string& archive) { return zipWithWrongPassword(archive, false); },
            {unable + "%1: the password is wrong." + recreate}, "box ok\n", false},
        // More than one byte: a single byte decrypted with the wrong key
        // matches its checksum once in 256 archives and reads as sound.
        {"wrong password or damaged", "J" + std::string(40, 'x'),
            [&](const std::string& archive) { return zipWithWrongPassword(archive, true); },
            {unable + "%1: the password is wrong or the archive is damaged." + recreate}, "box ok\n", false},
        {"an entry without a header to read", "J",
            [&](const std::string& archive) {
                return testsupport::InfoZip(context, archive, {"-r", "-P", pw, "Project", "PrinterFiles"})
                    && testsupport::RunLastExtraFieldPastTheEnd(archive);
            },
            {unable + "%1: it is not a ZIP archive or it is incomplete." + recreate}, "box ok\n", false},
        {"damaged entry", "JOBOPTIONS-DATA",
            [&](const std::string& archive) {
                // Stored, without a password; one byte of the data changed.
                if (!testsupport::InfoZip(context, archive, {"-r", "-0", "Project", "PrinterFiles"}))
                    return false;
                std::string bytes = ReadFile(archive);
                const size_t at = bytes.find("JOBOPTIONS-DATA");
                if (at == std::string::npos)
                    return false;
                bytes[at] = 'X';
                return WriteFile(archive, bytes);
            },
            {unable + "%1: an entry is damaged." + recreate}, "box ok\n", false},
        {"entry too large", std::string(4 << 20, '\0'),
            [&](const std::string& archive) {
                return testsupport::InfoZip(context, archive, {"-r", "-P", pw, "Project", "PrinterFiles"});
            },
            {unable + "%1: an entry is too large." + recreate}, "box ok\n", false},
        {"name refused", "J",
            [&](const std::string& archive) {
                static const char cScript[] = "import sys, zipfile\n"
                                              "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                              "    z.writestr('PrinterFiles/../../../../Desk.joboptions', 'J')\n"
                                              "    z.write('Project/Project.prefs')\n";
                return testsupport::RunTool("/usr/bin/python3", {"-c", cScript, archive}, context) == 0;
            },
            {unable + "%1: an entry name cannot be used (it leads outside its folder or is too long or too deep)."
                + recreate},
            "box ok\n", false},
        {"no job options", "J",
            [&](const std::string& archive) {
                return testsupport::InfoZip(context, archive, {"-r", "-P", pw, "Project"});
            },
            {"Unable to read job options. Reselect the job options setting under the Printer tab and recreate the "
             "Ostrelet again."},
            "box ok\n", false},
        {"every extraction folder name taken", "J",
            [&](const std::string& archive) {
                for (int n = 0; n < 100000; ++n) {
                    char leaf[16];
                    std::snprintf(leaf, sizeof leaf, "/%05d", n);
                    if (::symlink("/nowhere", (fGlobalTemp + leaf).c_str()) != 0)
                        return false;
                }
                return testsupport::InfoZip(context, archive, {"-r", "-P", pw, "Project", "PrinterFiles"});
            },
            {"Unable to create a temporary folder for the job options of %1. Check the temporary folder and try "
             "again."},
            "box ok\n", false},
        {"no settings, OK", "<< /CompatibilityLevel 1.4 >> setdistillerparams\n",
            [&](const std::string& archive) {
                return testsupport::InfoZip(context, archive, {"-r", "-P", pw, "PrinterFiles"});
            },
            {"The context archive of %1 holds no plug-in settings. Click OK to export with the default settings (no "
             "bleed, no printer marks) or Cancel to stop."},
            "box ok\n", true},
        {"no settings, Cancel", "J",
            [&](const std::string& archive) {
                return testsupport::InfoZip(context, archive, {"-r", "-P", pw, "PrinterFiles"});
            },
            {"The context archive of %1 holds no plug-in settings. Click OK to export with the default settings (no "
             "bleed, no printer marks) or Cancel to stop."},
            "box cancel\n", false},
    };

    const std::string document = Document("Report.indd", "pages=1\n");
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = "Desk " + std::to_string(++number);
        const std::vector<std::string> archives
            = BuildWorldArchives({"--ostrelet", name, "--guid", "GUID-" + std::to_string(number)});
        ASSERT_EQ(archives.size(), 1u);
        WriteContext(context, "Desk.joboptions", c.jobOptions, settings);
        std::filesystem::remove(archives[0]);
        ASSERT_TRUE(c.make(archives[0]));

        StartOstrelet();
        const HostRun run
            = RunHost({"--document", document}, "dialog choose \"" + name + "\" ok\n" + c.answers);
        // Stopping at the warning is a cancel; every other box an error.
        EXPECT_EQ(run.fStatus, c.exported ? 0 : c.answers == "box cancel\n" ? 4 : 5);
        QStringList boxes;
        for (std::string text : c.boxes) {
            if (text.find("%1") != std::string::npos)
                text.replace(text.find("%1"), 2, name);
            boxes << Q(text);
        }
        EXPECT_EQ(run.Texts("boxes", "text"), boxes);
        const QString title = c.exported || c.answers == "box cancel\n" ? "Export to Ostrelet warning" : cExportErrorTitle;
        EXPECT_EQ(run.Texts("boxes", "title"), QStringList {title});
        EXPECT_EQ(run.List("commands").size(), c.exported ? 1 : 0);
        EXPECT_EQ(StopOstrelet().size(), c.exported ? 1u : 0u);

        // No extraction folder stays behind, whatever the failure.
        std::set<std::string> left;
        for (const std::string& item : GlobalTempItems())
            if (item.size() != 5 || item.find_first_not_of("0123456789") != std::string::npos)
                left.insert(item);
        EXPECT_TRUE(left.empty() || left == std::set<std::string> {LogonName()});
        for (const std::string& item : GlobalTempItems())
            EXPECT_FALSE(std::filesystem::is_directory(std::filesystem::symlink_status(fGlobalTemp + "/" + item))
                && item != LogonName())
                << item;
        // The links of the full name space go for the next case.
        for (const std::string& item : GlobalTempItems())
            if (std::filesystem::is_symlink(std::filesystem::symlink_status(fGlobalTemp + "/" + item)))
                std::filesystem::remove(fGlobalTemp + "/" + item);
    }
}

// How far the bleed box and the media box of a PDF page reach beyond its
// trim box, edge by edge, and the trim box's size.
struct Reach {
    double fLeft, fBottom, fRight, fTop;
};
struct SheetBoxes {
    double fWidth, fHeight;
    Reach fBleed;
    Reach fMedia;
};

const double cA4Width = 210.0 * 72.0 / 25.4;
const double cA4Height = 297.0 * 72.0 / 25.4;

// pdfinfo prints two decimals.
void ExpectSheetBoxes(const testsupport::PdfPageBoxes& read, const SheetBoxes& expected)
{
    const double near = 0.011;
    EXPECT_NEAR(read.fMedia.fLeft, 0.0, near);
    EXPECT_NEAR(read.fMedia.fBottom, 0.0, near);
    EXPECT_NEAR(read.fTrim.fRight - read.fTrim.fLeft, expected.fWidth, 2 * near);
    EXPECT_NEAR(read.fTrim.fTop - read.fTrim.fBottom, expected.fHeight, 2 * near);
    EXPECT_NEAR(read.fTrim.fLeft - read.fBleed.fLeft, expected.fBleed.fLeft, 2 * near);
    EXPECT_NEAR(read.fTrim.fBottom - read.fBleed.fBottom, expected.fBleed.fBottom, 2 * near);
    EXPECT_NEAR(read.fBleed.fRight - read.fTrim.fRight, expected.fBleed.fRight, 2 * near);
    EXPECT_NEAR(read.fBleed.fTop - read.fTrim.fTop, expected.fBleed.fTop, 2 * near);
    EXPECT_NEAR(read.fTrim.fLeft, expected.fMedia.fLeft, near);
    EXPECT_NEAR(read.fTrim.fBottom, expected.fMedia.fBottom, near);
    EXPECT_NEAR(read.fMedia.fRight - read.fTrim.fRight, expected.fMedia.fRight, 2 * near);
    EXPECT_NEAR(read.fMedia.fTop - read.fTrim.fTop, expected.fMedia.fTop, 2 * near);
}

// The Ostrelet's bleed, slug, marks and spreads, and the document's page
// size, bleed and slug, as the boxes of the PDF show them.
TEST_F(EndToEndTest, ThePdfsBoxesShowTheOstreletsBleedSlugMarksAndSpreads)
{
    const double mm = 72.0 / 25.4;
    const std::vector<std::string> bleed9 = {"BleedChoice=BleedValueSet", "BleedTopValue=9.000000",
        "BleedBottomValue=9.000000", "BleedInsideValue=9.000000", "BleedOutsideValue=9.000000"};
    const struct {
        const char* ostrelet;
        std::vector<std::string> settings;
        const char* document;
        std::vector<SheetBoxes> sheets;
    } cases[] = {
        {"Bleed Zero", {"BleedChoice=BleedValueSet", "BleedTopValue=0.000000"}, "pages=1\n",
            {{cA4Width, cA4Height, {0, 0, 0, 0}, {0, 0, 0, 0}}}},
        {"Bleed Nine", bleed9, "pages=1\n", {{cA4Width, cA4Height, {9, 9, 9, 9}, {9, 9, 9, 9}}}},
        // The marks begin beyond the bleed (their offset, 6 pt, is less)
        // and reach 18 pt further.
        {"Crop Marks", {"BleedChoice=BleedValueSet", "BleedTopValue=9.000000", "BleedBottomValue=9.000000",
                           "BleedInsideValue=9.000000", "BleedOutsideValue=9.000000", "Trim=true"},
            "pages=1\n", {{cA4Width, cA4Height, {9, 9, 9, 9}, {27, 27, 27, 27}}}},
        {"Far Marks", {"BleedChoice=BleedValueSet", "BleedTopValue=3.000000", "BleedBottomValue=3.000000",
                          "BleedInsideValue=3.000000", "BleedOutsideValue=3.000000", "PageInfo=true",
                          "MarkOffset=12.000000"},
            "pages=1\n", {{cA4Width, cA4Height, {3, 3, 3, 3}, {30, 30, 30, 30}}}},
        {"Slug Desk", {"BleedChoice=BleedValueSet", "BleedTopValue=9.000000", "BleedBottomValue=9.000000",
                          "BleedInsideValue=9.000000", "BleedOutsideValue=9.000000", "BleedSlugArea=true"},
            "pages=1\nslug=36, 20, 0, 36\n", {{cA4Width, cA4Height, {9, 9, 9, 9}, {9, 20, 36, 36}}}},
        // Pages 2 and 3 side by side: the outside bleed on both edges.
        {"Spread Desk", {"BleedChoice=BleedValueSet", "BleedTopValue=9.000000", "BleedBottomValue=9.000000",
                            "BleedInsideValue=4.000000", "BleedOutsideValue=12.000000", "PrintSpreads=true"},
            "pages=3\n",
            {{cA4Width, cA4Height, {4, 9, 12, 9}, {4, 9, 12, 9}},
                {2 * cA4Width, cA4Height, {12, 9, 12, 9}, {12, 9, 12, 9}}}},
        {"Letter Desk", bleed9, "pages=1\nsize=8.5x11in\n", {{612, 792, {9, 9, 9, 9}, {9, 9, 9, 9}}}},
        // The document's own bleed; page 2 is a left-hand page, its inside
        // on the right.
        {"Document Bleed", {"BleedChoice=BleedUseDocSettingsSet"}, "pages=2\nsize=612x792\nbleed=3mm, 3mm, 0, 6mm\n",
            {{612, 792, {0, 3 * mm, 6 * mm, 3 * mm}, {0, 3 * mm, 6 * mm, 3 * mm}},
                {612, 792, {6 * mm, 3 * mm, 0, 3 * mm}, {6 * mm, 3 * mm, 0, 3 * mm}}}},
    };
    std::vector<std::string> world;
    for (const auto& c : cases) {
        world.insert(world.end(), {"--ostrelet", c.ostrelet, "--setting", "UserSettings=false"});
        for (const std::string& setting : c.settings)
            world.insert(world.end(), {"--setting", setting});
    }
    BuildWorld(world);
    StartOstrelet();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ostrelet);
        const std::string document = Document("Sheets.indd", c.document);
        const HostRun run = RunHost({"--document", document}, std::string("dialog choose \"") + c.ostrelet + "\" ok\n");
        EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
        const std::string pdf = OutputFolder(c.ostrelet) + "/Sheets.pdf";
        std::string output;
        ASSERT_EQ(RunProgram("/usr/bin/qpdf", {"--check", pdf}, output), 0) << output;
        testsupport::PdfFacts facts;
        ASSERT_TRUE(testsupport::ReadPdfFacts(pdf, facts, output)) << output;
        ASSERT_EQ(facts.fBoxes.size(), c.sheets.size());
        for (size_t sheet = 0; sheet < c.sheets.size(); ++sheet) {
            SCOPED_TRACE("sheet " + std::to_string(sheet + 1));
            ExpectSheetBoxes(facts.fBoxes[sheet], c.sheets[sheet]);
        }
    }
    EXPECT_EQ(StopOstrelet().size(), std::size(cases));
}

// On a machine with a decimal-comma locale (the Qt application takes the
// C library's locale from the environment), every number of the export is
// still read and written with a point: the job options' version, the
// Ostrelet's bleed and mark weight, the page size and the PDF's boxes. The
// Ostrelet, the world tool and the host all run under that locale.
TEST_F(EndToEndTest, UnderADecimalCommaLocaleTheExportKeepsEveryNumber)
{
    {
        testsupport::CommaLocale probe;
        SKIP_WITHOUT_COMMA_LOCALE(probe);
    }
    fSandbox.SetEnv("LC_ALL", testsupport::CommaLocale::cName);
    BuildWorld({"--ostrelet", "Komma Desk", "--build", "637640", "--compatibility", "1.6", "--setting",
        "UserSettings=false", "--setting", "BleedChoice=BleedValueSet", "--setting", "BleedTopValue=4.500000",
        "--setting", "BleedBottomValue=4.500000", "--setting", "BleedInsideValue=1.250000", "--setting",
        "BleedOutsideValue=2.750000", "--setting", "MarkWeight=MarkWeight0125"});
    StartOstrelet();
    const std::string document = Document("Brief Größe.indd", "pages=1\nsize=8.5x11in\n");

    const HostRun run = RunHost({"--document", document}, "dialog choose \"Komma Desk\" ok\n");
    EXPECT_EQ(run.fStatus, kExported) << run.fOutput;
    EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
    ASSERT_EQ(run.List("commands").size(), 1);
    const QJsonObject command = run.List("commands")[0].toObject();
    EXPECT_EQ(command.value("pdf_version").toString(), "1.6");
    const QJsonObject prefs = command.value("prefs").toObject();
    EXPECT_EQ(prefs.value("BleedTop").toDouble(), 4.5);
    EXPECT_EQ(prefs.value("BleedInside").toDouble(), 1.25);
    EXPECT_EQ(prefs.value("MarkWeight").toDouble(), 0.125);
    const std::string pdf = OutputFolder("Komma Desk") + "/Brief Größe.pdf";
    const auto jobs = StopOstrelet();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0][3], pdf);

    // Debian's PDF tools read the file in the C locale.
    fSandbox.SetEnv("LC_ALL", "C");
    std::string output;
    ASSERT_EQ(RunProgram("/usr/bin/qpdf", {"--check", pdf}, output), 0) << output;
    testsupport::PdfFacts facts;
    ASSERT_TRUE(testsupport::ReadPdfFacts(pdf, facts, output)) << output;
    EXPECT_EQ(facts.fVersion, "1.6");
    ASSERT_EQ(facts.fBoxes.size(), 1u);
    // A single page is a right-hand page: inside on the left.
    ExpectSheetBoxes(facts.fBoxes[0], {612, 792, {1.25, 4.5, 2.75, 4.5}, {1.25, 4.5, 2.75, 4.5}});
}

// The marks are drawn, with the mark weight, outside the bleed; without
// marks nothing is drawn there, not even in an included slug.
TEST_F(EndToEndTest, PrinterMarksAreDrawnOutsideTheBleedWithTheirWeight)
{
    const std::vector<std::string> bleed9 = {"--setting", "UserSettings=false", "--setting",
        "BleedChoice=BleedValueSet", "--setting", "BleedTopValue=9.000000", "--setting", "BleedBottomValue=9.000000",
        "--setting", "BleedInsideValue=9.000000", "--setting", "BleedOutsideValue=9.000000"};
    std::vector<std::string> world;
    for (const char* name : {"Thin Marks", "Thick Marks", "No Marks"}) {
        world.insert(world.end(), {"--ostrelet", name});
        world.insert(world.end(), bleed9.begin(), bleed9.end());
    }
    world.insert(world.end(), {"--setting", "BleedSlugArea=true"});
    for (const char* ostrelet : {"Thin Marks", "Thick Marks"}) {
        const auto at = std::find(world.begin(), world.end(), ostrelet) + 1;
        world.insert(at, {"--setting", "Trim=true", "--setting", "PageInfo=true", "--setting",
                             std::string("MarkWeight=") + (std::string(ostrelet) == "Thin Marks" ? "MarkWeight0125"
                                                                                                : "MarkWeight050")});
    }
    BuildWorld(world);
    StartOstrelet();
    const std::string document = Document("Marked.indd", "pages=1\nslug=40\n");

    std::map<std::string, int> cropMarkDarkness;
    std::map<std::string, int> cropMarkRows;
    for (const char* ostrelet : {"Thin Marks", "Thick Marks", "No Marks"}) {
        SCOPED_TRACE(ostrelet);
        const HostRun run = RunHost({"--document", document}, std::string("dialog choose \"") + ostrelet + "\" ok\n");
        EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
        const std::string pdf = OutputFolder(ostrelet) + "/Marked.pdf";
        std::string output;
        testsupport::PdfFacts facts;
        ASSERT_TRUE(testsupport::ReadPdfFacts(pdf, facts, output)) << output;
        const testsupport::PdfPageBoxes& boxes = facts.fBoxes[0];
        const bool marked = std::string(ostrelet) != "No Marks";
        // The marks begin beyond the bleed and reach 18 pt further; the
        // slug, where it is included, reaches 40 pt.
        EXPECT_NEAR(boxes.fTrim.fLeft, marked ? 9 + 18 : 40, 0.011);

        // In the rendered page (one pixel a point, from the top): a crop
        // mark runs on from the page's top edge to the left of the bleed.
        testsupport::GreyPage grey;
        ASSERT_TRUE(testsupport::RenderGreyPage(pdf, 1, fSandbox.Path(std::string("page ") + ostrelet), grey));
        const double height = boxes.fMedia.fTop;
        const double trimTop = height - boxes.fTrim.fTop;
        cropMarkDarkness[ostrelet] = grey.Darkest(0, trimTop - 1, boxes.fBleed.fLeft - 1, trimTop + 1);
        // The page's background fills the bleed box.
        const double bleedTop = height - boxes.fBleed.fTop;
        const double bleedBottom = height - boxes.fBleed.fBottom;
        EXPECT_LT(grey.At(static_cast<int>(boxes.fBleed.fLeft) + 1, static_cast<int>(bleedTop) + 1), 255);
        EXPECT_LT(grey.At(static_cast<int>(boxes.fBleed.fRight) - 2, static_cast<int>(bleedBottom) - 2), 255);
        // The page information lies below the bleed (the page's own text
        // names the document too).
        int information = 0;
        for (const testsupport::PdfWord& word : testsupport::PdfWordsOnPage(pdf, 1)) {
            if (word.fText == "Marked.indd" && word.fYMin > bleedBottom)
                ++information;
        }
        EXPECT_EQ(information, marked ? 1 : 0);
        // The crop mark's weight: rendered at 8 pixels a point, a 0.5 pt
        // line is 4 pixels high, a 0.125 pt one 1 pixel.
        testsupport::GreyPage close;
        ASSERT_TRUE(testsupport::RenderGreyPage(pdf, 1, fSandbox.Path(std::string("mark ") + ostrelet), close, 576,
            {boxes.fBleed.fLeft - 12, trimTop - 4, 4, 8}));
        int rows = 0;
        for (int y = 0; y < close.fHeight; ++y)
            rows += close.Darkest(0, y, close.fWidth, y + 1) < 128 ? 1 : 0;
        cropMarkRows[ostrelet] = rows;
        if (!marked) {
            // Nothing at all outside the bleed box.
            const double bleedLeft = boxes.fBleed.fLeft;
            const double bleedRight = boxes.fBleed.fRight;
            EXPECT_EQ(grey.Darkest(0, 0, grey.fWidth, bleedTop - 1), 255);
            EXPECT_EQ(grey.Darkest(0, bleedBottom + 1, grey.fWidth, grey.fHeight), 255);
            EXPECT_EQ(grey.Darkest(0, 0, bleedLeft - 1, grey.fHeight), 255);
            EXPECT_EQ(grey.Darkest(bleedRight + 1, 0, grey.fWidth, grey.fHeight), 255);
        }
    }
    EXPECT_EQ(cropMarkDarkness["No Marks"], 255);
    EXPECT_LT(cropMarkDarkness["Thin Marks"], 128);
    EXPECT_LT(cropMarkDarkness["Thick Marks"], 128);
    EXPECT_EQ(cropMarkRows["No Marks"], 0);
    EXPECT_GE(cropMarkRows["Thin Marks"], 1);
    EXPECT_LE(cropMarkRows["Thin Marks"], 2);
    EXPECT_GE(cropMarkRows["Thick Marks"], 3);
    EXPECT_LE(cropMarkRows["Thick Marks"], 5);
    EXPECT_EQ(StopOstrelet().size(), 3u);
}

// A book's documents keep their own page sizes in the book's PDF.
TEST_F(EndToEndTest, ABooksDocumentsKeepTheirPageSizes)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--setting", "UserSettings=false", "--setting",
        "BleedChoice=BleedValueSet", "--setting", "BleedTopValue=9.000000"});
    StartOstrelet();
    Document("Cover.indd", "pages=1\nsize=8.5x11in\n");
    Document("Inside.indd", "pages=1\n");
    const std::string book = Book("Mixed.indb", "documents=Cover.indd.ini, Inside.indd.ini\n");
    const HostRun run = RunHost({"--book", book, "--command", "book"}, "dialog choose \"Proof Desk\" ok\n");
    EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
    std::string output;
    testsupport::PdfFacts facts;
    ASSERT_TRUE(testsupport::ReadPdfFacts(OutputFolder("Proof Desk") + "/Mixed.pdf", facts, output)) << output;
    ASSERT_EQ(facts.fBoxes.size(), 2u);
    ExpectSheetBoxes(facts.fBoxes[0], {612, 792, {0, 0, 0, 9}, {0, 0, 0, 9}});
    ExpectSheetBoxes(facts.fBoxes[1], {cA4Width, cA4Height, {0, 0, 0, 9}, {0, 0, 0, 9}});
    EXPECT_EQ(StopOstrelet().size(), 1u);
}

// The job options are read: their compatibility level is the PDF's
// version, the transcript lists what was honoured and what ignored, and
// job options outside the syntax end the export with the plug-in's message.
TEST_F(EndToEndTest, TheJobOptionsGiveThePdfVersionAndUnreadableOnesStopTheExport)
{
    BuildWorld({"--ostrelet", "Version Desk", "--compatibility", "1.6", "--ostrelet", "Broken Desk", "--job-options",
        "Broken.joboptions=<< /CompatibilityLevel 1.6 /Resolution (300 >> setdistillerparams"});
    StartOstrelet();
    const std::string document = Document("Report.indd", "pages=1\n");

    const HostRun run = RunHost({"--document", document}, "dialog choose \"Version Desk\" ok\n");
    EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
    ASSERT_EQ(run.List("commands").size(), 1);
    const QJsonObject command = run.List("commands")[0].toObject();
    EXPECT_EQ(command.value("pdf_version").toString(), "1.6");
    const QJsonArray read = command.value("job_options_read").toArray();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].toObject().value("honoured").toArray(), QJsonArray {"CompatibilityLevel 1.6"});
    const QJsonArray ignored = read[0].toObject().value("ignored").toArray();
    for (const char* key : {"ASCII85EncodePages", "EmbedAllFonts", "Description", "setpagedevice PageSize"})
        EXPECT_TRUE(ignored.contains(key)) << key;
    std::string output;
    testsupport::PdfFacts facts;
    const std::string pdf = OutputFolder("Version Desk") + "/Report.pdf";
    ASSERT_TRUE(testsupport::ReadPdfFacts(pdf, facts, output)) << output;
    EXPECT_EQ(facts.fVersion, "1.6");
    ASSERT_EQ(RunProgram("/usr/bin/qpdf", {"--check", pdf}, output), 0) << output;

    const HostRun broken = RunHost({"--document", document}, "dialog choose \"Broken Desk\" ok\nbox ok\n");
    EXPECT_EQ(broken.Texts("boxes", "text"),
        (QStringList {"Plug-in Error: Unable to read job options. Reselect the job options setting under the Printer "
                      "tab and recreate the Ostrelet again."}));
    EXPECT_TRUE(broken.List("commands").isEmpty());
    bool traced = false;
    for (const QJsonValue& event : broken.fTranscript.value("events").toArray())
        traced = traced || event.toString().contains("a string \"(\" is not closed");
    EXPECT_TRUE(traced);
    EXPECT_FALSE(QFileInfo::exists(Q(OutputFolder("Broken Desk") + "/Report.pdf")));
    EXPECT_EQ(StopOstrelet().size(), 1u);
}

// Reals in the job options too small for a double, however many digits
// they are written with, read as zero and the export goes on; ordinary
// reals keep their value; a real too large for a double still makes the
// job options unreadable, named as a number. The same under the C locale
// and under a decimal comma, the host's Qt application taking it from the
// environment.
TEST_F(EndToEndTest, JobOptionsRealsTooSmallForADoubleReadAsZeroUnderEitherLocale)
{
    const std::string zeros(5000, '0');
    const std::vector<std::string> written {"1e-400", "-1e-400", "1e-5000", "-1E-5000", "0." + zeros + "1",
        "-." + zeros + "1", "+0." + zeros + "1e-10", "1" + std::string(5000, '7') + "e-6000",
        "1e-99999999999999999999999", "2.4e-324", "4.9e-324", "1e-310", "-.002", "123.6e10", "1E-5", "2.",
        "1." + zeros + "6", "1.7976931348623157e308", "16#FF"};
    std::string reals = "[";
    for (const std::string& real : written)
        reals += real + " ";
    reals += "]";
    const struct {
        const char* ostrelet;
        std::string jobOptions;
        const char* version; // nullptr: unreadable
        const char* level; // honoured, or ignored as no PDF version; or the reason traced
    } cases[] = {
        {"Tiny Reals", "<< /Reals " + reals + " /CompatibilityLevel 0.17e1 >> setdistillerparams", "1.7",
            "CompatibilityLevel 0.17e1"},
        {"Tiny Level", "<< /Reals [0." + zeros + "1] /CompatibilityLevel 1e-5000 >> setdistillerparams",
            "1.4", "CompatibilityLevel 1e-5000 (no PDF version)"},
        {"Huge Level", "<< /Reals " + reals + " /CompatibilityLevel 1e400 >> setdistillerparams", nullptr,
            "the number '1e400' is too large"},
    };
    std::vector<std::string> world;
    for (const auto& c : cases)
        world.insert(
            world.end(), {"--ostrelet", c.ostrelet, "--job-options", "Reals.joboptions=" + c.jobOptions});
    BuildWorld(world);
    StartOstrelet();
    const std::string document = Document("Reals.indd", "pages=1\n");
    size_t exported = 0;
    for (const bool comma : {false, true}) {
        if (comma) {
            testsupport::CommaLocale probe;
            SKIP_WITHOUT_COMMA_LOCALE(probe);
        }
        const char* locale = comma ? testsupport::CommaLocale::cName : "C";
        SCOPED_TRACE(locale);
        fSandbox.SetEnv("LC_ALL", locale);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.ostrelet);
            const std::string pdf = OutputFolder(c.ostrelet) + "/Reals.pdf";
            ::unlink(pdf.c_str());
            const std::string choose = "dialog choose \"" + std::string(c.ostrelet) + "\" ok\n";
            if (!c.version) {
                const HostRun run = RunHost({"--document", document}, choose + "box ok\n");
                EXPECT_EQ(run.Texts("boxes", "text"),
                    (QStringList {
                        "Plug-in Error: Unable to read job options. Reselect the job options setting under "
                        "the Printer tab and recreate the Ostrelet again."}));
                EXPECT_TRUE(run.List("commands").isEmpty());
                bool traced = false;
                for (const QJsonValue& event : run.fTranscript.value("events").toArray())
                    traced = traced || event.toString().contains(c.level);
                EXPECT_TRUE(traced) << c.level;
                EXPECT_FALSE(QFileInfo::exists(Q(pdf)));
                continue;
            }
            const HostRun run = RunHost({"--document", document}, choose);
            EXPECT_EQ(run.fStatus, kExported) << run.fOutput;
            EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
            ASSERT_EQ(run.List("commands").size(), 1);
            const QJsonObject command = run.List("commands")[0].toObject();
            EXPECT_EQ(command.value("pdf_version").toString().toStdString(), c.version);
            const QJsonArray read = command.value("job_options_read").toArray();
            ASSERT_EQ(read.size(), 1);
            const QJsonObject options = read[0].toObject();
            const bool honoured = std::string(c.level).find("no PDF version") == std::string::npos;
            EXPECT_EQ(options.value("honoured").toArray(), honoured ? QJsonArray {c.level} : QJsonArray {});
            EXPECT_EQ(options.value("ignored").toArray(),
                honoured ? QJsonArray {"Reals"} : (QJsonArray {"Reals", c.level}));
            std::string output;
            testsupport::PdfFacts facts;
            ASSERT_TRUE(testsupport::ReadPdfFacts(pdf, facts, output)) << output;
            EXPECT_EQ(facts.fVersion, c.version);
            ++exported;
        }
    }
    EXPECT_EQ(StopOstrelet().size(), exported);
}

// A PDF that cannot be written whole (the host's files are cut short at
// 48 KB, as on a full disk) fails the export command: the plug-in reports
// it, no PDF and no temporary file is left, and the job is not announced.
// The same export without the limit goes through.
TEST_F(EndToEndTest, APdfThatCannotBeWrittenWholeFailsTheExportAndIsNotAnnounced)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--setting", "UserSettings=false", "--setting", "Trim=true", "--setting",
        "Bleed=true", "--setting", "PrinterRegistration=true", "--setting", "ColorBars=true", "--setting",
        "PageInfo=true"});
    StartOstrelet();
    const std::string document = Document("Thick.indd", "pages=40\n");
    const std::string folder = OutputFolder("Proof Desk");

    const HostRun cut = RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\nbox ok\n", 48 * 1024);
    EXPECT_EQ(cut.Texts("boxes", "text"), (QStringList {"Plug-in Error: Unable to execute PDF Export command"}));
    ASSERT_EQ(cut.List("commands").size(), 1);
    const QJsonObject command = cut.List("commands")[0].toObject();
    EXPECT_NE(command.value("result").toInt(), 0);
    EXPECT_TRUE(command.value("error").toString().contains("bytes written")) << command.value("error").toString().toStdString();
    EXPECT_TRUE(QDir(Q(folder)).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(Q(folder)).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
    EXPECT_TRUE(StopOstrelet().empty());

    StartOstrelet();
    const HostRun whole = RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\n");
    EXPECT_TRUE(whole.List("boxes").isEmpty()) << whole.Texts("boxes", "text").join("; ").toStdString();
    const std::string pdf = folder + "/Thick.pdf";
    EXPECT_GT(QFileInfo(Q(pdf)).size(), 48 * 1024);
    std::string output;
    EXPECT_EQ(RunProgram("/usr/bin/qpdf", {"--check", pdf}, output), 0) << output;
    const auto jobs = StopOstrelet();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0][3], pdf);
}

// Host B starts (its start-up clean-up runs) and exports while host A holds
// its dialog with the Ostrelet's job options extracted: A's folder stays
// until A is done with it, and A's export goes through.
TEST_F(EndToEndTest, AHostStartingWhileAnotherExportsLeavesThatExportsJobOptionsAlone)
{
    BuildWorld({"--ostrelet", "Proof Desk"});
    StartOstrelet();
    const std::string go = fSandbox.Path("go");
    RunningHost first = StartHost(
        {"--document", Document("First.indd", "pages=1\n")}, "dialog choose \"Proof Desk\" hold \"" + go + "\" ok\n");
    ASSERT_TRUE(first.fProcess->WaitForLine("HOLDING", 60000));
    const std::set<std::string> held = ExtractionFolders();
    ASSERT_EQ(held.size(), 1u);

    const HostRun second
        = RunHost({"--document", Document("Second.indd", "pages=1\n")}, "dialog choose \"Proof Desk\" ok\n");
    EXPECT_EQ(second.fStatus, kExported) << second.fOutput;
    EXPECT_EQ(ExtractionFolders(), held);

    ASSERT_TRUE(WriteFile(go, ""));
    const HostRun firstRun = FinishHost(first);
    EXPECT_EQ(firstRun.fStatus, kExported);
    EXPECT_TRUE(firstRun.List("boxes").isEmpty()) << firstRun.Texts("boxes", "text").join("; ").toStdString();
    EXPECT_TRUE(ExtractionFolders().empty());
    const auto jobs = StopOstrelet();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ((std::set<std::string> {jobs[0][3], jobs[1][3]}),
        (std::set<std::string> {OutputFolder("Proof Desk") + "/First.pdf", OutputFolder("Proof Desk") + "/Second.pdf"}));
}

// Two hosts export one document at the same moment, round after round: two
// PDFs, each whole, each announced once to every listening Ostrelet.
TEST_F(EndToEndTest, TwoExportsOfOneDocumentAtOnceWriteTwoPdfsEachAnnouncedOnce)
{
    BuildWorld({"--ostrelet", "Proof Desk"});
    StartOstrelet();
    const std::string otherLog = fSandbox.Path("other-ostrelet.log");
    ChildProcess other(PRINTER_PROCESSOR_PATH, {"--log", otherLog, "--tick-ms", "5"});
    ASSERT_TRUE(testsupport::WaitUntilReady(other));

    const int rounds = 2;
    std::multiset<std::string> pdfs;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A document never exported before: the plain name is free.
        const std::string document = Document("Twin " + std::to_string(round) + ".indd", "pages=2\n");
        const std::string go = fSandbox.Path("go" + std::to_string(round));
        const std::string script = "dialog choose \"Proof Desk\" hold \"" + go + "\" ok\n";
        RunningHost hosts[] = {StartHost({"--document", document}, script), StartHost({"--document", document}, script)};
        for (RunningHost& host : hosts)
            ASSERT_TRUE(host.fProcess->WaitForLine("HOLDING", 60000));
        ASSERT_TRUE(WriteFile(go, ""));
        std::set<std::string> written;
        for (RunningHost& host : hosts) {
            const HostRun run = FinishHost(host);
            EXPECT_EQ(run.fStatus, kExported);
            ASSERT_EQ(run.List("commands").size(), 1);
            const std::string pdf = run.List("commands")[0].toObject().value("output").toString().toStdString();
            written.insert(pdf);
            pdfs.insert(pdf);
            std::string output;
            EXPECT_EQ(RunProgram("/usr/bin/qpdf", {"--check", pdf}, output), 0) << output;
        }
        EXPECT_EQ(written.size(), 2u);
    }

    const auto jobs = StopOstrelet();
    other.Kill(SIGTERM);
    ASSERT_EQ(other.Wait(20000), 0);
    for (const auto& log : {jobs, [&] {
             std::vector<std::vector<std::string>> records;
             for (const auto& record : testsupport::OstreletLogRecords(ReadFile(otherLog))) {
                 if (!record.empty() && record[0] == "145")
                     records.push_back(record);
             }
             return records;
         }()}) {
        std::multiset<std::string> announced;
        for (const auto& job : log)
            announced.insert(job[3]);
        EXPECT_EQ(announced, pdfs);
    }
    EXPECT_EQ(std::set<std::string>(pdfs.begin(), pdfs.end()).size(), static_cast<size_t>(2 * rounds));
}

// A host killed at once when its extraction folder appears, again and again:
// the next start removes the folder every time.
TEST_F(EndToEndTest, AHostKilledRightAfterMakingItsExtractionFolderLeavesNothingAfterTheNextStart)
{
    BuildWorld({"--ostrelet", "Proof Desk"});
    const std::string document = Document("Report.indd", "pages=1\n");
    for (int kill = 0; kill < 4; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, fGlobalTemp.c_str(), IN_CREATE), 0);
        // Held forever: only the kill ends it.
        RunningHost host = StartHost(
            {"--document", document}, "dialog choose \"Proof Desk\" hold \"" + fSandbox.Path("never") + "\" ok\n");
        std::string made;
        alignas(inotify_event) char events[4096];
        while (made.empty()) {
            pollfd ready {watch, POLLIN, 0};
            ASSERT_EQ(::poll(&ready, 1, 60000), 1) << "no extraction folder was made";
            const ssize_t length = ::read(watch, events, sizeof events);
            ASSERT_GT(length, 0);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if ((event->mask & IN_ISDIR) && event->len > 0 && IsExtractionFolderName(event->name)) {
                    host.fProcess->Kill(SIGKILL);
                    made = event->name;
                    break;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        EXPECT_EQ(host.fProcess->Wait(20000), 128 + SIGKILL);
        EXPECT_TRUE(std::filesystem::is_directory(fGlobalTemp + "/" + made));

        const HostRun next = RunHost({"--document", document}, "dialog cancel\n");
        EXPECT_EQ(next.fStatus, kCancelled);
        EXPECT_TRUE(ExtractionFolders().empty()) << made;
    }
}

// Writers killed while they write leave their temporary copies; the next
// write of the same file removes those whose writer is gone, told by the
// writer's lock on its copy and not by the process id in its name, and
// leaves the copies that a live writer holds, the copies of earlier
// versions (which held no lock) and everything else alone.
TEST_F(EndToEndTest, TemporariesOfKilledWritersGoWithTheNextWrite)
{
    BuildWorld({"--ostrelet", "Proof Desk"});
    StartOstrelet();
    std::string output;
    // A registry larger than the killed publishers may write.
    ASSERT_EQ(RunProgram(PRINTER_PROCESSOR_PATH, {"--publish", "Filler", "--publish-count", "24", "--no-listen"}, output), 0)
        << output;
    const std::string registryFolder = fSandbox.Home() + "/Library/Preferences/Brevane Prefs Folder/Printer Processor";
    const std::string registry = registryFolder + "/BrevanePrinterProcessor.prefs";
    ASSERT_GT(std::filesystem::file_size(registry), 16u * 1024);
    const auto temporaries = [](const std::string& folder, const std::string& leaf) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > leaf.size() + 1 && name.compare(0, leaf.size() + 1, "." + leaf) == 0)
                names.insert(name);
        }
        return names;
    };

    // Publishers killed by the file-size limit (SIGXFSZ) in the middle of
    // writing their copy of the registry. Each one's write first removes
    // the copy of the one killed before it: one copy is left, the last.
    for (int kill = 0; kill < 3; ++kill) {
        const int status = RunProgram("/bin/sh",
            {"-c", "ulimit -f 16 && exec \"$0\" \"$@\"", PRINTER_PROCESSOR_PATH, "--publish",
                "Killed " + std::to_string(kill), "--no-listen"},
            output);
        ASSERT_EQ(status, 128 + SIGXFSZ) << output;
    }
    ASSERT_EQ(temporaries(registryFolder, "BrevanePrinterProcessor.prefs").size(), 1u);

    // The same kinds of names beside the plug-in's preferences: copies that
    // nobody holds, whether the process of the id in the name has ended (a
    // shell) or runs (the Ostrelet); copies held by a live writer (flock(1),
    // whatever id the name gives); copies named by earlier versions; names
    // of another file, or no temporary name at all.
    ASSERT_EQ(RunProgram("/bin/sh", {"-c", "echo $$"}, output), 0);
    const std::string gone = Q(output).trimmed().toStdString();
    const std::string running = std::to_string(fOstrelet->Pid());
    const std::string prefsFolder = fSandbox.Home() + "/Library/Preferences/Brevane Prefs Folder/Ostrel_CC2023_InDesign";
    std::filesystem::create_directories(prefsFolder);
    const struct {
        std::string name;
        bool held;
        bool stays;
    } cases[] = {
        {".OstrelPlugins.pref." + gone + ".0.0badf00d.locked.tmp", false, false},
        {".OstrelPlugins.pref." + running + ".17.00c0ffee.locked.tmp", false, false},
        {".OstrelPlugins.pref." + gone + ".1.0badf00d.locked.tmp", true, true},
        {".OstrelPlugins.pref." + running + ".2.0badf00d.locked.tmp", true, true},
        {".OstrelPlugins.pref." + gone + ".0.0badf00d.tmp", false, true},
        {".OstrelPlugins.pref." + gone + ".0.0BADF00D.locked.tmp", false, true},
        {".OstrelPlugins.pref." + gone + ".0.0badf00d.locked.tmp.keep", false, true},
        {"OstrelPlugins.pref." + gone + ".0.0badf00d.locked.tmp", false, true},
        {".Other.pref." + gone + ".0.0badf00d.locked.tmp", false, true},
    };
    // A shared lock, as a writer holds it, until the holder is ended.
    std::vector<std::unique_ptr<ChildProcess>> holders;
    const auto hold = [&holders](const std::string& path) {
        holders.emplace_back(new ChildProcess("/usr/bin/flock",
            {"--shared", "--no-fork", path, "/bin/sh", "-c", "echo READY && exec cat > /dev/null"}));
        return holders.back()->WaitForReady(20000);
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFile(prefsFolder + "/" + c.name, std::string(4096, 'x')));
        if (c.held) {
            ASSERT_TRUE(hold(prefsFolder + "/" + c.name)) << c.name;
        }
    }
    const std::string liveRegistryTemp = ".BrevanePrinterProcessor.prefs." + gone + ".0.0badf00d.locked.tmp";
    ASSERT_TRUE(WriteFile(registryFolder + "/" + liveRegistryTemp, "being written"));
    ASSERT_TRUE(hold(registryFolder + "/" + liveRegistryTemp));

    // The next publisher's write, and the next export's write of the
    // plug-in's preferences.
    ASSERT_EQ(RunProgram(PRINTER_PROCESSOR_PATH, {"--publish", "Last", "--no-listen"}, output), 0) << output;
    EXPECT_EQ(temporaries(registryFolder, "BrevanePrinterProcessor.prefs"), std::set<std::string> {liveRegistryTemp});
    const HostRun run = RunHost({"--document", Document("Report.indd", "pages=1\n")}, "dialog choose \"Proof Desk\" ok\n");
    EXPECT_EQ(run.fStatus, kExported);
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::exists(prefsFolder + "/" + c.name), c.stays) << c.name;
    for (const auto& holder : holders) {
        holder->Kill(SIGTERM);
        EXPECT_EQ(holder->Wait(20000), 128 + SIGTERM);
    }
}

// The plug-in's preference folder has no room left (a small file system,
// filled, in a mount namespace of the host's own): the list of items to
// delete cannot be written, which is traced, and the export goes through.
TEST_F(EndToEndTest, AFullPreferenceFolderDoesNotStopTheExport)
{
    std::string output;
    if (RunProgram("/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c",
                       "mount -t tmpfs -o size=16k tmpfs \"$0\"", fDocuments},
            output)
        != 0)
        GTEST_SKIP() << "no mount namespace with a file system of its own here: " << output;
    BuildWorld({"--ostrelet", "Proof Desk"});
    StartOstrelet();
    const std::string prefsFolder = fSandbox.Home() + "/Library/Preferences/Brevane Prefs Folder/Ostrel_CC2023_InDesign";
    std::filesystem::create_directories(prefsFolder);
    const std::string debug = fGlobalTemp + "/BrevaneDebug";
    ASSERT_EQ(::mkdir(debug.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(debug + "/Ostrel_CC2023.tpr",
        "#BEGINPREFS\r\r\"Defaults\"\r#BEGINDICT\r\"Log\" \"true\"\r#ENDDICT\r\r#ENDPREFS\r"));

    const HostRun run = RunHost({"--document", Document("Report.indd", "pages=1\n")}, "dialog choose \"Proof Desk\" ok\n",
        0,
        {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
            "mount -t tmpfs -o size=16k tmpfs \"$0\" && { cat /dev/zero > \"$0/filler\" 2>/dev/null; exec \"$@\"; }",
            prefsFolder});
    EXPECT_EQ(run.fStatus, kExported) << run.fOutput;
    EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
    EXPECT_TRUE(std::filesystem::is_regular_file(OutputFolder("Proof Desk") + "/Report.pdf"));
    EXPECT_EQ(StopOstrelet().size(), 1u);
    EXPECT_TRUE(ExtractionFolders().empty());
    std::string trace;
    for (const auto& entry : std::filesystem::directory_iterator(debug)) {
        if (entry.path().extension() != ".tpr")
            trace += ReadFile(entry.path().string());
    }
    EXPECT_NE(trace.find("the list of items to delete could not be written"), std::string::npos) << trace;
}

// A host killed while it writes the PDF leaves nothing that the next start
// does not remove: the next export of the document goes to the PDF's own
// name at the top, with no empty file, no hidden partial file and no
// numbered folder beside it. The test hook pauses the host with the bytes
// in an unnamed file, or with the file linked in under its hidden partial
// name and not yet renamed over the PDF's; the PDF's name is reserved.
// The same when the name was taken by an earlier export and the killed
// export had a numbered folder of its own.
TEST_F(EndToEndTest, AHostKilledWhileWritingThePdfLeavesNoFileBehind)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    const std::string document = Document("Report.indd", "pages=12\n");
    const std::string folder = OutputFolder("Proof Desk");
    const std::string script = fSandbox.Path("killed.script");
    ASSERT_TRUE(WriteFile(script, "dialog choose \"Proof Desk\" ok\n"));
    // What the folder holds, with the size of each file.
    auto left = [&folder] {
        std::map<std::string, std::uintmax_t> items;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            items[entry.path().lexically_relative(folder).string()]
                = entry.is_regular_file() ? entry.file_size() : 0;
        return items;
    };
    auto exported = [this](const HostRun& run) {
        EXPECT_EQ(run.fStatus, kExported) << run.fOutput;
        EXPECT_TRUE(run.List("boxes").isEmpty()) << run.Texts("boxes", "text").join("; ").toStdString();
        if (run.List("commands").size() != 1)
            return std::string();
        const std::string pdf = run.List("commands")[0].toObject().value("output").toString().toStdString();
        std::string output;
        EXPECT_EQ(RunProgram("/usr/bin/qpdf", {"--check", pdf}, output), 0) << output;
        return pdf;
    };

    const struct {
        const char* what;
        bool exportedBefore;
        const char* pause;
    } cases[] = {
        {"the name free, killed before the link", false, "300"},
        {"the name taken by an earlier export, killed before the link", true, "300"},
        {"the name free, killed between the link and the rename", false, "linked:300"},
        {"the name taken by an earlier export, killed between the link and the rename", true, "linked:300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        StartOstrelet();
        fSandbox.SetEnv("OSTREL_HOST_PDF_PAUSE", "");
        std::map<std::string, std::uintmax_t> before;
        std::string earlier;
        if (c.exportedBefore) {
            earlier = exported(RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\n"));
            EXPECT_EQ(earlier, folder + "/Report.pdf");
            before = left();
        }

        fSandbox.SetEnv("OSTREL_HOST_PDF_PAUSE", c.pause);
        std::string partial;
        {
            ChildProcess host(STANDIN_HOST_PATH,
                {"--plugin", OSTREL_PLUGIN_MODULE, "--document", document, "--script", script});
            ASSERT_TRUE(host.WaitForLine("PDF PAUSED", 60000));
            partial = ".Report.pdf." + std::to_string(host.Pid()) + ".0.part";
            // The reservation is there, empty, and listed.
            EXPECT_NE(left(), before);
            EXPECT_EQ(ListedItems().size(), 2u);
            host.Kill(SIGKILL);
            EXPECT_EQ(host.Wait(20000), 128 + SIGKILL);
        }
        // What the killed host left: the empty reservation, and the whole
        // PDF under its partial name when it got that far.
        int partials = 0;
        for (const auto& [name, size] : left()) {
            if (before.count(name))
                continue;
            if (std::filesystem::path(name).filename() == partial) {
                ++partials;
                EXPECT_GT(size, 0u) << name;
            } else {
                EXPECT_EQ(size, 0u) << name;
            }
        }
        EXPECT_EQ(partials, std::string(c.pause).rfind("linked:", 0) == 0 ? 1 : 0);

        // The next start removes what the killed host reserved and left;
        // its export is the only thing new in the folder.
        fSandbox.SetEnv("OSTREL_HOST_PDF_PAUSE", "");
        const std::string pdf = exported(RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\n"));
        std::map<std::string, std::uintmax_t> after = left();
        ASSERT_FALSE(pdf.empty());
        const std::string added = std::filesystem::path(pdf).lexically_relative(folder).string();
        EXPECT_GT(after[added], 0u);
        after.erase(added);
        if (c.exportedBefore) {
            // The numbered folder the new PDF lies in.
            EXPECT_EQ(std::filesystem::path(added).parent_path().parent_path(), "");
            after.erase(std::filesystem::path(added).parent_path().string());
        } else {
            EXPECT_EQ(pdf, folder + "/Report.pdf");
        }
        EXPECT_EQ(after, before);
        EXPECT_TRUE(ListedItems().empty());
        EXPECT_TRUE(ExtractionFolders().empty());
        const auto jobs = StopOstrelet();
        ASSERT_EQ(jobs.size(), c.exportedBefore ? 2u : 1u);
        EXPECT_EQ(jobs.back()[3], pdf);
    }
}

// Host A is killed with its PDF under the partial name beside the PDF's
// (the hook holds it between the link and the rename) while host B,
// exporting the same document, is held at the same step with a partial file
// of its own; host C then starts and ends. A's reservation and partial file
// are gone, B's partial file is untouched, and B, let go on, puts its PDF
// in place whole and hands it over; nothing hidden is left.
TEST_F(EndToEndTest, AHostPuttingItsPdfInPlaceKeepsItsPartialFileWhileAnotherStartsAndEnds)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    StartOstrelet();
    const std::string document = Document("Report.indd", "pages=3\n");
    const std::string folder = OutputFolder("Proof Desk");
    // The hidden files below the folder, with their sizes.
    auto hidden = [&folder] {
        std::map<std::string, std::uintmax_t> items;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.path().filename().string()[0] == '.')
                items[entry.path().lexically_relative(folder).string()] = entry.file_size();
        }
        return items;
    };

    fSandbox.SetEnv("OSTREL_HOST_PDF_PAUSE", "linked:300");
    RunningHost a = StartHost({"--document", document}, "dialog choose \"Proof Desk\" ok\n");
    ASSERT_TRUE(a.fProcess->WaitForLine("PDF PAUSED", 60000));
    RunningHost b = StartHost({"--document", document}, "dialog choose \"Proof Desk\" ok\n");
    ASSERT_TRUE(b.fProcess->WaitForLine("PDF PAUSED", 60000));
    const std::string partialA = ".Report.pdf." + std::to_string(a.fProcess->Pid()) + ".0.part";
    const std::string partialB = ".Report.pdf." + std::to_string(b.fProcess->Pid()) + ".0.part";
    const std::map<std::string, std::uintmax_t> held = hidden();
    ASSERT_EQ(held.size(), 2u);
    ASSERT_EQ(held.count(partialA), 1u);
    // B found the PDF's name reserved by A: its own numbered folder.
    std::string numbered;
    for (const auto& [name, size] : held) {
        EXPECT_GT(size, 0u) << name;
        if (name != partialA)
            numbered = std::filesystem::path(name).parent_path().string();
    }
    ASSERT_EQ(numbered.size(), 5u);
    ASSERT_EQ(held.count(numbered + "/" + partialB), 1u);

    a.fProcess->Kill(SIGKILL);
    EXPECT_EQ(a.fProcess->Wait(20000), 128 + SIGKILL);
    fSandbox.SetEnv("OSTREL_HOST_PDF_PAUSE", "");
    const HostRun c = RunHost({"--document", Document("Other.indd", "pages=1\n")}, "dialog cancel\n");
    EXPECT_EQ(c.fStatus, kCancelled) << c.fOutput;
    EXPECT_FALSE(std::filesystem::exists(folder + "/Report.pdf"));
    EXPECT_EQ(hidden(), (std::map<std::string, std::uintmax_t> {{numbered + "/" + partialB,
                            held.at(numbered + "/" + partialB)}}));

    ASSERT_TRUE(b.fProcess->WriteLine("go"));
    const HostRun finished = FinishHost(b);
    EXPECT_EQ(finished.fStatus, kExported);
    const std::string pdf = folder + "/" + numbered + "/Report.pdf";
    ASSERT_TRUE(std::filesystem::is_regular_file(pdf));
    EXPECT_EQ(std::filesystem::file_size(pdf), held.at(numbered + "/" + partialB));
    std::string output;
    EXPECT_EQ(RunProgram("/usr/bin/qpdf", {"--check", pdf}, output), 0) << output;
    EXPECT_TRUE(hidden().empty());
    EXPECT_TRUE(ListedItems().empty());
    EXPECT_TRUE(ExtractionFolders().empty());
    const auto jobs = StopOstrelet();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0][3], pdf);
}

// The PDF's name cannot be reserved: the document's name is longer than a
// file name may be here (in German, to see the message translated), or the
// Ostrelet's folder is a small file system with no inode left (in a mount
// namespace of the host's own), with the PDF's name free or taken by an
// earlier export. The export ends with the plug-in's message, not with an
// exception into the host, nothing new is left in the folder, nothing on
// the list of items to delete, and nothing is announced.
TEST_F(EndToEndTest, APdfNameThatCannotBeReservedFailsTheExportWithItsMessage)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    const std::string folder = OutputFolder("Proof Desk");
    const std::string report = Document("Report.indd", "pages=1\n");
    // 130 letters of two bytes each: 264 bytes with ".pdf".
    std::string longName;
    for (int i = 0; i < 130; ++i)
        longName += "\xC3\x84";
    const std::string longDocument = fDocuments + "/Long.ini";
    ASSERT_TRUE(WriteFile(longDocument, "[document]\nname=" + longName + ".indd\nfile=Long.indd\npages=1\n"));
    ASSERT_TRUE(WriteFile(fDocuments + "/Long.indd", "document\n"));

    // Mounts a file system without free inodes on the Ostrelet's folder,
    // runs the host in it and lists the folder before and after.
    const std::string listing = fSandbox.Path("listing");
    auto noInodes = [&listing, &folder](bool taken) {
        return std::vector<std::string> {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
            "mount -t tmpfs -o size=256k,nr_inodes=16,mode=0700 tmpfs \"$0\" || exit 99\n"
                + std::string(taken ? "printf '%%PDF-1.4\\n' > \"$0/Report.pdf\"\n" : "")
                + "i=0; while { true > \"$0/filler$i\"; } 2>/dev/null; do i=$((i+1)); done\n"
                  "ls -A \"$0\" > '" + listing + ".before'\n"
                  "\"$@\"; status=$?\n"
                  "ls -A \"$0\" > '" + listing + ".after'\n"
                  "exit $status\n",
            folder};
    };

    const struct {
        const char* what;
        std::string document;
        bool mounted;
        bool taken;
        const char* language;
        const char* message;
    } cases[] = {
        {"a name too long", longDocument, false, false, "de",
            "Plug-in-Fehler: Der Befehl f\u00FCr den PDF-Export kann nicht ausgef\u00FChrt werden"},
        {"no inode left, the name free", report, true, false, "en",
            "Plug-in Error: Unable to execute PDF Export command"},
        {"no inode left, the name taken", report, true, true, "en",
            "Plug-in Error: Unable to execute PDF Export command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mounted) {
            std::string output;
            if (RunProgram("/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c",
                               "mount -t tmpfs -o size=16k tmpfs \"$0\"", fDocuments},
                    output)
                != 0)
                GTEST_SKIP() << "no mount namespace with a file system of its own here: " << output;
            std::filesystem::create_directories(folder);
        }
        fSandbox.SetEnv("LANGUAGE", c.language);
        fSandbox.SetEnv("OSTREL_LANGUAGES", c.language);
        StartOstrelet();
        const HostRun run = RunHost({"--document", c.document}, "dialog choose \"Proof Desk\" ok\nbox ok\n", 0,
            c.mounted ? noInodes(c.taken) : std::vector<std::string> {});
        EXPECT_EQ(run.fStatus, kPlugInError) << run.fOutput;
        EXPECT_EQ(run.Texts("boxes", "text"), (QStringList {QString::fromUtf8(c.message)}));
        EXPECT_EQ(run.fOutput.find("exception"), std::string::npos) << run.fOutput;
        if (c.mounted) {
            const std::string before = ReadFile(listing + ".before");
            EXPECT_NE(before.find("filler"), std::string::npos) << before;
            EXPECT_EQ(ReadFile(listing + ".after"), before);
        } else {
            EXPECT_TRUE(std::filesystem::is_empty(folder));
        }
        EXPECT_TRUE(ListedItems().empty());
        EXPECT_TRUE(ExtractionFolders().empty());
        EXPECT_TRUE(StopOstrelet().empty());
    }
}

// Hosts A and B hold their dialogs, each with the Ostrelet's job options
// in an extraction folder of its own; they started at the same moment, and
// the list of items to delete names both folders under keys of their own.
// A finishes; B is killed; host C starts: B's folder goes, and the list
// names nothing that is gone.
TEST_F(EndToEndTest, HostsSharingTheListOfItemsToDeleteLoseNoEntry)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    StartOstrelet();
    const std::string go = fSandbox.Path("go");
    RunningHost a = StartHost({"--document", Document("First.indd", "pages=1\n")},
        "dialog choose \"Proof Desk\" hold \"" + go + "\" ok\n");
    RunningHost b = StartHost({"--document", Document("Second.indd", "pages=1\n")},
        "dialog choose \"Proof Desk\" hold \"" + fSandbox.Path("never") + "\" ok\n");
    ASSERT_TRUE(a.fProcess->WaitForLine("HOLDING", 60000));
    ASSERT_TRUE(b.fProcess->WaitForLine("HOLDING", 60000));
    const std::set<std::string> held = ExtractionFolders();
    ASSERT_EQ(held.size(), 2u);
    std::set<std::string> listed;
    for (const auto& [key, path] : ListedItems())
        listed.insert(std::filesystem::path(path).lexically_relative(fGlobalTemp).string());
    EXPECT_EQ(listed, held);

    ASSERT_TRUE(WriteFile(go, ""));
    const HostRun first = FinishHost(a);
    EXPECT_EQ(first.fStatus, kExported);
    b.fProcess->Kill(SIGKILL);
    EXPECT_EQ(b.fProcess->Wait(20000), 128 + SIGKILL);
    const std::set<std::string> left = ExtractionFolders();
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(ListedItems().size(), 1u);
    EXPECT_EQ(ListedItems().begin()->second, fGlobalTemp + "/" + *left.begin());

    const HostRun third = RunHost({"--document", Document("Third.indd", "pages=1\n")}, "dialog cancel\n");
    EXPECT_EQ(third.fStatus, kCancelled);
    EXPECT_TRUE(ExtractionFolders().empty());
    for (const auto& [key, path] : ListedItems())
        EXPECT_TRUE(std::filesystem::exists(path)) << key << " " << path;
    EXPECT_TRUE(ListedItems().empty());
    EXPECT_EQ(StopOstrelet().size(), 1u);
}

// A list of items to delete that names what the plug-in never made, as a
// damaged, edited or older "OstrelPlugins.pref" may: another program's
// folder right below the root temporary folder, the user's output folder
// with an exported PDF in it, symbolic links right below it (one named as
// an extraction folder), and folders named as extraction folders that
// others may enter or that belong to someone else. A host's start and end
// leave every one of them with what it holds, and their entries go from
// the list; an extraction folder a killed host left goes whole.
TEST_F(EndToEndTest, AListNamingWhatThePluginNeverMadeRemovesNoneOfIt)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    StartOstrelet();
    const HostRun run = RunHost({"--document", Document("Report.indd", "pages=2\n")}, "dialog choose \"Proof Desk\" ok\n");
    ASSERT_EQ(run.fStatus, kExported) << run.fOutput;
    const std::string exportedPdf = OutputFolder("Proof Desk") + "/Report.pdf";
    const std::string pdfBytes = ReadFile(exportedPdf);
    ASSERT_FALSE(pdfBytes.empty());

    const std::string elsewhere = fSandbox.Path("elsewhere");
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(elsewhere + "/inner.txt", "another program's"));
    // Each stranger with a file of its own in it (the output folder has the
    // exported PDF).
    enum Kind { cFolder, cLink, cOutput };
    const struct {
        const char* what;
        std::string path;
        Kind kind;
        mode_t mode;
        bool foreignOwner;
    } strangers[] = {
        {"another program's folder", fGlobalTemp + "/stranger", cFolder, 0755, false},
        {"the user's output folder", fGlobalTemp + "/" + LogonName(), cOutput, 0, false},
        {"a link to a folder", fGlobalTemp + "/link", cLink, 0, false},
        {"a link named as an extraction folder", fGlobalTemp + "/13579", cLink, 0, false},
        {"an extraction name, a folder others may enter", fGlobalTemp + "/24680", cFolder, 0755, false},
        {"an extraction name, a private folder of someone else", fGlobalTemp + "/35791", cFolder, 0700,
            true},
    };
    std::vector<std::string> listed;
    for (const auto& stranger : strangers) {
        SCOPED_TRACE(stranger.what);
        if (stranger.kind == cLink) {
            ASSERT_EQ(::symlink(elsewhere.c_str(), stranger.path.c_str()), 0);
        } else if (stranger.kind == cFolder) {
            ASSERT_EQ(::mkdir(stranger.path.c_str(), stranger.mode), 0);
            ASSERT_EQ(::chmod(stranger.path.c_str(), stranger.mode), 0);
            ASSERT_TRUE(WriteFile(stranger.path + "/file.txt", stranger.what));
            if (stranger.foreignOwner && ::chown(stranger.path.c_str(), 65534, 65534) != 0) {
                std::printf("no foreign owner here (%s): %s left out\n", std::strerror(errno), stranger.what);
                continue;
            }
        }
        listed.push_back(stranger.path);
    }
    // An extraction folder that a killed host left, and a name listed twice.
    const std::string extraction = fGlobalTemp + "/46802";
    ASSERT_EQ(::mkdir(extraction.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((extraction + "/PrinterFiles").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(extraction + "/PrinterFiles/Press.joboptions", "<< >>"));
    listed.push_back(extraction);
    listed.push_back(fGlobalTemp + "/stranger");
    WriteListedItems(listed);
    ASSERT_EQ(ListedItems().size(), listed.size());

    const HostRun cleanUp = RunHost({"--document", Document("Other.indd", "pages=1\n")}, "dialog cancel\n");
    EXPECT_EQ(cleanUp.fStatus, kCancelled) << cleanUp.fOutput;

    for (const auto& stranger : strangers) {
        SCOPED_TRACE(stranger.what);
        if (stranger.kind == cLink) {
            EXPECT_TRUE(std::filesystem::is_symlink(stranger.path));
        } else if (stranger.kind == cFolder) {
            EXPECT_FALSE(std::filesystem::is_symlink(stranger.path));
            EXPECT_EQ(ReadFile(stranger.path + "/file.txt"), stranger.what);
        }
    }
    EXPECT_EQ(ReadFile(elsewhere + "/inner.txt"), "another program's");
    EXPECT_EQ(ReadFile(exportedPdf), pdfBytes);
    EXPECT_FALSE(std::filesystem::exists(extraction));
    EXPECT_TRUE(ListedItems().empty());
    EXPECT_EQ(StopOstrelet().size(), 1u);
}

// Host H pauses with the list's lock held and its copy of the list read (the
// pause hook), and hangs there (stopped). Hosts A and B export one document
// meanwhile: each reaches its PDF within 15 s, start-up included (H holds
// them up once, not at every change of the list), and they are held there.
// H goes on and ends: its late write keeps A's and B's entries. A and B are
// killed; the next start leaves nothing of theirs: no extraction folder, no
// reserved PDF, no numbered folder, nothing listed.
TEST_F(EndToEndTest, AHostHangingWithTheListsLockHoldsUpNoExportAndLosesNoEntry)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    StartOstrelet();
    testsupport::PauseListener pause(fSandbox.Path("list.sock"), "OSTREL_LIST_PAUSE", "LIST");
    ASSERT_TRUE(pause.IsListening());
    fSandbox.SetEnv("OSTREL_LIST_PAUSE", pause.GetPath());
    RunningHost hanging
        = StartHost({"--document", Document("Hanging.indd", "pages=1\n")}, "dialog choose \"Proof Desk\" ok\n");
    fSandbox.SetEnv("OSTREL_LIST_PAUSE", "");
    ASSERT_EQ(pause.WaitForPause(60000), hanging.fProcess->Pid());
    pause.Close();
    hanging.fProcess->Kill(SIGSTOP);

    fSandbox.SetEnv("OSTREL_HOST_PDF_PAUSE", "300");
    const std::string brochure = Document("Brochure.indd", "pages=2\n");
    std::vector<std::unique_ptr<ChildProcess>> exports;
    std::vector<std::chrono::steady_clock::time_point> started;
    const std::string script = fSandbox.Path("export.script");
    ASSERT_TRUE(WriteFile(script, "dialog choose \"Proof Desk\" ok\n"));
    for (int host = 0; host < 2; ++host) {
        started.push_back(std::chrono::steady_clock::now());
        exports.emplace_back(new ChildProcess(
            STANDIN_HOST_PATH, {"--plugin", OSTREL_PLUGIN_MODULE, "--document", brochure, "--script", script}));
    }
    fSandbox.SetEnv("OSTREL_HOST_PDF_PAUSE", "");
    for (int host = 0; host < 2; ++host) {
        SCOPED_TRACE("host " + std::to_string(host));
        ASSERT_TRUE(exports[host]->WaitForLine("PDF PAUSED", 60000));
        EXPECT_LT(std::chrono::steady_clock::now() - started[host], std::chrono::seconds(15));
    }
    // Two extraction folders, the PDF's name and a numbered folder.
    EXPECT_EQ(ListedItems().size(), 4u);

    hanging.fProcess->Kill(SIGCONT);
    pause.Release();
    const HostRun hung = FinishHost(hanging);
    EXPECT_EQ(hung.fStatus, kExported);
    EXPECT_EQ(ListedItems().size(), 4u);
    for (auto& host : exports) {
        host->Kill(SIGKILL);
        EXPECT_EQ(host->Wait(20000), 128 + SIGKILL);
    }

    const HostRun next = RunHost({"--document", Document("Next.indd", "pages=1\n")}, "dialog cancel\n");
    EXPECT_EQ(next.fStatus, kCancelled);
    EXPECT_TRUE(ExtractionFolders().empty());
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(OutputFolder("Proof Desk")))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string> {"Hanging.pdf"}));
    EXPECT_TRUE(ListedItems().empty());
    EXPECT_EQ(StopOstrelet().size(), 1u);
}

// Another process holds the list's lock for the whole run (python3 taking
// the lock file's record lock): it hangs stopped, it sleeps, or it dies
// holding it. The export waits for the lock once at most, ends within 20 s,
// and leaves nothing listed and no extraction folder.
TEST_F(EndToEndTest, AnExportEndsWhileAnotherProcessHoldsTheListsLockForTheWholeRun)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    const std::string folder
        = fSandbox.Home() + "/Library/Preferences/Brevane Prefs Folder/Ostrel_CC2023_InDesign";
    std::filesystem::create_directories(folder);
    const std::string holdLock = "import fcntl, sys\n"
                                 "f = open(sys.argv[1], 'a')\n"
                                 "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                 "print('READY', flush=True)\n"
                                 "sys.stdin.readline()\n";
    const struct {
        const char* what;
        int signal;
    } holders[] = {{"the holder hangs", SIGSTOP}, {"the holder sleeps", 0}, {"the holder dies holding", SIGKILL}};
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.what);
        StartOstrelet();
        ChildProcess locker("/usr/bin/python3", {"-c", holdLock, folder + "/OstrelPlugins.preflock"});
        ASSERT_TRUE(locker.WaitForReady(20000));
        if (holder.signal == SIGSTOP)
            locker.Kill(SIGSTOP);
        RunningHost host = StartHost(
            {"--document", Document("Report.indd", "pages=1\n")}, "dialog choose \"Proof Desk\" ok\n");
        const auto begin = std::chrono::steady_clock::now();
        if (holder.signal == SIGKILL) {
            locker.Kill(SIGKILL);
            EXPECT_EQ(locker.Wait(20000), 128 + SIGKILL);
        }
        const HostRun run = FinishHost(host);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
        EXPECT_EQ(run.fStatus, kExported);
        EXPECT_TRUE(ListedItems().empty());
        EXPECT_TRUE(ExtractionFolders().empty());
        ASSERT_EQ(StopOstrelet().size(), 1u);
        if (holder.signal != SIGKILL)
            locker.Kill(SIGKILL);
        std::filesystem::remove_all(OutputFolder("Proof Desk"));
    }
}

// While a host holds its dialog (its extraction folder listed), the list's
// count is set to the top of its range, beyond it, negative, or to no number
// (an edit by python3, as by hand or another program). The host goes on and
// reserves its PDF's name through the list without running the count over,
// and is killed there; the next start removes the extraction folder and the
// reservation, and lists nothing.
TEST_F(EndToEndTest, ACountRunOverWhileAHostRunsLeavesNothingAfterTheNextStart)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    const std::string document = Document("Report.indd", "pages=1\n");
    const std::string prefFile = fSandbox.Home()
        + "/Library/Preferences/Brevane Prefs Folder/Ostrel_CC2023_InDesign/OstrelPlugins.pref";
    const std::string setCount = "import os, re, sys\n"
                                 "text = open(sys.argv[1], 'rb').read().decode('utf-16')\n"
                                 "text, n = re.subn('\"MaxCount\" \"[^\"]*\"', '\"MaxCount\" \"' + sys.argv[2] + '\"', "
                                 "text)\n"
                                 "assert n == 1\n"
                                 "open(sys.argv[1] + '.edit', 'wb').write(text.encode('utf-16'))\n"
                                 "os.replace(sys.argv[1] + '.edit', sys.argv[1])\n";
    for (const char* count : {"2147483647", "99999999999", "-3", "abc"}) {
        SCOPED_TRACE(std::string("count ") + count);
        const std::string go = fSandbox.Path(std::string("go") + count);
        fSandbox.SetEnv("OSTREL_HOST_PDF_PAUSE", "300");
        RunningHost host = StartHost({"--document", document}, "dialog choose \"Proof Desk\" hold \"" + go + "\" ok\n");
        fSandbox.SetEnv("OSTREL_HOST_PDF_PAUSE", "");
        ASSERT_TRUE(host.fProcess->WaitForLine("HOLDING", 60000));
        ASSERT_EQ(ExtractionFolders().size(), 1u);
        std::string output;
        ASSERT_EQ(RunProgram("/usr/bin/python3", {"-c", setCount, prefFile, count}, output), 0) << output;
        ASSERT_TRUE(WriteFile(go, ""));
        ASSERT_TRUE(host.fProcess->WaitForLine("PDF PAUSED", 60000));
        EXPECT_EQ(ListedItems().size(), 2u);
        EXPECT_TRUE(std::filesystem::exists(OutputFolder("Proof Desk") + "/Report.pdf"));
        host.fProcess->Kill(SIGKILL);
        EXPECT_EQ(host.fProcess->Wait(20000), 128 + SIGKILL);

        const HostRun next = RunHost({"--document", document}, "dialog cancel\n");
        EXPECT_EQ(next.fStatus, kCancelled);
        EXPECT_TRUE(ExtractionFolders().empty());
        EXPECT_TRUE(std::filesystem::is_empty(OutputFolder("Proof Desk")));
        EXPECT_TRUE(ListedItems().empty());
    }
}

// Taking the lock of a new extraction folder is refused for a reason other
// than another holder (the test hook stands for the system's refusal): the
// export fails with its message, and the folder, empty and the host's own,
// is gone, off the list too.
TEST_F(EndToEndTest, AnExtractionFolderRefusedItsLockIsRemovedAndTheExportFails)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    const std::string document = Document("Report.indd", "pages=1\n");
    for (const char* refusal : {"ENOLCK", "EMFILE", "ENOMEM"}) {
        SCOPED_TRACE(refusal);
        StartOstrelet();
        fSandbox.SetEnv("OSTREL_ITEM_LOCK_FAILURE", refusal);
        const HostRun run = RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\nbox ok\n");
        EXPECT_EQ(run.fStatus, kPlugInError) << run.fOutput;
        EXPECT_EQ(run.Texts("boxes", "text"),
            (QStringList {"Unable to create a temporary folder for the job options of Proof Desk. Check the "
                          "temporary folder and try again."}));
        EXPECT_TRUE(ExtractionFolders().empty());
        EXPECT_TRUE(ListedItems().empty());
        EXPECT_FALSE(std::filesystem::exists(OutputFolder("Proof Desk") + "/Report.pdf"));
        EXPECT_TRUE(StopOstrelet().empty());
    }
    // Without the refusal the same export goes through.
    fSandbox.SetEnv("OSTREL_ITEM_LOCK_FAILURE", "");
    StartOstrelet();
    const HostRun run = RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\n");
    EXPECT_EQ(run.fStatus, kExported) << run.fOutput;
    EXPECT_EQ(StopOstrelet().size(), 1u);
}

// A package that cannot be made whole (a file of the document or book is
// gone) fails the export with the plug-in's message and leaves no half-made
// package folder; the PDF written before it stays.
TEST_F(EndToEndTest, AFailedPackageLeavesNoHalfMadeFolder)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640", "--setting", "UserSettings=true"});
    Document("Intro.indd", "pages=1\n");
    Document("Gone.indd", "pages=1\nfile=Gone Away.indd\n");
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* pdf;
        const char* package;
    } cases[] = {
        {"document", {"--document", Document("Lost.indd", "pages=1\nfile=Lost Away.indd\n")}, "Lost.pdf",
            "Lost Folder"},
        {"book", {"--book", Book("Catalog.indb", "documents=Intro.indd.ini, Gone.indd.ini\n")}, "Catalog.pdf",
            "Catalog Folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartOstrelet();
        const HostRun run = RunHost(c.args, "dialog choose \"Proof Desk\" package on ok\nbox ok\n");
        EXPECT_EQ(run.fStatus, kPlugInError) << run.fOutput;
        EXPECT_EQ(run.Texts("boxes", "text"),
            (QStringList {"Plug-in Error: Unable to execute Create Package command"}));
        ASSERT_EQ(run.List("packages").size(), 1);
        EXPECT_TRUE(run.List("packages")[0].toObject().value("removed").toBool());
        const QDir folder(Q(OutputFolder("Proof Desk")));
        EXPECT_TRUE(folder.exists(c.pdf));
        EXPECT_FALSE(folder.exists(c.package));
        EXPECT_TRUE(StopOstrelet().empty());
    }
}

} // namespace
