/*
 * Draws 32 random bits and prints them modulo ten to the digits, zero-padded, so 5 digits can give
 * "04217".
 */
#include "GCPTRandomName.h"

#include "PRandom.h"

#include <cstdint>
#include <cstdio>

GString GCPTRandomDecimalName(int digits)
{
    uint32_t number = 0;
    PRandom::GetRandomBytes(&number, sizeof number);
    uint32_t space = 1;
    for (int i = 0; i < digits; ++i)
        space *= 10;
    char name[16];
    std::snprintf(name, sizeof name, "%0*u", digits, static_cast<unsigned>(number % space));
    return GString(name);
}
