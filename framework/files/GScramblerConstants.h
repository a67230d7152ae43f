// The byte scrambler's two constants, shared by everything that scrambles or
// unscrambles text. Scrambling hides short strings from casual reading only:
// it has no key and no chaining, equal bytes give equal output, and anyone
// with these constants reverses it. It protects nothing.
//
// Text scrambled anywhere must be read back with the same values, so they
// live here alone and must never change.
#pragma once

#include <cstdint>

static constexpr uint8_t cScramblerXorByte = 0xA7;
static constexpr uint8_t cScramblerAddByte = 0x3B;

// XOR first, then add modulo 256.
constexpr uint8_t GScrambleByte(uint8_t byte)
{
    return static_cast<uint8_t>((byte ^ cScramblerXorByte) + cScramblerAddByte);
}

// Subtract modulo 256 first, then XOR.
constexpr uint8_t GUnscrambleByte(uint8_t byte)
{
    return static_cast<uint8_t>(static_cast<uint8_t>(byte - cScramblerAddByte) ^ cScramblerXorByte);
}
