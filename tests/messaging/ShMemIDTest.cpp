/*
 * Checks the identifiers that name shared objects: the fixed kind prefixes, which bytes an
 * identifier may hold when given as C text, a raw buffer or a string converted to ASCII, joining
 * identifiers end to end, and the table of special identifiers that is filled only between
 * Initialize and Finalize. The framework environment registered below is brought up once before
 * any test runs.
 */
#include "GIPPrefix.h"
#include "GOCLShMemID.h"
#include "SharedMemoryTestSupport.h"

#include "GException.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "PathProbes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::ThrownID;

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new shmtest::FrameworkEnvironment);

// Reads an identifier back through its conversion to a byte buffer, using the buffer's explicit
// length so that an empty identifier gives an empty string.
std::string Text(const GShMemID& id)
{
    const GBuffer& bytes = id;
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

TEST(ShMemIDTest, PrefixesOfTheKindsAndNothingOutsideTheTable)
{
    EXPECT_STREQ(GIPPrefix::GetPrefix(GIPPrefix::cDefault), "BrvDef");
    EXPECT_STREQ(GIPPrefix::GetPrefix(GIPPrefix::cMutex), "BrvMtx");
    EXPECT_STREQ(GIPPrefix::GetPrefix(GIPPrefix::cSharedData), "BrvShD");
    EXPECT_STREQ(GIPPrefix::GetPrefix(GIPPrefix::cSharedLock), "BrvShL");
    // Kinds outside the four listed, here 4 and -1, yield a null pointer rather than text.
    EXPECT_EQ(GIPPrefix::GetPrefix(static_cast<GIPPrefix::ID>(4)), nullptr);
    EXPECT_EQ(GIPPrefix::GetPrefix(static_cast<GIPPrefix::ID>(-1)), nullptr);
}

TEST(ShMemIDTest, OnlyLettersDigitsAndUnderscoreMakeAnIdentifier)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},
        {"ab_09XZ", true},
        {"GIPC_PP", true},
        {"ab-c", false},
        {"a b", false},
        {"a.b", false},
        {"/x", false},
        {"-5", false},
        {"tab\there", false},
        {"caf\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Form 0 builds from C text and form 1 from a buffer, so both constructors must accept and
        // reject exactly the same cases.
        for (int form = 0; form < 2; ++form) {
            try {
                const GShMemID id = form == 0 ? GShMemID(c.text) : GShMemID(GBuffer(c.text));
                EXPECT_TRUE(c.valid);
                EXPECT_EQ(Text(id), c.text);
                // The empty text is accepted, and it is the only case that gives an empty
                // identifier.
                EXPECT_EQ(id.IsEmpty(), *c.text == '\0');
            } catch (const GException& e) {
                EXPECT_FALSE(c.valid);
                // Every rejected case, from a blank or hyphen to the two bytes of a non-ASCII
                // letter, raises the same exception ID.
                EXPECT_EQ(e.GetExceptionID(), 40162);
            }
        }
    }
}

TEST(ShMemIDTest, TextsMustSurviveTheWayThroughASCII)
{
    EXPECT_EQ(Text(GShMemID(GString("Queue1"))), "Queue1");
    // A positive number converts to its decimal digits, which are valid identifier characters.
    EXPECT_EQ(Text(GShMemID(GString(12345))), "12345");
    // An e with an acute accent has no ASCII form.
    EXPECT_EQ(ThrownID([] { GShMemID id(GString("caf\xC3\xA9", GUTF8Encoding::GetInstance())); }), 40162);
    // Negative numbers cannot name objects.
    EXPECT_EQ(ThrownID([] { GShMemID id(GString(-5)); }), 40162);
}

TEST(ShMemIDTest, IdentifiersJoinWithoutASeparator)
{
    // Parts join with nothing between them: P, 12345, MQ and 77 give P12345MQ77.
    GShMemID queue = GShMemID("P") + GShMemID(GString(12345)) + GShMemID("MQ") + GShMemID(GString(77));
    EXPECT_EQ(Text(queue), "P12345MQ77");
    queue += GShMemID("_x");
    EXPECT_EQ(Text(queue), "P12345MQ77_x");
    EXPECT_EQ(Text(GShMemID() + GShMemID()), "");
}

TEST(ShMemIDTest, SpecialIdentifiersLiveBetweenInitializeAndFinalize)
{
    EXPECT_TRUE(GShMemID::GetSpecialID(4).IsEmpty());
    EXPECT_TRUE(GShMemID::GetSpecialID(201).IsEmpty()) << "nothing before Initialize";

    GShMemID::Initialize();
    const struct {
        int key;
        const char* id;
    } entries[] = {{1, "P"}, {2, "G"}, {3, "M"}, {101, "MQ"}, {102, "PS"}, {201, "GIPC"}, {202, "GIPCTest"}, {4, ""},
        {-1, ""}};
    // Keys absent from the table, such as 4 and -1, yield an empty identifier instead of throwing.
    for (const auto& e : entries)
        EXPECT_EQ(Text(GShMemID::GetSpecialID(e.key)), e.id) << e.key;
    GShMemID::Finalize();

    EXPECT_TRUE(GShMemID::GetSpecialID(201).IsEmpty()) << "nothing after Finalize";
    // A second round fills the table again.
    GShMemID::Initialize();
    EXPECT_EQ(Text(GShMemID::GetSpecialID(202)), "GIPCTest");
    GShMemID::Finalize();
}

} // namespace
