/*
 * Keeps the pool's tables in one dictionary keyed by language code, with direct pointers to the
 * English, "Neutral" and current tables so that lookups skip the dictionary. Initialize must run
 * first: it creates the two fallback tables and makes English current. Finalize clears those
 * pointers before deleting the tables. A table for another language comes either from GetTable,
 * which registrations use, or from GetStringPoolTable, which reads the language's string files
 * through GStringPoolSupport once and records the attempt in sLanguagesRead. MakeCurrent sets the
 * current code, its UTF-8 copy and the current table together.
 */
#include "GStringPool.h"

#include "GASCIIEncoding.h"
#include "GStringPoolSupport.h"
#include "GStringPoolTable.h"
#include "GUTF8Encoding.h"
#include "PSystem.h"

#include <climits>
#include <utility>

GString GStringPool::cEnglish;
GString GStringPool::cNeutral;
GDict<GString, GStringPoolTable*> GStringPool::sStringPoolTables;
GStringPoolTable* GStringPool::sEnglishTable = nullptr;
GStringPoolTable* GStringPool::sNeutralTable = nullptr;
GStringPoolTable* GStringPool::sCurrentLanguageTable = nullptr;
GString GStringPool::sCurrentLanguage;
GBuffer GStringPool::sCurrentLanguageUTF8;
GTable<GString> GStringPool::sLanguages;
GTable<GString> GStringPool::sLanguagesRead;
GTable<GString> GStringPool::sAvailableLanguages;
bool GStringPool::sAvailableLanguagesCached = false;

namespace {

void ReadStringFilesOfLanguage(const GString& language)
{
    GStringPoolSupport::ReadDefaultStringFile(language);
}

// The languages of the string files in the remembered folder join the
// available ones.
void AddStringFileLanguages(GTable<GString>& languages)
{
    GTable<GString> fileLanguages;
    GStringPoolSupport::GetDefaultAvailableLanguages(fileLanguages);
    for (const GString& language : fileLanguages) {
        if (languages.FindItem(language) < 0)
            languages.AddItem(language);
    }
}

// The text stored for the id in one table, or null when the table is null or lacks the id; the
// pointer refers into the table's entry.
const GString* TextOf(const GStringPoolTable* table, int id)
{
    if (table == nullptr)
        return nullptr;
    const GStringPoolTable::Entry* entry = table->FindStringForID(id);
    return entry == nullptr ? nullptr : &entry->first;
}

// A found text goes to `out`; none found clears it.
bool CopyOut(const GString* text, GString& out)
{
    if (text == nullptr) {
        out.Clear();
        return false;
    }
    out = *text;
    return true;
}

} // namespace

void GStringPool::Initialize()
{
    // The English table doubles as the initialised flag: Finalize nulls it, so an Initialize after
    // Finalize builds everything again.
    if (sEnglishTable != nullptr)
        return;
    cEnglish = GString(u"enUS");
    cNeutral = GString(u"Neutral");
    // English enters sLanguages here, so it leads the available list; "Neutral" gets a table below
    // but is never listed.
    sLanguages.AddItem(cEnglish);
    sEnglishTable = new GStringPoolTable;
    sStringPoolTables.Put(cEnglish, sEnglishTable);
    sNeutralTable = new GStringPoolTable;
    sStringPoolTables.Put(cNeutral, sNeutralTable);
    // The English table is already in the dictionary, so MakeCurrent finds it rather than falling
    // back.
    MakeCurrent(cEnglish);
}

void GStringPool::Finalize()
{
    // The raw pointers are cleared before DeleteAll so that none of them points at a deleted
    // table.
    sEnglishTable = nullptr;
    sNeutralTable = nullptr;
    sCurrentLanguageTable = nullptr;
    sStringPoolTables.DeleteAll();
    sLanguagesRead.RemoveAll();
    sLanguages.RemoveAll();
    sAvailableLanguages.RemoveAll();
    sAvailableLanguagesCached = false;
    sCurrentLanguage.Clear();
    sCurrentLanguageUTF8 = GBuffer();
    cNeutral.Clear();
    cEnglish.Clear();
}

