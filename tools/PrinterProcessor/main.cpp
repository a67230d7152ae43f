// PrinterProcessor: a stand-in Ostrelet for testing the hand-off from the
// outside. It starts the messaging layers, listens for job records (145) and
// the terminate message (146), drains its queue on a short tick and writes
// every message it receives as one line to its log. It ends on 146, on
// SIGTERM or SIGINT, or after a given number of job records.
//
// Its switches are in kUsage below (`PrinterProcessor --help`).
//
// Standard output: "PUBLISHED <n>" after publishing, "READY <pid>" once
// listening, "NOTIFIED <1|0> <taken> <listening>" after --notify, "BYE" at a
// normal end, "FAILED <exception id> <what>" when messaging cannot be had
// (the layers do not start, or the registration fails); the process then
// ends with a status other than 0. Waits for another process's lock are
// bounded (OSTREL_LOCK_WAIT_MS) and cut short by SIGTERM or SIGINT.
//
// Log lines, fields separated by TAB; in texts a backslash, TAB, CR and LF
// are written as \\, \t, \r and \n:
//   145 <sender> <UserName> <JobPath> <PrinterName> <PortName> <CopyCount>
//       <PrinterID> <valid|invalid> <the record's text as received>
//   146 <sender>
#include "GBuffer.h"
#include "GException.h"
#include "GIPCExceptionIDs.h"
#include "GFileSystem.h"
#include "GIPMutexBase.h"
#include "GLockFile.h"
#include "GPPActorRegistry.h"
#include "GPPIPCManager.h"
#include "GPPJobInfo.h"
#include "GPPJobNotifier.h"
#include "GPPPrinterProcessorLayer.h"
#include "GPPSettings.h"
#include "GProcessInfo.h"
#include "GSignal.h"
#include "GUTF8Encoding.h"
#include "GUniqueID.h"
#include "PSystem.h"
#include "PUNIXIPMutexImp.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// Set only by the signal handler and read by the loops and by StopRequested; volatile sig_atomic_t
// is the type a handler may write and the main flow may reread without caching.
volatile std::sig_atomic_t sStopSignal = 0;

// Handler for SIGTERM and SIGINT: it only raises the flag, and every loop notices it at its next
// check and unwinds normally.
void OnStopSignal(int)
{
    sStopSignal = 1;
}

// Given to PUNIXIPMutexImp::SetWaitInterruption in main, so that a wait for another process's lock
// can end once a stop signal has come.
bool StopRequested()
{
    return sStopSignal != 0;
}

// What the user is told when messaging cannot be had.
std::string Describe(int exceptionID)
{
    // Only these IDs get their own explanation; any other ID gets the general text.
    switch (exceptionID) {
    case GIPCExceptionIDs::cLockFailed:
        return "another process holds the messaging lock and does not let it go";
    case GIPCExceptionIDs::cAnotherUsersObject:
        return "another user's shared object blocks messaging";
    case GIPCExceptionIDs::cNotRegistered:
        return "the list of listening processes takes no registration";
    default:
        return "messaging failed";
    }
}

void ReportFailure(int exceptionID)
{
    const std::string what = Describe(exceptionID);
    // The FAILED line on standard output keeps the format given in the header; standard error gets
    // the same reason and number for someone reading the console.
    std::cout << "FAILED " << exceptionID << " " << what << std::endl;
    std::cerr << "PrinterProcessor: " << what << " (error " << exceptionID << ")\n";
}

// Command-line switches as filled in by ParseOptions; each default here is what Run sees when the
// switch is absent.
struct Options {
    std::string log;
    // Milliseconds between drains; ParseOptions refuses 0, so the loop's naps are never
    // zero-length.
    int tickMs = 20;
    bool drain = true;
    // 0 means no limit; n ends the loop once n 145 records have been counted.
    int exitAfter = 0;
    bool exitAfterRegister = false;
    std::string dieHoldingMutex;
    std::string holdMutex;
    bool dieHoldingRegistryLock = false;
    std::string publish;
    int build = 1;
    std::string guid;
    std::string context;
    std::string pdfSettings;
    // 0 publishes one entry under the plain name; n > 0 publishes n numbered entries.
    int publishCount = 0;
    bool listen = true;
    std::string notify;
};

