/*
 * Reads and writes an export request's plug-in settings as plain text under one group of a
 * GSettingsInterface: booleans as the words "true" and "false", decimals with six places, and the
 * bleed choice and mark weight as fixed words. Every getter asks the settings object anew through
 * Text, and every setter writes straight through, so nothing is held between calls. Getters turn
 * each unknown text into a fixed choice. The equality operator compares two such views key by key,
 * partly as read values and partly as raw text.
 */
#include "GGPCPluginCSSettings.h"

#include "GBuffer.h"
#include "GQStringSupport.h"
#include "GSettingsInterface.h"
#include "GString.h"

#include <QString>

// These texts are the stored keys; renaming one leaves values already stored under the old text
// unread, so every getter of that key falls back to its default.
const char GGPCPluginCSSettings::cPluginSettingsGroup[] = "PluginSettings";
const char GGPCPluginCSSettings::cPluginBleedChoice[] = "BleedChoice";
const char GGPCPluginCSSettings::cPluginBleedTopValue[] = "BleedTopValue";
const char GGPCPluginCSSettings::cPluginBleedBottomValue[] = "BleedBottomValue";
const char GGPCPluginCSSettings::cPluginBleedInsideValue[] = "BleedInsideValue";
const char GGPCPluginCSSettings::cPluginBleedOutsideValue[] = "BleedOutsideValue";
const char GGPCPluginCSSettings::cPluginBleedIncludeSlugArea[] = "BleedSlugArea";
const char GGPCPluginCSSettings::cPluginPrintSpreads[] = "PrintSpreads";
const char GGPCPluginCSSettings::cPluginPrinterMarks[] = "PrinterMarks";
const char GGPCPluginCSSettings::cPluginTrim[] = "Trim";
const char GGPCPluginCSSettings::cPluginBleed[] = "Bleed";
const char GGPCPluginCSSettings::cPluginPrnRegistration[] = "PrinterRegistration";
const char GGPCPluginCSSettings::cPluginColorBars[] = "ColorBars";
const char GGPCPluginCSSettings::cPluginPageInfo[] = "PageInfo";
const char GGPCPluginCSSettings::cPluginMarkWeight[] = "MarkWeight";
const char GGPCPluginCSSettings::cPluginMarkOffset[] = "MarkOffset";
const char GGPCPluginCSSettings::cPluginUserSettingsEnable[] = "UserSettings";
const char GGPCPluginCSSettings::cPluginIncludeFilePackage[] = "IncludeFilePackage";

namespace {

// The stored words for the two choice enums; reads compare them exactly, so a changed spelling
// makes values written earlier read as the fallback choice.
const char cBleedNotSetWord[] = "BleedNotSet";
const char cBleedValueSetWord[] = "BleedValueSet";
const char cBleedUseDocSettingsWord[] = "BleedUseDocSettingsSet";
const char cMarkWeight0125Word[] = "MarkWeight0125";
const char cMarkWeight025Word[] = "MarkWeight025";
const char cMarkWeight050Word[] = "MarkWeight050";

// Whole-text comparison through GString equality; no trimming is done here, so "true " is not
// "true".
bool Is(const GString& text, const char* word)
{
    return text == GString(word);
}

} // namespace

GGPCPluginCSSettings::GGPCPluginCSSettings(GSettingsInterface& settings)
    : fSettings(settings)
{
}

// Each read builds the group and key buffers and asks fSettings; the returned reference is
// whatever Get hands back, with no copy kept here.
const GString& GGPCPluginCSSettings::Text(const char* key) const
{
    return fSettings.Get(GBuffer(cPluginSettingsGroup), GBuffer(key));
}

bool GGPCPluginCSSettings::GetBool(const char* key) const
{
    // Any text but "true", whether "false", an empty string or a missing key, reads false.
    return Is(Text(key), "true");
}

void GGPCPluginCSSettings::SetBool(const char* key, bool on)
{
    // Writes exactly the word GetBool tests for, so a stored true reads back true.
    fSettings.Set(GBuffer(cPluginSettingsGroup), GBuffer(key), GString(on ? "true" : "false"));
}

