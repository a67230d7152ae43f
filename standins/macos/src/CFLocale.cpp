/*
 * Locales hold an ICU locale identifier, and string comparison uses them. With a locale, texts are
 * compared by an ICU collator that is set up from the comparison flags and cached per thread.
 * Without one, each text is turned into a literal key (case folded, decomposed and stripped of
 * marks, as the flags ask) and the keys are compared unit by unit. CFStringCompareWithOptions
 * takes the current locale from the environment only when kCFCompareLocalized is set, and forced
 * ordering breaks ties by the raw units.
 */
#include "CFStringPrivate.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

namespace {

// An ICU identifier for a POSIX or BCP 47 one: "de_DE.UTF-8@euro" becomes
// "de_DE"; "C", "POSIX" and the empty text the root locale "".
std::string CanonicalLocale(std::string identifier)
{
    // The encoding and the modifier are dropped before ICU sees the name.
    size_t cut = identifier.find_first_of(".@");
    if (cut != std::string::npos)
        identifier.erase(cut);
    if (identifier.empty() || identifier == "C" || identifier == "POSIX")
        return std::string();
    char canonical[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uloc_canonicalize(identifier.c_str(), canonical, sizeof canonical, &status);
    // A result that exactly fills the buffer has no NUL, so it is treated as a failure and gives
    // the root locale.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return std::string();
    return std::string(canonical, static_cast<size_t>(length));
}

std::string CurrentLocaleIdentifier()
{
    // The first variable that is set and not empty wins, in this order: LC_ALL=de_DE.UTF-8 gives
    // "de_DE", whatever LANG says.
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return CanonicalLocale(value);
    }
    return std::string();
}

CFStringCompareFlags CollatorFlags(CFStringCompareFlags options)
{
    // Only these flags change how a collator is set up, so comparisons that differ only in other
    // flags share one collator.
    return options & (kCFCompareCaseInsensitive | kCFCompareDiacriticInsensitive | kCFCompareNumerically);
}

// Opening a collator costs far more than a comparison, and a collator must
// not be used by two threads at once, so each thread keeps its own per
// locale and options.
class CollatorCache {
public:
    CollatorCache() = default;
    CollatorCache(const CollatorCache&) = delete;
    CollatorCache& operator=(const CollatorCache&) = delete;
    ~CollatorCache()
    {
        for (auto& entry : fCollators)
            ucol_close(entry.second);
    }

