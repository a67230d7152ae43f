// Extracting an encrypted context archive, two shapes: many small files
// (1725 job options of about 3 KB, 5 MB, in 15 folders) and one big file
// (32 MB). Three sides over the same archive, every iteration, each into a
// new private folder (0700, as an export's extraction folder):
// - the archive reader as an export uses it (name decoding, the password's
//   check byte, confined writes by descriptors, caps, checksums; files
//   created exclusively under their names, as the folder is private and
//   goes whole on failure);
// - a bare loop of minizip's unzip calls through the same file functions:
//   names taken as stored, each file written straight in place, its folders
//   made only when the file cannot be created (as minizip's own example
//   does), data decrypted, inflated and copied by the library in blocks as
//   large as the reader's (64 KiB), the checksum checked by the library when
//   the entry is closed (the reader reads stored and deflated data itself);
// - Info-ZIP unzip -P run as a process, start-up included (it also writes
//   the settings entry to disk, where the others read it into memory).
// BM_WalkRatio runs the three in turn in every iteration (the order
// rotating) and reports our time over each peer's, so that with
// --benchmark_repetitions the ratios' median and spread come out directly
// even on a busy machine.
#include "ZipArchive.h"
#include "ZipFileFunctions.h"
#include "ZipFixture.h"

#include <quazip/unzip.h>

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
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string cPassword = "Bench-Pw-2023";
enum Shape { cManySmall = 0, cOneBig = 1 };
constexpr int cSmallFiles = 1725;
constexpr int cSmallFolders = 15;
constexpr size_t cSmallBytes = 3000;
constexpr size_t cBigBytes = 32u << 20;

// Job-options-like text that deflates about three to one.
std::string JobOptionsText(unsigned seed, size_t size)
{
    static const char* const cKeys[] = {"/ColorImageResolution", "/GrayImageDownsampleType", "/EmbedAllFonts",
                                        "/CompatibilityLevel", "/ParseDSCComments", "/Optimize", "/DetectBlends"};
    std::string text;
    text.reserve(size + 64);
    unsigned state = seed * 2654435761u + 7;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += cKeys[(state >> 16) % 7];
        text += ' ';
        for (int i = 0; i < 6; ++i) {
            state = state * 1103515245u + 12345u;
            text += static_cast<char>('0' + (state >> 20) % 75);
        }
        text += '\n';
    }
    text.resize(size);
    return text;
}

struct BenchArchive {
    std::string fFolder;
    std::string fArchive;
    int fJobOptions = 0;
    size_t fContentBytes = 0;

    explicit BenchArchive(Shape shape)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zipbench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make the benchmark folder");
        fFolder = pattern;
        fArchive = fFolder + "/context.zip";
        std::vector<std::pair<std::string, std::string>> options;
        if (shape == cManySmall) {
            for (int i = 0; i < cSmallFiles; ++i)
                options.emplace_back("Set " + std::to_string(i % cSmallFolders) + "/Setting " + std::to_string(i)
                                         + ".joboptions",
                                     JobOptionsText(static_cast<unsigned>(i), cSmallBytes));
        } else {
            options.emplace_back("Big.joboptions", JobOptionsText(1, cBigBytes));
        }
        for (const auto& option : options)
            fContentBytes += option.second.size();
        fJobOptions = static_cast<int>(options.size());
        const std::string prefs = "#BEGINGROUP PluginSettings\r" + JobOptionsText(99, 8000) + "#ENDGROUP\r";
        fContentBytes += prefs.size();
        if (!testsupport::WriteZipArchive(fArchive, testsupport::ContextArchiveEntries(cPassword, options, prefs)))
            throw std::runtime_error("cannot write the benchmark archive");
    }
    ~BenchArchive() { std::filesystem::remove_all(fFolder); }
    std::string Out(const char* side) const { return fFolder + "/" + side; }
};

const BenchArchive& Archive(int shape)
{
    static const BenchArchive small(cManySmall);
    static const BenchArchive big(cOneBig);
    return shape == cManySmall ? small : big;
}

