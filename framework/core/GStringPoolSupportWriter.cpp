/*
 * Writes every string pool table out as text files, but only when a preferences file sits next to
 * the application. WriteStringFiles(runName) finds that file, reads or stores the output folder
 * and names a per-run subfolder. WriteStringFiles(folder) then hands each language to
 * WriteLanguage. WriteLanguage sorts the texts by encoding and then by id, cuts them into runs
 * that share one encoding, and gives each run its own numbered file through WriteRun. The file
 * names start with sProductPrefix, so SetProductPrefix must be called before writing for the
 * prefix to appear.
 */
#include "GStringPoolSupport.h"

#include "GDateTime.h"
#include "GException.h"
#include "GFileOutStream.h"
#include "GFileSystem.h"
#include "GPathName.h"
#include "GPrefFileModule.h"
#include "GProcessInfo.h"
#include "GStringPool.h"
#include "GStringPoolTable.h"
#include "GText2BinStream.h"
#include "GUnicodeEncoding.h"

#include <algorithm>
#include <vector>

namespace {

// Prefixed to every file name that WriteLanguage builds; it stays empty until SetProductPrefix is
// called.
GString sProductPrefix;

// The reader's names of the encodings a file may be written in besides UTF-16.
const char* const cReadableEncodingNames[] = {"WinAnsiEncoding", "MacRomanEncoding", "UTF8Encoding"};
const char* const cUnicodeEncodingName = "UnicodeEncoding";

// The encoding a run of texts is written in, with the reader's name for it.
// The reader switches to the encoding its header names, so the header must
// name what the file holds: anything the reader has no name for goes to
// UTF-16, which every text converts to.
GEncoding* GetFileEncoding(const GEncoding* declared, const char*& headerName)
{
    // Pointers are compared with what GetEncoding returns for each readable name; a null encoding,
    // from a source that named an unknown one, falls through to UTF-16.
    if (declared != nullptr) {
        for (const char* name : cReadableEncodingNames) {
            if (GStringPoolSupport::GetEncoding(GBuffer(name)) == declared) {
                headerName = name;
                return const_cast<GEncoding*>(declared);
            }
        }
    }
    headerName = cUnicodeEncodingName;
    GEncoding* unicode = GUnicodeEncoding::GetInstance();
    if (unicode == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    return unicode;
}

void WriteRun(
    const GPathName& file, const GString& language, const std::vector<GStringPoolSupport::SortElement>& run)
{
    const char* headerName = nullptr;
    // The elements of a run all share one encoding, so the first element decides for all of them;
    // WriteLanguage never passes an empty run. The output is a header such as "StringTable
    // <language> UTF8Encoding", one tab-separated "String <id>, <quoted text>" line per element,
    // then "EndStringTable".
    GEncoding* encoding = GetFileEncoding(run.front().fEncoding, headerName);

    GFileOutStream out(file, true);
    GText2BinStream text(out, encoding);
    text.Write("StringTable ");
    text.Write(language);
    text.Write(" ");
    text.Write(headerName);
    text.WriteEOL();
    for (const GStringPoolSupport::SortElement& element : run) {
        text.Write("\tString\t");
        text.Write(GString(static_cast<int>(element.fID)));
        text.Write(",\t");
        text.WriteQuotedString(element.fText);
        text.WriteEOL();
    }
    text.Write("EndStringTable");
    text.WriteEOL();
    // The text stream is flushed before the file stream so that what it still holds reaches the
    // file before the file itself is flushed.
    text.Flush();
    out.Flush();
}

// Writes one language's table; false when the language code was refused.
bool WriteLanguage(const GPathName& folder, const GString& language)
{
    const GStringPoolTable* table = GStringPool::GetStringPoolTable(language);
    // A missing table or a table with no texts is not a refusal: nothing is written and the result
    // is true.
    if (table == nullptr)
        return true;
    GDict<int, GString> texts;
    table->GetAllStrings(texts);
    if (texts.IsEmpty())
        return true;
    // Codes come from the headers of string files: never let one name a
    // file outside the folder.
    if (!GStringPoolSupport::IsSafeLanguageCode(language))
        return false;

    std::vector<GStringPoolSupport::SortElement> elements;
    elements.reserve(static_cast<size_t>(texts.GetCount()));
    // GetAllStrings gives only the texts, so each id is looked up again to get its encoding along
    // with the text.
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        const GStringPoolTable::Entry* entry = table->FindStringForID(it.Key());
        if (entry != nullptr)
            elements.emplace_back(entry->second, it.Key(), entry->first);
    }
    // Sorting puts equal encodings next to each other, with ids ascending inside each group. The
    // groups follow pointer order, so which encoding gets file number 0 may differ from one run of
    // the program to the next.
    std::sort(elements.begin(), elements.end(), GStringPoolSupport::CompareStringData);

    int runNumber = 0;
    // Each pass takes the longest span [start, end) of one encoding. For example, encodings A, A,
    // B give file _0 holding two texts and file _1 holding one.
    for (size_t start = 0; start < elements.size();) {
        size_t end = start + 1;
        while (end < elements.size() && elements[end].fEncoding == elements[start].fEncoding)
            ++end;
        const std::vector<GStringPoolSupport::SortElement> run(
            elements.begin() + static_cast<long>(start), elements.begin() + static_cast<long>(end));
        GPathName file(folder);
        file.AppendSafeName(sProductPrefix + GString("__StringFile_") + language + GString("_")
            + GString(runNumber) + GString(".lng"));
        WriteRun(file, language, run);
        ++runNumber;
        start = end;
    }
    return true;
}

} // namespace