std::string Utf8(const GString& text)
{
    // The std::string takes exactly GetLength bytes of the UTF-8 buffer, so zero bytes inside the
    // text survive.
    const GBuffer bytes = text.GetBuffer(GUTF8Encoding::GetInstance());
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

GString FromUtf8(const std::string& text)
{
    // The inverse of Utf8: the switch's bytes, taken as UTF-8, become a GString.
    return GString(GBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size())),
        GUTF8Encoding::GetInstance());
}

// One field of a log line: nothing in it can end the line or the field.
std::string Escape(const std::string& text)
{
    // A backslash is doubled so that a backslash followed by t in the original text becomes three
    // characters and never reads back as an escaped TAB; a TAB itself becomes backslash, t.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Line sink: the file when a path was given, standard output otherwise.
class Log {
public:
    explicit Log(const std::string& path)
    {
        // Appends, so runs that share one log file add lines instead of overwriting earlier ones;
        // binary mode writes the bytes unchanged.
        if (!path.empty())
            fFile.open(path, std::ios::app | std::ios::binary);
    }
    // An empty path counts as open because Write then goes to standard output; Run checks this
    // before registering.
    bool IsOpen(const std::string& path) const { return path.empty() || fFile.is_open(); }
    void Write(const std::string& line)
    {
        std::ostream& out = fFile.is_open() ? static_cast<std::ostream&>(fFile) : std::cout;
        out << line << '\n';
        // Flushing each line makes it visible at once to anything that reads the log while this
        // process still runs.
        out.flush();
    }

private:
    std::ofstream fFile;
};

// Registered for both message IDs in Run; each call logs one line and updates the state the main
// loop reads to decide when to stop.
class Receiver : public GPPIPCReceiver {
public:
    explicit Receiver(Log& log)
        : fLog(log)
    {
    }

    void ReceiveIPCMessage(const GPPIPCMessage& message) override
    {
        const std::string sender = std::to_string(message.GetSenderProcessID());
        // Terminate is checked first and logs only the sender; it is not a job record, so it does
        // not count toward --exit-after.
        if (message.GetMessageID() == GPPJobInfo::cTerminateMessageID) {
            fLog.Write("146\t" + sender);
            fTerminated = true;
            return;
        }
        // Any other ID is ignored without a log line.
        if (message.GetMessageID() != GPPJobInfo::cJobInfoMessageID)
            return;
        const GBuffer& data = message.GetData();
        // The raw bytes are kept apart from the parsed fields, so the last field shows exactly
        // what arrived even when GPPJobInfo finds the record invalid.
        const std::string raw(reinterpret_cast<const char*>(data.GetBytes()), static_cast<size_t>(data.GetLength()));
        const GPPJobInfo job(GString(data, GUTF8Encoding::GetInstance()));
        std::string line = "145\t" + sender;
        line += "\t" + Escape(Utf8(job.GetUserName()));
        line += "\t" + Escape(Utf8(job.GetJobPathText()));
        line += "\t" + Escape(Utf8(job.GetPrinterName()));
        line += "\t" + Escape(Utf8(job.GetPortName()));
        line += "\t" + std::to_string(job.GetCopyCount());
        line += "\t" + Escape(Utf8(job.GetPrinterID()));
        line += job.IsValid() ? "\tvalid" : "\tinvalid";
        line += "\t" + Escape(raw);
        fLog.Write(line);
        // Counts every 145 message, valid or not; the main loop compares this with --exit-after.
        ++fJobCount;
    }

    bool IsTerminated() const { return fTerminated; }
    int GetJobCount() const { return fJobCount; }

private:
    Log& fLog;
    bool fTerminated = false;
    int fJobCount = 0;
};

// Printed to standard output by --help and to standard error after a switch error.
const char kUsage[] =
    "usage: PrinterProcessor [switches]\n"
    "\n"
    "A stand-in Ostrelet: listens for job records and logs each one.\n"
    "\n"
    "  --log <file>             append the lines to this file (default: standard\n"
    "                           output)\n"
    "  --tick-ms <n>            drain every n milliseconds (default 20)\n"
    "  --no-drain               listen, but never drain: senders find their\n"
    "                           message not taken\n"
    "  --exit-after <n>         end after n job records\n"
    "  --exit-after-register    print READY and end at once, leaving the\n"
    "                           registration behind\n"
    "  --die-holding-mutex <id> take the segment mutex of the identifier, print\n"
    "                           READY and end while holding it\n"
    "  --hold-mutex <id>        take the segment mutex of the identifier, print\n"
    "                           READY and keep it until SIGTERM (a hung\n"
    "                           Ostrelet)\n"
    "  --die-holding-registry-lock\n"
    "                           take the registry's exclusive lock, print READY\n"
    "                           and end while holding it\n"
    "  --publish <name>         register in the Ostrelet registry, published to\n"
    "                           the plug-in, with:\n"
    "    --build <n>            the build number (default 1): the application\n"
    "                           lies in Cache/<n>/PrinterProcessor.app\n"
    "    --guid <id>            the identifier (default: a new one)\n"
    "    --context <path>       the context archive (default\n"
    "                           Cache/Settings/<guid>/Context.zip)\n"
    "    --pdf-settings <name>  the PDF settings' name\n"
    "    --publish-count <n>    n entries \"<name> <i>\", one write each\n"
    "  --no-listen              do not listen: publish (or nothing) and end\n"
    "  --notify <file>          once listening, hand a job for the file to the\n"
    "                           other Ostrelets\n"
    "  --help                   this text\n"
    "\n"
    "Prints \"READY <pid>\" once listening and \"BYE\" at a normal end.\n"
    "Exit status: 0 at a normal end; 1 when the log cannot be opened or a\n"
    "messaging call failed; 2 when the messaging layers did not start; 64 on\n"
    "wrong switches.\n";

// Accepts only a whole decimal number from 0 to 1000000: "12x", "", "-1" and "2000000" are
// refused, and the cap keeps the cast to int in range.
bool ParseNumber(const char* text, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 1000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options, bool& help)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            help = true;
            return true;
        }
        // Worked out before the lambdas run: a switch that needs a value but comes last fails with
        // "needs a value".
        const bool hasValue = i + 1 < argc;
        auto text = [&](std::string& out) {
            if (!hasValue)
                return false;
            out = argv[++i];
            return true;
        };
        // The index moves past the value even when ParseNumber refuses it, so the message below
        // prints the refused value as argv[i]; "--tick-ms 0" parses, fails the > 0 test and is
        // reported as "bad value 0".
        auto number = [&](int& out) { return hasValue && ParseNumber(argv[++i], out); };
        bool ok = true;
        if (name == "--log")
            ok = text(options.log);
        else if (name == "--tick-ms")
            ok = number(options.tickMs) && options.tickMs > 0;
        else if (name == "--no-drain")
            options.drain = false;
        else if (name == "--exit-after")
            ok = number(options.exitAfter);
        else if (name == "--exit-after-register")
            options.exitAfterRegister = true;
        else if (name == "--die-holding-mutex")
            ok = text(options.dieHoldingMutex);
        else if (name == "--hold-mutex")
            ok = text(options.holdMutex);
        else if (name == "--die-holding-registry-lock")
            options.dieHoldingRegistryLock = true;
        else if (name == "--publish")
            ok = text(options.publish);
        else if (name == "--build")
            ok = number(options.build);
        else if (name == "--guid")
            ok = text(options.guid);
        else if (name == "--context")
            ok = text(options.context);
        else if (name == "--pdf-settings")
            ok = text(options.pdfSettings);
        else if (name == "--publish-count")
            ok = number(options.publishCount);
        else if (name == "--no-listen")
            options.listen = false;
        else if (name == "--notify")
            ok = text(options.notify);
        else {
            // An unknown switch gives status 64 from main, with the usage text.
            std::cerr << "PrinterProcessor: unknown switch " << name << '\n' << kUsage;
            return false;
        }
        if (!ok) {
            std::cerr << "PrinterProcessor: " << name << (hasValue ? ": bad value " + std::string(argv[i]) : " needs a value")
                      << '\n' << kUsage;
            return false;
        }
    }
    return true;
}

