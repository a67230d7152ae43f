#include "OstreletWorld.h"

#include "DEZarizoTools.h"
#include "GBasicFrameworkCoreLayer.h"
#include "GFileSystem.h"
#include "GPPActorRegistry.h"
#include "GPPSettings.h"
#include "GPrefMemoryModule.h"
#include "GUTF8Encoding.h"
#include "ZipFixture.h"

#include <QString>

namespace testsupport {

namespace {

GString Utf8(const std::string& text)
{
    return GString(GBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size())),
        GUTF8Encoding::GetInstance());
}

std::string Text(const GString& text)
{
    const GBuffer bytes = text.GetBuffer(GUTF8Encoding::GetInstance());
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

std::string Native(const GPathName& path)
{
    return Text(path.GetNativePathString());
}

GPathName ArchivePath(const std::string& guid)
{
    GPathName path = GPPSettings::GetSettingsFolder();
    path.Append(Utf8(guid));
    path.Append(GString("Context.zip"));
    return path;
}

// The framework is up for the length of a call, whoever else holds it.
class FrameworkUp {
public:
    FrameworkUp() { fUp = GBasicFrameworkCoreLayer::Initialize(); }
    ~FrameworkUp()
    {
        if (fUp)
            GBasicFrameworkCoreLayer::Finalize();
    }
    bool IsUp() const { return fUp; }

private:
    bool fUp = false;
};

bool BuildOne(GPPActorRegistry& registry, const OstreletSpec& spec, BuiltOstrelet& built)
{
    GPPSettings settings;
    settings.ApplicationPath = GPPSettings::GetCacheFolder();
    settings.ApplicationPath.Append(GString(spec.fBuild));
    settings.ApplicationPath.Append(Utf8(spec.fName + ".app"));
    settings.ContextFilePath = ArchivePath(spec.fGuid);
    settings.PDFSettings = Utf8(spec.fPDFSettings);
    settings.OstreletName = Utf8(spec.fName);
    settings.IsPlugin = spec.fIsPlugin;

    GFileSystem::CreateFolder(settings.ApplicationPath);
    GFileSystem::CreateFolder(settings.ContextFilePath.GetBranch());

    built.fName = spec.fName;
    built.fApplication = Native(settings.ApplicationPath);
    built.fArchive = Native(settings.ContextFilePath);

    if (spec.fWriteArchive) {
        const std::string password = spec.fPassword.empty()
            ? DEZarizoTools::GetArchivePassword().toLatin1().toStdString()
            : spec.fPassword;
        std::optional<std::string> prefs = spec.fProjectPrefs;
        if (!prefs && spec.fDefaultProjectPrefs)
            prefs = PluginSettingsText({{"BleedChoice", "BleedValueSet"}, {"BleedTopValue", "3.000000"},
                {"PrinterMarks", "true"}, {"UserSettings", "true"}, {"IncludeFilePackage", "false"}});
        if (!WriteZipArchive(built.fArchive, ContextArchiveEntries(password, spec.fJobOptions, prefs)))
            return false;
    }
    return registry.Register(Utf8(spec.fName), settings);
}

} // namespace

bool BuildOstreletWorld(const std::vector<OstreletSpec>& ostrelets, std::vector<BuiltOstrelet>* built)
{
    FrameworkUp framework;
    if (!framework.IsUp())
        return false;
    GPPActorRegistry registry;
    for (const OstreletSpec& spec : ostrelets) {
        BuiltOstrelet one;
        if (!BuildOne(registry, spec, one))
            return false;
        if (built != nullptr)
            built->push_back(one);
    }
    return true;
}

std::string PluginSettingsText(const std::vector<std::pair<std::string, std::string>>& settings)
{
    FrameworkUp framework;
    GPrefMemoryModule module;
    for (const auto& [key, value] : settings)
        module.Set(GBuffer("PluginSettings"), GBuffer(key.c_str()), Utf8(value));
    GString text;
    module.GetPrefsData(text);
    // GetPrefsData begins with U+FEFF: in UTF-8 the byte-order mark.
    return Text(text);
}

std::string ContextArchivePath(const std::string& guid)
{
    FrameworkUp framework;
    return Native(ArchivePath(guid));
}

} // namespace testsupport
