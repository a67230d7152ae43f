// Locales of the CoreFoundation stand-in, as far as string comparison needs
// them: an ICU locale identifier.
#pragma once

#include <CoreFoundation/CFString.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef CFStringRef CFLocaleIdentifier;

CFTypeID CFLocaleGetTypeID(void);

// The user's locale: the first of LC_ALL, LC_COLLATE and LANG that is set,
// without its code set and modifier; "C", "POSIX" or none give the root
// locale (identifier ""). Read at every call; the caller releases it.
CFLocaleRef CFLocaleCopyCurrent(void);
// The root locale; not to be released.
CFLocaleRef CFLocaleGetSystem(void);
// A locale for an identifier such as "sv_SE" or "de-DE"; null for a null
// identifier. The caller releases it.
CFLocaleRef CFLocaleCreate(CFAllocatorRef allocator, CFLocaleIdentifier localeIdentifier);
// Owned by the locale.
CFLocaleIdentifier CFLocaleGetIdentifier(CFLocaleRef locale);

#ifdef __cplusplus
}
#endif
