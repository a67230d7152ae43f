// Opening and extracting an encrypted context archive of about 5 MB: the
// archive reader (name decoding, confined writes under temporary names,
// caps and checksums), next to a bare loop of the same unzip calls over the
// same archive through the same file functions, writing the same files
// straight in place. Both read the settings entry into memory and every job
// options entry into a folder of their own, every iteration.
#include "ZipFileFunctions.h"
#include "ZipArchive.h"
#include "ZipFixture.h"

#include <quazip/unzip.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string cPassword = "Bench-Pw-2023";
constexpr int cJobOptions = 16;
constexpr size_t cJobOptionsBytes = 1200 * 1024;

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
    std::string fOursOut;
    std::string fBareOut;
    size_t fContentBytes = 0;

    BenchArchive()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zipbench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make the benchmark folder");
        fFolder = pattern;
        fArchive = fFolder + "/context.zip";
        fOursOut = fFolder + "/ours";
        fBareOut = fFolder + "/bare";
        std::vector<std::pair<std::string, std::string>> options;
        for (int i = 0; i < cJobOptions; ++i) {
            options.emplace_back("Setting " + std::to_string(i) + ".joboptions", JobOptionsText(i, cJobOptionsBytes));
            fContentBytes += cJobOptionsBytes;
        }
        const std::string prefs = "#BEGINGROUP PluginSettings\r" + JobOptionsText(99, 8000) + "#ENDGROUP\r";
        fContentBytes += prefs.size();
        if (!testsupport::WriteZipArchive(fArchive, testsupport::ContextArchiveEntries(cPassword, options, prefs)))
            throw std::runtime_error("cannot write the benchmark archive");
    }
    ~BenchArchive() { std::filesystem::remove_all(fFolder); }
};

const BenchArchive& Archive()
{
    static const BenchArchive archive;
    return archive;
}

void BM_ZipArchiveReader(benchmark::State& state)
{
    const BenchArchive& archive = Archive();
    const QString path = QString::fromStdString(archive.fArchive);
    const QString out = QString::fromStdString(archive.fOursOut);
    const QString password = QString::fromStdString(cPassword);
    const QString prefsName = QStringLiteral("Project/Project.prefs");
    for (auto _ : state) {
        Brevane::ZipArchive zip(path);
        int extracted = 0;
        qint64 prefsBytes = 0;
        for (zip.StartIterate(); !zip.AtEnd(); zip.Next()) {
            if (zip.GetCurrentFileName() == prefsName)
                prefsBytes += zip.ExtractCurrentToMemory(password).size();
            else if (zip.ExtractCurrentFile(out, password, 0))
                ++extracted;
        }
        if (extracted != cJobOptions || prefsBytes == 0)
            state.SkipWithError("the reader did not extract every entry");
        benchmark::DoNotOptimize(extracted);
        benchmark::DoNotOptimize(prefsBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * archive.fContentBytes));
    state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(archive.fArchive)) / (1 << 20);
}

// The same calls without the reader: names taken as stored, the file
// written in place, no checks beyond the library's results.
bool BareWriteCurrent(unzFile zip, const std::string& target)
{
    const size_t slash = target.rfind('/');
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
    const BenchArchive& archive = Archive();
    ::mkdir(archive.fBareOut.c_str(), 0777);
    for (auto _ : state) {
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
            } else if (BareWriteCurrent(zip, archive.fBareOut + "/" + name)) {
                ++extracted;
            }
        }
        unzClose(zip);
        if (extracted != cJobOptions || prefsBytes == 0)
            state.SkipWithError("the bare loop did not extract every entry");
        benchmark::DoNotOptimize(extracted);
        benchmark::DoNotOptimize(prefsBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * archive.fContentBytes));
}

BENCHMARK(BM_ZipArchiveReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareUnzipLoop)->Unit(benchmark::kMillisecond);

} // namespace
