/*
 * Keeps one descriptor per string file, either made by parsing the file through GStringPool or
 * read back from the cache file, and answers lookups by path, language id or name in the current
 * script. SetCacheFile reads the file's blocks into the table, AddLanguageInfo adds what is
 * missing, and WriteCache, which the destructor also runs, writes every descriptor back as
 * dictionary blocks in one replacing step. Lookups are linear and take the first match, so a
 * descriptor appended earlier wins over a later one. The installed instance is a plain static
 * pointer that SetInstance swaps and deletes.
 */
#include "GLanguageInfoCache.h"

#include "GBin2TextStream.h"
#include "GBufferedInStreamDecorator.h"
#include "GDictText.h"
#include "GFileInStream.h"
#include "GFileOutStream.h"
#include "GFileSystem.h"
#include "GMemoryOutStream.h"
#include "GStringFileReader.h"
#include "GStringPool.h"
#include "GText2BinStream.h"
#include "GUnicodeEncoding.h"
#include "PSystem.h"
#include "PUNIXAtomicFile.h"

// Owned by the class: SetInstance deletes the cache it replaces.
GLanguageInfoCache* GLanguageInfoCache::sInstance = nullptr;

namespace {

// The keys of a cache-file block.
struct Keys {
    GString fPathName{"PathName"};
    GString fLanguageID{"LanguageID"};
    GString fLanguageNameRomanScript{"LanguageNameRomanScript"};
    GString fLanguageNameJapaneseScript{"LanguageNameJapaneseScript"};
};

// Built on first call and shared by the reader and the writer, so both use the same four key
// texts.
const Keys& GetKeys()
{
    static const Keys sKeys;
    return sKeys;
}

// Block size of the buffer the cache file is read through.
constexpr int cReadBlockSize = 1024;

} // namespace

GLanguageInfoCache::GLanguageInfoCache()
    : fScript(PSystem::IsJapaneseUIEnabled() ? cJapaneseScript : cRomanScript)
{
}

GLanguageInfoCache::~GLanguageInfoCache()
{
    // Runs at shut-down: a cache that cannot be saved is simply not saved.
    try {
        WriteCache();
    } catch (...) {
    }
}

GLanguageInfoCache* GLanguageInfoCache::GetInstance()
{
    return sInstance;
}

void GLanguageInfoCache::SetInstance(GLanguageInfoCache* cache)
{
    // Deleting the cache that stays installed would leave it dangling.
    if (cache == sInstance)
        return;
    // The pointer is switched before the delete, so the old cache's destructor, which writes its
    // file, already sees the new instance installed.
    GLanguageInfoCache* old = sInstance;
    sInstance = cache;
    delete old;
}

void GLanguageInfoCache::SetCacheFile(const GPathName& path)
{
    fCacheFile = path;
    // Reading appends to any descriptors already present; the table is not cleared first.
    ReadCacheFile();
}

const GLanguageInfo* GLanguageInfoCache::AddLanguageInfo(const GPathName& stringFile)
{
    // Linear search; the first descriptor with an equal path is returned and no file is read.
    for (const GLanguageInfo* info : fInfos) {
        if (info->GetPathName() == stringFile)
            return info;
    }
    // The file is parsed before anything is allocated, so a reading error leaves the table and the
    // heap as they were.
    GLanguageInfo* info = new GLanguageInfo(GetLanguageInfoFromFile(stringFile));
    try {
        // If the table cannot grow, the new descriptor is freed here, since the table never took
        // ownership of it.
        fInfos.AddItem(info);
    } catch (...) {
        delete info;
        throw;
    }
    return info;
}

GLanguageInfo GLanguageInfoCache::GetLanguageInfoFromFile(const GPathName& stringFile)
{
    GStringFileReader reader(stringFile);
    reader.ParseStringFile();
    const GString languageID = reader.GetLanguageID();
    GString nameRoman;
    GString nameJapanese;
    // The return values are ignored: a name the pool lacks leaves the local empty, and the
    // descriptor is still made.
    GStringPool::GetString(languageID, cLanguageNameRomanScriptID, nameRoman);
    GStringPool::GetString(languageID, cLanguageNameJapaneseScriptID, nameJapanese);
    return GLanguageInfo(stringFile, languageID, nameRoman, nameJapanese);
}

const GLanguageInfo* GLanguageInfoCache::GetLanguageInfoFromID(const GString& languageID) const
{
    for (const GLanguageInfo* info : fInfos) {
        if (info->GetLanguageID() == languageID)
            return info;
    }
    return nullptr;
}

const GString& GLanguageInfoCache::NameOf(const GLanguageInfo& info) const
{
    return fScript == cJapaneseScript ? info.GetLanguageNameJapaneseScript()
                                      : info.GetLanguageNameRomanScript();
}

const GLanguageInfo* GLanguageInfoCache::GetLanguageInfoFromName(const GString& name) const
{
    // A descriptor without a name in this script is not "named" by an empty
    // text.
    if (name.IsEmpty())
        return nullptr;
    for (const GLanguageInfo* info : fInfos) {
        if (NameOf(*info) == name)
            return info;
    }
    return nullptr;
}

// The returned reference points into the pool, not into this cache.
const GString& GLanguageInfoCache::PoolName(const GString& languageID, int id)
{
    return GStringPool::GetString(languageID, id);
}

