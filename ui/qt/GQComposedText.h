// GQComposedText: tells text that is in composed form (normalisation form C)
// as it stands, so that the string bridge can skip the composition step.
//
// Text below U+0300 is composed as it stands; other text is asked of ICU's
// quick check for form C, the ICU the framework composes with, so a true
// answer is what the composition step would give back unchanged. The answer
// errs one way only: false may be given for a text that happens to be
// composed (the quick check's "maybe"; then it is composed once more, to the
// same result), never true for one that is not. Text with a lone surrogate
// is never called composed.
//
// A character is stable when it is assigned, has combining class 0 and never
// combines with what comes before it (quick check "yes"); a text made only
// of stable characters is composed.
//
// Nothing here keeps state but ICU's own; any thread may ask.
#pragma once

#include <QChar>

#include <cstdint>

class GQComposedText {
public:
    GQComposedText() = delete;

    static bool IsComposed(const QChar* text, int count);
    // A single code point (U+0000 to U+10FFFF).
    static bool IsStable(uint32_t codePoint);
};
