#include "PMacPlatformEncoding.h"

#include "PMacCFHolder.h"

#include "GException.h"
#include "PMacXCFStringNormalize.h"

#include <CoreFoundation/CoreFoundation.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The units of a UTF-16 buffer as UniChar. A string laid over them reads
// them in place, which needs 2-byte alignment; borrowed bytes may lack it,
// and those are copied.
class UnitView {
public:
    explicit UnitView(const GBuffer& utf16)
        : fCount(utf16.GetLength() / 2)
    {
        const unsigned char* bytes = utf16.GetBytes();
        if (reinterpret_cast<uintptr_t>(bytes) % alignof(UniChar) == 0) {
            fUnits = reinterpret_cast<const UniChar*>(bytes);
        } else {
            fCopy.resize(static_cast<size_t>(fCount));
            if (fCount > 0)
                std::memcpy(fCopy.data(), bytes, static_cast<size_t>(fCount) * sizeof(UniChar));
            fUnits = fCopy.data();
        }
    }

    const UniChar* Get() const { return fUnits; }
    CFIndex GetCount() const { return fCount; }

private:
    CFIndex fCount;
    const UniChar* fUnits = nullptr;
    std::vector<UniChar> fCopy;
};

// A string laid over the units without copying them; null when the system
// refuses them.
CFStringRef CreateStringOverUnits(const UnitView& units)
{
    return CFStringCreateWithCharactersNoCopy(kCFAllocatorDefault, units.Get(), units.GetCount(),
                                              kCFAllocatorNull);
}

// All characters of the string in the encoding, ending before the first one
// the encoding cannot represent (loss byte 0 substitutes nothing). `out` is
// emptied first; a null string converts nothing.
int FetchCharacters(CFStringRef string, CFStringEncoding encoding, GBuffer& out)
{
    out.SetLength(0);
    if (string == nullptr)
        return GEncoding::cConversionFailed;
    const CFIndex length = CFStringGetLength(string);
    const CFRange range = CFRangeMake(0, length);
    CFIndex byteCount = 0;
    CFStringGetBytes(string, range, encoding, 0, false, nullptr, 0, &byteCount);
    CFIndex converted = 0;
    if (byteCount > 0) {
        // A buffer holds at most INT_MAX - 2 bytes.
        if (byteCount > INT_MAX - 2)
            throw GMemoryException();
        out.Allocate(static_cast<int>(byteCount));
        CFIndex written = 0;
        converted = CFStringGetBytes(string, range, encoding, 0, false, out.GetWritePtr(), byteCount, &written);
        out.SetLength(static_cast<int>(written));
    }
    if (converted <= 0)
        return GEncoding::cConversionFailed;
    return converted < length ? GEncoding::cConversionLossy : GEncoding::cConversionExact;
}

}  // namespace

PMacPlatformEncoding::PMacPlatformEncoding(int encoding)
    : fEncoding(static_cast<uint32_t>(encoding))
{
    fDescription = "MacPlatformEncoding_TextEncoding";
    fDescription += GBuffer(fEncoding);
    // Last, so that a constructor that throws leaves no count behind.
    PMacXCFStringNormalize::Initialize();
}

PMacPlatformEncoding::PMacPlatformEncoding()
    : PMacPlatformEncoding(static_cast<int>(CFStringGetSystemEncoding()))
{
}

PMacPlatformEncoding::~PMacPlatformEncoding()
{
    PMacXCFStringNormalize::Finalize();
}

int PMacPlatformEncoding::ConvertTo(const GBuffer& src, const GUnicodeEncoding*, GBuffer& out) const
{
    if (src.IsEmpty()) {
        out.SetLength(0);
        return cConversionExact;
    }
    // The string copies the bytes, so `out` may be `src` itself.
    PMacCFHolder<CFStringRef> string(
        CFStringCreateWithBytes(kCFAllocatorDefault, src.GetBytes(), src.GetLength(), fEncoding, false));
    return FetchCharacters(string.Get(), kCFStringEncodingUTF16, out);
}

int PMacPlatformEncoding::ConvertFromUnicode(const GBuffer& utf16, GBuffer& out) const
{
    if (&utf16 == &out) {
        // The string reads the units in place while `out` is written.
        GBuffer copy(utf16);
        return ConvertFromUnicode(copy, out);
    }
    if (utf16.IsEmpty()) {
        out.SetLength(0);
        return cConversionExact;
    }
    UnitView units(utf16);
    PMacCFHolder<CFStringRef> string(CreateStringOverUnits(units));
    return FetchCharacters(string.Get(), fEncoding, out);
}

const GBuffer& PMacPlatformEncoding::GetASCIIDescription() const
{
    return fDescription;
}

int PMacPlatformEncoding::GetTrailByteCount(unsigned char lead) const
{
    std::call_once(fLeadBytesFound, [this] { FindLeadBytes(); });
    return fLeadBytes[lead] ? 1 : 0;
}

void PMacPlatformEncoding::FindLeadBytes() const
{
    if (CFStringGetMaximumSizeForEncoding(1, fEncoding) < 2)
        return;
    auto readable = [this](const UInt8* bytes, CFIndex count) {
        PMacCFHolder<CFStringRef> string(
            CFStringCreateWithBytes(kCFAllocatorDefault, bytes, count, fEncoding, false));
        return string.Get() != nullptr;
    };
    for (int lead = 0; lead < 256; ++lead) {
        UInt8 pair[2] = {static_cast<UInt8>(lead), 0};
        if (readable(pair, 1))
            continue;
        for (int trail = 0; trail < 256 && !fLeadBytes[lead]; ++trail) {
            pair[1] = static_cast<UInt8>(trail);
            fLeadBytes[lead] = readable(pair, 2);
        }
    }
}

GBuffer& PMacPlatformEncoding::EnsureComposedUnicode(GBuffer& utf16, bool compat) const
{
    if (utf16.GetLength() < 2)
        return utf16;
    const PMacXCFStringNormalize::NormalizeFunction normalize
        = PMacXCFStringNormalize::cf_CFStringNormalize.load(std::memory_order_acquire);
    if (normalize == nullptr)
        return utf16;

    GBuffer composed;
    {
        UnitView units(utf16);
        PMacCFHolder<CFStringRef> string(CreateStringOverUnits(units));
        if (!string)
            return utf16;
        PMacCFHolder<CFMutableStringRef> copy(CFStringCreateMutableCopy(kCFAllocatorDefault, 0, string.Get()));
        if (!copy)
            return utf16;
        normalize(copy.Get(), compat ? kCFStringNormalizationFormKC : kCFStringNormalizationFormC);
        FetchCharacters(copy.Get(), kCFStringEncodingUTF16, composed);
    }
    // A text never composes to nothing; should the fetch fail, the text is
    // kept rather than lost.
    if (composed.IsEmpty())
        return utf16;
    if (utf16.GetLength() % 2 != 0)
        composed += utf16.GetBytes()[utf16.GetLength() - 1];
    utf16.Swap(composed);
    return utf16;
}
