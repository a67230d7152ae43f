// Removing an extraction folder, two shapes: one folder 20,000 subfolders
// wide with a file in each (what a context archive of that many tiny
// "PrinterFiles/" entries leaves), and a bushy tree (40 folders of 40
// folders of 4 files). Two sides over the same tree, built anew before
// every removal and never timed:
// - the framework's walk as the product calls it (PUNIXPrivateItems::
//   RemoveTree: by descriptors, no link followed, each folder read once);
// - coreutils' rm -rf run as a process, start-up included.
// BM_RemovalRatio runs both in turn in every iteration (the order
// alternating) and reports our time over rm's, wall clock and processor
// time (user and system, rm's that of its process), so that with
// --benchmark_repetitions the ratio's median and spread come out directly.
//
// Where the tree lies is the file system's choice as much as ours: it goes
// below $TMPDIR (else /tmp). On a file system that discards freed blocks
// online, removing a folder costs milliseconds of waiting for both sides
// alike; a memory file system (TMPDIR=/dev/shm) shows the walks themselves.
#include "GBasicFrameworkCoreLayer.h"
#include "GPathName.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "PUNIXPrivateItems.h"

#include "BenchProcessTimes.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

enum Shape { cWide = 0, cBushy = 1 };
constexpr int cWideFolders = 20000;
constexpr int cBushyFolders = 40;
constexpr int cBushyFiles = 4;

void EnsureSetUp()
{
    static const bool sUp = GBasicFrameworkCoreLayer::Initialize();
    if (!sUp)
        throw std::runtime_error("cannot start the framework");
}

// The benchmark's own folder below $TMPDIR, removed at the end.
const std::string& BenchFolder()
{
    struct Folder {
        std::string fPath;
        Folder()
        {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/removalbench-XXXXXX";
            if (::mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("cannot make the benchmark folder");
            fPath = pattern;
        }
        ~Folder() { std::filesystem::remove_all(fPath); }
    };
    static const Folder sFolder;
    return sFolder.fPath;
}

void Check(bool ok)
{
    if (!ok)
        throw std::runtime_error("cannot build the tree");
}

void MakeFile(int folder, const std::string& name)
{
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    Check(fd >= 0);
    Check(::write(fd, "<< /Press true >>\n", 18) == 18);
    ::close(fd);
}

int OpenFolder(int parent, const std::string& name)
{
    Check(::mkdirat(parent, name.c_str(), 0700) == 0);
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(fd >= 0);
    return fd;
}

// The tree of `shape` at `top` (which must not exist); its folder and file
// counts.
void BuildTree(const std::string& top, int shape, int& folders, int& files)
{
    folders = files = 0;
    Check(::mkdir(top.c_str(), 0700) == 0);
    const int topFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(topFd >= 0);
    ++folders;
    if (shape == cWide) {
        const int wide = OpenFolder(topFd, "PrinterFiles");
        ++folders;
        for (int i = 0; i < cWideFolders; ++i) {
            const int set = OpenFolder(wide, "Set " + std::to_string(i));
            MakeFile(set, "Press.joboptions");
            ::close(set);
            ++folders;
            ++files;
        }
        ::close(wide);
    } else {
        for (int i = 0; i < cBushyFolders; ++i) {
            const int outer = OpenFolder(topFd, "Group " + std::to_string(i));
            ++folders;
            for (int j = 0; j < cBushyFolders; ++j) {
                const int inner = OpenFolder(outer, "Set " + std::to_string(j));
                ++folders;
                for (int k = 0; k < cBushyFiles; ++k) {
                    MakeFile(inner, "Option " + std::to_string(k) + ".joboptions");
                    ++files;
                }
                ::close(inner);
            }
            ::close(outer);
        }
    }
    ::close(topFd);
}

// Processor time of the last rm process.
double gRmCpuSeconds = 0;

bool RemoveWithOurs(const std::string& top)
{
    GPathName path;
    path.SetMachOPathString(GString(reinterpret_cast<const unsigned char*>(top.data()),
                                    static_cast<int>(top.size()), GUTF8Encoding::GetInstance()));
    return PUNIXPrivateItems::RemoveTree(path) == 0;
}

bool RemoveWithRm(const std::string& top)
{
    std::vector<std::string> words = {"/bin/rm", "-rf", "--", top};
    return RunMeasured(std::move(words), gRmCpuSeconds);
}

using Removal = bool (*)(const std::string&);

struct Side {
    Removal fRemove;
    const char* fName;
    double fSeconds = 0;
    double fCpuSeconds = 0;
};

// Builds the tree (not timed), removes it (timed); the wall time.
double RunOnce(Side& side, int shape, int& folders, int& files)
{
    const std::string top = BenchFolder() + "/" + side.fName;
    BuildTree(top, shape, folders, files);
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool removed = side.fRemove(top);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = side.fRemove == RemoveWithRm ? gRmCpuSeconds : ThreadCpuSeconds() - cpuStart;
    if (!removed || std::filesystem::exists(std::filesystem::symlink_status(top)))
        throw std::runtime_error(std::string(side.fName) + " did not remove the tree");
    side.fSeconds += seconds;
    side.fCpuSeconds += cpu;
    return seconds;
}

void Finish(benchmark::State& state, int folders, int files)
{
    state.counters["folders"] = folders;
    state.counters["files"] = files;
}

void RunSide(benchmark::State& state, Removal remove, const char* name)
{
    EnsureSetUp();
    Side side {remove, name};
    int folders = 0;
    int files = 0;
    for (auto _ : state)
        state.SetIterationTime(RunOnce(side, static_cast<int>(state.range(0)), folders, files));
    Finish(state, folders, files);
}

void BM_RemoveTreeOurs(benchmark::State& state)
{
    RunSide(state, RemoveWithOurs, "ours");
}

void BM_RemoveTreeRmRf(benchmark::State& state)
{
    RunSide(state, RemoveWithRm, "rm");
}

// Both sides in turn; the iteration time is ours. Counters: each side's
// mean wall time in ms, and ours over rm's, wall clock and processor time.
void BM_RemovalRatio(benchmark::State& state)
{
    EnsureSetUp();
    Side sides[2] = {{RemoveWithOurs, "ours"}, {RemoveWithRm, "rm"}};
    int folders = 0;
    int files = 0;
    int turn = 0;
    for (auto _ : state) {
        double ours = 0;
        for (int k = 0; k < 2; ++k) {
            Side& side = sides[(k + turn) % 2];
            const double seconds = RunOnce(side, static_cast<int>(state.range(0)), folders, files);
            if (side.fRemove == RemoveWithOurs)
                ours = seconds;
        }
        ++turn;
        state.SetIterationTime(ours);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = sides[0].fSeconds / n * 1e3;
    state.counters["rm_ms"] = sides[1].fSeconds / n * 1e3;
    state.counters["vs_rm"] = sides[0].fSeconds / sides[1].fSeconds;
    state.counters["cpu_vs_rm"] = sides[0].fCpuSeconds / sides[1].fCpuSeconds;
    Finish(state, folders, files);
}

BENCHMARK(BM_RemoveTreeOurs)->Arg(cWide)->Arg(cBushy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveTreeRmRf)->Arg(cWide)->Arg(cBushy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemovalRatio)->Arg(cWide)->Arg(cBushy)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
