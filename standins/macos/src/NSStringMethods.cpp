/*
 * String helpers on UTF-8 std::string. Comparisons that ignore case and lowercasing go through
 * ICU. Integer parsing, path trimming and substring replacement work on bytes. Both sides of a
 * case-insensitive comparison pass through Folded, so they are compared in one decomposed,
 * case-folded UTF-16 form.
 */
#include <Foundation/NSStringMethods.h>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// Canonically decomposed, then case-folded; the fold can compose nothing
// back, so equal results mean equal texts ignoring case.
std::u16string Folded(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // The first call passes no buffer only to measure the UTF-16 length. ICU then reports
    // U_BUFFER_OVERFLOW_ERROR, which is expected here. Invalid UTF-8 bytes become U+FFFD instead
    // of failing the conversion.
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
        &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::u16string();
    std::u16string units(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
        nullptr, &status);
    if (U_FAILURE(status))
        return std::u16string();

    // A read-only alias over units with no copy. This is valid because units lives until the
    // function returns.
    icu::UnicodeString string(false, units.data(), static_cast<int32_t>(units.size()));
    status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    // Without the NFD instance the unfolded units are returned, so comparisons fall back to exact
    // UTF-16 equality.
    if (U_FAILURE(status))
        return units;
    icu::UnicodeString decomposed = nfd->normalize(string, status);
    if (U_FAILURE(status))
        return units;
    decomposed.foldCase(U_FOLD_CASE_DEFAULT);
    return std::u16string(decomposed.getBuffer(), static_cast<size_t>(decomposed.length()));
}

} // namespace

bool NSStringIsEqualIgnoringCase(const std::string& a, const std::string& b)
{
    // Byte-equal texts return before any ICU conversion.
    return a == b || Folded(a) == Folded(b);
}

bool NSStringContainsIgnoringCase(const std::string& text, const std::string& part)
{
    // An empty part, or one that folds to nothing, is reported as not contained.
    if (part.empty())
        return false;
    const std::u16string folded = Folded(text);
    const std::u16string foldedPart = Folded(part);
    return !foldedPart.empty() && folded.find(foldedPart) != std::u16string::npos;
}

// Skips leading whitespace, takes one optional sign, then reads digits up to the first non-digit,
// saturating at the int limits. For example, "abc" gives 0, "-2147483648" gives INT_MIN exactly,
// and "2147483648" gives INT_MAX.
int NSStringIntValue(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (!overflow) {
            value = value * 10 + (text[i] - '0');
            // The bound is INT_MAX+1 so that INT_MIN's magnitude still fits. Once the bound is
            // passed, later digits are skipped, so value never exceeds ten times the bound plus
            // nine and the long long cannot overflow.
            overflow = value > static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative)
        return overflow || -value < INT_MIN ? INT_MIN : static_cast<int>(-value);
    return overflow || value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Trailing slashes go first, then the last component, then the slashes before it. For example,
// "/a/b/" gives "/a", "a//b" gives "a", "/a" and "/" give "/", and "a" gives "".
std::string NSStringByDeletingLastPathComponent(const std::string& path)
{
    std::string text = path;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    text.erase(slash);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string NSStringByReplacingOccurrencesOfString(
    const std::string& text, const std::string& target, const std::string& replacement)
{
    // An empty target would be found at the same position forever, so the text comes back
    // unchanged.
    if (target.empty())
        return text;
    std::string result;
    size_t position = 0;
    for (;;) {
        const size_t found = text.find(target, position);
        if (found == std::string::npos)
            break;
        result.append(text, position, found - position);
        result += replacement;
        // The search resumes after the match, so replaced text is never rescanned. For example,
        // "aaa" with target "aa" and replacement "X" gives "Xa".
        position = found + target.size();
    }
    result.append(text, position, std::string::npos);
    return result;
}

std::string NSStringLowercaseString(const std::string& text)
{
    icu::UnicodeString string = icu::UnicodeString::fromUTF8(text);
    // The root locale gives language-neutral mappings. NFC afterwards recomposes any characters
    // that lowercasing left decomposed.
    string.toLower(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(string, status);
        if (U_SUCCESS(status))
            string = composed;
    }
    std::string out;
    string.toUTF8String(out);
    return out;
}

std::string NSStringByResolvingSymlinksInPath(const std::string& path)
{
    if (path.empty())
        return path;
    // With a null buffer realpath allocates the result, which the unique_ptr frees. On any
    // failure, such as a missing component, the input path is returned unchanged.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}