// Every side extracts into a new empty private folder, as an export does;
// making it is not timed. (Replacing files that are there makes the file
// system write them out at once, which would time the disk instead.)
void MakeFreshFolder(const std::string& folder)
{
    std::filesystem::remove_all(folder);
    if (::mkdir(folder.c_str(), 0700) != 0)
        throw std::runtime_error("cannot make the extraction folder");
}

void FreshFolder(benchmark::State& state, const std::string& folder)
{
    state.PauseTiming();
    MakeFreshFolder(folder);
    state.ResumeTiming();
}

void Finish(benchmark::State& state, const BenchArchive& archive)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * archive.fContentBytes));
    state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(archive.fArchive)) / (1 << 20);
    state.counters["files"] = archive.fJobOptions;
}

// The reader's walk: every job-options entry to a file, the settings to
// memory. False when anything was not extracted.
bool WalkWithTheReader(const BenchArchive& archive, const std::string& out)
{
    const QString path = QString::fromStdString(archive.fArchive);
    const QString folder = QString::fromStdString(out);
    const QString password = QString::fromStdString(cPassword);
    const QString prefsName = QStringLiteral("Project/Project.prefs");
    Brevane::ZipArchive zip(path);
    zip.SetDestinationRemovedOnFailure(true);
    int extracted = 0;
    qint64 prefsBytes = 0;
    QString written;
    for (zip.StartIterate(); !zip.AtEnd(); zip.Next()) {
        if (zip.GetCurrentFileName() == prefsName)
            prefsBytes += zip.ExtractCurrentToMemory(password).size();
        else if (zip.ExtractCurrentFile(folder, password, 0, &written))
            ++extracted;
    }
    benchmark::DoNotOptimize(written);
    return extracted == archive.fJobOptions && prefsBytes > 0;
}

void MakeParents(const std::string& target, size_t base)
{
    for (size_t slash = target.find('/', base); slash != std::string::npos; slash = target.find('/', slash + 1))
        ::mkdir(target.substr(0, slash).c_str(), 0777);
}

// The same calls without the reader: the name taken as stored, the file
// written in place, no checks beyond the library's results.
// Data is copied in blocks as large as the reader's.
constexpr unsigned cBareBlock = 64 * 1024;

bool BareWriteCurrent(unzFile zip, const std::string& target, size_t base, char* block)
{
    if (unzOpenCurrentFilePassword(zip, cPassword.c_str()) != UNZ_OK)
        return false;
    constexpr int cFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    int fd = ::open(target.c_str(), cFlags, 0666);
    if (fd < 0 && errno == ENOENT) {
        MakeParents(target, base);
        fd = ::open(target.c_str(), cFlags, 0666);
    }
    if (fd < 0) {
        unzCloseCurrentFile(zip);
        return false;
    }
    bool ok = true;
    for (;;) {
        const int got = unzReadCurrentFile(zip, block, cBareBlock);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (::write(fd, block, static_cast<size_t>(got)) != got) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    // The checksum is compared here.
    return unzCloseCurrentFile(zip) == UNZ_OK && ok;
}

bool WalkBare(const BenchArchive& archive, const std::string& out)
{
    zlib_filefunc64_def functions;
    ZipFileFunctions::Fill(functions);
    unzFile zip = unzOpen2_64(const_cast<char*>(archive.fArchive.c_str()), &functions);
    if (zip == nullptr)
        return false;
    unz_global_info64 global {};
    unzGetGlobalInfo64(zip, &global);
    int extracted = 0;
    qint64 prefsBytes = 0;
    std::vector<char> block(cBareBlock);
    int result = unzGoToFirstFile(zip);
    for (ZPOS64_T i = 0; i < global.number_entry && result == UNZ_OK; ++i, result = unzGoToNextFile(zip)) {
        char name[1024];
        char extra[1024];
        unz_file_info64 info {};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, extra, sizeof extra, nullptr, 0);
        if (std::strcmp(name, "Project/Project.prefs") == 0) {
            QByteArray data;
            if (unzOpenCurrentFilePassword(zip, cPassword.c_str()) == UNZ_OK) {
                int got;
                while ((got = unzReadCurrentFile(zip, block.data(), cBareBlock)) > 0)
                    data.append(block.data(), got);
                if (unzCloseCurrentFile(zip) == UNZ_OK)
                    prefsBytes += data.size();
            }
        } else if (BareWriteCurrent(zip, out + "/" + name, out.size() + 1, block.data())) {
            ++extracted;
        }
    }
    unzClose(zip);
    return extracted == archive.fJobOptions && prefsBytes > 0;
}

