// The typed view of an Ostrelet's plug-in settings over a module in memory:
// what each stored text reads as, what each setter stores, which
// differences make two settings unequal; and the dialog's feature switches.
#include "GCPTFeatureConfiguration.h"
#include "GGPCPluginCSSettings.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GPrefMemoryModule.h"
#include "GUTF8Encoding.h"
#include "Sandbox.h"
#include "TextProbes.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using testsupport::Text;
using testsupport::Utf8;

using Settings = GGPCPluginCSSettings;

class PluginSettingsTest : public testsupport::SandboxTest {
protected:
    // The module and setting calls below need the framework layer up for the whole test.
    void SetUp() override { ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize()); }
    void TearDown() override { GBasicFrameworkCoreLayer::Finalize(); }

    // An empty optional stores nothing, so the key is absent from the module, which differs from
    // storing an empty text.
    void Store(GPrefMemoryModule& module, const char* key, const std::optional<std::string>& text)
    {
        if (text)
            module.Set(GBuffer(Settings::cPluginSettingsGroup), GBuffer(key), Utf8(*text));
    }
    std::string Stored(GPrefMemoryModule& module, const char* key)
    {
        // Reads the raw stored text of the key back, so setters can be checked against their exact
        // text.
        return Text(module.Get(GBuffer(Settings::cPluginSettingsGroup), GBuffer(key)));
    }
};

TEST_F(PluginSettingsTest, StoredTextsReadAsTheirValues)
{
    // Only the exact lower-case text "true" reads as true. Other spellings, "1", an empty text and
    // a missing key all read as false.
    struct BoolCase {
        std::optional<std::string> text;
        bool value;
    } bools[] = {{"true", true}, {"True", false}, {"TRUE", false}, {"1", false}, {"false", false},
                 {"", false},    {std::nullopt, false}};
    struct BoolKey {
        const char* key;
        std::function<bool(const Settings&)> get;
    } boolKeys[] = {
        {"BleedSlugArea", &Settings::IsSlugAreaIncluded},
        {"PrintSpreads", &Settings::IsPrintSpreadsAllowed},
        {"PrinterMarks", &Settings::IsPrinterMarksAllowed},
        {"Trim", &Settings::IsMarkTrimAllowed},
        {"Bleed", &Settings::IsMarkBleedAllowed},
        {"PrinterRegistration", &Settings::IsMarkPrnRegistrationAllowed},
        {"ColorBars", &Settings::IsMarkColorBarsAllowed},
        {"PageInfo", &Settings::IsMarkPageInfoAllowed},
        {"UserSettings", &Settings::IsUserSettingEnabled},
        {"IncludeFilePackage", &Settings::IsFilePackageIncluded},
    };
    for (const BoolKey& key : boolKeys)
        for (const BoolCase& c : bools) {
            SCOPED_TRACE(std::string(key.key) + " = " + c.text.value_or("<missing>"));
            GPrefMemoryModule module;
            Store(module, key.key, c.text);
            // A new view over the module is built for each case, so nothing carries over between
            // keys or texts.
            EXPECT_EQ(key.get(Settings(module)), c.value);
        }

    // The leading number of the text is read, so "2.5mm" gives 2.5. A text with no leading number,
    // an empty text or a missing key gives 0.
    struct DecimalCase {
        std::optional<std::string> text;
        double value;
    } decimals[] = {{"3.000000", 3.0}, {"2.5mm", 2.5}, {"-1.25", -1.25}, {"abc", 0.0}, {"", 0.0},
                    {std::nullopt, 0.0}};
    struct DecimalKey {
        const char* key;
        std::function<double(const Settings&)> get;
    } decimalKeys[] = {
        {"BleedTopValue", &Settings::GetBleedTopValue},
        {"BleedBottomValue", &Settings::GetBleedBottomValue},
        {"BleedInsideValue", &Settings::GetBleedInsideValue},
        {"BleedOutsideValue", &Settings::GetBleedOutsideValue},
        {"MarkOffset", &Settings::GetMarkOffset},
    };
    for (const DecimalKey& key : decimalKeys)
        for (const DecimalCase& c : decimals) {
            SCOPED_TRACE(std::string(key.key) + " = " + c.text.value_or("<missing>"));
            GPrefMemoryModule module;
            Store(module, key.key, c.text);
            EXPECT_DOUBLE_EQ(key.get(Settings(module)), c.value);
        }

    // The words are matched case-sensitively. An unknown or missing BleedChoice reads as 0,
    // BleedNotSet. An unknown or missing MarkWeight, even the bare word "MarkWeight", reads as 1,
    // MarkWeight025.
    struct EnumCase {
        const char* key;
        std::optional<std::string> text;
        int value;
    } enums[] = {
        {"BleedChoice", "BleedNotSet", 0},
        {"BleedChoice", "BleedValueSet", 1},
        {"BleedChoice", "BleedUseDocSettingsSet", 2},
        {"BleedChoice", "bleedvalueset", 0},
        {"BleedChoice", std::nullopt, 0},
        {"MarkWeight", "MarkWeight0125", 0},
        {"MarkWeight", "MarkWeight025", 1},
        {"MarkWeight", "MarkWeight050", 2},
        {"MarkWeight", "MarkWeight", 1},
        {"MarkWeight", std::nullopt, 1},
    };
    for (const EnumCase& c : enums) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text.value_or("<missing>"));
        GPrefMemoryModule module;
        Store(module, c.key, c.text);
        const Settings settings(module);
        EXPECT_EQ(std::string(c.key) == "BleedChoice" ? int(settings.GetBleedChoice()) : int(settings.GetMarkWeight()),
                  c.value);
    }
}