double GGPCPluginCSSettings::GetDecimal(const char* key) const
{
    // Parsing is left entirely to GString::GetReal; no range check is made here.
    return Text(key).GetReal();
}

void GGPCPluginCSSettings::SetDecimal(const char* key, double value)
{
    // Six decimals, as the Ostrelets write them ("3.000000"), whatever the
    // process locale.
    fSettings.Set(GBuffer(cPluginSettingsGroup), GBuffer(key),
                  GQStringSupport::ToGString(QString::number(value, 'f', 6), false));
}

void GGPCPluginCSSettings::SetWord(const char* key, const char* word)
{
    fSettings.Set(GBuffer(cPluginSettingsGroup), GBuffer(key), GString(word));
}

GGPCPluginCSSettings::BleedChoice GGPCPluginCSSettings::GetBleedChoice() const
{
    const GString& word = Text(cPluginBleedChoice);
    // Two words are checked; everything else, "BleedNotSet" included, lands on cBleedNotSet.
    if (Is(word, cBleedValueSetWord))
        return cBleedUseGivenValue;
    if (Is(word, cBleedUseDocSettingsWord))
        return cBleedUseDocSettings;
    return cBleedNotSet;
}

void GGPCPluginCSSettings::SetBleedChoice(BleedChoice choice)
{
    // A value outside the enum, say one cast from 5, is written as "BleedNotSet" and so reads back
    // as cBleedNotSet.
    const char* word = choice == cBleedUseDocSettings ? cBleedUseDocSettingsWord
        : choice == cBleedUseGivenValue               ? cBleedValueSetWord
                                                      : cBleedNotSetWord;
    SetWord(cPluginBleedChoice, word);
}

GGPCPluginCSSettings::MarkWeightType GGPCPluginCSSettings::GetMarkWeight() const
{
    const GString& word = Text(cPluginMarkWeight);
    // "MarkWeight025" is never tested: it, like any unknown text, falls through to cMarkWeight025.
    if (Is(word, cMarkWeight0125Word))
        return cMarkWeight0125;
    if (Is(word, cMarkWeight050Word))
        return cMarkWeight050;
    return cMarkWeight025;
}

void GGPCPluginCSSettings::SetMarkWeight(MarkWeightType weight)
{
    // Mirrors the read: any value other than the two named ones is written as the 025 word.
    const char* word = weight == cMarkWeight050 ? cMarkWeight050Word
        : weight == cMarkWeight0125             ? cMarkWeight0125Word
                                                : cMarkWeight025Word;
    SetWord(cPluginMarkWeight, word);
}

// Each accessor pair only binds a key to the shared text conversions; adding a setting means
// adding its key constant and, where it should count, adding it to operator==.
double GGPCPluginCSSettings::GetBleedTopValue() const { return GetDecimal(cPluginBleedTopValue); }
void GGPCPluginCSSettings::SetBleedTopValue(double value) { SetDecimal(cPluginBleedTopValue, value); }
double GGPCPluginCSSettings::GetBleedBottomValue() const { return GetDecimal(cPluginBleedBottomValue); }
void GGPCPluginCSSettings::SetBleedBottomValue(double value) { SetDecimal(cPluginBleedBottomValue, value); }
double GGPCPluginCSSettings::GetBleedInsideValue() const { return GetDecimal(cPluginBleedInsideValue); }
void GGPCPluginCSSettings::SetBleedInsideValue(double value) { SetDecimal(cPluginBleedInsideValue, value); }
double GGPCPluginCSSettings::GetBleedOutsideValue() const { return GetDecimal(cPluginBleedOutsideValue); }
void GGPCPluginCSSettings::SetBleedOutsideValue(double value) { SetDecimal(cPluginBleedOutsideValue, value); }
double GGPCPluginCSSettings::GetMarkOffset() const { return GetDecimal(cPluginMarkOffset); }
void GGPCPluginCSSettings::SetMarkOffset(double value) { SetDecimal(cPluginMarkOffset, value); }