// User and system time of the last unzip process.
double gUnzipCpuSeconds = 0;

// Info-ZIP unzip as a user would run it, one process per walk.
bool WalkWithUnzip(const BenchArchive& archive, const std::string& out)
{
    std::vector<std::string> words = {"/usr/bin/unzip", "-qq", "-o", "-P", cPassword, archive.fArchive, "-d", out};
    return RunMeasured(std::move(words), gUnzipCpuSeconds);
}

using Walk = bool (*)(const BenchArchive&, const std::string&);

void RunSide(benchmark::State& state, Walk walk, const char* side)
{
    const BenchArchive& archive = Archive(static_cast<int>(state.range(0)));
    const std::string out = archive.Out(side);
    for (auto _ : state) {
        FreshFolder(state, out);
        if (!walk(archive, out)) {
            state.SkipWithError("a walk did not extract every entry");
            break;
        }
    }
    Finish(state, archive);
}

void BM_ZipArchiveReader(benchmark::State& state)
{
    RunSide(state, WalkWithTheReader, "ours");
}

void BM_BareUnzipLoop(benchmark::State& state)
{
    RunSide(state, WalkBare, "bare");
}

void BM_InfoZipUnzipP(benchmark::State& state)
{
    RunSide(state, WalkWithUnzip, "unzip");
}

// The three sides in turn, each timed alone on its own fresh folder; the
// iteration time is ours (wall clock). Counters: each side's mean wall time
// in ms, our wall time over each peer's, and the same for the processor time
// (user and system) that each side spent itself, which a busy machine
// disturbs less; unzip's is its process's, start-up included.
void BM_WalkRatio(benchmark::State& state)
{
    const BenchArchive& archive = Archive(static_cast<int>(state.range(0)));
    struct Side {
        Walk fWalk;
        const char* fName;
        double fSeconds;
        double fCpuSeconds;
    };
    Side sides[3] = {{WalkWithTheReader, "ours", 0, 0}, {WalkBare, "bare", 0, 0}, {WalkWithUnzip, "unzip", 0, 0}};
    int turn = 0;
    for (auto _ : state) {
        double ours = 0;
        for (int k = 0; k < 3; ++k) {
            Side& side = sides[(k + turn) % 3];
            const std::string out = archive.Out(side.fName);
            MakeFreshFolder(out);
            const double cpuStart = ThreadCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            const bool whole = side.fWalk(archive, out);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            side.fCpuSeconds += side.fWalk == WalkWithUnzip ? gUnzipCpuSeconds : ThreadCpuSeconds() - cpuStart;
            if (!whole) {
                state.SkipWithError("a walk did not extract every entry");
                return;
            }
            side.fSeconds += seconds;
            if (side.fWalk == WalkWithTheReader)
                ours = seconds;
        }
        ++turn;
        state.SetIterationTime(ours);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = sides[0].fSeconds / n * 1e3;
    state.counters["bare_ms"] = sides[1].fSeconds / n * 1e3;
    state.counters["unzip_ms"] = sides[2].fSeconds / n * 1e3;
    state.counters["vs_bare"] = sides[0].fSeconds / sides[1].fSeconds;
    state.counters["vs_unzip"] = sides[0].fSeconds / sides[2].fSeconds;
    state.counters["cpu_vs_bare"] = sides[0].fCpuSeconds / sides[1].fCpuSeconds;
    state.counters["cpu_vs_unzip"] = sides[0].fCpuSeconds / sides[2].fCpuSeconds;
    Finish(state, archive);
}

BENCHMARK(BM_ZipArchiveReader)->Arg(cManySmall)->Arg(cOneBig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareUnzipLoop)->Arg(cManySmall)->Arg(cOneBig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfoZipUnzipP)->Arg(cManySmall)->Arg(cOneBig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkRatio)->Arg(cManySmall)->Arg(cOneBig)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
