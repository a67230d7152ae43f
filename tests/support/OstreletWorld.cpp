#include "OstreletWorld.h"

#include "DEZarizoTools.h"
#include "GBasicFrameworkCoreLayer.h"
#include "GFileSystem.h"
#include "GPPActorRegistry.h"
#include "GPPSettings.h"
#include "GPrefMemoryModule.h"
#include "GUTF8Encoding.h"
#include "ZipFixture.h"
#include "PathProbes.h"
#include "TextProbes.h"

#include <QString>

#include <set>

namespace testsupport {

namespace {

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

// The identifier of an Ostrelet built without one: that of the registry's
// entry of its name, so that an Ostrelet built again keeps its archive's
// place; else the first "GUID-<n>" that no entry of the registry uses and no
// Ostrelet of the same call names, so that a new Ostrelet never writes over
// another one's archive.
std::string ChooseGuid(
    const GPPActorRegistry& registry, const std::string& name, const std::set<std::string>& named)
{
    GPPSettings existing;
    if (registry.GetActor(Utf8(name), existing)) {
        GString guid;
        try {
            if (GPPSettings::GetGUID(existing, guid))
                return Text(guid);
        } catch (const GException&) {
            // An archive path that is not absolute gives no identifier.
        }
    }
    for (int number = 1;; ++number) {
        const std::string candidate = "GUID-" + std::to_string(number);
        GString owner;
        GPPSettings settings;
        if (named.count(candidate) == 0 && !registry.GetActorByID(Utf8(candidate), owner, settings))
            return candidate;
    }
}

bool BuildOne(GPPActorRegistry& registry, const OstreletSetup& setup, BuiltOstrelet& built)
{
    GPPSettings settings;
    settings.ApplicationPath = GPPSettings::GetCacheFolder();
    settings.ApplicationPath.Append(GString(setup.fBuild));
    settings.ApplicationPath.Append(Utf8(setup.fName + ".app"));
    settings.ContextFilePath = ArchivePath(setup.fGuid);
    settings.PDFSettings = Utf8(setup.fPDFSettings);
    settings.OstreletName = Utf8(setup.fName);
    settings.IsPlugin = setup.fIsPlugin;

    GFileSystem::CreateFolder(settings.ApplicationPath);
    GFileSystem::CreateFolder(settings.ContextFilePath.GetBranch());

    built.fName = setup.fName;
    built.fApplication = Native(settings.ApplicationPath);
    built.fArchive = Native(settings.ContextFilePath);

    if (setup.fWriteArchive) {
        const std::string password = setup.fPassword.empty()
            ? DEZarizoTools::GetArchivePassword().toLatin1().toStdString()
            : setup.fPassword;
        std::optional<std::string> prefs = setup.fProjectPrefs;
        if (!prefs && setup.fDefaultProjectPrefs)
            prefs = PluginSettingsText({{"BleedChoice", "BleedValueSet"}, {"BleedTopValue", "3.000000"},
                {"PrinterMarks", "true"}, {"UserSettings", "true"}, {"IncludeFilePackage", "false"}});
        if (!WriteZipArchive(built.fArchive, ContextArchiveEntries(password, setup.fJobOptions, prefs)))
            return false;
    }
    // Built again, an Ostrelet keeps its one entry: the dialog lists each
    // registered entry, so a second one of the name would show twice.
    return (!setup.fRegisterAgain && registry.Update(Utf8(setup.fName), settings))
        || registry.Register(Utf8(setup.fName), settings);
}

} // namespace

bool BuildOstreletWorld(const std::vector<OstreletSetup>& ostrelets, std::vector<BuiltOstrelet>* built)
{
    FrameworkUp framework;
    if (!framework.IsUp())
        return false;
    GPPActorRegistry registry;
    std::set<std::string> named;
    for (const OstreletSetup& setup : ostrelets) {
        if (!setup.fGuid.empty())
            named.insert(setup.fGuid);
    }
    for (OstreletSetup setup : ostrelets) {
        if (setup.fGuid.empty())
            setup.fGuid = ChooseGuid(registry, setup.fName, named);
        BuiltOstrelet one;
        if (!BuildOne(registry, setup, one))
            return false;
        if (built != nullptr)
            built->push_back(one);
    }
    return true;
}

std::string JobOptionsText(const std::string& compatibilityLevel)
{
    return "%!PS job options of the Ostrelet\n"
           "<<\n"
           "  /ASCII85EncodePages false\n"
           "  /AutoRotatePages /None\n"
           "  /CompatibilityLevel "
        + compatibilityLevel
        + "\n"
          "  /Description << /ENU (Press quality \\(proof\\)) >>\n"
          "  /EmbedAllFonts true\n"
          "  /ColorImageResolution 300\n"
          "  /Namespace [(Ostrel) (Common) (1.0)]\n"
          ">> setdistillerparams\n"
          "<<\n"
          "  /HWResolution [2400 2400]\n"
          "  /PageSize [612.000 792.000]\n"
          ">> setpagedevice\n";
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
