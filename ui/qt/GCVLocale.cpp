#include "GCVLocale.h"

#include "GASCIIEncoding.h"
#include "PSystem.h"

const char GCVLanguageCodes::sSupportedLanguage[GCVLanguageCodes::cCount][5] = {
    "enUS", "deDE", "esES", "frFR", "itIT", "nlNL", "jaJA", "plPL", "zhCN",
};

void GCVLocale::GetSupportedLangCodes(GTable<GBuffer>& codes)
{
    for (const char* code : GCVLanguageCodes::sSupportedLanguage)
        codes.AddItem(GBuffer(code));
}

GString GCVLocale::GetCurrentLanguage()
{
    GTable<GBuffer> codes;
    GetSupportedLangCodes(codes);
    // The system leaves the answer as it was when it cannot read the list.
    GBuffer chosen("enUS");
    PSystem::GetPreferredLanguage(codes, chosen);
    return GString(chosen, GASCIIEncoding::GetInstance(), true);
}
