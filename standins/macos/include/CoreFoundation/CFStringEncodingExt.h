// Encoding numbers beyond the built-in ones that the framework uses.
#pragma once

#include <CoreFoundation/CFString.h>

enum {
    // Shift-JIS that keeps the ASCII bytes as ASCII (0x5C is the backslash).
    kCFStringEncodingMacJapanese = 1,
    // Code page 936 (GBK).
    kCFStringEncodingDOSChineseSimplif = 0x0421
};