    UCollator* Get(const std::string& locale, CFStringCompareFlags options)
    {
        auto key = std::make_pair(locale, CollatorFlags(options));
        auto found = fCollators.find(key);
        if (found != fCollators.end())
            return found->second;
        // A failure to open or set up is not cached, so the next call tries again.
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open(locale.c_str(), &status);
        if (U_FAILURE(status))
            return nullptr;
        // Canonically equivalent texts must compare equal whatever their form.
        ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        // Tertiary strength tells case and accents apart. Case-insensitive alone drops to
        // secondary, which still tells accents apart. Diacritic-insensitive drops to primary, and
        // turning the case level on keeps case distinct while accents are ignored.
        UColAttributeValue strength = UCOL_TERTIARY;
        if (options & kCFCompareDiacriticInsensitive) {
            strength = UCOL_PRIMARY;
            if (!(options & kCFCompareCaseInsensitive))
                ucol_setAttribute(collator, UCOL_CASE_LEVEL, UCOL_ON, &status);
        } else if (options & kCFCompareCaseInsensitive) {
            strength = UCOL_SECONDARY;
        }
        ucol_setAttribute(collator, UCOL_STRENGTH, strength, &status);
        // Numeric collation orders runs of digits by their value, so "file2" sorts before
        // "file10".
        if (options & kCFCompareNumerically)
            ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        // ICU calls do nothing once `status` holds a failure, so this one check covers every
        // setAttribute above.
        if (U_FAILURE(status)) {
            ucol_close(collator);
            return nullptr;
        }
        fCollators.emplace(key, collator);
        return collator;
    }

private:
    std::map<std::pair<std::string, CFStringCompareFlags>, UCollator*> fCollators;
};

UCollator* GetCollator(const std::string& locale, CFStringCompareFlags options)
{
    // Each thread's cache, with its collators, is closed when that thread ends.
    thread_local CollatorCache sCache;
    return sCache.Get(locale, options);
}

CFComparisonResult Sign(int value)
{
    return value < 0 ? kCFCompareLessThan : value > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

CFComparisonResult CompareUnits(const std::u16string& a, const std::u16string& b)
{
    // Orders by UTF-16 code unit, not by code point.
    return Sign(a.compare(b));
}

std::u16string Normalized(const UNormalizer2* normalizer, const std::u16string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // Starts with 16 extra units. On overflow, ICU reports the length needed, and the second call
    // uses exactly that; any other failure returns the text unchanged.
    std::u16string result(text.size() + 16, u'\0');
    int32_t length = unorm2_normalize(normalizer, text.data(), static_cast<int32_t>(text.size()),
                                      result.data(), static_cast<int32_t>(result.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        result.resize(static_cast<size_t>(length));
        length = unorm2_normalize(normalizer, text.data(), static_cast<int32_t>(text.size()), result.data(),
                                  length, &status);
    }
    if (U_FAILURE(status))
        return text;
    result.resize(static_cast<size_t>(length));
    return result;
}

std::u16string CaseFolded(const std::u16string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // Sized in two passes, as in Normalized; case folding can lengthen a text, since "ß" folds to
    // "ss".
    std::u16string result(text.size() + 16, u'\0');
    int32_t length = u_strFoldCase(result.data(), static_cast<int32_t>(result.size()), text.data(),
                                   static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        result.resize(static_cast<size_t>(length));
        length = u_strFoldCase(result.data(), length, text.data(), static_cast<int32_t>(text.size()),
                               U_FOLD_CASE_DEFAULT, &status);
    }
    if (U_FAILURE(status))
        return text;
    result.resize(static_cast<size_t>(length));
    return result;
}

// The form in which a comparison without a locale looks at a text.
std::u16string LiteralKey(std::u16string text, CFStringCompareFlags options)
{
    // Folding comes first, then decomposition, then removal of marks: "É" folds to "é", NFD splits
    // that into "e" and a combining acute, and diacritic-insensitivity removes the mark to leave
    // "e".
    if (options & kCFCompareCaseInsensitive)
        text = CaseFolded(text);
    // Diacritic-insensitivity decomposes too, because marks must stand apart from their base
    // letters before they can be removed.
    if (options & (kCFCompareNonliteral | kCFCompareDiacriticInsensitive)) {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
        if (U_SUCCESS(status))
            text = Normalized(nfd, text);
    }
    if (options & kCFCompareDiacriticInsensitive) {
        text.erase(std::remove_if(text.begin(), text.end(),
                                  [](char16_t unit) { return u_charType(unit) == U_NON_SPACING_MARK; }),
                   text.end());
    }
    return text;
}

std::u16string Text(CFStringRef string, CFRange range)
{
    // The range must lie within the string; callers clamp it first.
    const UChar* units = AsUChars(string->Units());
    return std::u16string(units + range.location, units + range.location + range.length);
}

}  // namespace

CFTypeID __CFLocale::TypeID()
{
    static const CFTypeID sTypeID = NewTypeID();
    return sTypeID;
}

__CFLocale::__CFLocale(std::string identifier)
    : fIdentifier(std::move(identifier))
    , fIdentifierString(CFStringCreateWithCString(nullptr, fIdentifier.c_str(), kCFStringEncodingUTF8))
{
}

__CFLocale::~__CFLocale()
{
    // Released only when one was made.
    if (fIdentifierString)
        CFRelease(fIdentifierString);
}

CFTypeID CFLocaleGetTypeID(void)
{
    return __CFLocale::TypeID();
}

CFLocaleRef CFLocaleCopyCurrent(void)
{
    // A new locale on each call, read from the environment at that moment; the caller releases it.
    return new __CFLocale(CurrentLocaleIdentifier());
}

CFLocaleRef CFLocaleGetSystem(void)
{
    // The root locale, made once and immortal, so releases by callers leave it alive.
    static __CFLocale* sSystem = [] {
        __CFLocale* locale = new __CFLocale(std::string());
        locale->MakeImmortal();
        return locale;
    }();
    return sSystem;
}

CFLocaleRef CFLocaleCreate(CFAllocatorRef, CFLocaleIdentifier localeIdentifier)
{
    if (!localeIdentifier)
        return nullptr;
    // Canonicalised like an environment value, so "en_US.UTF-8" and "en_US" make the same locale.
    return new __CFLocale(CanonicalLocale(CFStringToUTF8(localeIdentifier)));
}

CFLocaleIdentifier CFLocaleGetIdentifier(CFLocaleRef locale)
{
    // Returned without a retain; it lives as long as the locale does.
    return locale ? locale->fIdentifierString : nullptr;
}

CFComparisonResult CFStringCompareWithOptionsAndLocale(CFStringRef theString1, CFStringRef theString2,
                                                       CFRange rangeToCompare,
                                                       CFStringCompareFlags compareOptions,
                                                       CFLocaleRef locale)
{
    // A null string orders before any string, and two nulls are equal.
    if (!theString1 || !theString2)
        return theString1 ? kCFCompareGreaterThan : theString2 ? kCFCompareLessThan : kCFCompareEqualTo;
    // A range outside the first string is cut to the part inside it.
    CFIndex start = std::clamp<CFIndex>(rangeToCompare.location, 0, theString1->fLength);
    // Example: for a first string of 5 units, the range (3, 10) compares units 3 and 4. The second
    // string is always taken whole.
    CFIndex length = std::clamp<CFIndex>(rangeToCompare.length, 0, theString1->fLength - start);
    std::u16string a = Text(theString1, CFRangeMake(start, length));
    std::u16string b = Text(theString2, CFRangeMake(0, theString2->fLength));

    CFComparisonResult result = kCFCompareEqualTo;
    // A collator is used only when there is a locale and both sizes fit ICU's 32-bit lengths.
    // Otherwise, or when no collator opens, the literal comparison is used.
    UCollator* collator = locale && a.size() <= INT32_MAX && b.size() <= INT32_MAX
        ? GetCollator(locale->fIdentifier, compareOptions)
        : nullptr;
    if (collator) {
        switch (ucol_strcoll(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                             static_cast<int32_t>(b.size()))) {
        case UCOL_LESS:
            result = kCFCompareLessThan;
            break;
        case UCOL_GREATER:
            result = kCFCompareGreaterThan;
            break;
        default:
            result = kCFCompareEqualTo;
            break;
        }
    } else {
        result = CompareUnits(LiteralKey(a, compareOptions), LiteralKey(b, compareOptions));
    }
    // Forced ordering breaks a tie by the raw units, so texts whose units differ are never
    // reported equal.
    if (result == kCFCompareEqualTo && (compareOptions & kCFCompareForcedOrdering))
        result = CompareUnits(a, b);
    return result;
}

CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2,
                                              CFRange rangeToCompare, CFStringCompareFlags compareOptions)
{
    if (!(compareOptions & kCFCompareLocalized))
        return CFStringCompareWithOptionsAndLocale(theString1, theString2, rangeToCompare, compareOptions,
                                                   nullptr);
    // Only a localized comparison reads the environment; the locale is released once the result is
    // known.
    CFLocaleRef locale = CFLocaleCopyCurrent();
    CFComparisonResult result
        = CFStringCompareWithOptionsAndLocale(theString1, theString2, rangeToCompare, compareOptions, locale);
    CFRelease(locale);
    return result;
}

CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFStringCompareFlags compareOptions)
{
    // The whole first string is compared.
    return CFStringCompareWithOptions(theString1, theString2, CFRangeMake(0, CFStringGetLength(theString1)),
                                      compareOptions);
}