void Publish(const Options& options)
{
    // One settings record serves every entry written below; only the entry's name changes between
    // them.
    GPPSettings settings;
    settings.IsPlugin = true;
    settings.OstreletName = FromUtf8(options.publish);
    settings.PDFSettings = FromUtf8(options.pdfSettings);
    settings.ApplicationPath = GPPSettings::GetCacheFolder();
    // With the default build this gives 1/PrinterProcessor.app under the cache folder.
    settings.ApplicationPath.AppendSafeName(GString(options.build));
    settings.ApplicationPath.AppendSafeName(GString("PrinterProcessor.app"));
    // --context wins over --guid; only without it is the identifier used, and a new one is made
    // when --guid is empty too.
    if (!options.context.empty()) {
        settings.ContextFilePath.SetNativePathString(FromUtf8(options.context));
    } else {
        GString guid = FromUtf8(options.guid);
        if (guid.IsEmpty()) {
            GBuffer hex;
            GUniqueID().GetHex(hex);
            guid = GString(hex, nullptr);
        }
        settings.ContextFilePath = GPPSettings::GetSettingsFolder();
        settings.ContextFilePath.AppendSafeName(guid);
        settings.ContextFilePath.AppendSafeName(GString("Context.zip"));
    }
    // Example: --publish P --publish-count 3 writes "P 0", "P 1" and "P 2" and prints PUBLISHED 3;
    // without the count, one entry "P" is written and PUBLISHED 1 is printed.
    const int count = options.publishCount > 0 ? options.publishCount : 1;
    for (int i = 0; i < count; ++i) {
        std::string name = options.publish;
        if (options.publishCount > 0)
            name += " " + std::to_string(i);
        // One registry per write, as every Ostrelet keeps it.
        GPPActorRegistry registry;
        registry.Register(FromUtf8(name), settings);
    }
    std::cout << "PUBLISHED " << count << std::endl;
}

