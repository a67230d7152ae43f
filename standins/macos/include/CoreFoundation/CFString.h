// Strings of the CoreFoundation stand-in: immutable and mutable sequences of
// UTF-16 code units, converted to and from byte encodings with ICU.
//
// Conversions are strict. Creating a string from bytes that are not valid in
// the encoding gives null (nothing is substituted), and CFStringGetBytes with
// a loss byte of 0 stops before the first character the encoding cannot
// represent. An encoding number this stand-in does not know creates nothing
// and converts nothing.
#pragma once

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef UInt32 CFStringEncoding;

enum {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingWindowsLatin1 = 0x0500,
    kCFStringEncodingISOLatin1 = 0x0201,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUnicode = 0x0100,
    kCFStringEncodingUTF8 = 0x08000100,
    kCFStringEncodingUTF16 = 0x0100,
    kCFStringEncodingUTF16BE = 0x10000100,
    kCFStringEncodingUTF16LE = 0x14000100
};

#define kCFStringEncodingInvalidId (0xffffffffU)

typedef CFOptionFlags CFStringCompareFlags;
enum {
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareAnchored = 8,
    kCFCompareNonliteral = 16,
    kCFCompareLocalized = 32,
    kCFCompareNumerically = 64,
    kCFCompareDiacriticInsensitive = 128,
    kCFCompareWidthInsensitive = 256,
    kCFCompareForcedOrdering = 512
};

typedef CFIndex CFStringNormalizationForm;
enum {
    kCFStringNormalizationFormD = 0,
    kCFStringNormalizationFormKD = 1,
    kCFStringNormalizationFormC = 2,
    kCFStringNormalizationFormKC = 3
};

typedef const struct __CFLocale* CFLocaleRef;

// A string that lives as long as the process, made once per distinct text;
// `cStr` must be UTF-8. CFRetain and CFRelease leave it alone.
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")
CFStringRef __CFStringMakeConstantString(const char* cStr);

CFTypeID CFStringGetTypeID(void);

// Creation. `alloc` is accepted for the platform's signature and otherwise
// ignored. With UTF-16 as an external representation a byte-order mark
// decides the byte order (big-endian without one) and is dropped; a UTF-8
// byte-order mark is dropped the same way.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars);
// With kCFAllocatorNull as `contentsDeallocator` the string reads the
// caller's units in place, so they must outlive it; with any other allocator
// the string owns the buffer and frees it with free() when it dies.
CFStringRef CFStringCreateWithCharactersNoCopy(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars,
                                               CFAllocatorRef contentsDeallocator);
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString);
// `maxLength` is not enforced.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef theString);

// Access. Ranges that do not lie inside the string copy nothing.
CFIndex CFStringGetLength(CFStringRef theString);
UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx);
void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer);
// The string's own units; never null for a valid string.
const UniChar* CFStringGetCharactersPtr(CFStringRef theString);
// Always null: callers fall back to CFStringGetCString.
const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);

// Converts the characters of `range` and returns how many UTF-16 units were
// converted. A character the encoding cannot represent becomes `lossByte`,
// or, when that is 0, ends the conversion before it. With a null `buffer`
// nothing is written and `maxBufLen` is ignored: the call only counts.
// Otherwise only whole characters that fit into `maxBufLen` bytes are
// written. `usedBufLen`, when not null, receives the byte count. With
// `isExternalRepresentation` UTF-16 output starts with a byte-order mark.
CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen,
                         CFIndex* usedBufLen);
// True when the whole string and a terminating NUL fit into `bufferSize`
// bytes without loss.
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);

// Mutation; these do nothing to an immutable string.
void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar* chars, CFIndex numChars);
void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString);
void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm);

// Comparison of `theString1`'s `rangeToCompare` with all of `theString2`.
// With a locale the locale's collation decides, and canonically equivalent
// texts are always equal; kCFCompareCaseInsensitive, ...DiacriticInsensitive
// and ...Numerically adjust it. Without a locale the UTF-16 units are
// compared in order, after decomposition for kCFCompareNonliteral and case
// folding for kCFCompareCaseInsensitive. kCFCompareForcedOrdering orders
// texts that would otherwise be equal by their units.
CFComparisonResult CFStringCompareWithOptionsAndLocale(CFStringRef theString1, CFStringRef theString2,
                                                       CFRange rangeToCompare,
                                                       CFStringCompareFlags compareOptions,
                                                       CFLocaleRef locale);
// As above with the current locale when kCFCompareLocalized is set, else
// with none.
CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2,
                                              CFRange rangeToCompare, CFStringCompareFlags compareOptions);
CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFStringCompareFlags compareOptions);

// Mac Roman, unless the setting OSTREL_SYSTEM_ENCODING holds the number of
// another encoding this stand-in knows (decimal, or hexadecimal after 0x).
// The setting is read at every call.
CFStringEncoding CFStringGetSystemEncoding(void);
Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding);

#ifdef __cplusplus
}
#endif
