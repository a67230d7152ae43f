// StandinHost: a stand-in for the DTP host that loads the plug-in module and
// runs one of its commands the way the host does, with real documents and
// books of its own (see HostModel.h), real PDFs and packages, and the export
// dialog driven from a script (see ScriptDriver.h) or shown to a person.
// The switches and exit statuses are in kUsage below (`StandinHost --help`).
//
// The host is free of the product's framework: it knows the plug-in only
// through the SDK's plug-in object and loads it with its own symbols kept
// local, as the real host does.
#include "HostModel.h"
#include "ScriptDriver.h"
#include "StandinHostServices.h"
#include "Transcript.h"

#include "ActionStateList.h"
#include "IDClassIDs.h"
#include "IActionComponent.h"
#include "IStartupShutdownService.h"
#include "ImplementationBoss.h"
#include "InterfaceFactory.h"
#include "PlugIn.h"

// The leak check's hooks for Qt's offscreen platform, shared with the tests.
#include "OffscreenLeakHooks.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

namespace {

enum : ImplementationID {
    kActionComponentImpl = 0x198C00,
    kStartupShutdownImpl = 0x198C03,
};

enum : ActionID {
    kAboutAction = 0x198C00,
    kSaveAsAction = 0x198C04,
    kExportBookAction = 0x198C06,
};

// The host's own classes of the two objects it makes of the plug-in.
enum : ClassID {
    kStartupServiceBoss = 0x7F5001,
    kActionComponentBoss = 0x7F5002,
};

struct Options {
    std::string fPlugin;
    std::string fDocument;
    std::string fBook;
    std::string fCommand;
    std::string fScript;
    std::string fTranscript;
    int fTimeout = 60;
    bool fShow = false;
    ClassID fUnit = 4609;
};

const char kUsage[] =
    "usage: StandinHost --plugin <module> [--document <file>] [--book <file>]\n"
    "                   [--command document|book|about|none] [--script <file> | --show]\n"
    "                   [--transcript <file>] [--timeout <seconds>] [--unit <id>]\n"
    "\n"
    "Loads the plug-in module as the DTP host does and runs one of its commands.\n"
    "\n"
    "  --plugin <module>    the plug-in module (Ostrel_CC2023.so); required\n"
    "  --document <file>    a document file (INI, UTF-8); the document is open and\n"
    "                       in front\n"
    "  --book <file>        a book file (INI, UTF-8); the book is open, current and\n"
    "                       in the Book panel\n"
    "  --command <which>    document, book, about or none (default: document with\n"
    "                       --document, else book with --book, else none)\n"
    "  --script <file>      the steps that answer the modal windows\n"
    "  --show               show the windows to a person instead of a script (needs\n"
    "                       a display); message boxes are still recorded. The\n"
    "                       watchdog's limit holds here too: after --timeout seconds\n"
    "                       (default 60) it closes the windows (exit status 3)\n"
    "  --transcript <file>  where the transcript (JSON) goes; written once before\n"
    "                       the command runs, so it must be writable\n"
    "  --timeout <seconds>  the watchdog's limit for the command (default 60)\n"
    "  --unit <id>          the host's measurement unit id (default 4609, points)\n"
    "  --help               this text\n"
    "\n"
    "Exit status:\n"
    "  0  exported (document and book commands), or the command ran (about, none)\n"
    "  1  wrong switches, unreadable files, a transcript that cannot be written or\n"
    "     a module that cannot be loaded\n"
    "  2  the plug-in's action component could not be made\n"
    "  3  the watchdog had to end the windows, a script step was left unused or\n"
    "     could not be taken, or the command was not enabled (the reason on stderr)\n"
    "  4  cancelled: the export ended without a PDF and without an error box\n"
    "     (in the dialog, or at a warning)\n"
    "  5  the plug-in reported an error in a message box (its text on stderr)\n";

enum ExitStatus {
    kExported = 0,
    kBadInput = 1,
    kNoComponent = 2,
    kNotAsScripted = 3,
    kCancelled = 4,
    kPlugInError = 5,
};

// False with the error text when a switch is wrong; `help` when --help is
// asked for.
bool ReadOptions(int argc, char** argv, Options& options, bool& help, std::string& error)
{
    const std::map<std::string, std::string*> texts {{"--plugin", &options.fPlugin},
        {"--document", &options.fDocument}, {"--book", &options.fBook}, {"--command", &options.fCommand},
        {"--script", &options.fScript}, {"--transcript", &options.fTranscript}};
    for (int index = 1; index < argc; ++index) {
        const std::string name = argv[index];
        if (name == "--help" || name == "-h") {
            help = true;
            return true;
        }
        if (name == "--show") {
            options.fShow = true;
            continue;
        }
        const auto text = texts.find(name);
        if (text == texts.end() && name != "--timeout" && name != "--unit") {
            error = "unknown switch " + name;
            return false;
        }
        if (index + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        const std::string value = argv[++index];
        char* end = nullptr;
        if (text != texts.end()) {
            *text->second = value;
        } else if (name == "--timeout") {
            const long seconds = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || seconds < 1 || seconds > 86400) {
                error = "--timeout takes a number of seconds from 1, not \"" + value + "\"";
                return false;
            }
            options.fTimeout = static_cast<int>(seconds);
        } else {
            const unsigned long unit = std::strtoul(value.c_str(), &end, 0);
            if (value.empty() || *end || unit > 0xFFFFFFFFul) {
                error = "--unit takes a class id, not \"" + value + "\"";
                return false;
            }
            options.fUnit = static_cast<ClassID>(unit);
        }
    }
    if (options.fCommand.empty())
        options.fCommand = !options.fDocument.empty() ? "document" : !options.fBook.empty() ? "book" : "none";
    if (options.fPlugin.empty()) {
        error = "--plugin is required";
        return false;
    }
    if (options.fShow && !options.fScript.empty()) {
        error = "--script and --show exclude each other: a script or a person answers the windows";
        return false;
    }
    if (options.fCommand != "document" && options.fCommand != "book" && options.fCommand != "about"
        && options.fCommand != "none") {
        error = "--command takes document, book, about or none, not \"" + options.fCommand + "\"";
        return false;
    }
    return true;
}

// What an export command came to, from what the transcript holds: an error
// box is the plug-in reporting an error (whether or not a PDF was written
// before it); otherwise a PDF export that succeeded is an export (a warning
// box before it was one the user went past), and anything else a cancel,
// also at a warning. Every box is written to stderr.
int ExportOutcome(const Transcript& transcript)
{
    bool error = false;
    for (const QJsonValue& box : transcript.List("boxes")) {
        const QJsonObject entry = box.toObject();
        const bool warning = entry.value("icon").toString() == "warning";
        error = error || !warning;
        std::fprintf(stderr, "StandinHost: the plug-in %s: %s: %s\n", warning ? "warned" : "reported",
            entry.value("title").toString().toUtf8().constData(),
            entry.value("text").toString().toUtf8().constData());
    }
    if (error)
        return kPlugInError;
    for (const QJsonValue& command : transcript.List("commands")) {
        const QJsonObject entry = command.toObject();
        const int commandClass = entry.value("class").toInt();
        if ((commandClass == kPDFExportCmdBoss || commandClass == kBookExportCmdBoss)
            && entry.value("result").toInt(-1) == kSuccess)
            return kExported;
    }
    return kCancelled;
}

// Where OSTREL_HOST_PDF_PAUSE holds a PDF's write, and for how long: "<seconds>"
// (1 to 600) before the file is named, "linked:<seconds>" with the file
// under its partial name beside the target, before the rename; no pause
// (0 seconds) when it is not set or not such a value.
struct PdfPause {
    bool fLinked = false;
    int fSeconds = 0;
};

PdfPause PdfPauseSetting()
{
    PdfPause pause;
    const char* text = std::getenv("OSTREL_HOST_PDF_PAUSE");
    if (!text || !*text)
        return pause;
    const char cLinked[] = "linked:";
    const bool linked = std::strncmp(text, cLinked, sizeof cLinked - 1) == 0;
    if (linked)
        text += sizeof cLinked - 1;
    if (*text < '0' || *text > '9')
        return pause;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end == 0 && seconds >= 1 && seconds <= 600) {
        pause.fLinked = linked;
        pause.fSeconds = static_cast<int>(seconds);
    }
    return pause;
}

