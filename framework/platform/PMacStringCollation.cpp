#include "PMacStringCollation.h"

#include "GBuffer.h"
#include "GException.h"

#include <CoreFoundation/CoreFoundation.h>

#include <cstring>
#include <vector>

namespace {

// Releases a CoreFoundation object when the scope ends, also by an exception.
template <class Ref>
class CFHolder {
public:
    explicit CFHolder(Ref ref) noexcept
        : fRef(ref)
    {
    }
    ~CFHolder()
    {
        if (fRef != nullptr)
            CFRelease(fRef);
    }
    CFHolder(const CFHolder&) = delete;
    CFHolder& operator=(const CFHolder&) = delete;

    Ref Get() const { return fRef; }

private:
    Ref fRef;
};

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
    CFHolder<CFStringRef> a(CreateString(first));
    CFHolder<CFStringRef> b(CreateString(second));
    CFStringCompareFlags options = kCFCompareNonliteral | kCFCompareLocalized;
    if (!caseSensitive)
        options |= kCFCompareCaseInsensitive;
    // The locale is read at every call, so a change of the user's setting
    // takes effect at once.
    CFHolder<CFLocaleRef> locale(CFLocaleCopyCurrent());
    const CFComparisonResult result = CFStringCompareWithOptionsAndLocale(
        a.Get(), b.Get(), CFRangeMake(0, CFStringGetLength(a.Get())), options, locale.Get());
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}
