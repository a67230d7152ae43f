// A preference file of 10,000 keys (100 groups of 100) written and read, next
// to Qt's QSettings writing and reading an INI file of the same content.
// Writing includes setting every value on a fresh store; reading makes a
// fresh store over the file and looks up every value (QSettings parses a
// section only when a key of it is asked for). Before each read the file's
// time stamp moves, so that QSettings cannot answer from its cache of files.
#include "GASCIIEncoding.h"
#include "GMacRomanEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GPrefFileModule.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PMacPlatformEncodingFactory.h"

#include <QSettings>
#include <QString>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int cGroups = 100;
constexpr int cKeysPerGroup = 100;

struct Entry {
    std::string fGroup;
    std::string fKey;
    std::string fValue;
};

void SetUpEncodings()
{
    static const bool done = [] {
        GUnicodeEncoding::Initialize();
        GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
        GASCIIEncoding::SetInstance(new GASCIIEncoding);
        GUTF8Encoding::SetInstance(new GUTF8Encoding);
        GMacRomanEncoding::SetInstance(new GMacRomanEncoding);
        GPlatformEncodingFactory::SetInstance(new PMacPlatformEncodingFactory);
        return true;
    }();
    (void)done;
}

const std::vector<Entry>& Content()
{
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> all;
        for (int g = 0; g < cGroups; ++g)
            for (int k = 0; k < cKeysPerGroup; ++k)
                all.push_back({"Group" + std::to_string(g), "Key" + std::to_string(k),
                    "value " + std::to_string(g * cKeysPerGroup + k) + " of some settings text"});
        return all;
    }();
    return entries;
}

// A folder of its own under the temporary folder, removed at exit.
const std::string& Folder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/prefs-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::atexit([] {
            ::nftw(
                Folder().c_str(),
                [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
                FTW_DEPTH | FTW_PHYS);
        });
        return pattern;
    }();
    return folder;
}

// Moves the file's modification time on by one second per call.
void Touch(const std::string& path)
{
    static time_t sNext = 1000000000;
    const struct timespec times[2] = {{sNext, 0}, {sNext, 0}};
    ++sNext;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

GPathName Path(const std::string& native)
{
    return GPathName(native.c_str());
}

void FillModule(GPrefModule& module)
{
    for (const Entry& e : Content())
        module.Set(GBuffer(e.fGroup.c_str()), GBuffer(e.fKey.c_str()), GString(e.fValue.c_str()));
}

void FillSettings(QSettings& settings)
{
    for (const Entry& e : Content())
        settings.setValue(QString::fromStdString(e.fGroup + "/" + e.fKey), QString::fromStdString(e.fValue));
}

void BM_PrefFileWrite(benchmark::State& state)
{
    SetUpEncodings();
    const std::string file = Folder() + "/Write.uprefs";
    for (auto _ : state) {
        ::unlink(file.c_str());
        GPrefFileModule module(Path(file), GUnicodeEncoding::GetInstance());
        FillModule(module);
        module.FlushPrefs();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Content().size()));
}
BENCHMARK(BM_PrefFileWrite)->Unit(benchmark::kMillisecond);

void BM_QSettingsWrite(benchmark::State& state)
{
    const std::string file = Folder() + "/Write.ini";
    for (auto _ : state) {
        ::unlink(file.c_str());
        QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
        FillSettings(settings);
        settings.sync();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Content().size()));
}
BENCHMARK(BM_QSettingsWrite)->Unit(benchmark::kMillisecond);

void BM_PrefFileRead(benchmark::State& state)
{
    SetUpEncodings();
    const std::string file = Folder() + "/Read.uprefs";
    {
        GPrefFileModule module(Path(file), GUnicodeEncoding::GetInstance());
        FillModule(module);
        module.FlushPrefs();
    }
    std::vector<std::pair<GBuffer, GBuffer>> keys;
    for (const Entry& e : Content())
        keys.emplace_back(GBuffer(e.fGroup.c_str()), GBuffer(e.fKey.c_str()));
    for (auto _ : state) {
        Touch(file);
        GPrefFileModule module(Path(file), GUnicodeEncoding::GetInstance());
        int found = 0;
        for (const auto& key : keys)
            found += module.Get(key.first, key.second).IsEmpty() ? 0 : 1;
        if (found != int(keys.size()))
            state.SkipWithError("a value is missing");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Content().size()));
}
BENCHMARK(BM_PrefFileRead)->Unit(benchmark::kMillisecond);

void BM_QSettingsRead(benchmark::State& state)
{
    const std::string file = Folder() + "/Read.ini";
    {
        QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
        FillSettings(settings);
        settings.sync();
    }
    std::vector<QString> keys;
    for (const Entry& e : Content())
        keys.push_back(QString::fromStdString(e.fGroup + "/" + e.fKey));
    for (auto _ : state) {
        Touch(file);
        QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
        int found = 0;
        for (const QString& key : keys)
            found += settings.value(key).toString().isEmpty() ? 0 : 1;
        if (found != int(keys.size()))
            state.SkipWithError("a value is missing");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Content().size()));
}
BENCHMARK(BM_QSettingsRead)->Unit(benchmark::kMillisecond);

} // namespace
