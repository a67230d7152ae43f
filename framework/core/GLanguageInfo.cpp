/*
 * Stores a string file's path, its language id and that language's two names in a descriptor.
 */
#include "GLanguageInfo.h"

GLanguageInfo::GLanguageInfo(const GPathName& path, const GString& languageID, const GString& nameRomanScript,
    const GString& nameJapaneseScript)
    : fPathName(path)
    , fLanguageID(languageID)
    , fLanguageNameRomanScript(nameRomanScript)
    , fLanguageNameJapaneseScript(nameJapaneseScript)
{
}
