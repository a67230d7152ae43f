#include "PMacStringCollation.h"

#include "PMacCFHolder.h"

#include "GBuffer.h"
#include "GException.h"

#include <CoreFoundation/CoreFoundation.h>

#include <cstring>
#include <vector>

namespace {

// The units are copied: a GBuffer's bytes need not be aligned for UniChar.
// Units are taken as they are, so text with a lone surrogate still compares.
CFStringRef CreateString(const GBuffer& utf16)
{
    const CFIndex count = utf16.GetLength() / 2;
    std::vector<UniChar> units(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(units.data(), utf16.GetBytes(), static_cast<size_t>(count) * sizeof(UniChar));
    CFStringRef string = CFStringCreateWithCharacters(kCFAllocatorDefault, units.data(), count);
    if (string == nullptr)
        throw GMemoryException();
    return string;
}

} // namespace

int PMacStringCollation::Compare(const GBuffer& first, const GBuffer& second, bool caseSensitive)
{
    PMacCFHolder<CFStringRef> a(CreateString(first));
    PMacCFHolder<CFStringRef> b(CreateString(second));
    CFStringCompareFlags options = kCFCompareNonliteral | kCFCompareLocalized;
    if (!caseSensitive)
        options |= kCFCompareCaseInsensitive;
    // The locale is read at every call, so a change of the user's setting
    // takes effect at once.
    PMacCFHolder<CFLocaleRef> locale(CFLocaleCopyCurrent());
    const CFComparisonResult result = CFStringCompareWithOptionsAndLocale(
        a.Get(), b.Get(), CFRangeMake(0, CFStringGetLength(a.Get())), options, locale.Get());
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}
