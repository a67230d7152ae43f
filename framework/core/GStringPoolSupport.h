// GStringPoolSupport: registration of compiled-in string tables, the names
// of the encodings that string tables declare, and the string files (".lng",
// see GStringFileReaderBase) that translate the pool.
//
// String files are read lazily: start-up only remembers where they lie (the
// five-argument ReadStringFiles), and the pool reads a language's files the
// first time that language is asked for (ReadDefaultStringFile).
//
// The string-file state is process-wide and unguarded, like the pool: one
// thread at a time.
#pragma once

#include "GBuffer.h"
#include "GPathName.h"
#include "GString.h"
#include "GTable.h"

#include <cstdint>

class GDateTime;
class GEncoding;

// One entry of a compiled-in string table. An id of -1 stands for the
// previous entry's id plus one (0 for a first entry). The text is
// NUL-terminated, in the table's encoding, or hex digits for a hex table.
struct GStringPoolDataStruct {
    int32_t id;
    const char* text;
};

class GStringPoolSupport {
public:
    GStringPoolSupport() = delete;

    // "Invalid value passed a parameter": a table naming an encoding that
    // is not known.
    enum : int32_t {
        cUnknownEncodingID = 40017,
    };

    // Adds the entries to the language's table (created when missing, also
    // for no entries) without replacing texts already there. Plain texts get
    // the platform line ends; hex texts are decoded with
    // GHexSupport::SetFromHexArray in the table's encoding. Texts and language code are read and
    // kept in the named encoding (so a UTF-16 table passes its language code
    // as UTF-16 bytes). An encoding name that GetEncoding does not know throws
    // GSimpleException(cUnknownEncodingID) and changes nothing.
    static void AddStringPoolData(const GBuffer& language, const char* encodingName,
        const GStringPoolDataStruct* entries, int count, bool hex);

    // The encoding of a name: "WinAnsiEncoding", "MacRomanEncoding",
    // "UnicodeEncoding" (UTF-16), "ShiftJISEncoding" or "UTF8Encoding",
    // matched byte for byte; null for any other name and for an encoding
    // that is not installed.
    static const GEncoding* GetEncoding(const GBuffer& name);

    // ---- String files ----

    // Does nothing.
    static void Initialize();
    // Forgets that parameters were remembered (their values stay).
    static void Finalize();

    // Remembers where the string files lie; reads nothing.
    static void ReadStringFiles(
        const GPathName& folder, const GString& prefix, int minVersion, int maxVersion, int versionLength);
    // Reads every string file of the language in the folder now; returns the
    // number of files read. A missing folder reads nothing. A file that
    // cannot be read throws, and what was read before stays in the pool.
    static int ReadStringFiles(const GPathName& folder, const GString& prefix, int minVersion, int maxVersion,
        int versionLength, const GString& language);
    // The naming rules of string files: extension "lng" in any case; the
    // name without it, upper-cased, is ASCII, begins with the prefix exactly
    // as given (so only an upper-case prefix can match), holds the
    // upper-cased language anywhere, and has after the prefix a decimal
    // version field of versionLength characters within the bounds. An empty
    // language matches every language.
    static bool IsStringFile(const GPathName& path, const GString& prefix, int minVersion, int maxVersion,
        int versionLength, const GString& language);
    // The six-argument ReadStringFiles with the remembered values; nothing
    // is read while none were ever remembered.
    static int ReadDefaultStringFile(const GString& language);
    // When the folder holds a wildcard file (a "wc*.lng"), reads at once the
    // files of every language with the prefix and then with "WC"; else
    // remembers the values as the five-argument ReadStringFiles does.
    static void ReadStringFilesAndWildCardFiles(
        const GPathName& folder, const GString& prefix, int minVersion, int maxVersion, int versionLength);
    // False when nothing is remembered.
    static bool GetDefaultStringFileParams(
        GPathName& folder, GString& prefix, int& minVersion, int& maxVersion, int& versionLength);
    // The languages of the string files in the remembered folder, in listing
    // order (not de-duplicated).
    static void GetDefaultAvailableLanguages(GTable<GString>& out);
    // The available language (English always among them) that fits the
    // first locale that matches at all: an exact match of its language tag
    // beats the first one with the same two-letter language. False, with
    // `out` unchanged, when no locale matches.
    static bool GetBestMatchingDefaultAvailableLanguageForLocales(
        const GTable<GString>& locales, GString& out);
    // The language tag of a pool language code: "enUS" gives "en-US";
    // "zhCN", "zhTW" and "jaJA" give "zh-Hans", "zh-Hant" and "ja-JP".
    static GString ToIETF(const GString& language);

    // ---- Writing the pool back into string files ----
    //
    // A developer tool that dumps the string pool back into string files
    // (".lng"), one file per language and declared encoding.
    //
    // It is switched on by the preferences file "BrevaneStringFiles.prefs"
    // beside the host application's bundle; its group "General", key
    // "OutputFolder", names the folder under which every run gets a folder of
    // its own: OutputFolder/StringFiles/"strings from run <run> UTC_DDMMYYYY_HHMM_<pid>".
    //
    // Every file it writes reads back with the string-file reader: its header
    // names the encoding the file is really written in, under the reader's name
    // for it. Texts in an encoding the reader cannot name (a null one, Shift-JIS,
    // the other platform encodings) are written as UTF-16. A language code that
    // could lead a file name out of the folder is refused.
    //
    // Must not run while another thread changes the pool.

    // One text of a table, as sorted for writing.
    struct SortElement {
        SortElement(const GEncoding* encoding, int id, const GString& text);

        const GEncoding* fEncoding;
        int32_t fID;
        GString fText;
    };

    // The name prefix of written files; empty by default.
    static void SetProductPrefix(const GString& prefix);
    static const GString& GetProductPrefix();

    // The path of the switch file into `preferencesFile`; whether it exists.
    static bool NeedToWriteStringFiles(GPathName& preferencesFile);
    // Writes the pool into a new run folder when the switch file exists.
    static void WriteStringFiles(const GString& runName);
    // Writes the pool into `folder`. A language whose code is not a safe
    // file-name part is left out, and a GException (40017) follows once the
    // other languages are written.
    static void WriteStringFiles(const GPathName& folder);

    // By encoding object (address), then by id.
    static bool CompareStringData(const SortElement& a, const SortElement& b);

    // "strings from run <runName> UTC_DDMMYYYY_HHMM_<processID>" for the
    // moment's UTC fields.
    static GString GetRunFolderName(const GString& runName, const GDateTime& moment, int processID);
    // Whether a language code can stand in a file name: a safe name without
    // white space, backslash or control characters.
    static bool IsSafeLanguageCode(const GString& language);

    // "Invalid value passed a parameter".
    enum : int32_t {
        cInvalidLanguageID = 40017,
    };

private:
    static bool sDefaultStringFileParamsSet;
    static GPathName sLNGFolder;
    static GString sPrefix;
    static int32_t sMinVersion;
    static int32_t sMaxVersion;
    static int32_t sVersionLength;
};
