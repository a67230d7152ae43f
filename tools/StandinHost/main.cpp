// standin-host: a stand-in for the DTP host that loads the plug-in module and
// runs one of its commands the way the host does, with real documents and
// books of its own (see HostModel.h), real PDFs and packages, and the export
// dialog driven from a script (see ScriptDriver.h) or shown to a person.
//
//   standin-host --plugin <module> [switches]
//
//   --document <file>    a document file; the document is open and in front
//   --book <file>        a book file; the book is open, current and in the
//                        Book panel
//   --command <which>    document, book, about or none (default: document
//                        with --document, else book with --book, else none)
//   --script <file>      the steps that answer the modal windows
//   --show               show the windows to a person instead (needs a
//                        display); boxes are still recorded
//   --transcript <file>  where the transcript (JSON) goes
//   --timeout <seconds>  the watchdog's limit for the command (default 60)
//   --unit <id>          the host's measurement unit id (default 4609,
//                        points)
//
// The host is free of the product's framework: it knows the plug-in only
// through the SDK's plug-in object and loads it with its own symbols kept
// local, as the real host does.
//
// Exit status: 0 when the command ran and every script step was used; 1 on
// wrong switches, unreadable files or a module that cannot be loaded; 2 when
// the action component could not be made; 3 when the watchdog had to end the
// windows, a step was left unused or the command was not enabled.
#include "HostModel.h"
#include "ScriptDriver.h"
#include "StandinHostServices.h"
#include "Transcript.h"

#include "ActionStateList.h"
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

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

#include <dlfcn.h>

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

void Usage()
{
    std::fprintf(stderr,
        "usage: standin-host --plugin <module> [--document <file>] [--book <file>]\n"
        "                    [--command document|book|about|none] [--script <file> | --show]\n"
        "                    [--transcript <file>] [--timeout <seconds>] [--unit <id>]\n");
}

bool ReadOptions(int argc, char** argv, Options& options)
{
    const std::map<std::string, std::string*> texts {{"--plugin", &options.fPlugin},
        {"--document", &options.fDocument}, {"--book", &options.fBook}, {"--command", &options.fCommand},
        {"--script", &options.fScript}, {"--transcript", &options.fTranscript}};
    for (int index = 1; index < argc; ++index) {
        const std::string name = argv[index];
        if (name == "--show") {
            options.fShow = true;
            continue;
        }
        if (index + 1 >= argc)
            return false;
        const std::string value = argv[++index];
        const auto text = texts.find(name);
        if (text != texts.end())
            *text->second = value;
        else if (name == "--timeout")
            options.fTimeout = std::atoi(value.c_str());
        else if (name == "--unit")
            options.fUnit = static_cast<ClassID>(std::strtoul(value.c_str(), nullptr, 0));
        else
            return false;
    }
    if (options.fCommand.empty())
        options.fCommand = !options.fDocument.empty() ? "document" : !options.fBook.empty() ? "book" : "none";
    return !options.fPlugin.empty() && options.fTimeout > 0
        && (options.fCommand == "document" || options.fCommand == "book" || options.fCommand == "about"
            || options.fCommand == "none");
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
    std::fprintf(stderr, "standin-host: %s\n", text.toUtf8().constData());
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
    if (!ReadOptions(argc, argv, options)) {
        Usage();
        return 1;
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

    HostModel model;
    QString error;
    if (!options.fDocument.empty() && !model.LoadDocument(Q(options.fDocument), error))
        return Fail(transcript, 1, error);
    if (!options.fBook.empty() && !model.LoadBook(Q(options.fBook), error))
        return Fail(transcript, 1, error);

    StandinHostServices services(model, transcript);
    services.fMeasurementUnit = options.fUnit;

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
                status = 3;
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
                        transcript.Event("DoAction: " + WhatFailed(std::current_exception()));
                        status = 3;
                    }
                    driver.Stop();
                    if (driver.TimedOut())
                        status = 3;
                    if (driver.UnusedSteps() > 0) {
                        transcript.Event(QString::number(driver.UnusedSteps()) + " script steps unused");
                        transcript.Set("unused_steps", driver.UnusedSteps());
                        status = 3;
                    }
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
    if (status == 0)
        transcript.Set("result", "ok");
    else if (status == 3)
        transcript.Set("result", "the command did not run as the script says");
    if (!transcript.Path().isEmpty() && transcript.Write())
        std::printf("transcript: %s\n", QFileInfo(transcript.Path()).absoluteFilePath().toUtf8().constData());
    return status;
}