// Says "PDF PAUSED" on standard output and waits the seconds, or until a
// line comes on standard input.
void HoldPdf(int seconds)
{
    std::printf("PDF PAUSED\n");
    std::fflush(stdout);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool input = true;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return;
        if (!input) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
            return;
        }
        pollfd in = {STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&in, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char c = 0;
        const ssize_t count = ::read(STDIN_FILENO, &c, 1);
        if (count < 0 && errno == EINTR)
            continue;
        // No input to come (its end, or none to read): the whole time.
        if (count <= 0)
            input = false;
        else if (c == '\n')
            return;
    }
}

// Exit status 3, with its reason on standard error.
int NotAsScripted(Transcript& transcript, const QString& reason)
{
    transcript.Event("not as scripted: " + reason);
    std::fprintf(stderr, "StandinHost: %s\n", reason.toUtf8().constData());
    return kNotAsScripted;
}

// The dialog steps the driver could not take (it cancelled instead), each
// on standard error; false when there were none.
bool ReportFailedSteps(Transcript& transcript)
{
    bool failed = false;
    for (const QJsonValue& dialog : transcript.List("dialogs")) {
        const QJsonObject entry = dialog.toObject();
        if (entry.contains("problem")) {
            NotAsScripted(transcript,
                "the step \"" + entry.value("step").toString() + "\" could not be taken: "
                    + entry.value("problem").toString());
            failed = true;
        }
    }
    return failed;
}

