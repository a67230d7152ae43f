/*
 * Implements CFString on top of ICU. A string holds UTF-16 units; Decode turns bytes into units
 * and Encode turns units into bytes, and both are driven by the cEncodings table of supported
 * encodings. The UTF-16 forms are copied byte pair by byte pair, while every other encoding goes
 * through an ICU converter that each thread keeps and that stops at the first error. Encode also
 * records, for each output byte, which unit began its character, so CFStringGetBytes can cut a
 * result that is too long at a character boundary and report how many units fit. Constant strings
 * are made once per text and kept for the life of the process.
 */
#include "CFStringPrivate.h"

#include <CoreFoundation/CFStringEncodingExt.h>

#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// kNone marks an encoding read through an ICU converter. The other values give the byte order of a
// UTF-16 form, and kMachine means the order of the host.
enum class UTF16Order { kNone, kMachine, kBig, kLittle };

struct EncodingInfo {
    CFStringEncoding fNumber;
    // The ICU converter; null for the UTF-16 forms, which are copied directly
    // so that unpaired surrogates pass through as they do on the platform.
    const char* fConverterName;
    UTF16Order fOrder;
    // The converter's table follows IBM's PC layout, which moves the controls
    // 0x1A, 0x1C and 0x7F among themselves; the platform keeps every byte
    // below 0x80 as itself.
    bool fMovesIBMControls = false;
};

// Canonical ICU names, not aliases, so that no alias table decides which
// variant is used:
// - macos-0_2-10.2: Mac Roman with the euro at 0xDB and the private-use character
//   U+F8FF at 0xF0; every byte round-trips.
// - ibm-943_P15A-2003: Shift-JIS (code page 932 family) that reads 0x5C as
//   the backslash and 0x7E as the tilde; ibm-943_P130-1999 would give the yen
//   sign and the overline. Its IBM control layout is undone below.
// - windows-936-2000: code page 936 (GBK) with the euro at 0x80.
// - ibm-5348_P100-1997: Windows code page 1252.
const EncodingInfo cEncodings[] = {
    {kCFStringEncodingMacRoman, "macos-0_2-10.2", UTF16Order::kNone},
    {kCFStringEncodingMacJapanese, "ibm-943_P15A-2003", UTF16Order::kNone, true},
    {kCFStringEncodingDOSChineseSimplif, "windows-936-2000", UTF16Order::kNone},
    {kCFStringEncodingUTF16, nullptr, UTF16Order::kMachine},
    {kCFStringEncodingUTF16BE, nullptr, UTF16Order::kBig},
    {kCFStringEncodingUTF16LE, nullptr, UTF16Order::kLittle},
    {kCFStringEncodingUTF8, "UTF-8", UTF16Order::kNone},
    {kCFStringEncodingASCII, "US-ASCII", UTF16Order::kNone},
    {kCFStringEncodingWindowsLatin1, "ibm-5348_P100-1997", UTF16Order::kNone},
    {kCFStringEncodingISOLatin1, "ISO-8859-1", UTF16Order::kNone},
};

// A linear search of the small table. A null result means the encoding is unsupported, and each
// public entry point treats that as failure.
const EncodingInfo* FindEncoding(CFStringEncoding number)
{
    for (const EncodingInfo& info : cEncodings) {
        if (info.fNumber == number)
            return &info;
    }
    return nullptr;
}

