// Preference files written and read, next to Qt's QSettings writing and
// reading an INI file of the same content, each pair in one binary:
//
// - 10,000 keys (100 groups of 100): write and flush on a fresh store; load
//   a fresh store over the file and look up every value (QSettings parses a
//   section only when a key of it is asked for, so every key is asked for);
// - one group of 1,000, 10,000 and 100,000 keys, the same two workloads; the
//   "per_key" counter is the time per key, which must not grow with the
//   group.
//
// Names and values are made once, outside the timed loops, in the form each
// side takes them. Before each read the file's time stamp moves, so that
// QSettings cannot answer from its cache of files.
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
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string fGroup;
    std::string fKey;
    std::string fValue;
};

// The same content as each side takes it.
struct Content {
    std::vector<GBuffer> fGroups;
    std::vector<GBuffer> fKeys;
    std::vector<GString> fValues;
    std::vector<QString> fSettingsKeys; // "group/key"
    std::vector<QString> fSettingsValues;
    std::string fShape; // "<groups>x<keys per group>"

    size_t GetCount() const { return fKeys.size(); }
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

std::unique_ptr<Content> MakeContent(int groups, int keysPerGroup)
{
    SetUpEncodings();
    auto content = std::make_unique<Content>();
    content->fShape = std::to_string(groups) + "x" + std::to_string(keysPerGroup);
    for (int g = 0; g < groups; ++g) {
        for (int k = 0; k < keysPerGroup; ++k) {
            const std::string group = "Group" + std::to_string(g);
            const std::string key = "Key" + std::to_string(k);
            const std::string value = "value " + std::to_string(g * keysPerGroup + k) + " of some settings text";
            content->fGroups.emplace_back(group.c_str());
            content->fKeys.emplace_back(key.c_str());
            content->fValues.emplace_back(value.c_str());
            content->fSettingsKeys.push_back(QString::fromStdString(group + "/" + key));
            content->fSettingsValues.push_back(QString::fromStdString(value));
        }
    }
    return content;
}

// The content of a shape, made on first use and kept for the whole run.
const Content& ContentOf(int groups, int keysPerGroup)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Content>> sContents;
    auto& content = sContents[{groups, keysPerGroup}];
    if (!content)
        content = MakeContent(groups, keysPerGroup);
    return *content;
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

std::string FileName(const char* what, const Content& content, const char* extension)
{
    return Folder() + "/" + what + content.fShape + extension;
}

void FillModule(GPrefModule& module, const Content& content)
{
    for (size_t i = 0; i < content.GetCount(); ++i)
        module.Set(content.fGroups[i], content.fKeys[i], content.fValues[i]);
}

void FillSettings(QSettings& settings, const Content& content)
{
    for (size_t i = 0; i < content.GetCount(); ++i)
        settings.setValue(content.fSettingsKeys[i], content.fSettingsValues[i]);
}

void SetPerKey(benchmark::State& state, const Content& content)
{
    state.SetItemsProcessed(state.iterations() * int64_t(content.GetCount()));
    // Seconds per key.
    state.counters["per_key"] = benchmark::Counter(double(content.GetCount()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PrefFileWrite(benchmark::State& state, const Content& content)
{
    const std::string file = FileName("Write", content, ".uprefs");
    for (auto _ : state) {
        ::unlink(file.c_str());
        GPrefFileModule module(GPathName(file.c_str()), GUnicodeEncoding::GetInstance());
        FillModule(module, content);
        module.FlushPrefs();
    }
    struct stat info;
    if (::stat(file.c_str(), &info) != 0 || info.st_size == 0)
        state.SkipWithError("nothing was written");
    SetPerKey(state, content);
}

void QSettingsWrite(benchmark::State& state, const Content& content)
{
    const std::string file = FileName("Write", content, ".ini");
    for (auto _ : state) {
        ::unlink(file.c_str());
        QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
        FillSettings(settings, content);
        settings.sync();
    }
    struct stat info;
    if (::stat(file.c_str(), &info) != 0 || info.st_size == 0)
        state.SkipWithError("nothing was written");
    SetPerKey(state, content);
}

void PrefFileRead(benchmark::State& state, const Content& content)
{
    const std::string file = FileName("Read", content, ".uprefs");
    {
        GPrefFileModule module(GPathName(file.c_str()), GUnicodeEncoding::GetInstance());
        FillModule(module, content);
        module.FlushPrefs();
    }
    for (auto _ : state) {
        Touch(file);
        GPrefFileModule module(GPathName(file.c_str()), GUnicodeEncoding::GetInstance());
        size_t found = 0;
        for (size_t i = 0; i < content.GetCount(); ++i)
            found += module.Get(content.fGroups[i], content.fKeys[i]).IsEmpty() ? 0 : 1;
        if (found != content.GetCount())
            state.SkipWithError("a value is missing");
    }
    SetPerKey(state, content);
}

void QSettingsRead(benchmark::State& state, const Content& content)
{
    const std::string file = FileName("Read", content, ".ini");
    {
        QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
        FillSettings(settings, content);
        settings.sync();
    }
    for (auto _ : state) {
        Touch(file);
        QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
        size_t found = 0;
        for (size_t i = 0; i < content.GetCount(); ++i)
            found += settings.value(content.fSettingsKeys[i]).toString().isEmpty() ? 0 : 1;
        if (found != content.GetCount())
            state.SkipWithError("a value is missing");
    }
    SetPerKey(state, content);
}

// ---- 10,000 keys in 100 groups ----

constexpr int cGroups = 100;
constexpr int cKeysPerGroup = 100;

void BM_PrefFileWrite(benchmark::State& state)
{
    PrefFileWrite(state, ContentOf(cGroups, cKeysPerGroup));
}
BENCHMARK(BM_PrefFileWrite)->Unit(benchmark::kMillisecond);

void BM_QSettingsWrite(benchmark::State& state)
{
    QSettingsWrite(state, ContentOf(cGroups, cKeysPerGroup));
}
BENCHMARK(BM_QSettingsWrite)->Unit(benchmark::kMillisecond);

void BM_PrefFileRead(benchmark::State& state)
{
    PrefFileRead(state, ContentOf(cGroups, cKeysPerGroup));
}
BENCHMARK(BM_PrefFileRead)->Unit(benchmark::kMillisecond);

void BM_QSettingsRead(benchmark::State& state)
{
    QSettingsRead(state, ContentOf(cGroups, cKeysPerGroup));
}
BENCHMARK(BM_QSettingsRead)->Unit(benchmark::kMillisecond);

// ---- One group of 1k, 10k and 100k keys ----

void BM_PrefFileWriteOneGroup(benchmark::State& state)
{
    PrefFileWrite(state, ContentOf(1, int(state.range(0))));
}
BENCHMARK(BM_PrefFileWriteOneGroup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_QSettingsWriteOneGroup(benchmark::State& state)
{
    QSettingsWrite(state, ContentOf(1, int(state.range(0))));
}
BENCHMARK(BM_QSettingsWriteOneGroup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PrefFileReadOneGroup(benchmark::State& state)
{
    PrefFileRead(state, ContentOf(1, int(state.range(0))));
}
BENCHMARK(BM_PrefFileReadOneGroup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_QSettingsReadOneGroup(benchmark::State& state)
{
    QSettingsRead(state, ContentOf(1, int(state.range(0))));
}
BENCHMARK(BM_QSettingsReadOneGroup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
