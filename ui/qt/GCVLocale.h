// GCVLocale: the user-interface languages on offer and the one to use.
//
// The codes are the keys of the string pool's language tables and the
// suffixes of the Qt translation files, so they must match those exactly
// (Japanese is "jaJA").
#pragma once

#include "GBuffer.h"
#include "GString.h"
#include "GTable.h"

struct GCVLanguageCodes {
    enum : int { cCount = 9 };
    // Language in two lower-case letters, region in two upper-case ones; the
    // order is the priority of the choice.
    static const char sSupportedLanguage[cCount][5];
};

class GCVLocale {
public:
    GCVLocale() = delete;

    // Appends the nine codes, in table order, to what `codes` holds.
    static void GetSupportedLangCodes(GTable<GBuffer>& codes);
    // The first of the user's preferred languages whose two-letter language
    // matches a supported code (codes tried in table order), as ASCII text;
    // "enUS" when none matches. Region and script are ignored.
    static GString GetCurrentLanguage();
};