bool IsBigEndianMachine()
{
    // The first byte in memory of the value 1 is zero only when the high byte comes first.
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

bool IsBigEndian(UTF16Order order)
{
    return order == UTF16Order::kBig || (order == UTF16Order::kMachine && IsBigEndianMachine());
}

// IBM's PC tables put U+001C at 0x1A, U+007F at 0x1C and U+001A at 0x7F.
// None of these bytes can be part of a two-byte character, so the single
// bytes and the units they stand for are simply exchanged back.
UniChar UnitFromIBMControl(UniChar unit)
{
    switch (unit) {
    // Example: the converter reads byte 0x1A as U+001C, which maps back to U+001A, so the byte
    // stands for itself.
    case 0x001C:
        return 0x001A;
    case 0x007F:
        return 0x001C;
    case 0x001A:
        return 0x007F;
    default:
        return unit;
    }
}

char ByteFromIBMControl(char byte)
{
    // The inverse of UnitFromIBMControl, working on bytes. Example: the converter writes U+001A as
    // 0x7F, and this turns it back into 0x1A.
    switch (static_cast<unsigned char>(byte)) {
    case 0x7F:
        return 0x1A;
    case 0x1A:
        return 0x1C;
    case 0x1C:
        return 0x7F;
    default:
        return byte;
    }
}

// ICU's own stop callback lets unassigned default-ignorable characters
// (U+200B, U+FEFF, the variation selectors...) pass as converted without
// writing anything. Here every character the target lacks stops the
// conversion: the error code is left as the converter set it.
void StopOnEveryUnmappable(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
                           UConverterCallbackReason, UErrorCode*)
{
}

// Converters are not thread-safe, and opening one costs more than a
// conversion, so each thread keeps its own, set to stop at the first error
// in both directions.
class ConverterCache {
public:
    ConverterCache() = default;
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;
    ~ConverterCache()
    {
        // For the thread_local cache this runs at thread exit and closes each converter that
        // thread opened.
        for (auto& entry : fConverters)
            ucnv_close(entry.second);
    }

    UConverter* Get(const EncodingInfo& info)
    {
        auto found = fConverters.find(info.fNumber);
        if (found != fConverters.end()) {
            // Clears any state left by an earlier conversion, including one that stopped on an
            // error, so each use starts fresh.
            ucnv_reset(found->second);
            return found->second;
        }
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(info.fConverterName, &status);
        // A failed open is not cached, so the next call tries again.
        if (U_FAILURE(status))
            return nullptr;
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(converter, StopOnEveryUnmappable, nullptr, nullptr, nullptr, &status);
        // Both callback calls share status. A failure in either closes the converter instead of
        // keeping one that would not stop on errors.
        if (U_FAILURE(status)) {
            ucnv_close(converter);
            return nullptr;
        }
        fConverters.emplace(info.fNumber, converter);
        return converter;
    }

private:
    std::map<CFStringEncoding, UConverter*> fConverters;
};

UConverter* GetConverter(const EncodingInfo& info)
{
    // One cache per thread, so no converter is used by two threads at once.
    thread_local ConverterCache sCache;
    return sCache.Get(info);
}

bool DecodeUTF16(const EncodingInfo& info, const UInt8* bytes, CFIndex numBytes, bool external,
                 std::vector<UniChar>& out)
{
    bool bigEndian = IsBigEndian(info.fOrder);
    // For an external representation, a byte-order mark decides the order and is dropped. Without
    // one, the machine-order form is read as big-endian. Example: FF FE 41 00 read as
    // kCFStringEncodingUTF16BE gives the single unit U+0041.
    if (external) {
        if (info.fOrder == UTF16Order::kMachine)
            bigEndian = true;
        if (numBytes >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
            bigEndian = true;
            bytes += 2;
            numBytes -= 2;
        } else if (numBytes >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
            bigEndian = false;
            bytes += 2;
            numBytes -= 2;
        }
    }
    // An odd byte count cannot be whole units. Outside the external form, a leading FE FF or FF FE
    // is kept as a unit.
    if (numBytes % 2 != 0)
        return false;
    out.resize(static_cast<size_t>(numBytes / 2));
    for (size_t i = 0; i < out.size(); ++i) {
        const UInt8* pair = bytes + 2 * i;
        out[i] = bigEndian ? UniChar((pair[0] << 8) | pair[1]) : UniChar((pair[1] << 8) | pair[0]);
    }
    return true;
}

// All or nothing: any byte sequence the converter cannot read fails the
// whole decoding.
bool Decode(const EncodingInfo& info, const UInt8* bytes, CFIndex numBytes, bool external,
            std::vector<UniChar>& out)
{
    out.clear();
    // A negative count fails, and so does a null pointer with bytes to read. Zero bytes with a
    // null pointer decode to an empty string.
    if (numBytes < 0 || (numBytes > 0 && !bytes))
        return false;
    if (info.fOrder != UTF16Order::kNone)
        return DecodeUTF16(info, bytes, numBytes, external, out);
    // A UTF-8 byte-order mark is dropped only from an external representation.
    if (external && info.fNumber == kCFStringEncodingUTF8 && numBytes >= 3 && bytes[0] == 0xEF
        && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        numBytes -= 3;
    }
    if (numBytes == 0)
        return true;
    // No supported encoding yields more than two units per byte.
    if (numBytes > INT32_MAX / 2 - 1)
        return false;
    UConverter* converter = GetConverter(info);
    if (!converter)
        return false;
    // Twice the byte count, plus one unit for the terminating NUL that ucnv_toUChars writes when
    // there is room.
    out.resize(static_cast<size_t>(numBytes) * 2 + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length
        = ucnv_toUChars(converter, AsUChars(out.data()), static_cast<int32_t>(out.size()),
                        reinterpret_cast<const char*>(bytes), static_cast<int32_t>(numBytes), &status);
    if (U_FAILURE(status)) {
        out.clear();
        return false;
    }
    // length counts the units written, not the terminator.
    out.resize(static_cast<size_t>(length));
    if (info.fMovesIBMControls) {
        for (UniChar& unit : out)
            unit = UnitFromIBMControl(unit);
    }
    return true;
}

// The bytes of a conversion and, for each byte, the index of the unit that
// starts the character it belongs to (-1 for bytes of no character, such as
// a byte-order mark).
struct Encoded {
    std::vector<char> fBytes;
    std::vector<int32_t> fOffsets;
    // Units converted (or replaced by the loss byte) before the conversion
    // stopped.
    CFIndex fConsumed = 0;
};

void EncodeUTF16(const EncodingInfo& info, const UniChar* units, CFIndex count, bool external, Encoded& out)
{
    bool bigEndian = IsBigEndian(info.fOrder);
    // Writes one unit as two bytes in the chosen order and gives both bytes the same offset, so a
    // cut made in CFStringGetBytes never splits a unit.
    auto put = [&](UniChar unit, int32_t offset) {
        char high = static_cast<char>(unit >> 8);
        char low = static_cast<char>(unit & 0xFF);
        out.fBytes.push_back(bigEndian ? high : low);
        out.fBytes.push_back(bigEndian ? low : high);
        out.fOffsets.push_back(offset);
        out.fOffsets.push_back(offset);
    };
    // Room for every unit at once rather than growth push by push.
    const size_t written = static_cast<size_t>(count) + (external ? 1 : 0);
    out.fBytes.reserve(out.fBytes.size() + 2 * written);
    out.fOffsets.reserve(out.fOffsets.size() + 2 * written);
    // The external form opens with a byte-order mark in the order being written. Its bytes carry
    // offset -1 because they belong to no character.
    if (external)
        put(0xFEFF, -1);
    for (CFIndex i = 0; i < count; ++i) {
        // Both halves of a surrogate pair belong to one character.
        bool pairTail = i > 0 && (units[i] & 0xFC00) == 0xDC00 && (units[i - 1] & 0xFC00) == 0xD800;
        // Example: the units D83D DE00 give all four bytes offset 0, since the second unit is the
        // tail of the pair.
        put(units[i], static_cast<int32_t>(pairTail ? i - 1 : i));
    }
    out.fConsumed = count;
}

bool Encode(const EncodingInfo& info, const UniChar* units, CFIndex count, UInt8 lossByte, bool external,
            Encoded& out)
{
    if (info.fOrder != UTF16Order::kNone) {
        EncodeUTF16(info, units, count, external, out);
        return true;
    }
    // Nothing to convert: fConsumed stays 0, which equals count.
    if (count == 0)
        return true;
    // Keeps every byte and offset count within ICU's int32_t sizes.
    if (count > INT32_MAX / 8)
        return false;
    UConverter* converter = GetConverter(info);
    if (!converter)
        return false;
    const int32_t maxCharSize = ucnv_getMaxCharSize(converter);
    const UChar* begin = AsUChars(units);
    const UChar* source = begin;
    const UChar* sourceLimit = begin + count;
    size_t written = 0;
    for (;;) {
        // Grows the output to the worst case for the units still to convert, keeping the offsets
        // array the same length as the bytes.
        size_t needed = written + UCNV_GET_MAX_BYTES_FOR_STRING(sourceLimit - source, maxCharSize) + 1;
        if (out.fBytes.size() < needed) {
            out.fBytes.resize(needed);
            out.fOffsets.resize(needed);
        }
        char* target = out.fBytes.data() + written;
        const UChar* callStart = source;
        UErrorCode status = U_ZERO_ERROR;
        // flush is true because all input is given in one call. Offsets are written next to the
        // bytes, starting at the current position.
        ucnv_fromUnicode(converter, &target, out.fBytes.data() + out.fBytes.size(), &source, sourceLimit,
                         out.fOffsets.data() + written, true, &status);
        size_t nowWritten = static_cast<size_t>(target - out.fBytes.data());
        // ICU counts offsets from the start of each call.
        const int32_t base = static_cast<int32_t>(callStart - begin);
        for (size_t i = written; i < nowWritten; ++i) {
            if (out.fOffsets[i] >= 0)
                out.fOffsets[i] += base;
            if (info.fMovesIBMControls)
                out.fBytes[i] = ByteFromIBMControl(out.fBytes[i]);
        }
        written = nowWritten;
        // Out of room: ICU has advanced source, so the loop grows the buffer and carries on from
        // there.
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_SUCCESS(status)) {
            out.fConsumed = count;
            break;
        }
        // The converter stopped after the character it cannot represent (or
        // an unpaired surrogate); find where that character began.
        UChar invalid[32];
        int8_t invalidLength = sizeof invalid / sizeof invalid[0];
        UErrorCode invalidStatus = U_ZERO_ERROR;
        // The converter keeps the units of the character it stopped on, and their count steps back
        // from source to that character's first unit. Example: with source 5 units in and a
        // two-unit character held, badStart is 3.
        ucnv_getInvalidUChars(converter, invalid, &invalidLength, &invalidStatus);
        if (U_FAILURE(invalidStatus))
            invalidLength = 0;
        const CFIndex badStart = (source - begin) - invalidLength;
        // With no loss byte the conversion ends before the bad character, and fConsumed tells the
        // caller how far it got.
        if (lossByte == 0) {
            out.fConsumed = badStart;
            break;
        }
        // Makes room for the loss byte when the converter filled the buffer.
        if (written == out.fBytes.size()) {
            out.fBytes.resize(written + 1);
            out.fOffsets.resize(written + 1);
        }
        out.fBytes[written] = static_cast<char>(lossByte);
        // The loss byte stands for the bad character, so it takes that character's offset.
        out.fOffsets[written] = static_cast<int32_t>(badStart);
        ++written;
        // Clears the error state so the next pass resumes after the bad character.
        ucnv_resetFromUnicode(converter);
        // The bad character was the last one, so nothing is left to convert.
        if (source == sourceLimit) {
            out.fConsumed = count;
            break;
        }
    }
    // Trims the worst-case sizing down to the bytes actually written.
    out.fBytes.resize(written);
    out.fOffsets.resize(written);
    return true;
}

bool ValidRange(CFStringRef string, CFRange range)
{
    // Length is compared with what remains after location, so location + length is never computed
    // and cannot overflow.
    return string && range.location >= 0 && range.length >= 0 && range.location <= string->fLength
        && range.length <= string->fLength - range.location;
}

// The encoding a setting names; Mac Roman when the setting is missing, not a
// number or names an encoding this stand-in does not know.
CFStringEncoding ParseSystemEncoding(const char* text)
{
    // Example: "0x" alone, "12ab" in decimal and any value above UINT32_MAX each yield Mac Roman.
    // An accepted number must also be listed in cEncodings.
    if (!text || !*text)
        return kCFStringEncodingMacRoman;
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    if (!*text)
        return kCFStringEncodingMacRoman;
    unsigned long long value = 0;
    for (; *text; ++text) {
        int digit;
        if (*text >= '0' && *text <= '9')
            digit = *text - '0';
        else if (base == 16 && *text >= 'a' && *text <= 'f')
            digit = *text - 'a' + 10;
        else if (base == 16 && *text >= 'A' && *text <= 'F')
            digit = *text - 'A' + 10;
        else
            return kCFStringEncodingMacRoman;
        value = value * base + digit;
        // Checked after every digit, so value cannot wrap before the test: at most UINT32_MAX * 16
        // + 15 fits in 64 bits.
        if (value > UINT32_MAX)
            return kCFStringEncodingMacRoman;
    }
    CFStringEncoding encoding = static_cast<CFStringEncoding>(value);
    return FindEncoding(encoding) ? encoding : CFStringEncoding(kCFStringEncodingMacRoman);
}

}  // namespace

