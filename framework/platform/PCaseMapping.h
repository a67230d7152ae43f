// PCaseMapping: the simple (one character to one character) case mapping
// of Unicode.
//
// The same answer in every process, whatever locale it runs in: nothing in
// the framework or the host sets one, and a C library's wide-character
// mapping under the default locale knows ASCII only.
#pragma once

#include <cstdint>

class PCaseMapping {
public:
    PCaseMapping() = delete;

    // The upper-case (lower-case) form of a code point. A code point without
    // one, a surrogate and a value beyond U+10FFFF come back unchanged. The
    // mapping never leads out of the Basic Multilingual Plane or into it,
    // so a text keeps its length in UTF-16 units.
    static uint32_t ToUpper(uint32_t codePoint);
    static uint32_t ToLower(uint32_t codePoint);
};