TEST_F(PluginSettingsTest, SettersStoreTheTextsTheOstreletsWrite)
{
    GPrefMemoryModule module;
    Settings settings(module);
    settings.SetBleedTopValue(3);
    settings.SetBleedBottomValue(0.125);
    settings.SetBleedInsideValue(-2.5);
    settings.SetMarkOffset(1234.5);
    settings.SetPrintSpreadsAllow(true);
    settings.SetMarkTrimAllow(false);
    // Decimals are stored with six places after the point, so 3 becomes "3.000000" and 1234.5
    // becomes "1234.500000".
    EXPECT_EQ(Stored(module, "BleedTopValue"), "3.000000");
    EXPECT_EQ(Stored(module, "BleedBottomValue"), "0.125000");
    EXPECT_EQ(Stored(module, "BleedInsideValue"), "-2.500000");
    EXPECT_EQ(Stored(module, "MarkOffset"), "1234.500000");
    EXPECT_EQ(Stored(module, "PrintSpreads"), "true");
    EXPECT_EQ(Stored(module, "Trim"), "false");

    struct {
        int choice;
        const char* word;
    } choices[] = {{0, "BleedNotSet"}, {1, "BleedValueSet"}, {2, "BleedUseDocSettingsSet"}, {7, "BleedNotSet"}};
    for (const auto& c : choices) {
        settings.SetBleedChoice(static_cast<Settings::BleedChoice>(c.choice));
        EXPECT_EQ(Stored(module, "BleedChoice"), c.word) << c.choice;
    }
    struct {
        int weight;
        const char* word;
    } weights[] = {{0, "MarkWeight0125"}, {1, "MarkWeight025"}, {2, "MarkWeight050"}, {-1, "MarkWeight025"}};
    for (const auto& c : weights) {
        settings.SetMarkWeight(static_cast<Settings::MarkWeightType>(c.weight));
        EXPECT_EQ(Stored(module, "MarkWeight"), c.word) << c.weight;
    }

    // Two views over one module see each other's changes.
    Settings other(module);
    other.SetUserSettingEnable(true);
    EXPECT_TRUE(settings.IsUserSettingEnabled());
}

TEST_F(PluginSettingsTest, EqualityLooksAtWhatTheExportUses)
{
    // Slug area and mark offset are ignored. Bleed values are compared as stored text, so
    // "3.000000" and "3.0" differ, but only under BleedValueSet. Texts that read as the same value
    // count as equal: "True" and "false" both read as false, and a missing weight reads like
    // "MarkWeight025".
    struct Case {
        const char* label;
        const char* key;
        const char* left;
        const char* right;
        const char* bleedChoice;
        bool equal;
    } cases[] = {
        {"slug area ignored", "BleedSlugArea", "true", "false", "BleedValueSet", true},
        {"mark offset ignored", "MarkOffset", "1.000000", "9.000000", "BleedValueSet", true},
        {"bleed values compared as text", "BleedTopValue", "3.000000", "3.0", "BleedValueSet", false},
        {"bleed values ignored without given values", "BleedTopValue", "3.000000", "3.0", "BleedUseDocSettingsSet",
         true},
        {"bleed choice", "BleedChoice", "BleedValueSet", "BleedNotSet", "", false},
        {"spreads", "PrintSpreads", "true", "false", "", false},
        {"marks", "PrinterMarks", "true", "", "", false},
        {"trim", "Trim", "true", "false", "", false},
        {"bleed marks", "Bleed", "true", "false", "", false},
        {"registration", "PrinterRegistration", "true", "false", "", false},
        {"colour bars", "ColorBars", "true", "false", "", false},
        {"page info", "PageInfo", "true", "false", "", false},
        {"user switch", "UserSettings", "true", "false", "", false},
        {"weight", "MarkWeight", "MarkWeight050", "MarkWeight025", "", false},
        {"weight default", "MarkWeight", "MarkWeight025", "", "", true},
        {"package", "IncludeFilePackage", "true", "false", "", false},
        {"boolean texts that read alike", "Trim", "True", "false", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GPrefMemoryModule left;
        GPrefMemoryModule right;
        // Both sides get the same BleedChoice, so only the key of the case differs. An empty word
        // is stored as an empty text, not left missing.
        Store(left, "BleedChoice", std::string(c.bleedChoice));
        Store(right, "BleedChoice", std::string(c.bleedChoice));
        Store(left, c.key, std::string(c.left));
        Store(right, c.key, std::string(c.right));
        // Both operators are checked, so == and != must give opposite answers for every case.
        EXPECT_EQ(Settings(left) == Settings(right), c.equal);
        EXPECT_EQ(Settings(left) != Settings(right), !c.equal);
    }
}

TEST(FeatureConfigurationTest, OnlyThePageRangeIsOnAtFirst)
{
    GCPTFeatureConfiguration features;
    // Feature values 0 to 4 and 6 all start off, and cFeaturePageRange starts on.
    for (int feature = 0; feature <= 4; ++feature)
        EXPECT_FALSE(features.IsFeatureAvailable(static_cast<GCPTFeatureConfiguration::Feature>(feature)))
            << feature;
    EXPECT_TRUE(features.IsFeatureAvailable(GCPTFeatureConfiguration::cFeaturePageRange));
    EXPECT_FALSE(features.IsFeatureAvailable(static_cast<GCPTFeatureConfiguration::Feature>(6)));

    // Switching one feature on and another off changes only those two.
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeatureIncludeFilePackage, true);
    features.SetFeatureAvailable(GCPTFeatureConfiguration::cFeaturePageRange, false);
    EXPECT_TRUE(features.IsFeatureAvailable(GCPTFeatureConfiguration::cFeatureIncludeFilePackage));
    EXPECT_FALSE(features.IsFeatureAvailable(GCPTFeatureConfiguration::cFeaturePageRange));
}

} // namespace