CFTypeID __CFString::TypeID()
{
    static const CFTypeID sTypeID = NewTypeID();
    return sTypeID;
}

bool __CFString::Equals(const __CFObject& other) const
{
    // The static_cast relies on Equals being called only for two objects of the same type. Lengths
    // are compared first, then all units bytewise.
    const __CFString& that = static_cast<const __CFString&>(other);
    return fLength == that.fLength
        && std::memcmp(Units(), that.Units(), static_cast<size_t>(fLength) * sizeof(UniChar)) == 0;
}

__CFString* CFStringCreateOwning(std::vector<UniChar>&& units, bool isMutable)
{
    // The new object starts with the base's reference count of one, which the caller owns.
    __CFString* string = new __CFString;
    string->Adopt(std::move(units));
    string->fMutable = isMutable;
    return string;
}

std::string CFStringToUTF8(CFStringRef string)
{
    if (!string)
        return std::string();
    CFIndex length = string->fLength;
    CFIndex size = 0;
    // This first call passes a null buffer and only measures: usedBufLen receives the full encoded
    // size. The second call fills a string of that size, and '?' replaces any unit that UTF-8
    // cannot carry, such as an unpaired surrogate.
    CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &size);
    std::string text(static_cast<size_t>(size), '\0');
    CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(text.data()), size, &size);
    text.resize(static_cast<size_t>(size));
    return text;
}

