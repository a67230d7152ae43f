// A message announced to 1, 4 and 8 listening processes that drain their
// queues on a 10 ms repeater tick: the time until every listener has taken
// it, with the message manager's broadcast (all targets added, then watched
// together at a fine step) beside the original schedule (one target after
// the other, each looked at in 300 ms steps), in one binary.
//
// Both sides read the same list, send the same bytes to the same listening
// processes through the same queues and flags, and report how many took
// the message. The listeners are this program, started again with
// "--listener"; they end when their input closes and are reaped.
#include "GPPIPCManager.h"
#include "GPPIPCMessageQueue.h"
#include "GPPIPCMessageQueueMgr.h"
#include "GPPPrinterProcessorLayer.h"
#include "GSessionInfo.h"
#include "GSignal.h"
#include "PSystem.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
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
    int64_t number = 0;
    int64_t taken = 0;
    for (auto _ : state) {
        const GPPIPCManager::BroadcastOutcome outcome = manager->BroadcastOnceRaw(cJob, Message(++number));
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
    int64_t number = 0;
    int64_t taken = 0;
    for (auto _ : state) {
        GTable<GPPIPCMessageQueueMgr::Registration> entries;
        list.GetRegistered(entries);
        if (entries.GetCount() != count)
            state.SkipWithError("listeners missing from the list");
        const GBuffer data = Message(++number);
        for (const GPPIPCMessageQueueMgr::Registration& entry : entries) {
            if (entry.first == session
                && SendTheOriginalWay(list, entry.first, entry.second.first, entry.second.second, data))
                ++taken;
        }
    }
    state.counters["taken"]
        = benchmark::Counter(static_cast<double>(taken), benchmark::Counter::kAvgIterations);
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

BENCHMARK(BM_Broadcast_Manager)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Broadcast_OriginalSchedule)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(5)
    ->UseRealTime()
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
