// GGPCPluginCSSettings: the typed view of an Ostrelet's plug-in settings,
// group "PluginSettings" of an export request's module. It owns nothing and
// caches nothing: two views over one module see each other's changes.
//
// Missing or malformed values never fail: booleans read false (only the
// exact text "true" is true), decimals 0.0, the bleed choice 0 and the mark
// weight 1.
#pragma once

class GBuffer;
class GSettingsInterface;
class GString;

class GGPCPluginCSSettings {
public:
    enum BleedChoice : int {
        cBleedNotSet = 0,
        cBleedUseGivenValue = 1,
        cBleedUseDocSettings = 2,
    };
    enum MarkWeightType : int {
        cMarkWeight0125 = 0,
        cMarkWeight025 = 1,
        cMarkWeight050 = 2,
    };

    static const char cPluginSettingsGroup[];
    static const char cPluginBleedChoice[];
    static const char cPluginBleedTopValue[];
    static const char cPluginBleedBottomValue[];
    static const char cPluginBleedInsideValue[];
    static const char cPluginBleedOutsideValue[];
    static const char cPluginBleedIncludeSlugArea[];
    static const char cPluginPrintSpreads[];
    static const char cPluginPrinterMarks[];
    static const char cPluginTrim[];
    static const char cPluginBleed[];
    static const char cPluginPrnRegistration[];
    static const char cPluginColorBars[];
    static const char cPluginPageInfo[];
    static const char cPluginMarkWeight[];
    static const char cPluginMarkOffset[];
    static const char cPluginUserSettingsEnable[];
    static const char cPluginIncludeFilePackage[];

    explicit GGPCPluginCSSettings(GSettingsInterface& settings);

    BleedChoice GetBleedChoice() const;
    void SetBleedChoice(BleedChoice choice);
    MarkWeightType GetMarkWeight() const;
    void SetMarkWeight(MarkWeightType weight);

    double GetBleedTopValue() const;
    void SetBleedTopValue(double value);
    double GetBleedBottomValue() const;
    void SetBleedBottomValue(double value);
    double GetBleedInsideValue() const;
    void SetBleedInsideValue(double value);
    double GetBleedOutsideValue() const;
    void SetBleedOutsideValue(double value);
    double GetMarkOffset() const;
    void SetMarkOffset(double value);

    bool IsSlugAreaIncluded() const;
    void SetIncludeSlugArea(bool on);
    bool IsPrintSpreadsAllowed() const;
    void SetPrintSpreadsAllow(bool on);
    bool IsPrinterMarksAllowed() const;
    void SetPrinterMarkAllow(bool on);
    bool IsMarkTrimAllowed() const;
    void SetMarkTrimAllow(bool on);
    bool IsMarkBleedAllowed() const;
    void SetMarkBleedAllow(bool on);
    bool IsMarkPrnRegistrationAllowed() const;
    void SetMarkPrnRegistrationAllow(bool on);
    bool IsMarkColorBarsAllowed() const;
    void SetMarkColorBarsAllow(bool on);
    bool IsMarkPageInfoAllowed() const;
    void SetMarkPageInfoAllow(bool on);
    bool IsUserSettingEnabled() const;
    void SetUserSettingEnable(bool on);
    bool IsFilePackageIncluded() const;
    void IncludeFilePackage(bool on);

    // Bleed choice, the four bleed texts (only for given values, compared as
    // text), the marks and spreads, the user switch, the mark weight and the
    // package switch; the slug area and the mark offset take no part.
    bool operator==(const GGPCPluginCSSettings& other) const;
    bool operator!=(const GGPCPluginCSSettings& other) const { return !(*this == other); }

private:
    const GString& Text(const char* key) const;
    bool GetBool(const char* key) const;
    void SetBool(const char* key, bool on);
    double GetDecimal(const char* key) const;
    void SetDecimal(const char* key, double value);
    void SetWord(const char* key, const char* word);

    GSettingsInterface& fSettings;
};