// ---- Lookup with fallback ----

const GString& GStringPool::GetString(int id)
{
    // Neutral is tried first, so a translation cannot override an id registered as neutral.
    const GString* text = TextOf(sNeutralTable, id);
    if (text == nullptr)
        text = TextOf(sCurrentLanguageTable, id);
    if (text == nullptr)
        text = TextOf(sEnglishTable, id);
    return text != nullptr ? *text : GString::cEmptyString;
}

bool GStringPool::GetString(int id, GString& out)
{
    const GString* text = TextOf(sNeutralTable, id);
    if (text == nullptr)
        text = TextOf(sCurrentLanguageTable, id);
    if (text == nullptr)
        text = TextOf(sEnglishTable, id);
    return CopyOut(text, out);
}

void GStringPool::GetStringList(int firstId, GTable<GString>& out)
{
    out.RemoveAll();
    GString text;
    // Stops at the first id no table holds: for firstId 10 with texts at 10, 11 and 13, the list
    // holds the texts of 10 and 11 only.
    for (int id = firstId; GetString(id, text); ++id) {
        out.AddItem(text);
        // Without this, ++id past INT_MAX would overflow; INT_MAX is the last id tried.
        if (id == INT_MAX)
            break;
    }
}

GTable<GString> GStringPool::GetStringList(int firstId)
{
    GTable<GString> result;
    GetStringList(firstId, result);
    return result;
}

// ---- One language ----

GStringPoolTable* GStringPool::GetStringPoolTable(const GString& language)
{
    GStringPoolTable* table = nullptr;
    if (sStringPoolTables.Get(language, table))
        return table;
    // A language already looked for without result gives null at once instead of scanning the
    // folder again; after DeleteLanguage this also keeps a language that was read from coming
    // back.
    if (sLanguagesRead.FindItem(language) >= 0)
        return nullptr;
    // Entered before reading, so that a read that fails is not tried again.
    sLanguagesRead.AddItem(language);
    // Reading may create this language's table, and other languages' from files with several
    // tables; a read that throws leaves the language marked as read.
    ReadStringFilesOfLanguage(language);
    return sStringPoolTables.Get(language, table) ? table : nullptr;
}

bool GStringPool::GetString(const GString& language, int id, GString& out)
{
    return CopyOut(TextOf(GetStringPoolTable(language), id), out);
}

const GString& GStringPool::GetString(const GString& language, int id)
{
    const GString* text = TextOf(GetStringPoolTable(language), id);
    return text != nullptr ? *text : GString::cEmptyString;
}

bool GStringPool::GetStringOrEnglish(const GString& language, int id, GString& out)
{
    const GString* text = TextOf(GetStringPoolTable(language), id);
    if (text == nullptr)
        text = TextOf(sEnglishTable, id);
    return CopyOut(text, out);
}

GStringPoolTable* GStringPool::GetTable(const GString& language)
{
    GStringPoolTable* table = nullptr;
    if (sStringPoolTables.Get(language, table))
        return table;
    // Ownership passes to the dictionary only once Put succeeds; if Put throws, the new table is
    // deleted here and the exception goes on.
    table = new GStringPoolTable;
    try {
        sStringPoolTables.Put(language, table);
    } catch (...) {
        delete table;
        throw;
    }
    // Keeps sLanguages free of duplicates and of "Neutral"; a table created after
    // GetAvailableLanguages has cached its list does not appear there.
    if (language != cNeutral && sLanguages.FindItem(language) < 0)
        sLanguages.AddItem(language);
    return table;
}

// ---- The current language ----

