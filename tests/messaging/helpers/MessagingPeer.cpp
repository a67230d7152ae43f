// The other process of the messaging tests: a listening process (as an
// Ostrelet runs one) that registers receivers, drains its queue on a
// repeater tick of its own, and sends, on request.
//
// Commands, one a line on standard input, each answered with one line
// ("ERR <id>" when a GException is thrown):
//   listen <message id>        register a receiver: LISTENING <registration id>
//   unlisten <message id>      UNLISTENED
//   tick <ms>                  send the repeater tick every ms (0 stops): TICKING
//   drain                      resend and drain once, now: DRAINED
//   send <pid> <id> <text>     to every registration of a process: SENT <delivery>
//   broadcast <id> <text>      BROADCAST <taken> <targets>
//   state <pid>                STATE <listening state>
//   holdqueue                  keep the own queue open: HELD
//   releasequeue               RELEASED
//   append <pid> <reg> <id> <count>
//                              appends count records "<own pid>:<n>" to a
//                              queue, waiting while it is full: APPENDED
//   churn <pid> <reg> <count>  count times opens or creates a queue and closes
//                              it again: CHURNED <failures>
//   listchurn <count>          the same with the test list: CHURNED <failures>
//   listreg <count>            registers count times in the test list: REGISTERED <ids>
//   listclose                  leaves the test list (unregistering): CLOSED
//   pid                        the process id
//   die                        ends at once, leaving everything behind
//   quit                       ends, taking the layers down: BYE
// Every message received is written as "MSG <sender> <id> <length> <text>",
// the text cut to 40 bytes.
#include "ChildProcess.h"
#include "GException.h"
#include "GPPIPCManager.h"
#include "GPPIPCMessageQueue.h"
#include "GPPIPCMessageQueueMgr.h"
#include "GPPPrinterProcessorLayer.h"
#include "GSignal.h"
#include "PSystem.h"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

void Answer(const std::string& line)
{
    std::cout << line << std::endl;
}

GBuffer Bytes(const std::string& text)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

long long NowMs()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

class Printer : public GPPIPCReceiver {
public:
    void ReceiveIPCMessage(const GPPIPCMessage& message) override
    {
        const GBuffer& data = message.GetData();
        const std::string text(reinterpret_cast<const char*>(data.GetBytes()),
            static_cast<size_t>(std::min(data.GetLength(), 40)));
        Answer("MSG " + std::to_string(message.GetSenderProcessID()) + " "
            + std::to_string(message.GetMessageID()) + " " + std::to_string(data.GetLength()) + " " + text);
    }
};

// The rest of the line, without the blank before it.
std::string Rest(std::istringstream& in)
{
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ')
        rest.erase(0, 1);
    return rest;
}

void Append(int pid, int registrationID, int messageID, int count)
{
    bool created = false;
    GPPIPCMessageQueue queue(-1, pid, registrationID, created);
    for (int n = 0; n < count; ++n) {
        const GBuffer data = Bytes(std::to_string(::getpid()) + ":" + std::to_string(n));
        while (!queue.TryToAddRawMessage(messageID, data))
            PSystem::MilliSleep(1);
    }
}

struct State {
    Printer printer;
    int tickMs = 0;
    std::vector<int> listened;
    std::unique_ptr<GPPIPCMessageQueue> heldQueue;
    std::unique_ptr<GPPIPCMessageQueueMgr> testList;
};

