// Extracting an encrypted context archive, two shapes: many small files
// (1725 job options of about 3 KB, 5 MB, in 15 folders) and one big file
// (32 MB). Three sides over the same archive, every iteration: the archive
// reader (name decoding, check byte, confined writes under temporary names,
// caps and checksums); a bare loop of the same unzip calls through the same
// file functions, writing the same files straight in place; and Info-ZIP
// unzip -P run as a process (which writes the settings entry to disk where
// the others read it into memory). Run with --benchmark_repetitions to see
// the spread.
#include "ZipArchive.h"
#include "ZipFileFunctions.h"
#include "ZipFixture.h"

#include <quazip/unzip.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// Every side extracts into a new empty folder, as an export does; making it
// is not timed. (Replacing files that are there makes the file system write
// them out at once, which would time the disk instead.)
void FreshFolder(benchmark::State& state, const std::string& folder)
{
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    state.ResumeTiming();
}

void Finish(benchmark::State& state, const BenchArchive& archive)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * archive.fContentBytes));
    state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(archive.fArchive)) / (1 << 20);
    state.counters["files"] = archive.fJobOptions;
}

void BM_ZipArchiveReader(benchmark::State& state)
{
    const BenchArchive& archive = Archive(static_cast<int>(state.range(0)));
    const QString path = QString::fromStdString(archive.fArchive);
    const QString out = QString::fromStdString(archive.Out("ours"));
    const QString password = QString::fromStdString(cPassword);
    const QString prefsName = QStringLiteral("Project/Project.prefs");
    for (auto _ : state) {
        FreshFolder(state, archive.Out("ours"));
        Brevane::ZipArchive zip(path);
        int extracted = 0;
        qint64 prefsBytes = 0;
        QString written;
        for (zip.StartIterate(); !zip.AtEnd(); zip.Next()) {
            if (zip.GetCurrentFileName() == prefsName)
                prefsBytes += zip.ExtractCurrentToMemory(password).size();
            else if (zip.ExtractCurrentFile(out, password, 0, &written))
                ++extracted;
        }
        if (extracted != archive.fJobOptions || prefsBytes == 0)
            state.SkipWithError("the reader did not extract every entry");
        benchmark::DoNotOptimize(extracted);
        benchmark::DoNotOptimize(prefsBytes);
        benchmark::DoNotOptimize(written);
    }
    Finish(state, archive);
}

// The same calls without the reader: names taken as stored, the file
// written in place (its folders made on the way), no checks beyond the
// library's results.
bool BareWriteCurrent(unzFile zip, const std::string& target, size_t base)
{
    for (size_t slash = target.find('/', base); slash != std::string::npos; slash = target.find('/', slash + 1))
        ::mkdir(target.substr(0, slash).c_str(), 0777);
    if (unzOpenCurrentFilePassword(zip, cPassword.c_str()) != UNZ_OK)
        return false;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        unzCloseCurrentFile(zip);
        return false;
    }
    char block[4096];
    bool ok = true;
    for (;;) {
        const int got = unzReadCurrentFile(zip, block, sizeof block);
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
    return unzCloseCurrentFile(zip) == UNZ_OK && ok;
}

void BM_BareUnzipLoop(benchmark::State& state)
{
    const BenchArchive& archive = Archive(static_cast<int>(state.range(0)));
    const std::string out = archive.Out("bare");
    for (auto _ : state) {
        FreshFolder(state, out);
        zlib_filefunc64_def functions;
        ZipFileFunctions::Fill(functions);
        unzFile zip = unzOpen2_64(const_cast<char*>(archive.fArchive.c_str()), &functions);
        unz_global_info64 global {};
        unzGetGlobalInfo64(zip, &global);
        int extracted = 0;
        qint64 prefsBytes = 0;
        int result = unzGoToFirstFile(zip);
        for (ZPOS64_T i = 0; i < global.number_entry && result == UNZ_OK; ++i, result = unzGoToNextFile(zip)) {
            char name[1024];
            char extra[1024];
            unz_file_info64 info {};
            unzGetCurrentFileInfo64(zip, &info, name, sizeof name, extra, sizeof extra, nullptr, 0);
            if (std::strcmp(name, "Project/Project.prefs") == 0) {
                QByteArray data;
                char block[4096];
                if (unzOpenCurrentFilePassword(zip, cPassword.c_str()) == UNZ_OK) {
                    int got;
                    while ((got = unzReadCurrentFile(zip, block, sizeof block)) > 0)
                        data.append(block, got);
                    if (unzCloseCurrentFile(zip) == UNZ_OK)
                        prefsBytes += data.size();
                }
            } else if (BareWriteCurrent(zip, out + "/" + name, out.size() + 1)) {
                ++extracted;
            }
        }
        unzClose(zip);
        if (extracted != archive.fJobOptions || prefsBytes == 0)
            state.SkipWithError("the bare loop did not extract every entry");
        benchmark::DoNotOptimize(extracted);
        benchmark::DoNotOptimize(prefsBytes);
    }
    Finish(state, archive);
}

// Info-ZIP unzip as a user would run it, one process per iteration.
void BM_InfoZipUnzipP(benchmark::State& state)
{
    const BenchArchive& archive = Archive(static_cast<int>(state.range(0)));
    const std::string out = archive.Out("unzip");
    std::vector<std::string> words = {"/usr/bin/unzip", "-qq", "-o", "-P", cPassword, archive.fArchive, "-d", out};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        FreshFolder(state, out);
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("unzip could not be started");
            break;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("unzip failed");
            break;
        }
    }
    Finish(state, archive);
}

BENCHMARK(BM_ZipArchiveReader)->Arg(cManySmall)->Arg(cOneBig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareUnzipLoop)->Arg(cManySmall)->Arg(cOneBig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfoZipUnzipP)->Arg(cManySmall)->Arg(cOneBig)->Unit(benchmark::kMillisecond);

} // namespace
