/*
 * Answers the three system-version selectors from the release that macfacts reports, and writes
 * the chosen number only when response is non-null; any other selector gives
 * gestaltUndefSelectorErr.
 */
#include "MacFacts.h"

#include <CarbonCore/Gestalt.h>

OSErr Gestalt(OSType selector, SInt32* response)
{
    if (selector != gestaltSystemVersionMajor && selector != gestaltSystemVersionMinor
        && selector != gestaltSystemVersionBugFix)
        return gestaltUndefSelectorErr;
    macfacts::Release release;
    // An OSTREL_MACOS_RELEASE value that does not parse gives gestaltUnknownErr.
    if (!macfacts::GetMacOSRelease(release))
        return gestaltUnknownErr;
    if (response) {
        if (selector == gestaltSystemVersionMajor)
            *response = release.fMajor;
        else if (selector == gestaltSystemVersionMinor)
            *response = release.fMinor;
        else
            *response = release.fBugFix;
    }
    return noErr;
}