GStringPoolSupport::SortElement::SortElement(const GEncoding* encoding, int id, const GString& text)
    : fEncoding(encoding)
    , fID(id)
    , fText(text)
{
}

void GStringPoolSupport::SetProductPrefix(const GString& prefix)
{
    sProductPrefix = prefix;
}

const GString& GStringPoolSupport::GetProductPrefix()
{
    return sProductPrefix;
}

bool GStringPoolSupport::NeedToWriteStringFiles(GPathName& preferencesFile)
{
    // When the path runs through an ".app/" bundle, the folder becomes the one that holds the
    // bundle. For "/A/X.app/Contents", Find returns 4 and the substring of length 8 is "/A/X.app",
    // whose branch is "/A". A result of 0 or -1 leaves the folder as it is.
    GPathName folder = GFileSystem::GetSpecialPath(-5).GetBranch();
    const GString path = folder.GetCrossPlatformString();
    const int bundleEnd = path.Find(GString(".app/"));
    if (bundleEnd > 0) {
        GPathName bundle;
        bundle.SetCrossPlatformString(path.GetSubstring(0, bundleEnd + 4));
        folder = bundle.GetBranch();
    }
    preferencesFile = folder;
    preferencesFile.Append(GString("BrevaneStringFiles.prefs"));
    // Whether the file exists is all that decides; preferencesFile is filled in either way so the
    // caller can open it.
    return GFileSystem::FileExists(preferencesFile);
}

void GStringPoolSupport::WriteStringFiles(const GString& runName)
{
    GPathName preferencesFile;
    if (!NeedToWriteStringFiles(preferencesFile))
        return;

    const GBuffer group("General");
    const GBuffer key("OutputFolder");
    GPrefFileModule prefs(preferencesFile, GUnicodeEncoding::GetInstance());
    // When no output folder is stored yet, the preferences file's own folder is used and saved, so
    // later runs read the same value back.
    const GString value = prefs.Get(group, key);
    GPathName folder;
    if (value.IsEmpty()) {
        folder = preferencesFile.GetBranch();
        prefs.Set(group, key, folder.GetCrossPlatformString());
        prefs.FlushPrefs();
    } else {
        folder.SetCrossPlatformString(value);
    }
    folder.Append(GString("StringFiles"));

    GProcessInfo* processes = GProcessInfo::GetInstance();
    if (processes == nullptr)
        throw GSimpleException(cGeneralExceptionID);
    // The run name, the time down to the minute and the process id give each run its own subfolder
    // under StringFiles.
    folder.AppendSafeName(GetRunFolderName(runName, GDateTime(true), processes->GetCurrentProcessID()));
    WriteStringFiles(folder);
}

void GStringPoolSupport::WriteStringFiles(const GPathName& folder)
{
    // The tables as they are now: the list of available languages is cached
    // and would miss every table made since it was first asked for.
    GTable<GString> languages;
    GStringPool::GetTableLanguages(languages);

    bool refused = false;
    // Every language is still tried after one is refused; the exception is thrown only after all
    // the others have been written.
    for (const GString& language : languages) {
        if (!WriteLanguage(folder, language))
            refused = true;
    }
    if (refused)
        throw GSimpleException(cInvalidLanguageID);
}

bool GStringPoolSupport::CompareStringData(const SortElement& a, const SortElement& b)
{
    // std::less gives a total order even for unrelated pointers, which the plain < does not
    // promise.
    if (a.fEncoding != b.fEncoding)
        return std::less<const GEncoding*>()(a.fEncoding, b.fEncoding);
    return a.fID < b.fID;
}

GString GStringPoolSupport::GetRunFolderName(const GString& runName, const GDateTime& moment, int processID)
{
    // Doubles are printed with no decimals and padded to two digits, so 5 becomes "05"; the year
    // uses four.
    const GBuffer twoDigits("%02.f");
    GString name("strings from run ");
    name += runName;
    name += GString(" UTC_");
    name += GString(static_cast<double>(moment.GetDay()), twoDigits);
    name += GString(static_cast<double>(moment.GetMonth()), twoDigits);
    name += GString(static_cast<double>(moment.GetYear()), GBuffer("%04.f"));
    name += GString("_");
    name += GString(static_cast<double>(moment.GetHour()), twoDigits);
    name += GString(static_cast<double>(moment.GetMinute()), twoDigits);
    name += GString("_");
    name += GString(processID);
    return name;
}

bool GStringPoolSupport::IsSafeLanguageCode(const GString& language)
{
    // On top of IsSafeName, this rejects backslashes, every unit from 0 up to and including the
    // space, and 0x7F.
    if (!GPathName::IsSafeName(language))
        return false;
    const unsigned short cBackslash = '\\';
    if (language.FindFirst(cBackslash) >= 0)
        return false;
    for (unsigned short unit = 0; unit <= ' '; ++unit) {
        if (language.FindFirst(unit) >= 0)
            return false;
    }
    return language.FindFirst(static_cast<unsigned short>(0x7F)) < 0;
}
