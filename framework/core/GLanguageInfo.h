// GLanguageInfo: what a string file holds: its language and that language's
// name in roman and in Japanese script.
#pragma once

#include "GPathName.h"
#include "GString.h"

class GLanguageInfo {
public:
    using GRelocatableTag = void;

    GLanguageInfo() = default;
    GLanguageInfo(const GPathName& path, const GString& languageID, const GString& nameRomanScript,
        const GString& nameJapaneseScript);

    const GPathName& GetPathName() const { return fPathName; }
    const GString& GetLanguageID() const { return fLanguageID; }
    const GString& GetLanguageNameRomanScript() const { return fLanguageNameRomanScript; }
    const GString& GetLanguageNameJapaneseScript() const { return fLanguageNameJapaneseScript; }

private:
    GPathName fPathName;
    GString fLanguageID;
    GString fLanguageNameRomanScript;
    GString fLanguageNameJapaneseScript;
};
