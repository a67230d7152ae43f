// A message announced to 1, 4 and 8 listening processes that drain their
// queues on a 10 ms repeater tick: the time until every listener has taken
// it, with the message manager's broadcast (all targets added, then watched
// together at a fine step) beside the original schedule (one target after
// the other, each looked at in 300 ms steps), in one binary.
//
// The job hand-off is measured the same way: the listeners found through
// the list of listening processes, each named process looked at alone,
// and each queue opened once by the send, beside the earlier way (the
// whole process table scanned by name, and each listener's queues made and
// dropped by the listening-state check before the send opens them again).
// The "drain_intervals" counter is the hand-off time over the listeners'
// tick: about 0.5 plus the sender's own cost when the send falls at a
// random phase of the tick.
//
// Every send waits a random part of a tick first (not timed), so that it
// falls at a random phase of the listeners' tick rather than right after
// the one that took the previous message. Only the send is timed.
//
// Both sides read the same list, send the same bytes to the same listening
// processes through the same queues and flags, and report how many took
// the message. The listeners are this program, started again with
// "--listener"; they end when their input closes and are reaped.
#include "GPPIPCManager.h"
#include "GPPIPCMessageQueue.h"
#include "GPPIPCMessageQueueMgr.h"
#include "GPPPrinterProcessorLayer.h"
#include "GProcessInfo.h"
#include "GSessionInfo.h"
#include "GSignal.h"
#include "PSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int cJob = 145;
constexpr int cTickMilliseconds = 10;
// The original schedule: at most 11 looks, 300 ms apart.
constexpr int cOriginalChecks = 11;
constexpr int cOriginalStepMilliseconds = 300;

// The random phase of a send against the listeners' tick.
class Phase {
public:
    void Wait()
    {
        std::uniform_int_distribution<int> microseconds(0, cTickMilliseconds * 1000 - 1);
        const int wait = microseconds(fRandom);
        timespec ts {0, static_cast<long>(wait) * 1000};
        ::nanosleep(&ts, nullptr);
    }

private:
    std::mt19937 fRandom {20261215};
};

// Times one send; the time goes to the benchmark as the iteration's.
template <class Send> void TimeSend(benchmark::State& state, Send send)
{
    const auto start = std::chrono::steady_clock::now();
    send();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
}

