// Character classes shared by the byte buffer and the string support.
//
// White space is exactly backspace, tab, line feed, vertical tab, carriage
// return and space; form feed and everything else is not. The byte and the
// 16-bit forms use the same six values, so that numbers read from a buffer
// and from a string skip the same characters.
#pragma once

class GCharacterClass {
public:
    static constexpr bool IsWhiteSpace(unsigned short c)
    {
        return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x0B || c == 0x08;
    }
    static constexpr bool IsWhiteSpace(unsigned char c)
    {
        return IsWhiteSpace(static_cast<unsigned short>(c));
    }
};
