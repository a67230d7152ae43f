// test-resource-lock: GIPC_PP
// The whole system from the outside, with real processes: the stand-in host
// program loads the plug-in module, runs a command on its documents or
// books, and the export dialog is answered from a script; the test Ostrelet
// (tools/PrinterProcessor) logs the job records it receives; the PDFs are
// read back with Debian's own PDF tools. Each case has a sandbox of its own
// (HOME, the root temporary folder, the shared-memory names), and every
// process it starts is ended and reaped.
#include "ChildProcess.h"
#include "OstreletLog.h"
#include "PdfProbes.h"
#include "Sandbox.h"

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
#include <csignal>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pwd.h>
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

// A file-size limit for the processes made while it lives: files they
// write beyond it are cut short (SIGXFSZ ignored), as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &fSaved), 0);
        struct rlimit limited = fSaved;
        limited.rlim_cur = bytes;
        fPrevious = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &fSaved);
        std::signal(SIGXFSZ, fPrevious);
    }

private:
    struct rlimit fSaved;
    sighandler_t fPrevious;
};

// Runs a program to its end and gives its standard output; a file-size
// limit (bytes; 0: none) is the program's own.
int RunProgram(
    const std::string& program, const std::vector<std::string>& args, std::string& output, rlim_t fileSizeLimit = 0)
{
    std::unique_ptr<ChildProcess> started;
    if (fileSizeLimit == 0) {
        started.reset(new ChildProcess(program, args));
    } else {
        // The child inherits the limit; this process keeps it only while
        // the child is made.
        FileSizeLimit limit(fileSizeLimit);
        started.reset(new ChildProcess(program, args));
    }
    ChildProcess& child = *started;
    std::string line;
    output.clear();
    while (child.ReadLine(line, 60000))
        output += line + "\n";
    return child.Wait(60000);
}

struct HostRun {
    int fStatus = -1;
    QJsonObject fTranscript;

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

    HostRun RunHost(const std::vector<std::string>& args, const std::string& script, rlim_t fileSizeLimit = 0)
    {
        ++fRuns;
        const std::string scriptPath = fSandbox.Path("script" + std::to_string(fRuns) + ".txt");
        const std::string transcript = fSandbox.Path("transcript" + std::to_string(fRuns) + ".json");
        EXPECT_TRUE(WriteFile(scriptPath, script));
        std::vector<std::string> all = {"--plugin", OSTREL_PLUGIN_MODULE, "--script", scriptPath, "--transcript",
            transcript, "--timeout", "90"};
        all.insert(all.end(), args.begin(), args.end());
        HostRun run;
        std::string output;
        run.fStatus = RunProgram(STANDIN_HOST_PATH, all, output, fileSizeLimit);
        run.fTranscript = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(transcript))).object();
        EXPECT_FALSE(run.fTranscript.isEmpty()) << output;
        return run;
    }

    // Where the plug-in puts an Ostrelet's exports.
    std::string OutputFolder(const std::string& ostrelet) const
    {
        return fGlobalTemp + "/" + LogonName() + "/" + ostrelet;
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
    EXPECT_EQ(refused.fStatus, 0);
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

TEST_F(EndToEndTest, WithoutARunningOstreletTheUserIsToldToLaunchIt)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    const std::string document = Document("Report.indd", "pages=1\n");

    const HostRun run = RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\nbox ok\n");
    EXPECT_EQ(run.fStatus, 0);
    EXPECT_EQ(run.Texts("boxes", "text"), (QStringList {cLaunchManually}));
    EXPECT_EQ(run.Texts("boxes", "title"), (QStringList {cExportErrorTitle}));
}

TEST_F(EndToEndTest, MissingFontsStopTheExportWithTheirList)
{
    BuildWorld({"--ostrelet", "Proof Desk", "--build", "637640"});
    StartOstrelet();
    const std::string document = Document("Report.indd", "pages=2\nmissing_fonts=Minion Pro, Myriad Pro\n");

    const HostRun run = RunHost({"--document", document}, "dialog choose \"Proof Desk\" ok\nbox ok\n");
    EXPECT_EQ(run.fStatus, 0);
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
    EXPECT_EQ(first.fStatus, 0);
    const QJsonArray dialogs = first.List("dialogs");
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[0].toObject().value("listed").toArray(), (QJsonArray {"Press Room", "Proof Desk"}));
    EXPECT_EQ(dialogs[0].toObject().value("ok_text_while_alt").toString(), "Remove");
    EXPECT_EQ(dialogs[1].toObject().value("listed").toArray(), (QJsonArray {"Proof Desk"}));
    EXPECT_TRUE(first.List("commands").isEmpty());

    const HostRun second = RunHost({"--document", document}, "dialog cancel\n");
    EXPECT_EQ(second.fStatus, 0);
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
    EXPECT_EQ(first.fStatus, 0);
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
    EXPECT_EQ(second.fStatus, 0);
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
        EXPECT_EQ(run.fStatus, 0);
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
    const QJsonObject watched = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(transcript))).object();
    EXPECT_TRUE(watched.value("watchdog").toBool());
    EXPECT_TRUE(watched.value("commands").toArray().isEmpty());

    const HostRun refused = RunHost({"--document", document}, "dialog choose \"No Such Desk\" ok\n");
    EXPECT_EQ(refused.fStatus, 0);
    ASSERT_EQ(refused.List("dialogs").size(), 1);
    EXPECT_EQ(refused.List("dialogs")[0].toObject().value("problem").toString(),
        "no Ostrelet shown as \"No Such Desk\"");
    EXPECT_TRUE(refused.List("commands").isEmpty());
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
    EXPECT_EQ(run.fStatus, 0);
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

} // namespace
