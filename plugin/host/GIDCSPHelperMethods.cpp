/*
 * Turns an export request into the host's PDF export preferences, checks a document for missing
 * fonts and builds the text of an export failure. ToExportPrefs loads the job options file first
 * and then lays the plug-in settings over it, so a setting changes only what it names.
 * GetMissingFontsInfo counts a document's missing fonts and has GetMissingFontListAsString write
 * their names. ToLocaleString makes one readable message from an error id of the class's enum and
 * any extra text.
 */
#include "GIDCSPHelperMethods.h"

#include "GIDCSConvertMethods.h"

#include "GBuffer.h"
#include "GCPTSaveAsProperties.h"
#include "GGPCPluginCSSettings.h"
#include "GLngString.h"
#include "GShutdownStep.h"

#include "IDocument.h"
#include "IDocumentFontUsage.h"

namespace {

// Mark weights in points.
const PMReal cThinMarkWeight = 0.125;
// The weight for any mark-weight choice other than the thin and the thick one, an unknown value
// included.
const PMReal cNormalMarkWeight = 0.25;
const PMReal cThickMarkWeight = 0.5;

} // namespace

bool GIDCSPHelperMethods::ToExportPrefs(
    const GCPTSaveAsProperties& request, InterfacePtr<IPDFExportPrefs>& prefs, int& errorId)
{
    // Nothing can be loaded without preferences to load into, so this is checked before the job
    // options file is touched.
    if (!prefs) {
        errorId = cNoExportPrefsID;
        return false;
    }
    // The job options go in first so that everything below overrides them; a failed load stops
    // here, and no plug-in setting is applied.
    if (prefs->LoadFromFile(GIDCSConvertMethods::ConvertToIDFile(request.GetJobOptionsFile())) != kSuccess) {
        errorId = cJobOptionsUnreadableID;
        return false;
    }

    const GGPCPluginCSSettings& settings = request.GetPluginSettings();
    // A given value switches document bleed off so that the four given margins count; document
    // settings switch it on; any other choice keeps the bleed of the job options.
    switch (settings.GetBleedChoice()) {
    case GGPCPluginCSSettings::cBleedUseGivenValue:
        prefs->SetUseDocumentBleed(false);
        prefs->SetBleedTop(settings.GetBleedTopValue());
        prefs->SetBleedInside(settings.GetBleedInsideValue());
        prefs->SetBleedOutside(settings.GetBleedOutsideValue());
        prefs->SetBleedBottom(settings.GetBleedBottomValue());
        break;
    case GGPCPluginCSSettings::cBleedUseDocSettings:
        prefs->SetUseDocumentBleed(true);
        break;
    default:
        // The job options' bleed stays.
        break;
    }

    // Switched on where the settings ask for it; otherwise the job options
    // decide.
    if (settings.IsSlugAreaIncluded())
        prefs->SetIncludeSlug(true);
    if (settings.IsPrintSpreadsAllowed())
        prefs->SetSpreads(true);
    if (settings.IsMarkTrimAllowed())
        prefs->SetCropMarks(true);
    if (settings.IsMarkBleedAllowed())
        prefs->SetBleedMarks(true);
    if (settings.IsMarkPrnRegistrationAllowed())
        prefs->SetRegistrationMarks(true);
    if (settings.IsMarkColorBarsAllowed())
        prefs->SetColorBars(true);
    if (settings.IsMarkPageInfoAllowed())
        prefs->SetPageInformation(true);

    // Only a positive offset replaces that of the job options; zero or a negative value keeps it.
    if (settings.GetMarkOffset() > 0.0)
        prefs->SetMarkOffset(settings.GetMarkOffset());

    // Unlike the marks above, the weight is always set: the two named choices give 0.125 and 0.5
    // points, and every other value gives 0.25.
    switch (settings.GetMarkWeight()) {
    case GGPCPluginCSSettings::cMarkWeight0125:
        prefs->SetMarkWeight(cThinMarkWeight);
        break;
    case GGPCPluginCSSettings::cMarkWeight050:
        prefs->SetMarkWeight(cThickMarkWeight);
        break;
    default:
        prefs->SetMarkWeight(cNormalMarkWeight);
        break;
    }
    return true;
}

int GIDCSPHelperMethods::GetMissingFontsInfo(IDocument* document, int& errorId, GString& list)
{
    // Cleared first, so a document with no missing fonts, or one whose fonts cannot be read,
    // leaves an empty list.
    list = GString();
    InterfacePtr<IDocumentFontUsage> fontUsage(document, IID_IDOCUMENTFONTUSAGE);
    if (!fontUsage) {
        // Not a reason to stop an export: the caller goes on as with no
        // missing fonts, and the trace keeps that the check was skipped.
        errorId = cFontsNotRetrievedID;
        GTraceQuietly("PluginHost",
            GCodeLocation {__FILE__, "GIDCSPHelperMethods::GetMissingFontsInfo", __LINE__},
            "the fonts of a document could not be checked");
        return 0;
    }
    fontUsage->Update();
    const int missing = fontUsage->GetMissingFontCount();
    if (missing > 0) {
        // errorId is set only when fonts are missing; with none it keeps what the caller gave. One
        // missing font gives cFontMissingID, three give cFontsMissingID.
        errorId = missing == 1 ? cFontMissingID : cFontsMissingID;
        GetMissingFontListAsString(fontUsage, list);
    }
    return missing;
}

void GIDCSPHelperMethods::GetMissingFontListAsString(
    const InterfacePtr<IDocumentFontUsage>& fontUsage, GString& list)
{
    list = GString();
    // A null usage or a count of zero leaves the list empty, without even the leading newline.
    const int missing = fontUsage ? fontUsage->GetMissingFontCount() : 0;
    if (missing <= 0)
        return;
    list += GString("\n");
    for (int i = 0; i < missing; ++i) {
        // Each line is four spaces, the number counted from 1 and a dot; for two missing fonts A
        // and B the list reads "\n    1. A\n    2. B\n".
        GString number("    %1. ");
        number.SubstituteParams(GString(i + 1));
        GString name;
        GIDCSConvertMethods::ConvertToGString(fontUsage->GetNthMissingFontName(i), name);
        list += number;
        list += name;
        list += GString("\n");
    }
}

void GIDCSPHelperMethods::ToLocaleString(int errorId, const GString& extra, GString& out)
{
    // The plug-in error text comes first, then the text of errorId; extra follows with no
    // separator, so a font list that starts with a newline lands on lines of its own.
    GLngString message(cPluginErrorID);
    message.AddStringID(errorId);
    out = message.GetReadableString();
    out += extra;
}