CFTypeID CFStringGetTypeID(void)
{
    return __CFString::TypeID();
}

CFStringRef __CFStringMakeConstantString(const char* cStr)
{
    // Made once per text and never freed, as the platform's constant strings.
    static std::mutex sMutex;
    // Allocated and never deleted, so the map stays usable while static objects are being
    // destroyed.
    static std::map<std::string, CFStringRef>* sStrings = new std::map<std::string, CFStringRef>;
    if (!cStr)
        return nullptr;
    std::lock_guard<std::mutex> lock(sMutex);
    // The same text always returns the same object.
    auto found = sStrings->find(cStr);
    if (found != sStrings->end())
        return found->second;
    size_t size = std::strlen(cStr);
    CFStringRef string = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(cStr),
                                                 static_cast<CFIndex>(size), kCFStringEncodingUTF8, false);
    // Text that is not valid UTF-8 is read as Mac Roman, where each byte maps to a character.
    if (!string)
        string = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(cStr),
                                         static_cast<CFIndex>(size), kCFStringEncodingMacRoman, false);
    // Retain and release then leave the string alone, so the pointer held in the map stays valid.
    const_cast<__CFString*>(string)->MakeImmortal();
    sStrings->emplace(cStr, string);
    return string;
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation)
{
    const EncodingInfo* info = FindEncoding(encoding);
    if (!info)
        return nullptr;
    std::vector<UniChar> units;
    if (!Decode(*info, bytes, numBytes, isExternalRepresentation, units))
        return nullptr;
    // Strings made from bytes are immutable.
    return CFStringCreateOwning(std::move(units), false);
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding)
{
    if (!cStr)
        return nullptr;
    return CFStringCreateWithBytes(alloc, reinterpret_cast<const UInt8*>(cStr),
                                   static_cast<CFIndex>(std::strlen(cStr)), encoding, false);
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars)
{
    // A null pointer with a count of zero gives an empty string.
    if (numChars < 0 || (numChars > 0 && !chars))
        return nullptr;
    return CFStringCreateOwning(std::vector<UniChar>(chars, chars + numChars), false);
}

