#include "PCaseMapping.h"

#include <unicode/uchar.h>

namespace {

// Should a character ever map across the plane boundary, it stays as it is:
// positions in the text are UTF-16 units and must not move.
uint32_t SamePlaneOr(uint32_t codePoint, UChar32 mapped)
{
    return (codePoint > 0xFFFF) == (static_cast<uint32_t>(mapped) > 0xFFFF) ? static_cast<uint32_t>(mapped)
                                                                            : codePoint;
}

bool IsCodePoint(uint32_t value)
{
    return value <= 0x10FFFF;
}

} // namespace

uint32_t PCaseMapping::ToUpper(uint32_t codePoint)
{
    return IsCodePoint(codePoint) ? SamePlaneOr(codePoint, u_toupper(static_cast<UChar32>(codePoint)))
                                  : codePoint;
}

uint32_t PCaseMapping::ToLower(uint32_t codePoint)
{
    return IsCodePoint(codePoint) ? SamePlaneOr(codePoint, u_tolower(static_cast<UChar32>(codePoint)))
                                  : codePoint;
}
