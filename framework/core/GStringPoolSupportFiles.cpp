// GStringPoolSupport: the string-file services that list folders.
#include "GStringPoolSupport.h"

#include "GLanguageInfo.h"
#include "GLanguageInfoCache.h"

#include "GException.h"
#include "GFileSystem.h"
#include "GFileSystemIterator.h"
#include "GStringFileReader.h"
#include "GStringSupport.h"

#include <algorithm>
#include <vector>

namespace {

// Learns the language of a string file without touching the pool.
class LanguageReader : public GStringFileReaderBase {
public:
    explicit LanguageReader(const GPathName& path)
        : GStringFileReaderBase(path)
    {
    }

protected:
    // Texts are dropped, so a parse yields only the language id the base reader records and leaves
    // the pool unchanged.
    void AddString(int /*id*/, const GString& /*text*/) override { }
};

bool IsUsableFolder(const GPathName& folder)
{
    // An empty path counts as no folder, so nothing is listed or read when no folder was given.
    return !folder.IsEmpty() && GFileSystem::TryFolderExists(folder);
}

// The files of the folder (hidden ones excluded) sorted by name, so that
// where two files give one id a text, the same one wins on every machine.
std::vector<GPathName> ListFiles(const GPathName& folder)
{
    std::vector<GPathName> files;
    for (GFileSystemIterator it(folder, GFileSystem::cFileKind, 0); it != GFileSystemIterator::cEnd; ++it)
        files.push_back(*it);
    std::sort(files.begin(), files.end(), [](const GPathName& a, const GPathName& b) {
        return GString::IsLessThan(a.GetPortablePath(), b.GetPortablePath());
    });
    return files;
}

} // namespace

int GStringPoolSupport::ReadStringFiles(const GPathName& folder, const GString& prefix, int minVersion,
    int maxVersion, int versionLength, const GString& language)
{
    if (!IsUsableFolder(folder))
        return 0;
    int count = 0;
    for (const GPathName& file : ListFiles(folder)) {
        // Each match is parsed into the pool at once; count rises only after the parse returns, so
        // it counts files fully read.
        if (!IsStringFile(file, prefix, minVersion, maxVersion, versionLength, language))
            continue;
        GStringFileReader reader(file);
        reader.ParseStringFile();
        ++count;
    }
    return count;
}

int GStringPoolSupport::ReadDefaultStringFile(const GString& language)
{
    // Uses the stored values without checking the flag; the pool calls this on the first request
    // of each language.
    return ReadStringFiles(sLNGFolder, sPrefix, sMinVersion, sMaxVersion, sVersionLength, language);
}

void GStringPoolSupport::ReadStringFilesAndWildCardFiles(
    const GPathName& folder, const GString& prefix, int minVersion, int maxVersion, int versionLength)
{
    bool wildCard = false;
    if (IsUsableFolder(folder)) {
        const GString lng("lng");
        const GString wc("wc");
        for (const GPathName& file : ListFiles(folder)) {
            // A leaf starting with "wc" and an extension "lng", both in any case, marks the
            // folder: "Wc001.LNG" counts, and the first such file ends the scan.
            if (GStringSupport::IsEqualIgnoreCase(file.GetExtension(), lng)
                && GStringSupport::IsEqualIgnoreCase(file.GetLeaf().GetSubstring(0, 2), wc)) {
                wildCard = true;
                break;
            }
        }
    }
    if (!wildCard) {
        // No wildcard file: the values are only remembered, and reading is left to the pool.
        ReadStringFiles(folder, prefix, minVersion, maxVersion, versionLength);
        return;
    }
    // Both passes use an empty language, which matches every language, and read at once; this path
    // does not remember the parameters.
    ReadStringFiles(folder, prefix, minVersion, maxVersion, versionLength, GString());
    // IsStringFile compares the prefix with the upper-cased leaf, so "WC" matches leaves beginning
    // "wc" in any case.
    ReadStringFiles(folder, GString("WC"), minVersion, maxVersion, versionLength, GString());
}

void GStringPoolSupport::GetDefaultAvailableLanguages(GTable<GString>& out)
{
    out.RemoveAll();
    if (!sDefaultStringFileParamsSet || !IsUsableFolder(sLNGFolder))
        return;
    for (const GPathName& file : ListFiles(sLNGFolder)) {
        // An empty language lets every file that fits the prefix and version bounds be opened.
        if (!IsStringFile(file, sPrefix, sMinVersion, sMaxVersion, sVersionLength, GString()))
            continue;
        // The cache parses each file once for the whole run; without one
        // (before the framework is up) the file is read here.
        if (GLanguageInfoCache* cache = GLanguageInfoCache::GetInstance()) {
            const GLanguageInfo* info = nullptr;
            try {
                info = cache->AddLanguageInfo(file);
            } catch (const GException&) {
                continue; // a file that cannot be read offers no language
            }
            // A file whose parse gives an empty language id adds nothing; the same id from several
            // files is added each time.
            if (info && !info->GetLanguageID().IsEmpty())
                out.AddItem(info->GetLanguageID());
            continue;
        }
        LanguageReader reader(file);
        try {
            reader.ParseStringFile();
        } catch (const GException&) {
            continue;
        }
        if (!reader.GetLanguageID().IsEmpty())
            out.AddItem(reader.GetLanguageID());
    }
}

bool GStringPoolSupport::GetBestMatchingDefaultAvailableLanguageForLocales(
    const GTable<GString>& locales, GString& out)
{
    GTable<GString> available;
    GetDefaultAvailableLanguages(available);
    const GString english("enUS");
    // English is put first when no file offers it, so a locale such as "en-GB" can still land on
    // "enUS".
    if (available.FindItem(english) < 0)
        available.InsertItemAt(0, english);
    for (const GString& locale : locales) {
        GString wanted(locale);
        // Locale and tags are lower-cased, so "FR-fr" and "fr-FR" compare alike.
        wanted.ToLower();
        const GString wantedLanguage = wanted.GetSubstring(0, 2);
        int exact = -1;
        int partial = -1;
        for (int i = 0; i < available.GetCount(); ++i) {
            GString tag = ToIETF(available[i]);
            tag.ToLower();
            if (tag == wanted) {
                exact = i;
                break;
            }
            // Only the first same-language entry is kept; an exact match later in the list still
            // wins. Locale "fr-CA" with enUS, frFR available finds no exact tag and picks frFR.
            if (partial < 0 && tag.GetSubstring(0, 2) == wantedLanguage)
                partial = i;
        }
        // The first locale with any match decides; later locales are not looked at, even one that
        // would match exactly.
        if (exact >= 0 || partial >= 0) {
            out = available[exact >= 0 ? exact : partial];
            return true;
        }
    }
    return false;
}