CFStringRef CFStringCreateWithCharactersNoCopy(CFAllocatorRef, const UniChar* chars, CFIndex numChars,
                                               CFAllocatorRef contentsDeallocator)
{
    if (numChars < 0 || (numChars > 0 && !chars))
        return nullptr;
    // The units are not copied: the string points into the caller's buffer.
    __CFString* string = new __CFString;
    string->fChars = chars;
    string->fLength = numChars;
    // Set only for a non-null buffer and a deallocator other than kCFAllocatorNull.
    string->fFreeChars = chars && contentsDeallocator != kCFAllocatorNull;
    return string;
}

CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString)
{
    if (!theString)
        return nullptr;
    // The copy always owns its units, even when the source points into a caller's buffer.
    return CFStringCreateWithCharacters(alloc, theString->Units(), theString->fLength);
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex)
{
    // The capacity hint is not used; the storage grows through Adopt.
    return CFStringCreateOwning(std::vector<UniChar>(), true);
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef theString)
{
    if (!theString)
        return nullptr;
    const UniChar* units = theString->Units();
    return CFStringCreateOwning(std::vector<UniChar>(units, units + theString->fLength), true);
}

CFIndex CFStringGetLength(CFStringRef theString)
{
    return theString ? theString->fLength : 0;
}

UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx)
{
    // Any index out of range gives 0.
    if (!theString || idx < 0 || idx >= theString->fLength)
        return 0;
    return theString->Units()[idx];
}

void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer)
{
    // An invalid range, a null buffer or an empty range leaves the buffer untouched.
    if (!buffer || !ValidRange(theString, range) || range.length == 0)
        return;
    std::memcpy(buffer, theString->Units() + range.location,
                static_cast<size_t>(range.length) * sizeof(UniChar));
}

const UniChar* CFStringGetCharactersPtr(CFStringRef theString)
{
    return theString ? theString->Units() : nullptr;
}

const char* CFStringGetCStringPtr(CFStringRef, CFStringEncoding)
{
    // Always null, so callers have to fall back to CFStringGetCString.
    return nullptr;
}

CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen,
                         CFIndex* usedBufLen)
{
    // Zeroed before any early return, so a failure reports no bytes.
    if (usedBufLen)
        *usedBufLen = 0;
    const EncodingInfo* info = FindEncoding(encoding);
    if (!info || !ValidRange(theString, range))
        return 0;
    Encoded encoded;
    if (!Encode(*info, theString->Units() + range.location, range.length, lossByte, isExternalRepresentation,
                encoded))
        return 0;
    size_t size = encoded.fBytes.size();
    CFIndex converted = encoded.fConsumed;
    // With no buffer nothing is cut, and usedBufLen reports the full size needed.
    if (buffer) {
        // A negative maxBufLen counts as no room.
        size_t room = maxBufLen > 0 ? static_cast<size_t>(maxBufLen) : 0;
        if (size > room) {
            // Only whole characters: step back to where a character begins.
            size = room;
            // Steps back while the byte at size continues the character of the byte before it.
            // Example: "aé" in UTF-8 is 61 C3 A9 with offsets 0, 1, 1. With room for 2 bytes, size
            // drops to 1, only 61 is written and 1 unit is reported as converted.
            while (size > 0 && encoded.fOffsets[size] == encoded.fOffsets[size - 1])
                --size;
            // The offset of the first byte left out is the number of whole units that fit. Offset
            // -1, from a byte-order mark, counts as none.
            converted = encoded.fOffsets[size] > 0 ? encoded.fOffsets[size] : 0;
        }
        if (size > 0)
            std::memcpy(buffer, encoded.fBytes.data(), size);
    }
    if (usedBufLen)
        *usedBufLen = static_cast<CFIndex>(size);
    return converted;
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (!buffer || bufferSize <= 0)
        return false;
    buffer[0] = '\0';
    if (!theString)
        return false;
    CFIndex used = 0;
    CFIndex converted = CFStringGetBytes(theString, CFRangeMake(0, theString->fLength), encoding, 0, false,
                                         reinterpret_cast<UInt8*>(buffer), bufferSize - 1, &used);
    // Fails unless every unit fit. The FindEncoding test catches an unknown encoding with an empty
    // string, where 0 converted would equal the length.
    if (converted != theString->fLength || !FindEncoding(encoding)) {
        buffer[0] = '\0';
        return false;
    }
    buffer[used] = '\0';
    return true;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    const EncodingInfo* info = FindEncoding(encoding);
    if (!info || length < 0)
        return kCFNotFound;
    // Two bytes per unit for the UTF-16 forms, not counting a byte-order mark.
    if (info->fOrder != UTF16Order::kNone)
        return length * 2;
    UConverter* converter = GetConverter(*info);
    if (!converter)
        return kCFNotFound;
    // The converter's largest byte count for one unit, times the number of units.
    return length * ucnv_getMaxCharSize(converter);
}