// The base name of this program, as the process table knows it.
GString OwnProgramName()
{
    char path[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string name(path, length > 0 ? static_cast<size_t>(length) : 0);
    name = name.substr(name.rfind('/') + 1);
    return GString(name.c_str());
}

long long NowMs()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

class Ignore : public GPPIPCReceiver {
public:
    void ReceiveIPCMessage(const GPPIPCMessage& message) override
    {
        benchmark::DoNotOptimize(message.GetData().GetLength());
    }
};

// The listening side, as an Ostrelet runs it.
int RunListener()
{
    if (!GPPPrinterProcessorLayer::Initialize())
        return 2;
    Ignore receiver;
    GPPIPCManager::GetInstance()->Register(cJob, &receiver);
    const char ready[] = "READY\n";
    if (::write(STDOUT_FILENO, ready, sizeof ready - 1) != sizeof ready - 1)
        return 3;
    long long next = NowMs();
    for (;;) {
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        const int wait = static_cast<int>(std::max(0LL, next - NowMs()));
        if (::poll(&input, 1, wait) > 0)
            break; // input closed (or anything written): stop
        GSignal<GEmptyMessage>::GetSignal(cRepeaterSignalID)->Send(GEmptyMessage());
        next += cTickMilliseconds;
    }
    GPPIPCManager::GetInstance()->Unregister(cJob, &receiver);
    GPPPrinterProcessorLayer::Finalize();
    return 0;
}

class Listener {
public:
    Listener()
    {
        int out[2];
        int in[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
            std::abort();
        fPid = ::fork();
        if (fPid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(in[0], STDIN_FILENO);
            char self[] = "/proc/self/exe";
            char flag[] = "--listener";
            char* argv[] = {self, flag, nullptr};
            ::execv(self, argv);
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        fOut = out[0];
        fIn = in[1];
        char line[6] = {};
        size_t got = 0;
        while (got < sizeof line) {
            const ssize_t n = ::read(fOut, line + got, sizeof line - got);
            if (n <= 0)
                std::abort();
            got += static_cast<size_t>(n);
        }
        if (std::memcmp(line, "READY\n", 6) != 0)
            std::abort();
    }
    ~Listener()
    {
        ::close(fIn);
        ::waitpid(fPid, nullptr, 0);
        ::close(fOut);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    pid_t fPid = -1;
    int fOut = -1;
    int fIn = -1;
};

class Listeners {
public:
    explicit Listeners(int count)
    {
        for (int i = 0; i < count; ++i)
            fListeners.push_back(std::make_unique<Listener>());
    }

private:
    std::vector<std::unique_ptr<Listener>> fListeners;
};

// A job-sized message that differs from one send to the next.
GBuffer Message(int64_t number)
{
    std::string text = "job " + std::to_string(number) + " ";
    text.resize(300, 'j');
    return GBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// The original send to one registration: add, then look every 300 ms, at
// most 11 times, while the flag is held.
bool SendTheOriginalWay(
    GPPIPCMessageQueueMgr& list, int session, int pid, int registrationID, const GBuffer& data)
{
    bool created = false;
    GPPIPCMessageQueue queue(session, pid, registrationID, created);
    list.SetFlag(pid, registrationID, true);
    bool taken = false;
    if (queue.TryToAddRawMessageOnce(cJob, data)) {
        for (int check = 0; check < cOriginalChecks; ++check) {
            if (!queue.ContainsRawMessage(cJob, data)) {
                taken = true;
                break;
            }
            PSystem::MilliSleep(cOriginalStepMilliseconds);
        }
    }
    list.SetFlag(pid, registrationID, false);
    return taken;
}

void BM_Broadcast_Manager(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Listeners listeners(count);
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    Phase phase;
    int64_t number = 0;
    int64_t taken = 0;
    for (auto _ : state) {
        const GBuffer data = Message(++number);
        phase.Wait();
        GPPIPCManager::BroadcastOutcome outcome;
        TimeSend(state, [&] { outcome = manager->BroadcastOnceRaw(cJob, data); });
        if (outcome.fTargetCount != count)
            state.SkipWithError("listeners missing from the list");
        taken += outcome.fTakenCount;
    }
    state.counters["taken"]
        = benchmark::Counter(static_cast<double>(taken), benchmark::Counter::kAvgIterations);
}

void BM_Broadcast_OriginalSchedule(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Listeners listeners(count);
    GPPIPCMessageQueueMgr list(false, GPPIPCMessageQueueMgr::cDefaultManager);
    const int session = GSessionInfo::GetInstance()->GetCurrentSession();
    Phase phase;
    int64_t number = 0;
    int64_t taken = 0;
    for (auto _ : state) {
        const GBuffer data = Message(++number);
        phase.Wait();
        TimeSend(state, [&] {
            GTable<GPPIPCMessageQueueMgr::Registration> entries;
            list.GetRegistered(entries);
            if (entries.GetCount() != count)
                state.SkipWithError("listeners missing from the list");
            for (const GPPIPCMessageQueueMgr::Registration& entry : entries) {
                if (entry.first == session
                    && SendTheOriginalWay(list, entry.first, entry.second.first, entry.second.second, data))
                    ++taken;
            }
        });
    }
    state.counters["taken"]
        = benchmark::Counter(static_cast<double>(taken), benchmark::Counter::kAvgIterations);
}

// One job hand-off to every listening process of this program, as the job
// notifier makes it: the listeners found, the message sent to all of them
// and waited for together. `findListeners` fills the targets.
template <class Find> void HandOff(benchmark::State& state, Find findListeners)
{
    const int count = static_cast<int>(state.range(0));
    Listeners listeners(count);
    GPPIPCManager* manager = GPPIPCManager::GetInstance();
    const GString program = OwnProgramName();
    Phase phase;
    int64_t number = 0;
    int64_t taken = 0;
    double seconds = 0;
    for (auto _ : state) {
        const GBuffer data = Message(++number);
        phase.Wait();
        const auto start = std::chrono::steady_clock::now();
        GTable<int> targets;
        findListeners(*manager, program, targets);
        GTable<GPPIPCManager::Delivery> deliveries;
        manager->SendOnceRaw(targets, cJob, data, deliveries);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        seconds += took.count();
        if (targets.GetCount() != count)
            state.SkipWithError("listeners not found");
        for (GPPIPCManager::Delivery delivery : deliveries)
            taken += delivery == GPPIPCManager::cTaken ? 1 : 0;
    }
    state.counters["taken"]
        = benchmark::Counter(static_cast<double>(taken), benchmark::Counter::kAvgIterations);
    state.counters["drain_intervals"] = benchmark::Counter(
        seconds / (cTickMilliseconds / 1000.0), benchmark::Counter::kAvgIterations);
}

// Only the processes the list names, each looked at alone; no queue is
// touched before the send.
void BM_HandOff_ListedProcesses(benchmark::State& state)
{
    HandOff(state, [](GPPIPCManager& manager, const GString& program, GTable<int>& targets) {
        manager.FindListeningPrograms(program, false, targets);
    });
}

// The earlier way: the whole process table scanned by name, then each
// candidate's registrations read and its queues made (and dropped again)
// to tell that it listens.
void BM_HandOff_ProcessTableScan(benchmark::State& state)
{
    HandOff(state, [](GPPIPCManager&, const GString& program, GTable<int>& targets) {
        GProcessInfo* processes = GProcessInfo::GetInstance();
        GTable<int> candidates;
        processes->GetProcessID(program, candidates, true);
        candidates.RemoveItem(processes->GetCurrentProcessID());
        GPPIPCMessageQueueMgr list(false, GPPIPCMessageQueueMgr::cDefaultManager);
        for (int pid : candidates) {
            int session = GSessionInfo::GetInstance()->GetCurrentSession();
            GTable<int> registrationIDs;
            list.GetRegistered(pid, session, registrationIDs);
            if (registrationIDs.IsEmpty() || !processes->IsOfCurrentUser(pid))
                continue;
            for (int registrationID : registrationIDs) {
                bool created = false;
                GPPIPCMessageQueue queue(session, pid, registrationID, created);
            }
            targets.AddItem(pid);
        }
    });
}

// A name space of the benchmark's own for the shared objects, emptied at
// the end.
class SharedNames {
public:
    SharedNames()
        : fPrefix("ostrelbench" + std::to_string(::getpid()) + "_")
    {
        ::setenv("OSTREL_SHM_PREFIX", fPrefix.c_str(), 1);
    }
    ~SharedNames()
    {
        DIR* folder = ::opendir("/dev/shm");
        if (folder == nullptr)
            return;
        while (dirent* entry = ::readdir(folder)) {
            if (std::strncmp(entry->d_name, fPrefix.c_str(), fPrefix.size()) == 0)
                ::shm_unlink(("/" + std::string(entry->d_name)).c_str());
        }
        ::closedir(folder);
    }

private:
    std::string fPrefix;
};

} // namespace

BENCHMARK(BM_HandOff_ListedProcesses)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandOff_ProcessTableScan)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Broadcast_Manager)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Broadcast_OriginalSchedule)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--listener") == 0)
        return RunListener();
    std::signal(SIGPIPE, SIG_IGN);
    SharedNames names;
    if (!GPPPrinterProcessorLayer::Initialize())
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GPPPrinterProcessorLayer::Finalize();
    return 0;
}