// Why the host left a command disabled, as far as its own model tells.
QString WhyNotEnabled(HostModel& model, const std::string& command)
{
    if (command == "document")
        return model.fFrontDocument == kNoHostID ? "no document is open (--document)"
                                                  : "the plug-in disabled it";
    if (command == "book") {
        const HostBook* book = model.FindBook(model.fCurrentBook);
        if (!book)
            return "no book is open (--book)";
        if (book->fContents.empty())
            return "the book has no documents";
    }
    return "the plug-in disabled it";
}

Transcript* sTranscript = nullptr;

// Qt's messages go to the transcript; only the serious ones to standard
// error too.
void RecordQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    static const char* const kinds[] = {"debug", "warning", "critical", "fatal", "info"};
    const char* kind = type >= 0 && type <= QtInfoMsg ? kinds[type] : "message";
    if (sTranscript)
        sTranscript->Add("qt_messages", QJsonObject {{"kind", kind}, {"text", text}}, text);
    if (type == QtCriticalMsg || type == QtFatalMsg || !sTranscript)
        std::fprintf(stderr, "Qt %s: %s\n", kind, text.toUtf8().constData());
}

QString Hex(uint32 value)
{
    return "0x" + QString::number(value, 16).toUpper();
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Reports a failure in the transcript and on standard error.
int Fail(Transcript& transcript, int status, const QString& text)
{
    transcript.Set("result", text);
    transcript.Event("failed: " + text);
    transcript.Write();
    std::fprintf(stderr, "StandinHost: %s\n", text.toUtf8().constData());
    return status;
}

QString WhatFailed(std::exception_ptr thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return QString("exception: ") + e.what();
    } catch (...) {
        return "exception";
    }
}