void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar* chars, CFIndex numChars)
{
    if (!theString || !theString->fMutable || !chars || numChars <= 0)
        return;
    // The new units may lie in the string's own storage.
    std::vector<UniChar> units;
    units.reserve(static_cast<size_t>(theString->fLength + numChars));
    units.insert(units.end(), theString->Units(), theString->Units() + theString->fLength);
    units.insert(units.end(), chars, chars + numChars);
    // Adopt replaces the storage only after both copies are made, so chars stays readable for as
    // long as it is read.
    theString->Adopt(std::move(units));
}

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString)
{
    // A null appended string is ignored; CFStringAppendCharacters checks the rest.
    if (appendedString)
        CFStringAppendCharacters(theString, appendedString->Units(), appendedString->fLength);
}

void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm)
{
    // Null, immutable and empty strings are left as they are, and so is any string when the form
    // is unknown.
    if (!theString || !theString->fMutable || theString->fLength == 0)
        return;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = nullptr;
    switch (theForm) {
    case kCFStringNormalizationFormD:
        normalizer = unorm2_getNFDInstance(&status);
        break;
    case kCFStringNormalizationFormKD:
        normalizer = unorm2_getNFKDInstance(&status);
        break;
    case kCFStringNormalizationFormC:
        normalizer = unorm2_getNFCInstance(&status);
        break;
    case kCFStringNormalizationFormKC:
        normalizer = unorm2_getNFKCInstance(&status);
        break;
    default:
        return;
    }
    // The length bound keeps the source and the result within ICU's int32_t lengths. The
    // normalizer instances are shared by ICU and are not closed here.
    if (U_FAILURE(status) || theString->fLength > INT32_MAX / 4)
        return;
    const UChar* source = AsUChars(theString->Units());
    const int32_t sourceLength = static_cast<int32_t>(theString->fLength);
    // The first try has 16 spare units. When ICU reports overflow it returns the length needed,
    // and the second call gets exactly that much room.
    std::vector<UniChar> result(static_cast<size_t>(sourceLength) + 16);
    int32_t length = unorm2_normalize(normalizer, source, sourceLength, AsUChars(result.data()),
                                      static_cast<int32_t>(result.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        result.resize(static_cast<size_t>(length));
        length = unorm2_normalize(normalizer, source, sourceLength, AsUChars(result.data()), length, &status);
    }
    // On failure the string is left unchanged.
    if (U_FAILURE(status))
        return;
    result.resize(static_cast<size_t>(length));
    theString->Adopt(std::move(result));
}

CFStringEncoding CFStringGetSystemEncoding(void)
{
    // The variable is read on every call, so a change to it takes effect at once.
    return ParseSystemEncoding(std::getenv("OSTREL_SYSTEM_ENCODING"));
}

Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding)
{
    // Available means listed in cEncodings.
    return FindEncoding(encoding) != nullptr;
}