bool GGPCPluginCSSettings::IsSlugAreaIncluded() const { return GetBool(cPluginBleedIncludeSlugArea); }
void GGPCPluginCSSettings::SetIncludeSlugArea(bool on) { SetBool(cPluginBleedIncludeSlugArea, on); }
bool GGPCPluginCSSettings::IsPrintSpreadsAllowed() const { return GetBool(cPluginPrintSpreads); }
void GGPCPluginCSSettings::SetPrintSpreadsAllow(bool on) { SetBool(cPluginPrintSpreads, on); }
bool GGPCPluginCSSettings::IsPrinterMarksAllowed() const { return GetBool(cPluginPrinterMarks); }
void GGPCPluginCSSettings::SetPrinterMarkAllow(bool on) { SetBool(cPluginPrinterMarks, on); }
bool GGPCPluginCSSettings::IsMarkTrimAllowed() const { return GetBool(cPluginTrim); }
void GGPCPluginCSSettings::SetMarkTrimAllow(bool on) { SetBool(cPluginTrim, on); }
bool GGPCPluginCSSettings::IsMarkBleedAllowed() const { return GetBool(cPluginBleed); }
void GGPCPluginCSSettings::SetMarkBleedAllow(bool on) { SetBool(cPluginBleed, on); }
bool GGPCPluginCSSettings::IsMarkPrnRegistrationAllowed() const { return GetBool(cPluginPrnRegistration); }
void GGPCPluginCSSettings::SetMarkPrnRegistrationAllow(bool on) { SetBool(cPluginPrnRegistration, on); }
bool GGPCPluginCSSettings::IsMarkColorBarsAllowed() const { return GetBool(cPluginColorBars); }
void GGPCPluginCSSettings::SetMarkColorBarsAllow(bool on) { SetBool(cPluginColorBars, on); }
bool GGPCPluginCSSettings::IsMarkPageInfoAllowed() const { return GetBool(cPluginPageInfo); }
void GGPCPluginCSSettings::SetMarkPageInfoAllow(bool on) { SetBool(cPluginPageInfo, on); }
bool GGPCPluginCSSettings::IsUserSettingEnabled() const { return GetBool(cPluginUserSettingsEnable); }
void GGPCPluginCSSettings::SetUserSettingEnable(bool on) { SetBool(cPluginUserSettingsEnable, on); }
bool GGPCPluginCSSettings::IsFilePackageIncluded() const { return GetBool(cPluginIncludeFilePackage); }
void GGPCPluginCSSettings::IncludeFilePackage(bool on) { SetBool(cPluginIncludeFilePackage, on); }

bool GGPCPluginCSSettings::operator==(const GGPCPluginCSSettings& other) const
{
    if (GetBleedChoice() != other.GetBleedChoice())
        return false;
    // The four bleed values matter only for given values; with document settings or no choice,
    // differing stored numbers do not break equality. They are compared as text, so "3.000000" and
    // "3" differ although GetDecimal reads both as 3.0.
    if (GetBleedChoice() == cBleedUseGivenValue) {
        for (const char* key :
             {cPluginBleedTopValue, cPluginBleedBottomValue, cPluginBleedInsideValue, cPluginBleedOutsideValue})
            if (!(Text(key) == other.Text(key)))
                return false;
    }
    // Booleans go through GetBool, so a stored "false" equals a missing key.
    for (const char* key : {cPluginPrintSpreads, cPluginPrinterMarks, cPluginTrim, cPluginBleed,
                            cPluginPrnRegistration, cPluginColorBars, cPluginPageInfo, cPluginUserSettingsEnable})
        if (GetBool(key) != other.GetBool(key))
            return false;
    // The weight is compared as the read enum, so an unknown word and "MarkWeight025" count as
    // equal.
    return GetMarkWeight() == other.GetMarkWeight()
        && IsFilePackageIncluded() == other.IsFilePackageIncluded();
}