// Runs one command; false to end.
bool Run(const std::string& line, State& state)
{
    Printer& printer = state.printer;
    std::unique_ptr<GPPIPCMessageQueue>& heldQueue = state.heldQueue;
    std::unique_ptr<GPPIPCMessageQueueMgr>& testList = state.testList;
    std::istringstream in(line);
    std::string command;
    in >> command;
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    if (command == "quit") {
        Answer("BYE");
        return false;
    }
    if (command == "die")
        ::_exit(0);
    try {
        if (command == "listen") {
            int id = 0;
            in >> id;
            manager->Register(id, &printer);
            state.listened.push_back(id);
            Answer("LISTENING " + std::to_string(manager->GetRegistrationID()));
        } else if (command == "unlisten") {
            int id = 0;
            in >> id;
            manager->Unregister(id, &printer);
            const auto found = std::find(state.listened.begin(), state.listened.end(), id);
            if (found != state.listened.end())
                state.listened.erase(found);
            Answer("UNLISTENED");
        } else if (command == "tick") {
            in >> state.tickMs;
            Answer("TICKING");
        } else if (command == "drain") {
            manager->ForceProcessPendingMessages();
            Answer("DRAINED");
        } else if (command == "send") {
            int pid = 0;
            int id = 0;
            in >> pid >> id;
            Answer("SENT " + std::to_string(manager->SendOnceRaw(pid, id, Bytes(Rest(in)))));
        } else if (command == "broadcast") {
            int id = 0;
            in >> id;
            const GPPIPCManager::BroadcastOutcome outcome = manager->BroadcastOnceRaw(id, Bytes(Rest(in)));
            Answer("BROADCAST " + std::to_string(outcome.fTakenCount) + " "
                + std::to_string(outcome.fTargetCount));
        } else if (command == "state") {
            int pid = 0;
            in >> pid;
            Answer("STATE " + std::to_string(manager->GetListeningState(pid)));
        } else if (command == "holdqueue") {
            bool created = false;
            heldQueue
                = std::make_unique<GPPIPCMessageQueue>(-1, ::getpid(), manager->GetRegistrationID(), created);
            Answer("HELD");
        } else if (command == "releasequeue") {
            heldQueue.reset();
            Answer("RELEASED");
        } else if (command == "append") {
            int pid = 0;
            int registrationID = 0;
            int id = 0;
            int count = 0;
            in >> pid >> registrationID >> id >> count;
            Append(pid, registrationID, id, count);
            Answer("APPENDED");
        } else if (command == "churn") {
            int pid = 0;
            int registrationID = 0;
            int count = 0;
            in >> pid >> registrationID >> count;
            int failures = 0;
            for (int i = 0; i < count; ++i) {
                try {
                    bool created = false;
                    GPPIPCMessageQueue queue(-1, pid, registrationID, created);
                } catch (const GException&) {
                    ++failures;
                }
            }
            Answer("CHURNED " + std::to_string(failures));
        } else if (command == "listchurn") {
            int count = 0;
            in >> count;
            int failures = 0;
            for (int i = 0; i < count; ++i) {
                try {
                    GPPIPCMessageQueueMgr list(false, GPPIPCMessageQueueMgr::cTestManager);
                } catch (const GException&) {
                    ++failures;
                }
            }
            Answer("CHURNED " + std::to_string(failures));
        } else if (command == "listreg") {
            int count = 0;
            in >> count;
            if (!testList)
                testList
                    = std::make_unique<GPPIPCMessageQueueMgr>(false, GPPIPCMessageQueueMgr::cTestManager);
            std::string ids;
            for (int i = 0; i < count; ++i)
                ids += " " + std::to_string(testList->Register(::getpid()));
            Answer("REGISTERED" + ids);
        } else if (command == "listclose") {
            testList.reset();
            Answer("CLOSED");
        } else if (command == "pid") {
            Answer(std::to_string(::getpid()));
        } else {
            Answer("ERR unknown");
        }
    } catch (const GException& e) {
        Answer("ERR " + std::to_string(e.GetExceptionID()));
    }
    return true;
}

} // namespace

int main()
{
    if (!GPPPrinterProcessorLayer::Initialize())
        return 2;
    State state;
    testsupport::SignalReady();

    std::string pending;
    long long nextTick = NowMs();
    bool running = true;
    while (running) {
        int timeout = -1;
        if (state.tickMs > 0)
            timeout = static_cast<int>(std::max(0LL, nextTick - NowMs()));
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            char chunk[4096];
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0)
                break;
            pending.append(chunk, static_cast<size_t>(n));
            size_t end;
            while (running && (end = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                running = Run(line, state);
                nextTick = NowMs();
            }
        }
        if (running && state.tickMs > 0 && NowMs() >= nextTick) {
            try {
                GSignal<GEmptyMessage>::GetSignal(cRepeaterSignalID)->Send(GEmptyMessage());
            } catch (const GException& e) {
                Answer("ERR " + std::to_string(e.GetExceptionID()));
            }
            nextTick = NowMs() + state.tickMs;
        }
    }
    state.heldQueue.reset();
    state.testList.reset();
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    for (int id : state.listened)
        manager->Unregister(id, &state.printer);
    GPPPrinterProcessorLayer::Finalize();
    return 0;
}