const GString& GLanguageInfoCache::GetLanguageNameRomanScript(const GString& languageID) const
{
    const GLanguageInfo* info = GetLanguageInfoFromID(languageID);
    // A known language takes precedence over the pool, even when the name stored in its descriptor
    // is empty.
    return info != nullptr ? info->GetLanguageNameRomanScript()
                           : PoolName(languageID, cLanguageNameRomanScriptID);
}

const GString& GLanguageInfoCache::GetLanguageNameJapaneseScript(const GString& languageID) const
{
    const GLanguageInfo* info = GetLanguageInfoFromID(languageID);
    return info != nullptr ? info->GetLanguageNameJapaneseScript()
                           : PoolName(languageID, cLanguageNameJapaneseScriptID);
}

bool GLanguageInfoCache::GetLanguageName(const GString& languageID, GString& name) const
{
    name.Clear();
    const GLanguageInfo* info = GetLanguageInfoFromID(languageID);
    if (info != nullptr)
        name = NameOf(*info);
    else
        name = PoolName(languageID,
            fScript == cJapaneseScript ? cLanguageNameJapaneseScriptID : cLanguageNameRomanScriptID);
    // True only for a non-empty name, so an empty name in a descriptor counts as unknown.
    return !name.IsEmpty();
}

void GLanguageInfoCache::GetLanguageID(const GString& name, GString& languageID) const
{
    languageID.Clear();
    const GLanguageInfo* info = GetLanguageInfoFromName(name);
    if (info != nullptr) {
        languageID = info->GetLanguageID();
        return;
    }
    const GString english("enUS");
    const GString& englishName = PoolName(
        english, fScript == cJapaneseScript ? cLanguageNameJapaneseScriptID : cLanguageNameRomanScriptID);
    // The emptiness check matters when the pool lacks English's name: an empty englishName would
    // otherwise match an empty name.
    if (!name.IsEmpty() && name == englishName)
        languageID = english;
}

void GLanguageInfoCache::WriteCache()
{
    if (fCacheFile.IsEmpty())
        return;
    // A missing file is still written; only an existing file that is in use is skipped.
    if (GFileSystem::FileExists(fCacheFile) && GFileSystem::FileInUse(fCacheFile))
        return;

    const Keys& keys = GetKeys();
    GBuffer bytes;
    {
        // The whole content is built in memory first, so the file is touched only after
        // serialization succeeded; the inner scope ends the streams before bytes is handed on.
        GMemoryOutStream memory(bytes);
        GText2BinStream text(memory, GUnicodeEncoding::GetInstance());
        for (const GLanguageInfo* info : fInfos) {
            GDict<GString, GString> block;
            // Written in classic colon form; AddInfoFromParams turns it back with
            // SetCFMPathString.
            block.Put(keys.fPathName, info->GetPathName().GetCFMPathString());
            block.Put(keys.fLanguageID, info->GetLanguageID());
            block.Put(keys.fLanguageNameRomanScript, info->GetLanguageNameRomanScript());
            block.Put(keys.fLanguageNameJapaneseScript, info->GetLanguageNameJapaneseScript());
            GDictText::WriteTo(block, text);
        }
        // Pushes all encoded text into bytes before the streams go out of scope.
        text.Flush();
    }

    // The new content replaces the old file in one step, so a failed write
    // never leaves a cut-off cache behind.
    PUNIXAtomicFile::Replace(fCacheFile, [&bytes](const GPathName& temp) {
        GFileOutStream::FileType file(temp, false);
        file.OpenFile(PUNIXAtomicFile::cTempOpenMode);
        GFileOutStream out(&file);
        out.Write(bytes);
        out.Flush();
    });
}

void GLanguageInfoCache::ReadCacheFile()
{
    if (fCacheFile.IsEmpty())
        return;
    // Skipped for a missing file and also for one that another process has in use.
    if (!GFileSystem::FileExists(fCacheFile) || GFileSystem::FileInUse(fCacheFile))
        return;
    GFileInStream file(fCacheFile);
    GBufferedInStreamDecorator buffered(file, cReadBlockSize);
    GBin2TextStream text(buffered, nullptr);
    GDict<GString, GString> block;
    // Each block read yields at most one descriptor; the first failed read ends the loop without
    // an error.
    while (GDictText::ReadFrom(block, text))
        AddInfoFromParams(block);
}

void GLanguageInfoCache::AddInfoFromParams(const GDict<GString, GString>& params)
{
    const Keys& keys = GetKeys();
    const GString* path = params.GetPtr(keys.fPathName);
    const GString* languageID = params.GetPtr(keys.fLanguageID);
    const GString* nameRoman = params.GetPtr(keys.fLanguageNameRomanScript);
    const GString* nameJapanese = params.GetPtr(keys.fLanguageNameJapaneseScript);
    // A block missing any of the four keys is dropped silently, and the following blocks are still
    // read.
    if (path == nullptr || languageID == nullptr || nameRoman == nullptr || nameJapanese == nullptr)
        return;
    GPathName pathName;
    pathName.SetCFMPathString(*path);
    GLanguageInfo* info = new GLanguageInfo(pathName, *languageID, *nameRoman, *nameJapanese);
    try {
        // Same ownership rule as in AddLanguageInfo: the descriptor is freed here if the table
        // cannot take it.
        fInfos.AddItem(info);
    } catch (...) {
        delete info;
        throw;
    }
}
