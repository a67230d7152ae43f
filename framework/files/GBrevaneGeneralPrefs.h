// The group of general settings and its keys.
#pragma once

#include "GBuffer.h"

class GBrevaneGeneralPrefs {
public:
    GBrevaneGeneralPrefs() = delete;

    // "General"
    static const GBuffer cGroupIDGeneralPrefs;
    // "Language"
    static const GBuffer cPrefIDLanguage;
};
