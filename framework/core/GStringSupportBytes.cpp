// GStringSupport: bytes without a declared encoding, and the scrambled form
// of values.
#include "GStringSupport.h"

#include "GASCIIEncoding.h"
#include "GBufferSupport.h"
#include "GDecryptInStream.h"
#include "GEncryptOutStream.h"
#include "GException.h"
#include "GHexDecode.h"
#include "GHexEncode.h"
#include "GMacRomanEncoding.h"
#include "GMemoryInStream.h"
#include "GMemoryOutStream.h"
#include "GPDFDocEncoding.h"
#include "GPlatformEncoding.h"
#include "GShiftJISEncoding.h"
#include "GStreamSupport.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GWinAnsiEncoding.h"

#include <cstdint>
#include <cstring>

namespace {

// The order of UTF-16 units in memory: 0 little-endian, 1 big-endian. Fixed
// at compile time until the platform facts report it.
constexpr int cMachineByteOrder = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0;

bool IsUnicodeEncoding(const GEncoding* encoding)
{
    return encoding != nullptr && dynamic_cast<const GUnicodeEncoding*>(encoding) != nullptr;
}

void AddIfPresent(GTable<GEncoding*>& list, GEncoding* encoding)
{
    if (encoding != nullptr)
        list.AddItem(encoding);
}

// The encodings tried when the caller names none; the ones not set up yet
// (no platform factory installed) are left out.
GTable<GEncoding*> DefaultEncodings()
{
    GTable<GEncoding*> list;
    AddIfPresent(list, GASCIIEncoding::GetInstance());
    AddIfPresent(list, GWinAnsiEncoding::GetInstance());
    AddIfPresent(list, GMacRomanEncoding::GetInstance());
    AddIfPresent(list, GPlatformEncoding::GetInstance());
    AddIfPresent(list, GPDFDocEncoding::GetInstance());
    AddIfPresent(list, GShiftJISEncoding::GetInstance());
    AddIfPresent(list, GUnicodeEncoding::GetInstance());
    return list;
}

// A zero byte with a non-zero byte anywhere after it; trailing zeros alone
// do not count.
bool HasInnerZero(const GBuffer& bytes)
{
    const unsigned char* p = bytes.GetBytes();
    const int n = bytes.GetLength();
    int i = 0;
    while (i < n && p[i] != 0)
        ++i;
    for (; i < n; ++i)
        if (p[i] != 0)
            return true;
    return false;
}

// Units read in machine order whose low byte is zero while no unit has a
// zero high byte look like UTF-16 of the other byte order.
bool LooksSwapped(const GBuffer& utf16)
{
    bool lowZero = false;
    for (int i = 0; i + 1 < utf16.GetLength(); i += 2) {
        uint16_t unit;
        std::memcpy(&unit, utf16.GetBytes() + i, 2);
        if ((unit >> 8) == 0)
            return false;
        if ((unit & 0xFF) == 0)
            lowZero = true;
    }
    return lowZero;
}

} // namespace

// ---- Bytes without a declared encoding ----