// Ends the process while the lock is held: the lock must go with it.
[[noreturn]] void DieHoldingRegistryLock()
{
    GPPActorRegistry make_folder;
    GPathName lockFile = GPPActorRegistry::GetRegistryFile();
    // The lock file sits beside the registry file, named as its leaf with "lock" appended.
    lockFile.ReplaceLeaf(lockFile.GetLeaf() + GString("lock"));
    GLockFile lock(lockFile);
    // Status 3 marks a lock that could not be taken, unlike 0 after READY.
    if (!lock.Lock(GLockFile::cLockExclusive))
        std::_Exit(3);
    std::cout << "READY " << ::getpid() << std::endl;
    // std::_Exit skips destructors, atexit handlers and main's Finalize, so nothing releases the
    // lock before the process is gone.
    std::_Exit(0);
}

[[noreturn]] void DieHoldingMutex(const std::string& identifier)
{
    GIPMutexBase<PUNIXIPMutexImp> mutex(GIPPrefix::cSharedLock, GBuffer(identifier.c_str()));
    // Blocks until the mutex is free; the interruption hook set in main lets a stop signal end
    // that wait.
    mutex.Lock();
    std::cout << "READY " << ::getpid() << std::endl;
    // As in DieHoldingRegistryLock, _Exit skips the destructor, so the mutex stays locked by a
    // process that no longer exists.
    std::_Exit(0);
}

int HoldMutex(const std::string& identifier)
{
    GIPMutexBase<PUNIXIPMutexImp> mutex(GIPPrefix::cSharedLock, GBuffer(identifier.c_str()));
    mutex.Lock();
    std::cout << "READY " << ::getpid() << std::endl;
    // Polls the flag every 10 ms; only a signal ends the hold, and the mutex is released before
    // BYE.
    while (!sStopSignal)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mutex.Unlock();
    std::cout << "BYE" << std::endl;
    return 0;
}

void Notify(const std::string& file)
{
    GString user;
    PSystem::GetLogonName(user);
    GPathName path;
    path.SetNativePathString(FromUtf8(file));
    // Printer name, port and copy count are fixed; the user is the logon name and the job path is
    // the given file.
    const GPPJobInfo job(user, path, GString("PrinterProcessor"), GString("10987"), 1, GString());
    GPPJobNotifier notifier(job);
    const bool sent = notifier.TrySendNotification();
    // Prints 1 or 0 for the send result, then the notifier's taken and listening counts.
    std::cout << "NOTIFIED " << (sent ? 1 : 0) << " " << notifier.GetOutcome().fTakenCount << " "
              << notifier.GetOutcome().fListeningCount << std::endl;
}

