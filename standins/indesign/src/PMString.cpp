#include "PMString.h"

#include "HostServices.h"

#include <CoreFoundation/CFString.h>

#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>

namespace {

const UChar32 cReplacement = 0xFFFD;

// UTF-8 through ICU: each maximal ill-formed subsequence (a cut sequence
// counts once) becomes U+FFFD, and every valid character is kept, also
// U+FEFF at the start (the platform's decoder would drop it as a byte-order
// mark).
std::u16string DecodeUTF8(const char* bytes, size_t length)
{
    if (length > static_cast<size_t>(INT32_MAX))
        return std::u16string();
    // A byte never gives more than one UTF-16 unit.
    std::u16string units(length, u'\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &written, bytes,
        static_cast<int32_t>(length), cReplacement, nullptr, &status);
    if (U_FAILURE(status))
        return std::u16string();
    units.resize(static_cast<size_t>(written));
    return units;
}

// The system encoding goes through the platform's converter.
std::u16string DecodeSystem(const unsigned char* bytes, size_t length)
{
    CFStringRef text = CFStringCreateWithBytes(
        nullptr, bytes, static_cast<CFIndex>(length), CFStringGetSystemEncoding(), false);
    if (!text)
        return std::u16string();
    std::u16string units(static_cast<size_t>(CFStringGetLength(text)), u'\0');
    CFStringGetCharacters(text, CFRangeMake(0, CFStringGetLength(text)), reinterpret_cast<UniChar*>(units.data()));
    CFRelease(text);
    return units;
}

} // namespace

PMString::PMString(const char* text)
{
    SetString(text, -1, kEncodingSystem);
}

PMString::PMString(const char* text, int32 length, PlatformEncoding encoding)
{
    SetString(text, length, encoding);
}

PMString::PMString(const UTF16TextChar* units, int32 length)
{
    SetUTF16(units, length);
}

PMString::PMString(const std::u16string& units)
    : fUnits(units)
{
}

void PMString::SetString(const char* text, int32 length, PlatformEncoding encoding)
{
    fUnits.clear();
    if (!text)
        return;
    const size_t count = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    switch (encoding) {
    case kEncodingUTF8:
        fUnits = DecodeUTF8(text, count);
        break;
    case kEncodingSystem:
        fUnits = DecodeSystem(reinterpret_cast<const unsigned char*>(text), count);
        break;
    }
}

void PMString::SetUTF16(const UTF16TextChar* units, int32 length)
{
    if (!units || length <= 0)
        fUnits.clear();
    else
        fUnits.assign(units, static_cast<size_t>(length));
}

std::string PMString::GetUTF8String() const
{
    // A UTF-16 unit never gives more than three bytes.
    if (fUnits.size() > static_cast<size_t>(INT32_MAX / 3))
        return std::string();
    std::string out(fUnits.size() * 3, '\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &written, fUnits.data(),
        static_cast<int32_t>(fUnits.size()), cReplacement, nullptr, &status);
    if (U_FAILURE(status))
        return std::string();
    out.resize(static_cast<size_t>(written));
    return out;
}

PMString& PMString::Append(const PMString& other)
{
    fUnits += other.fUnits;
    return *this;
}

void PMString::Translate()
{
    if (!fTranslatable)
        return;
    if (!fUnits.empty())
        fUnits = GetHostServices().TranslateString(*this).fUnits;
    fTranslatable = false;
}
