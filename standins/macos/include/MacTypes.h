// The fixed-size integer and character types of the macOS APIs, for the
// stand-ins and for the macOS code that calls them.
#pragma once

#include <stdint.h>

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;

typedef unsigned char Boolean;

// One UTF-16 code unit.
typedef UInt16 UniChar;

// Four characters packed big-endian first into 32 bits, as in 'sys1'.
typedef UInt32 FourCharCode;
typedef FourCharCode OSType;

typedef unsigned long ItemCount;

typedef SInt16 OSErr;
typedef SInt32 OSStatus;

enum { noErr = 0 };

// QuickDraw's point and rectangle, as the Finder information holds them.
struct Point {
    SInt16 v;
    SInt16 h;
};
typedef struct Point Point;

struct Rect {
    SInt16 top;
    SInt16 left;
    SInt16 bottom;
    SInt16 right;
};
typedef struct Rect Rect;
