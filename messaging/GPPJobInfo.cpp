/*
 * Holds one print job's user, job path, printer, port, copy count and printer ID, and converts
 * them to and from a dictionary text block under fixed keys. The text constructor parses the block
 * with GDictText, then recovers the job path's exact code units from the raw text, because the
 * parsed value is composed. ToGString writes that recovered text, so a decomposed file name
 * survives a round trip. IsValid needs every field except the printer ID, plus a positive copy
 * count.
 */
#include "GPPJobInfo.h"

#include "GUnicodeEncoding.h"

#include <cstring>
#include <string>

#include "GBuffer.h"
#include "GDict.h"
#include "GDictText.h"
#include "GException.h"

namespace {

const GBuffer cKey_UserName("UserName");
const GBuffer cKey_JobPath("JobPath");
const GBuffer cKey_PrinterName("PrinterName");
const GBuffer cKey_PortName("PortName");
const GBuffer cKey_CopyName("CopyCount");
const GBuffer cKey_PrinterId("PrinterID");

} // namespace

GPPJobInfo::GPPJobInfo(const GString& userName, const GPathName& jobPath, const GString& printerName,
    const GString& portName, int copyCount, const GString& printerID)
    : fUserName(userName)
    , fJobPath(jobPath)
    , fJobPathText(jobPath.GetNativePathString())
    , fPrinterName(printerName)
    , fPortName(portName)
    , fCopyCount(copyCount)
    , fPrinterID(printerID)
{
}

namespace {

GBuffer Composed(const GString& text)
{
    const GEncoding* utf16 = GUnicodeEncoding::GetRequiredInstance();
    return GString(text.GetBuffer(utf16), utf16, true).GetBuffer(utf16);
}

bool SameBytes(const GBuffer& a, const GBuffer& b)
{
    return a.GetLength() == b.GetLength()
        && (a.GetLength() == 0 || std::memcmp(a.GetBytes(), b.GetBytes(), static_cast<size_t>(a.GetLength())) == 0);
}

// The job path's value with the units the record text has: the dictionary
// reader composes what it reads, and a decomposed file name composed names
// another file. Taken from the text's "JobPath" line and unquoted; used only
// when it is the reader's value but for composition, else the reader's.
GString UncomposedValue(const GString& text, const GString& parsed)
{
    const GBuffer bytes = text.GetBuffer(GUnicodeEncoding::GetRequiredInstance());
    // The text is read as UTF-16 code units; an odd trailing byte is dropped, so 7 bytes give 3
    // units.
    std::u16string units(static_cast<size_t>(bytes.GetLength() / 2), u'\0');
    if (!units.empty())
        std::memcpy(&units[0], bytes.GetBytes(), units.size() * 2);
    const std::u16string key = u"\"JobPath\" \"";
    size_t at = 0;
    while ((at = units.find(key, at)) != std::u16string::npos) {
        // The key counts only at the start of the text or of a line, so the same characters inside
        // another value are skipped and the search goes on; with no match, `at` ends as npos.
        if (at == 0 || units[at - 1] == u'\r' || units[at - 1] == u'\n')
            break;
        at += key.size();
    }
    if (at == std::u16string::npos)
        return parsed;
    std::u16string value;
    bool closed = false;
    for (size_t i = at + key.size(); i < units.size() && !closed; ++i) {
        const char16_t unit = units[i];
        if (unit == u'"') {
            closed = true;
        } else if (unit == u'\\' && i + 1 < units.size()) {
            const char16_t next = units[++i];
            // Escapes are decoded as in the text: \t gives a tab, \n gives a carriage return, and
            // any other escaped unit stands for itself, so \" yields a quote.
            value += next == u't' ? u'\t' : next == u'n' ? u'\r' : next;
        } else if (unit == u'\r' || unit == u'\n') {
            // An unescaped line break leaves the value unclosed, so the parsed value is used.
            break;
        } else {
            value += unit;
        }
    }
    if (!closed)
        return parsed;
    GBuffer raw(reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size() * 2));
    GString candidate(raw, GUnicodeEncoding::GetRequiredInstance(), false);
    // Keeps the raw units only when both sides compose to the same bytes: "e" plus a combining
    // accent in the text matches the reader's composed "é", so the decomposed form is kept.
    return SameBytes(Composed(candidate), Composed(parsed)) ? candidate : parsed;
}

} // namespace

GPPJobInfo::GPPJobInfo(const GString& text)
{
    GDict<GBuffer, GString> dict;
    // A damaged block still yields the pairs read before the damage.
    GDictText::FromString(dict, text);
    dict.Get(cKey_UserName, fUserName);
    if (const GString* path = dict.GetPtr(cKey_JobPath)) {
        fJobPathText = UncomposedValue(text, *path);
        try {
            // The path object takes the parsed value, while fJobPathText keeps the raw units.
            fJobPath.SetNativePathString(*path);
        } catch (const GException&) {
            // Not a path (a NUL, broken Unicode): the record stays invalid.
            fJobPath.Clear();
            fJobPathText = GString();
        }
    }
    dict.Get(cKey_PrinterName, fPrinterName);
    dict.Get(cKey_PortName, fPortName);
    if (const GString* count = dict.GetPtr(cKey_CopyName))
        fCopyCount = count->GetInt32();
    dict.Get(cKey_PrinterId, fPrinterID);
}

bool GPPJobInfo::IsValid() const
{
    return !fUserName.IsEmpty() && !fJobPath.IsEmpty() && !fJobPathText.IsEmpty() && !fPrinterName.IsEmpty() && !fPortName.IsEmpty()
        && fCopyCount > 0;
}

void GPPJobInfo::ToGString(GString& text) const
{
    GDict<GBuffer, GString> dict;
    dict.Put(cKey_UserName, fUserName);
    // Writes the recovered text rather than the path object, so the original units go out
    // unchanged.
    dict.Put(cKey_JobPath, fJobPathText);
    dict.Put(cKey_PrinterName, fPrinterName);
    dict.Put(cKey_PortName, fPortName);
    dict.Put(cKey_CopyName, GString(static_cast<int>(fCopyCount)));
    dict.Put(cKey_PrinterId, fPrinterID);
    GDictText::ToString(dict, text);
}