bool GStringSupport::AssignEncoding(const GBuffer& bytes, GString& out, const GTable<GEncoding*>& encodings)
{
    // A copy: the bytes may be the out string's own.
    const GBuffer data(bytes);
    const int length = data.GetLength();
    const unsigned char* p = data.GetBytes();
    GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    if (unicode == nullptr) {
        out.Clear();
        return false;
    }

    // A UTF-16 mark counts only before whole units: "\xFF\xFEx" is the
    // text it reads as in an 8-bit encoding, not a half unit.
    if (length >= 2 && length % 2 == 0 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        const int markOrder = p[0] == 0xFF ? 0 : 1;
        GBuffer text = data.GetSubBuffer(2);
        if (markOrder != cMachineByteOrder)
            GBufferSupport::SwapUnicodeBytes(text);
        GBufferSupport::RemoveUnicodeLanguageTags(text);
        GBufferSupport::StripTrailingZeroes(text, true);
        out.Set(text, unicode, true);
        return true;
    }
    if (length >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        GBuffer text = data.GetSubBuffer(3);
        GBufferSupport::StripTrailingZeroes(text, false);
        const GUTF8Encoding* utf8 = GUTF8Encoding::GetInstance();
        if (utf8 != nullptr && GString::AreCompatible(text, utf8)) {
            out.Set(text, utf8, true);
            return true;
        }
        // Not UTF-8 after all: the mark is tried with the rest as it stands.
    }

    GTable<GEncoding*> candidates;
    if (HasInnerZero(data)) {
        // Only UTF-16 holds zero bytes inside a text.
        if (encodings.IsEmpty()) {
            candidates.AddItem(unicode);
        } else {
            for (GEncoding* encoding : encodings) {
                if (IsUnicodeEncoding(encoding)) {
                    candidates.AddItem(encoding);
                    break;
                }
            }
        }
    } else {
        candidates = encodings.IsEmpty() ? DefaultEncodings() : encodings;
    }

    for (GEncoding* candidate : candidates) {
        if (candidate == nullptr)
            continue;
        const bool isUnicode = IsUnicodeEncoding(candidate);
        GBuffer copy(data);
        GBufferSupport::StripTrailingZeroes(copy, isUnicode);
        if (isUnicode && copy.GetLength() >= 2 && LooksSwapped(copy))
            GBufferSupport::SwapUnicodeBytes(copy);
        GBuffer utf16;
        if (candidate->ConvertTo(copy, unicode, utf16) == GEncoding::cConversionExact) {
            out.Set(copy, candidate, true);
            return true;
        }
    }
    out.Clear();
    return false;
}

bool GStringSupport::GetBuffer(const GString& text, GBuffer& out, const GTable<GEncoding*>& encodings)
{
    const GTable<GEncoding*> list = encodings.IsEmpty() ? DefaultEncodings() : encodings;
    for (const GEncoding* encoding : list) {
        if (encoding != nullptr && text.GetBuffer(out, encoding) == GEncoding::cConversionExact)
            return true;
    }
    out.SetLength(0);
    return false;
}

GBuffer GStringSupport::GetBuffer(const GString& text, const GEncoding* encoding)
{
    return text.GetBuffer(encoding);
}

// ---- Scrambled values ----
//
// The byte transformation belongs to the scrambling streams; it hides the
// text from a casual look at a preference file and nothing more.

GString GStringSupport::Scramble(const GString& text)
{
    GBuffer utf8;
    text.GetBuffer(utf8, GUTF8Encoding::GetInstance());
    GBuffer scrambled;
    {
        // Both streams go (and flush) before the bytes are read.
        GMemoryOutStream memory(scrambled);
        GEncryptOutStream scrambler(memory);
        scrambler.Write(utf8);
    }
    GMemoryInStream source(scrambled);
    GHexEncode hex(source, true);
    GBuffer digits;
    GStreamSupport::GetContent(hex, digits);
    return GString(digits, GASCIIEncoding::GetInstance(), true);
}

GString GStringSupport::DeScramble(const GString& text)
{
    try {
        GBuffer ascii;
        text.GetBuffer(ascii, GASCIIEncoding::GetInstance());
        GMemoryInStream source(ascii);
        GHexDecode hex(source);
        GDecryptInStream plain(hex);
        GBuffer bytes;
        GStreamSupport::GetContent(plain, bytes);
        // Bytes that are not UTF-8 were never a scrambled text; a string
        // declared UTF-8 must not carry them. A zero byte is U+0000 of the
        // text: the decoder calls it lossy, only malformed bytes fail.
        const GUTF8Encoding* utf8 = GUTF8Encoding::GetInstance();
        GBuffer units;
        const int status = utf8 != nullptr ? utf8->ConvertTo(bytes, GUnicodeEncoding::GetInstance(), units)
                                           : GEncoding::cConversionFailed;
        if ((status & GEncoding::cConversionFailed) != 0)
            return GString();
        return GString(bytes, utf8, true);
    } catch (const GException&) {
        return GString();
    }
}
