// GLanguageInfoCache: the language of every string file seen, with the
// language's names, kept for the process and optionally saved in a cache
// file so that a later run need not parse the string files again.
//
// The cache file is a sequence of "#BEGINDICT" blocks, one per descriptor,
// with the keys "PathName" (classic colon form), "LanguageID",
// "LanguageNameRomanScript" and "LanguageNameJapaneseScript", in UTF-16.
//
// Descriptors are only added, never removed, and each keeps its address for
// the cache's lifetime. One thread at a time.
#pragma once

#include "GAutoTable.h"
#include "GDict.h"
#include "GLanguageInfo.h"
#include "GPathName.h"
#include "GString.h"

class GLanguageInfoCache {
public:
    enum LanguageScript {
        cRomanScript = 0,
        cJapaneseScript = 1,
    };

    // The string-pool ids of a language's own names.
    enum : int {
        cLanguageNameRomanScriptID = 921032,
        cLanguageNameJapaneseScriptID = 921033,
    };

    // No cache file, no descriptors; names in Japanese script when the
    // Japanese user interface is on.
    GLanguageInfoCache();
    // Writes the cache file; a failure to write it is swallowed.
    ~GLanguageInfoCache();
    GLanguageInfoCache(const GLanguageInfoCache&) = delete;
    GLanguageInfoCache& operator=(const GLanguageInfoCache&) = delete;

    // Null when none is set.
    static GLanguageInfoCache* GetInstance();
    // Deletes the current cache (which writes its file) and takes `cache`
    // (may be null) over. Setting the current cache again changes nothing.
    static void SetInstance(GLanguageInfoCache* cache);

    void SetLanguageScript(LanguageScript script) { fScript = script; }
    LanguageScript GetLanguageScript() const { return fScript; }

    // Takes the path and reads the file. Throws for a relative path.
    void SetCacheFile(const GPathName& path);
    const GPathName& GetCacheFile() const { return fCacheFile; }

    // The descriptor of the string file (paths compare without regard to
    // case); made from the file when there is none yet. Errors of reading
    // the file pass out, and nothing is added then.
    const GLanguageInfo* AddLanguageInfo(const GPathName& stringFile);
    // Parses the string file into the string pool and takes its language and
    // the language's names from there; a name the pool lacks stays empty.
    static GLanguageInfo GetLanguageInfoFromFile(const GPathName& stringFile);

    int GetCount() const { return fInfos.GetCount(); }
    const GLanguageInfo& GetInfo(int index) const { return *fInfos[index]; }

    // The first descriptor of the language, or null.
    const GLanguageInfo* GetLanguageInfoFromID(const GString& languageID) const;
    // The first descriptor whose name in the current script is the text, or
    // null. An empty text names no language.
    const GLanguageInfo* GetLanguageInfoFromName(const GString& name) const;

    // The language's name from its first descriptor, else from the
    // language's own string-pool table; empty when neither has it.
    const GString& GetLanguageNameRomanScript(const GString& languageID) const;
    const GString& GetLanguageNameJapaneseScript(const GString& languageID) const;
    // The same in the current script; false (name empty) when none is known.
    bool GetLanguageName(const GString& languageID, GString& name) const;
    // The language of a name in the current script; "enUS" for English's own
    // name even without a descriptor; empty when unknown.
    void GetLanguageID(const GString& name, GString& languageID) const;

    // Writes the cache file, unless no file is set or another process has it
    // in use. The old file is replaced whole, never left half written.
    void WriteCache();
    // Appends the descriptors of the cache file; reading ends quietly at the
    // first block that cannot be read. Nothing when the file is missing or
    // in use.
    void ReadCacheFile();
    // Appends the descriptor of one cache-file block; a block without all
    // four keys gives none.
    void AddInfoFromParams(const GDict<GString, GString>& params);

private:
    const GString& NameOf(const GLanguageInfo& info) const;
    // The name of the script's string-pool id in the language's own table.
    static const GString& PoolName(const GString& languageID, int id);

    static GLanguageInfoCache* sInstance;

    GPathName fCacheFile;
    // Owned one by one, so that descriptors handed out stay where they are.
    GAutoTable<GLanguageInfo> fInfos;
    LanguageScript fScript;
};
