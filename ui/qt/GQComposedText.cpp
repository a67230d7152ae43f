#include "GQComposedText.h"

#include <algorithm>

namespace {

// Every character below U+0300 is stable (the table generator checks it).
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

}  // namespace

bool GQComposedText::IsStable(uint32_t codePoint)
{
    if (codePoint < 0x10000) {
        const uint8_t* bits = sBlockBits[sBlockIndex[codePoint >> 8]];
        const uint32_t offset = codePoint & 0xFF;
        return (bits[offset >> 3] >> (offset & 7)) & 1;
    }
    const Range* end = sSupplementaryRanges + sSupplementaryRangeCount;
    const Range* range = std::upper_bound(sSupplementaryRanges, end, codePoint,
        [](uint32_t value, const Range& r) { return value < r.fFirst; });
    return range != sSupplementaryRanges && codePoint <= (range - 1)->fLast;
}

bool GQComposedText::IsComposed(const QChar* text, int count)
{
    const ushort* units = reinterpret_cast<const ushort*>(text);
    int i = 0;
    while (i < count) {
        if (count - i >= cRun && RunIsBelowFirstUnstable(units + i)) {
            i += cRun;
            continue;
        }
        // One run unit by unit; a surrogate pair may end just past it.
        const int runEnd = std::min(count, i + cRun);
        while (i < runEnd) {
            const ushort unit = units[i];
            if (unit < cFirstUnstable) {
                ++i;
            } else if (QChar::isHighSurrogate(unit)) {
                if (i + 1 >= count || !QChar::isLowSurrogate(units[i + 1]))
                    return false;
                if (!IsStable(QChar::surrogateToUcs4(unit, units[i + 1])))
                    return false;
                i += 2;
            } else if (QChar::isLowSurrogate(unit) || !IsStable(unit)) {
                return false;
            } else {
                ++i;
            }
        }
    }
    return true;
}
