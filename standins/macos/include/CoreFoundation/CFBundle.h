// Bundles of the CoreFoundation stand-in: a folder and nothing more. Linux
// keeps no registry of bundles, so none is found by identifier; the main
// bundle is the folder of the running executable.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFBundle* CFBundleRef;

CFTypeID CFBundleGetTypeID(void);

// Made once, lives as long as the process; not to be released. Null when the
// executable cannot be found.
CFBundleRef CFBundleGetMainBundle(void);
// Always null here: bundles carry no identifiers on Linux.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
// A bundle for an existing folder; null when the URL names no folder. The
// caller releases it.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
// The bundle's folder as a directory URL; the caller releases it.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// Always null here.
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);

#ifdef __cplusplus
}
#endif
