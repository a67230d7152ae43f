// GStringFileWriter: a developer tool that dumps the string pool back into
// string files (".lng"), one file per language and declared encoding.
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
// Static members only; must not run while another thread changes the pool.
#pragma once

#include "GString.h"

#include <cstdint>

class GDateTime;
class GEncoding;
class GPathName;

class GStringFileWriter {
public:
    GStringFileWriter() = delete;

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
};
