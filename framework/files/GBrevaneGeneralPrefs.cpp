#include "GBrevaneGeneralPrefs.h"

namespace {

// Borrows the literal: no allocation at load, nothing to free at exit.
GBuffer StaticBytes(const char* text)
{
    GBuffer bytes;
    bytes.SetFromStatic(text);
    return bytes;
}

} // namespace

const GBuffer GBrevaneGeneralPrefs::cGroupIDGeneralPrefs = StaticBytes("General");
const GBuffer GBrevaneGeneralPrefs::cPrefIDLanguage = StaticBytes("Language");
