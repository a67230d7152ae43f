#include "GQComposedText.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/unorm2.h>

#include <algorithm>

namespace {

// Every character below U+0300 is stable: assigned, combining class 0, and
// never changed by composition or combined with what comes before it.
constexpr ushort cFirstUnstable = 0x0300;
constexpr int cRun = 64;

// Whole runs below U+0300 in one vectorisable pass.
bool RunIsBelowFirstUnstable(const ushort* units)
{
    unsigned beyond = 0;
    for (int k = 0; k < cRun; ++k)
        beyond |= units[k] >= cFirstUnstable;
    return beyond == 0;
}

// The composition (form C) of the ICU the framework composes with; null
// when ICU has none, and then nothing is taken as composed.
const UNormalizer2* Composition()
{
    static const UNormalizer2* const sComposition = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
        return U_SUCCESS(status) ? normalizer : nullptr;
    }();
    return sComposition;
}

bool HasLoneSurrogate(const ushort* units, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!QChar::isSurrogate(units[i]))
            continue;
        if (QChar::isLowSurrogate(units[i]) || i + 1 >= count || !QChar::isLowSurrogate(units[i + 1]))
            return true;
        ++i;
    }
    return false;
}

}  // namespace

bool GQComposedText::IsStable(uint32_t codePoint)
{
    if (codePoint < cFirstUnstable)
        return true;
    const UNormalizer2* composition = Composition();
    if (composition == nullptr || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return false;
    const auto c = static_cast<UChar32>(codePoint);
    if (u_charType(c) == U_UNASSIGNED || unorm2_getCombiningClass(composition, c) != 0)
        return false;
    // Quick check "yes" on its own: composition keeps it, and it never
    // combines with what comes before it.
    UChar units[2];
    int count = 0;
    U16_APPEND_UNSAFE(units, count, c);
    UErrorCode status = U_ZERO_ERROR;
    return unorm2_quickCheck(composition, units, count, &status) == UNORM_YES && U_SUCCESS(status);
}

bool GQComposedText::IsComposed(const QChar* text, int count)
{
    const ushort* units = reinterpret_cast<const ushort*>(text);
    int i = 0;
    while (count - i >= cRun && RunIsBelowFirstUnstable(units + i))
        i += cRun;
    while (i < count && units[i] < cFirstUnstable)
        ++i;
    if (i == count)
        return true;
    const UNormalizer2* composition = Composition();
    if (composition == nullptr)
        return false;
    // From the character before: it is a starter below U+0300, which the
    // first character past the runs may combine with.
    const int from = i > 0 ? i - 1 : 0;
    const ushort* rest = units + from;
    const int restCount = count - from;
    if (HasLoneSurrogate(rest, restCount))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizationCheckResult answer
        = unorm2_quickCheck(composition, reinterpret_cast<const UChar*>(rest), restCount, &status);
    return U_SUCCESS(status) && answer == UNORM_YES;
}
