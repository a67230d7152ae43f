// The interface language: the nine codes in their order, and the choice from
// the user's preferred languages by their first two letters.
#include "GCVLocale.h"

#include "GASCIIEncoding.h"

#include "EncodingsEnvironment.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// The copy is made by length from the buffer's bytes, so it needs no terminator.
std::string Text(const GBuffer& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

// The codes are appended after what the table already holds. The two entries placed first stay
// first, which makes 2 + 9 = 11.
TEST(CVLocaleTest, CodesAreAppendedInTheirOrder)
{
    GTable<GBuffer> codes;
    codes.AddItem(GBuffer("xxXX"));
    codes.AddItem(GBuffer("yyYY"));
    GCVLocale::GetSupportedLangCodes(codes);
    ASSERT_EQ(codes.GetCount(), 11);
    std::vector<std::string> texts;
    for (const GBuffer& code : codes)
        texts.push_back(Text(code));
    EXPECT_EQ(texts, (std::vector<std::string> {"xxXX", "yyYY", "enUS", "deDE", "esES", "frFR", "itIT", "nlNL",
                         "jaJA", "plPL", "zhCN"}));
    // Each supported code is four characters, so the fifth is the terminator.
    for (const char* code : GCVLanguageCodes::sSupportedLanguage)
        EXPECT_EQ(code[4], '\0');
}

class CVLocaleLanguageTest : public testsupport::SandboxTest {};

TEST_F(CVLocaleLanguageTest, ChoosesTheFirstPreferredLanguageOnOffer)
{
    // The list is read comma by comma. The first entry whose first two letters, in any case, match
    // an offered code wins, so "nb,de-AT" gives deDE. A list with no match, or an empty one, falls
    // back to enUS.
    const struct {
        const char* languages;
        const char* chosen;
    } cases[] = {
        {"nb,de-AT", "deDE"},
        {"ja-JP", "jaJA"},
        {"en-GB", "enUS"},
        {"pt-BR,fr-CA", "frFR"},
        {"zh-Hant-TW", "zhCN"},
        {"zh-Hans", "zhCN"},
        {"PL", "plPL"},
        {"NL-be,it", "nlNL"},
        // Entries shorter than two letters are passed over.
        {"d,es-MX", "esES"},
        {"it-IT,en", "itIT"},
        {"ru,ko", "enUS"},
        {"", "enUS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages);
        fSandbox.SetEnv("OSTREL_LANGUAGES", c.languages);
        const GString chosen = GCVLocale::GetCurrentLanguage();
        // The chosen code is an ASCII-encoded string and is compared by its encoded bytes.
        EXPECT_EQ(chosen.GetEncoding(), GASCIIEncoding::GetInstance());
        EXPECT_EQ(Text(chosen.GetEncodedBuffer()), c.chosen);
    }
}

}  // namespace
