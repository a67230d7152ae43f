#include "PMString.h"

#include "HostServices.h"

#include <CoreFoundation/CFString.h>

#include <cstring>

namespace {

const char16_t cReplacement = 0xFFFD;

// UTF-8 decoding that keeps every valid character, also U+FEFF at the start
// (the platform's decoder would drop it as a byte-order mark).
std::u16string DecodeUTF8(const unsigned char* bytes, size_t length)
{
    std::u16string units;
    units.reserve(length);
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            units.push_back(lead);
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t code = 0;
        uint32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
            minimum = 0x10000;
        } else {
            units.push_back(cReplacement);
            ++i;
            continue;
        }
        if (i + static_cast<size_t>(extra) >= length) {
            units.push_back(cReplacement);
            ++i;
            continue;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = bytes[i + static_cast<size_t>(k)];
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            units.push_back(cReplacement);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return units;
}

void AppendUTF8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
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
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    switch (encoding) {
    case kEncodingUTF8:
        fUnits = DecodeUTF8(bytes, count);
        break;
    case kEncodingSystem:
        fUnits = DecodeSystem(bytes, count);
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
    std::string out;
    out.reserve(fUnits.size());
    for (size_t i = 0; i < fUnits.size(); ++i) {
        const uint32_t unit = fUnits[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < fUnits.size() && fUnits[i + 1] >= 0xDC00
            && fUnits[i + 1] <= 0xDFFF) {
            AppendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (fUnits[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUTF8(out, cReplacement);
        } else {
            AppendUTF8(out, unit);
        }
    }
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
