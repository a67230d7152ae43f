// GQComposedText: tells text that is in composed form (normalisation form C)
// as it stands, so that the string bridge can skip the composition step.
//
// A character is stable when it is assigned, has combining class 0 and never
// changes under composition (quick check "yes"); a text made only of stable
// characters is composed. The answer errs one way only: false may be given
// for a text that happens to be composed (then it is composed once more, to
// the same result), never true for one that is not. Unassigned code points
// and lone surrogates count as not stable, so a later Unicode version in the
// composition step cannot make a true answer wrong.
//
// The tables are generated (scripts/generate_composed_text_table.py) and
// constant; any thread may ask.
#pragma once

#include <QChar>

#include <cstdint>

class GQComposedText {
public:
    GQComposedText() = delete;

    static bool IsComposed(const QChar* text, int count);
    // A single code point (U+0000 to U+10FFFF).
    static bool IsStable(uint32_t codePoint);

    struct Range {
        uint32_t fFirst;
        uint32_t fLast;
    };

private:
    // The BMP in blocks of 256 code points: each block's bitmap (bit set:
    // stable), equal bitmaps shared.
    static const uint8_t sBlockIndex[256];
    static const uint8_t sBlockBits[][32];
    static const int sBlockCount;
    // Stable code points from U+10000 on, ascending and disjoint.
    static const Range sSupplementaryRanges[];
    static const int sSupplementaryRangeCount;
};