void RecordStates(Transcript& transcript, const ActionStateList& list, const QString& when)
{
    for (int32 index = 0; index < list.Length(); ++index) {
        const ActionStateList::Entry& entry = list.GetEntry(index);
        transcript.Add("action_states",
            QJsonObject {{"when", when}, {"action", Hex(entry.fAction)}, {"enabled", entry.fEnabled},
                {"name", QString::fromStdString(entry.fName.GetUTF8String())}, {"state_set", entry.fStateSet},
                {"name_set", entry.fNameSet}},
            Hex(entry.fAction) + (entry.fEnabled ? " enabled" : " disabled"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    std::string optionError;
    if (!ReadOptions(argc, argv, options, help, optionError)) {
        std::fprintf(stderr, "StandinHost: %s\n%s", optionError.c_str(), kUsage);
        return kBadInput;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true); // the script answers Qt's own file panels
    Transcript transcript(Q(options.fTranscript));
    // Qt's messages are recorded while the transcript lives.
    struct QtMessagesRecorded {
        explicit QtMessagesRecorded(Transcript& transcript)
        {
            sTranscript = &transcript;
            qInstallMessageHandler(RecordQtMessage);
        }
        ~QtMessagesRecorded()
        {
            qInstallMessageHandler(nullptr);
            sTranscript = nullptr;
        }
    } recorded(transcript);
    transcript.Set("plugin", Q(options.fPlugin));
    transcript.Set("command", Q(options.fCommand));
    // A transcript that cannot be written is found before anything runs.
    QString transcriptError;
    if (!transcript.Write(&transcriptError)) {
        std::fprintf(stderr, "StandinHost: cannot write the transcript %s: %s\n", options.fTranscript.c_str(),
            transcriptError.toUtf8().constData());
        return kBadInput;
    }

    HostModel model;
    QString error;
    if (!options.fDocument.empty() && !model.LoadDocument(Q(options.fDocument), error))
        return Fail(transcript, 1, error);
    if (!options.fBook.empty() && !model.LoadBook(Q(options.fBook), error))
        return Fail(transcript, 1, error);

    StandinHostServices services(model, transcript);
    services.fMeasurementUnit = options.fUnit;
    // A hook for tests: with a PDF's bytes on disk and the file not yet in
    // place (not yet named, or named beside it but not renamed over it),
    // the host says so on standard output and waits, so that it can be
    // killed right there, or let go on.
    const PdfPause pause = PdfPauseSetting();
    if (pause.fSeconds > 0) {
        const int seconds = pause.fSeconds;
        (pause.fLinked ? services.fPdfPauses.fBeforeRename : services.fPdfPauses.fBeforeLink)
            = [seconds] { HoldPdf(seconds); };
    }

    // The plug-in's symbols stay its own, so its framework cannot mix with
    // anything else in the process.
    void* module = ::dlopen(options.fPlugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return Fail(transcript, 1, QString("cannot load the plug-in: ") + ::dlerror());
    using GetPlugInProc = IPlugIn* (*)();
    GetPlugInProc getPlugIn = reinterpret_cast<GetPlugInProc>(::dlsym(module, "GetPlugIn"));
    IPlugIn* plugIn = getPlugIn ? getPlugIn() : nullptr;
    if (!plugIn)
        return Fail(transcript, 1, "the plug-in exports no GetPlugIn");
    if (!plugIn->Load(&services))
        return Fail(transcript, 1, "the plug-in refused to load");
    QJsonArray factories;
    for (int32 index = 0; index < plugIn->GetFactoryCount(); ++index) {
        if (const InterfaceFactory* factory = plugIn->GetNthFactory(index))
            factories.append(Hex(factory->GetImplementationID()));
    }
    transcript.Set("factories", factories);

    // Host start: the startup service puts the commands into the menus.
    ImplementationBoss* startupBoss = ImplementationBoss::Create(kStartupServiceBoss);
    IStartupShutdownService* startup = nullptr;
    try {
        if (startupBoss->AddImplementation(IID_ISTARTUPSHUTDOWN, *plugIn, kStartupShutdownImpl))
            startup = static_cast<IStartupShutdownService*>(startupBoss->QueryInterface(IID_ISTARTUPSHUTDOWN));
    } catch (...) {
        transcript.Event("startup service: " + WhatFailed(std::current_exception()));
    }
    if (startup) {
        startup->Startup();
        transcript.Event("startup service started");
    } else {
        transcript.Event("no startup service");
    }

    // The action component: making it brings the plug-in's system up.
    ImplementationBoss* componentBoss = ImplementationBoss::Create(kActionComponentBoss);
    IActionComponent* component = nullptr;
    QString componentError;
    try {
        if (componentBoss->AddImplementation(IID_IACTIONCOMPONENT, *plugIn, kActionComponentImpl))
            component = static_cast<IActionComponent*>(componentBoss->QueryInterface(IID_IACTIONCOMPONENT));
        else
            componentError = "the plug-in has no action component";
    } catch (...) {
        componentError = WhatFailed(std::current_exception());
    }
    int status = 0;
    if (!component) {
        componentBoss->Release();
        transcript.Set("component", componentError);
        status = Fail(transcript, 2, "the action component could not be made: " + componentError);
    } else {
        transcript.Set("component", "made");
        ActionStateList states;
        states.AddAction(kSaveAsAction);
        states.AddAction(kExportBookAction);
        states.AddAction(kAboutAction, true);
        component->UpdateActionStates(nullptr, &states, SysPoint(), nullptr);
        RecordStates(transcript, states, "before");

        const std::map<std::string, std::pair<ActionID, int>> commands {
            {"document", {kSaveAsAction, 0}}, {"book", {kExportBookAction, 1}}, {"about", {kAboutAction, 2}}};
        const auto command = commands.find(options.fCommand);
        if (command != commands.end()) {
            const ActionID action = command->second.first;
            if (!states.GetEntry(command->second.second).fEnabled) {
                transcript.Event("the command " + Hex(action) + " is not enabled; not run");
                status = NotAsScripted(transcript,
                    "the " + Q(command->first)
                        + " command is not enabled: " + WhyNotEnabled(model, command->first));
            } else if (!QApplication::instance()) {
                status = Fail(transcript, 2, "the plug-in made no Qt application");
            } else {
                ScriptDriver driver(transcript, options.fShow);
                if (!options.fScript.empty() && !driver.Load(Q(options.fScript), error)) {
                    status = Fail(transcript, 1, error);
                } else {
                    driver.Start(options.fTimeout);
                    transcript.Event("DoAction " + Hex(action));
                    try {
                        component->DoAction(nullptr, action, SysPoint(), nullptr);
                        transcript.Event("DoAction returned");
                    } catch (...) {
                        const QString what = WhatFailed(std::current_exception());
                        transcript.Event("DoAction: " + what);
                        status = NotAsScripted(transcript, "the command ended with an " + what);
                    }
                    driver.Stop();
                    if (driver.TimedOut()) {
                        status = NotAsScripted(
                            transcript, QString("the watchdog closed the windows after %1 seconds")
                                            .arg(options.fTimeout));
                    }
                    if (driver.UnusedSteps() > 0) {
                        transcript.Event(QString::number(driver.UnusedSteps()) + " script steps unused");
                        transcript.Set("unused_steps", driver.UnusedSteps());
                        status = NotAsScripted(transcript,
                            QString("%1 script step(s) left unused, from \"%2\"")
                                .arg(driver.UnusedSteps())
                                .arg(driver.FirstUnusedStep()));
                    }
                    if (status == 0 && !options.fShow && ReportFailedSteps(transcript))
                        status = kNotAsScripted;
                    if (status == 0 && command->first != "about")
                        status = ExportOutcome(transcript);
                }
                ActionStateList after;
                after.AddAction(kSaveAsAction);
                after.AddAction(kExportBookAction);
                component->UpdateActionStates(nullptr, &after, SysPoint(), nullptr);
                RecordStates(transcript, after, "after");
            }
        }
        // Host quit: the component ends (the plug-in's system goes down and
        // writes its preferences), then the startup service.
        component->Release();
        componentBoss->Release();
        transcript.Event("action component ended");
    }
    if (startup) {
        startup->Shutdown();
        startup->Release();
    }
    startupBoss->Release();
    plugIn->Unload();
    ::dlclose(module);
    if (status == kExported)
        transcript.Set("result", "ok");
    else if (status == kNotAsScripted)
        transcript.Set("result", "the command did not run as the script says");
    else if (status == kCancelled)
        transcript.Set("result", "cancelled");
    else if (status == kPlugInError)
        transcript.Set("result", "the plug-in reported an error");
    if (!transcript.Path().isEmpty() && transcript.Write())
        std::printf("transcript: %s\n", QFileInfo(transcript.Path()).absoluteFilePath().toUtf8().constData());
    return status;
}
