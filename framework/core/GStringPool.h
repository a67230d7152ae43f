// GStringPool: every user-visible text of the system, addressed by a 32-bit
// id, with one table per language.
//
// Language codes are four letters ("enUS", "frFR", "jaJA"), plus "Neutral"
// for texts that are the same in every language. A lookup by id tries the
// "Neutral" table, then the current language's, then the English one; the
// first table that holds the id wins, even with an empty text. Owners
// register compiled-in English defaults at start-up
// (GStringPoolSupport::AddStringPoolData); translations are meant to replace
// them per language.
//
// Translations come from string files (GStringPoolSupport): the first
// request of a language that has no table reads that language's files from
// the remembered folder, once per pool lifetime, even when the read fails.
// A language that already has a table (English always; another one filled
// as a side effect of a file with several tables) is not looked for again.
//
// Static members only. The pool is unguarded process-wide state for one
// thread at a time. A reference returned by GetString stays valid until its
// table changes (a registration, DeleteLanguage) or the pool is finalised.
#pragma once

#include "GBuffer.h"
#include "GDict.h"
#include "GString.h"
#include "GTable.h"

class GStringPoolTable;

class GStringPool {
public:
    GStringPool() = delete;

    // "enUS" and "Neutral" as UTF-16; empty outside Initialize .. Finalize.
    static GString cEnglish;
    static GString cNeutral;

    // Creates the English and "Neutral" tables and makes English current. A
    // second call without Finalize in between does nothing.
    static void Initialize();
    // Deletes every table and forgets every language; a later Initialize
    // starts afresh.
    static void Finalize();

    // ---- Lookup with fallback ("Neutral", current language, English) ----

    // cEmptyString when no table holds the id.
    static const GString& GetString(int id);
    // True and the text in `out`, or false and `out` emptied.
    static bool GetString(int id, GString& out);
    // The texts of firstId, firstId + 1, ... up to the first id without
    // text; `out` is emptied first.
    static void GetStringList(int firstId, GTable<GString>& out);
    static GTable<GString> GetStringList(int firstId);

    // ---- One language, without fallback ----

    // The language's table, or null.
    static GStringPoolTable* GetStringPoolTable(const GString& language);
    static bool GetString(const GString& language, int id, GString& out);
    static const GString& GetString(const GString& language, int id);
    // The text of the id in that language's table, else in the English one:
    // every owner registers its texts in English, and a translation may lack
    // some of them. False with `out` emptied when neither has it.
    static bool GetStringOrEnglish(const GString& language, int id, GString& out);
    // The language's table, created empty when missing.
    static GStringPoolTable* GetTable(const GString& language);

    // ---- The current language ----

    // Makes the language current when it has a table, else English; true
    // when it had one.
    static bool SetLanguage(const GString& language);
    static void GetLanguage(GString& out);
    static const GString& GetLanguage();
    // The current language code as UTF-8 bytes.
    static const GBuffer& GetLanguageUTF8();

    // ---- Languages ----

    // Drops a language and its table; the current language falls back to
    // English first when needed. English and "Neutral" are never dropped.
    static void DeleteLanguage(const GString& language);
    // The languages with tables, English first; computed once per lifetime.
    static const GTable<GString>& GetAvailableLanguages();
    // Every language that has a table now, "Neutral" included, in the order
    // of the table dictionary; `out` is emptied first. Unlike the list
    // above, never cached and never reads string files.
    static void GetTableLanguages(GTable<GString>& out);
    static int GetNumAvailableLanguages();
    // The candidate that suits the user's preferred languages best, else
    // "enUS", as ASCII text.
    static void GetPreferredLanguage(const GTable<GString>& candidates, GString& out);

    // Makes a language current for the life of a scope, then the one
    // current before.
    class TempLanguageForcer {
    public:
        explicit TempLanguageForcer(const GString& language);
        ~TempLanguageForcer();
        TempLanguageForcer(const TempLanguageForcer&) = delete;
        TempLanguageForcer& operator=(const TempLanguageForcer&) = delete;

        // Whether the current language differs from the one remembered.
        bool WasForced() const;

    private:
        GString fPreviousLanguage;
    };

private:
    static void MakeCurrent(const GString& language);

    static GDict<GString, GStringPoolTable*> sStringPoolTables;
    // Not owning: entries of sStringPoolTables.
    static GStringPoolTable* sEnglishTable;
    static GStringPoolTable* sNeutralTable;
    static GStringPoolTable* sCurrentLanguageTable;
    static GString sCurrentLanguage;
    static GBuffer sCurrentLanguageUTF8;
    // English, then every language given a table, in order of creation;
    // never "Neutral".
    static GTable<GString> sLanguages;
    // The languages already looked for.
    static GTable<GString> sLanguagesRead;
    static GTable<GString> sAvailableLanguages;
    static bool sAvailableLanguagesCached;
};