// Switches are acted on in a fixed order: publishing comes first, so it combines with every other
// mode; the die and hold modes then end before any listening, and --no-listen ends right after
// publishing.
int Run(const Options& options)
{
    if (!options.publish.empty())
        Publish(options);
    if (options.dieHoldingRegistryLock)
        DieHoldingRegistryLock();
    if (!options.dieHoldingMutex.empty())
        DieHoldingMutex(options.dieHoldingMutex);
    if (!options.holdMutex.empty())
        return HoldMutex(options.holdMutex);
    if (!options.listen) {
        std::cout << "BYE" << std::endl;
        return 0;
    }

    Log log(options.log);
    // Checked before registering, so a bad log path never prints READY and gives status 1.
    if (!log.IsOpen(options.log)) {
        std::cerr << "PrinterProcessor: cannot open the log " << options.log << '\n';
        return 1;
    }
    Receiver receiver(log);
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    // Both IDs are registered before READY is printed, so a sender that waits for READY finds this
    // process listening.
    manager->Register(GPPJobInfo::cJobInfoMessageID, &receiver);
    manager->Register(GPPJobInfo::cTerminateMessageID, &receiver);
    std::cout << "READY " << ::getpid() << std::endl;
    // Leaves without Unregister or Finalize, so the registration stays behind, as the usage text
    // describes.
    if (options.exitAfterRegister)
        std::_Exit(0);
    if (!options.notify.empty())
        Notify(options.notify);

    using Clock = std::chrono::steady_clock;
    // The first tick is due at once.
    auto nextTick = Clock::now();
    // The loop ends on a signal, on a terminate message, or once exitAfter job records have been
    // counted; exitAfter 0 never ends it by count.
    while (!sStopSignal && !receiver.IsTerminated()
        && (options.exitAfter == 0 || receiver.GetJobCount() < options.exitAfter)) {
        // With --no-drain the loop still runs and watches for signals but never fires the repeater
        // signal, so queued messages stay untaken.
        if (options.drain && Clock::now() >= nextTick) {
            try {
                GSignal<GEmptyMessage>::GetSignal(cRepeaterSignalID)->Send(GEmptyMessage());
            } catch (const GException& e) {
                // A lock held too long by another process costs this tick
                // only; the next one tries again.
                std::cerr << "PrinterProcessor: tick failed, error " << e.GetExceptionID() << '\n';
            }
            // Scheduled from the time after the send, so a slow send delays the next tick instead
            // of making several fire back to back; the naps below last min(tickMs, 10) ms, 10 ms
            // at the default 20.
            nextTick = Clock::now() + std::chrono::milliseconds(options.tickMs);
        }
        // Short naps, so that a stop signal is seen soon even on a slow tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(options.tickMs, 10)));
    }
    // Unregistered in the reverse order of registration.
    manager->Unregister(GPPJobInfo::cTerminateMessageID, &receiver);
    manager->Unregister(GPPJobInfo::cJobInfoMessageID, &receiver);
    std::cout << "BYE" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    // Switch errors return 64 before any messaging starts.
    if (!ParseOptions(argc, argv, options, help))
        return 64;
    if (help) {
        std::cout << kUsage;
        return 0;
    }
    // Handlers and the wait hook are set before Initialize, so a lock wait during start-up can
    // already be cut short.
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
    PUNIXIPMutexImp::SetWaitInterruption(&StopRequested);
    if (!GPPPrinterProcessorLayer::Initialize()) {
        // Initialization failed: Finalize is not called, and status 2 sets this apart from
        // failures inside Run.
        ReportFailure(GPPPrinterProcessorLayer::GetLastError());
        return 2;
    }
    // Stays 1 when Run throws; ReportFailure then prints FAILED.
    int status = 1;
    try {
        status = Run(options);
    } catch (const GException& e) {
        ReportFailure(e.GetExceptionID());
    }
    // Reached after a normal Run or a caught exception, but never on the _Exit paths.
    GPPPrinterProcessorLayer::Finalize();
    return status;
}