void GStringPool::MakeCurrent(const GString& language)
{
    // Looks in the dictionary only, without reading files; a code with no table makes English
    // current instead, e.g. "frFR" before its files are read gives "enUS".
    GStringPoolTable* table = nullptr;
    const bool found = sStringPoolTables.Get(language, table);
    const GString& current = found ? language : cEnglish;
    GBuffer utf8;
    // The conversion fills a local buffer, so a throw here leaves every static unchanged.
    current.GetBuffer(utf8, GUTF8Encoding::GetInstance());
    // Copies first, so that a failure leaves the previous language whole.
    GString code(current);
    sCurrentLanguage = std::move(code);
    sCurrentLanguageUTF8.Swap(utf8);
    sCurrentLanguageTable = found ? table : sEnglishTable;
}

bool GStringPool::SetLanguage(const GString& language)
{
    // Goes through GetStringPoolTable, so the first request of a language reads its string files,
    // which MakeCurrent alone would not.
    const bool found = GetStringPoolTable(language) != nullptr;
    MakeCurrent(found ? language : cEnglish);
    return found;
}

void GStringPool::GetLanguage(GString& out)
{
    out = sCurrentLanguage;
}

const GString& GStringPool::GetLanguage()
{
    return sCurrentLanguage;
}

const GBuffer& GStringPool::GetLanguageUTF8()
{
    return sCurrentLanguageUTF8;
}

// ---- Languages ----

void GStringPool::DeleteLanguage(const GString& language)
{
    // The fallback tables stay for the pool's whole lifetime: lookups reach
    // them through their own pointers.
    if (language == cEnglish || language == cNeutral)
        return;
    // Switching away first keeps sCurrentLanguageTable from pointing at the table deleted below.
    if (language == sCurrentLanguage)
        MakeCurrent(cEnglish);
    sLanguages.RemoveItem(language);
    sStringPoolTables.Delete(language);
}

const GTable<GString>& GStringPool::GetAvailableLanguages()
{
    if (!sAvailableLanguagesCached) {
        // Starts from the languages with tables and adds, once each, those the string files offer;
        // e.g. tables enUS, frFR and files for frFR and deDE give enUS, frFR, deDE.
        GTable<GString> languages(sLanguages);
        AddStringFileLanguages(languages);
        sAvailableLanguages = languages;
        sAvailableLanguagesCached = true;
    }
    return sAvailableLanguages;
}

void GStringPool::GetTableLanguages(GTable<GString>& out)
{
    out.RemoveAll();
    for (const auto& entry : sStringPoolTables)
        out.AddItem(entry.Key());
}

int GStringPool::GetNumAvailableLanguages()
{
    return GetAvailableLanguages().GetCount();
}

void GStringPool::GetPreferredLanguage(const GTable<GString>& candidates, GString& out)
{
    GTable<GBuffer> codes;
    for (const GString& candidate : candidates)
        codes.AddItem(candidate.GetBuffer(GASCIIEncoding::GetInstance()));
    // Preset to "enUS", the answer when no candidate suits.
    GBuffer choice("enUS");
    PSystem::GetPreferredLanguage(codes, choice);
    out.Set(choice, GASCIIEncoding::GetInstance());
}

// ---- TempLanguageForcer ----

GStringPool::TempLanguageForcer::TempLanguageForcer(const GString& language)
    : fPreviousLanguage(sCurrentLanguage)
{
    // The previous code is captured in the initializer before this call; an unknown language makes
    // English current, so WasForced is then true unless English was already current.
    MakeCurrent(GetStringPoolTable(language) != nullptr ? language : cEnglish);
}

GStringPool::TempLanguageForcer::~TempLanguageForcer()
{
    // Nothing may leave a destructor; the language stays as forced then.
    try {
        // The previous language is looked up again, since it may have been deleted meanwhile;
        // English takes its place then.
        MakeCurrent(GetStringPoolTable(fPreviousLanguage) != nullptr ? fPreviousLanguage : cEnglish);
    } catch (...) {
    }
}

bool GStringPool::TempLanguageForcer::WasForced() const
{
    // Compares codes, not tables: forcing the language already current reports false.
    return sCurrentLanguage != fPreviousLanguage;
}
