// Gestalt of the CoreServices stand-in: the facts about the system that the
// framework asks by selector.
//
// The macOS release is a setting, OSTREL_MACOS_RELEASE, of the form
// "major[.minor[.bugfix]]" ("13.0" when unset: the release the product is
// built for). It is read at every call.
#pragma once

#include <MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { gestaltUnknownErr = -5550, gestaltUndefSelectorErr = -5551 };

enum {
    gestaltSystemVersionMajor = 0x73797331, // 'sys1'
    gestaltSystemVersionMinor = 0x73797332, // 'sys2'
    gestaltSystemVersionBugFix = 0x73797333 // 'sys3'
};

// noErr and the value in `response`; gestaltUndefSelectorErr for a selector
// the stand-in does not know, gestaltUnknownErr when the setting cannot be
// read as a release. `response` is left alone on failure.
OSErr Gestalt(OSType selector, SInt32* response);

#ifdef __cplusplus
}
#endif
