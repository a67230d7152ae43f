/*
 * Tests the file-type registry: lookups by extension, by creator and type codes, by user ID and by
 * descriptor; the types it makes for keys it does not know; the built-in set and its English texts
 * in the string pool; equality; and the optional hook that names types made on the fly. Each
 * fixture test runs against a registry freshly filled by Initialize and emptied by Finalize, so
 * every count starts at 44 and any type a lookup adds shows up in the count. Lookups by extension
 * or by codes make a new type when they miss, while the other lookups answer null.
 */
#include "GASCIIEncoding.h"
#include "GFileType.h"
#include "GFileTypeImp.h"
#include "GLngString.h"
#include "GMacRomanEncoding.h"
#include "GPlatformEncodingFactory.h"
#include "GStdSupport.h"
#include "GStringPool.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "GWinAnsiEncoding.h"
#include "PMacPlatformEncodingFactory.h"
#include "EncodingsEnvironment.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Converts a GString to UTF-8 for comparison with string literals.
std::string UTF8(const GString& text)
{
    return GStdSupport::ToStdString(text, GUTF8Encoding::GetInstance());
}

// The buffer's raw bytes as a string, for example a four-character creator code.
std::string Bytes(const GBuffer& bytes)
{
    return GStdSupport::ToStdString(bytes);
}

// The registry as the framework start-up leaves it, emptied again after
// each test (so a type left behind shows as a leak).
class FileTypeTest : public ::testing::Test {
protected:
    // The string pool is initialised first, because the registry's descriptors are texts
    // registered in it, as TextsAreRegisteredInEnglish checks.
    void SetUp() override
    {
        GStringPool::Initialize();
        GFileType::Initialize();
    }
    // Teardown runs in reverse order. Resetting the hook deletes whatever a test installed, as
    // HookNamesTypesMadeOnTheFly shows.
    void TearDown() override
    {
        GFileType::Finalize();
        GFileType::SetFileTypeImp(nullptr);
        GStringPool::Finalize();
    }
};

TEST_F(FileTypeTest, ExtensionLookupIgnoresCaseAndTakesTheFirstTypeRegistered)
{
    struct Case {
        const char* extension;
        const char* descriptor;
        const char* storedExtension;
        const char* creator;
        const char* type;
        uint32_t macCreator;
        uint32_t macType;
        int userID;
    };
    // Lookup ignores the case of the extension, while the stored extension is lower case. Each
    // numeric code holds the four bytes with the first one most significant.
    const Case cases[] = {
        {"pdf", "PDF Files", "pdf", "CARO", "PDF ", 0x4341524Fu, 0x50444620u, 1},
        {"PDF", "PDF Files", "pdf", "CARO", "PDF ", 0x4341524Fu, 0x50444620u, 1},
        {"Pdf", "PDF Files", "pdf", "CARO", "PDF ", 0x4341524Fu, 0x50444620u, 1},
        // Three types share "xml"; the plain one comes first.
        {"xml", "XML File", "xml", "????", "????", 0x3F3F3F3Fu, 0x3F3F3F3Fu, 26},
        {"XML", "XML File", "xml", "????", "????", 0x3F3F3F3Fu, 0x3F3F3F3Fu, 26},
        {"tmp", "Temporary File", "tmp", "????", "TEXT", 0x3F3F3F3Fu, 0x54455854u, 9},
        {"icm", "ICC Profile", "icm", "sync", "prof", 0x73796E63u, 0x70726F66u, 7},
        {"JobOptions", "Adobe PDF Settings", "joboptions", "DSTL", "JOpt", 0x4453544Cu, 0x4A4F7074u, 12},
        {"exe", "Executable Files", "exe", "????", "APPL", 0x3F3F3F3Fu, 0x4150504Cu, 10},
        {"ase", "Adobe Swatch Exchange", "ase", "ART5", "ASE ", 0x41525435u, 0x41534520u, 39},
        {"PrintSettings", "Adobe Print Settings", "printsettings", "????", "????", 0x3F3F3F3Fu, 0x3F3F3F3Fu,
            23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const GFileType* type = GFileType::GetFromExtension(GString(c.extension));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(UTF8(type->GetDescriptor()), c.descriptor);
        EXPECT_EQ(UTF8(type->GetExtension()), c.storedExtension);
        EXPECT_EQ(Bytes(type->GetCreator()), c.creator);
        EXPECT_EQ(Bytes(type->GetType()), c.type);
        EXPECT_EQ(type->GetMacCreator(), c.macCreator);
        EXPECT_EQ(type->GetMacType(), c.macType);
        EXPECT_EQ(type->GetUserID(), c.userID);
        // Looking the user ID up again gives back the very same object.
        EXPECT_EQ(GFileType::GetFromUserID(c.userID), type);
    }
    // Looking up only extensions that are already registered added no type.
    EXPECT_EQ(GFileType::GetFileTypeCount(), 44);
}

TEST_F(FileTypeTest, UnknownExtensionIsMadeOnceAndKeptInTheRegistry)
{
    // An unknown extension makes a new type, raising the count from 44 to 45. Later lookups in any
    // case find that type instead of making another.
    const GFileType* foo = GFileType::GetFromExtension(GString("Foo"));
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(GFileType::GetFileTypeCount(), 45);
    EXPECT_EQ(GFileType::GetFromExtension(GString("foo")), foo);
    EXPECT_EQ(GFileType::GetFromExtension(GString("FOO")), foo);
    EXPECT_EQ(GFileType::GetFileTypeCount(), 45);

    // The made type keeps the extension as it was first given, in mixed case.
    EXPECT_EQ(UTF8(foo->GetExtension()), "Foo");
    EXPECT_EQ(Bytes(foo->GetCreator()), "????");
    EXPECT_EQ(Bytes(foo->GetType()), "????");
    EXPECT_EQ(foo->GetUserID(), 0);
    EXPECT_EQ(foo->GetDescriptorID(), -1);
    EXPECT_TRUE(foo->GetDescriptor().IsEmpty());
    // Made types have user ID 0, and this is the only one in the registry.
    EXPECT_EQ(GFileType::GetFromUserID(0), foo);
}

TEST_F(FileTypeTest, AddedTypesNeverTakeOverAnExtension)
{
    // One type with its own descriptor text and one that takes its descriptor from string ID 7023.
    GFileType::AddFileType(GString("My Own PDF"), GString("PDF"), GBuffer("MINE"), GBuffer("MPDF"), 100);
    GFileType::AddFileType(7023, GString("mine"), GBuffer("MINE"), GBuffer("XML "), 101);

    // pdf still finds the built-in type, because an extension lookup takes the first type
    // registered for it.
    EXPECT_EQ(GFileType::GetFromExtension(GString("pdf"))->GetUserID(), 1);
    const GFileType* own = GFileType::GetFromUserID(100);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetDescriptorID(), -1);
    EXPECT_EQ(UTF8(own->GetDescriptor()), "My Own PDF");
    // "mine" was not registered before, so the added type is found for it in any case.
    EXPECT_EQ(GFileType::GetFromExtension(GString("MINE"))->GetUserID(), 101);
    // Its descriptor is the text registered under 7023.
    EXPECT_EQ(UTF8(GFileType::GetFromUserID(101)->GetDescriptor()), "XML File");
}

TEST_F(FileTypeTest, CreatorAndTypeLookupMatchesExactlyThenThroughWildcards)
{
    struct Case {
        const char* creator;
        const char* type;
        const char* extension;
        int userID; // 0: a new type made from the arguments
    };
    const Case cases[] = {
        {"XPR3", "XML ", "", 27},
        {"XPR3", "XML ", "xml", 27},
        // Second pass: the plain XML type has both codes "????" and is skipped.
        {"XPR3", "????", "xml", 27},
        // The extension is compared with its case.
        {"XPR3", "XML ", "XML", 0},
        // The first pass takes both wildcards as plain codes.
        {"????", "????", "", 23},
        {"????", "????", "xml", 26},
        {"????", "TEXT", "", 9},
        // A registered creator "????" matches any creator, so the
        // temporary file comes before the first "LMAN" type.
        {"LMAN", "????", "", 9},
        {"CARO", "TEXT", "", 9},
        {"LMAN", "????", "prst", 19},
        {"8BIM", "8BCO", "", 38},
        {"ABCD", "WXYZ", "abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.creator) + "/" + c.type + "/" + c.extension);
        const int countBefore = GFileType::GetFileTypeCount();
        const GFileType* type
            = GFileType::GetFromCreatorAndType(GBuffer(c.creator), GBuffer(c.type), GString(c.extension));
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->GetUserID(), c.userID);
        // A found type leaves the count unchanged. Otherwise a new type is made from the
        // arguments, with no descriptor.
        if (c.userID != 0) {
            EXPECT_EQ(GFileType::GetFileTypeCount(), countBefore);
            continue;
        }
        EXPECT_EQ(GFileType::GetFileTypeCount(), countBefore + 1);
        EXPECT_EQ(Bytes(type->GetCreator()), c.creator);
        EXPECT_EQ(Bytes(type->GetType()), c.type);
        EXPECT_EQ(UTF8(type->GetExtension()), c.extension);
        EXPECT_EQ(type->GetDescriptorID(), -1);
        EXPECT_TRUE(type->GetDescriptor().IsEmpty());
        // A second identical lookup finds the type just made instead of adding another.
        EXPECT_EQ(GFileType::GetFromCreatorAndType(GBuffer(c.creator), GBuffer(c.type), GString(c.extension)),
            type);
    }

    // The codes as numbers, the first character most significant.
    EXPECT_EQ(GFileType::GetFromCreatorAndType(0x58505233u, 0x584D4C20u, GString())->GetUserID(), 27);
    // A pdf lookup by numeric codes finds the same object as user ID 1.
    EXPECT_EQ(GFileType::GetFromCreatorAndType(0x4341524Fu, 0x50444620u, GString("pdf")),
        GFileType::GetFromUserID(1));
}

TEST_F(FileTypeTest, LookupsThatMakeNothingAnswerNull)
{
    struct Case {
        const char* what;
        const GFileType* found;
        int userID; // 0: null expected
    };
    // Every lookup runs while the array is built, before the loop checks them. ID 11 is the gap in
    // the built-in IDs and 46 lies past the last one. A three-byte code matches nothing.
    // Descriptor lookup respects case.
    const Case cases[] = {
        {"user id 9", GFileType::GetFromUserID(9), 9},
        {"user id 11", GFileType::GetFromUserID(11), 0},
        {"user id 46", GFileType::GetFromUserID(46), 0},
        {"creator 8BIM", GFileType::GetFromCreator(GBuffer("8BIM")), 37},
        {"creator zzzz", GFileType::GetFromCreator(GBuffer("zzzz")), 0},
        {"type prof", GFileType::GetFromType(GBuffer("prof")), 6},
        {"type pro", GFileType::GetFromType(GBuffer("pro")), 0},
        {"descriptor ICC Profile", GFileType::GetFromDescriptor(GString("ICC Profile")), 6},
        {"descriptor XML File", GFileType::GetFromDescriptor(GString("XML File")), 26},
        {"descriptor icc profile", GFileType::GetFromDescriptor(GString("icc profile")), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.userID == 0) {
            EXPECT_EQ(c.found, nullptr);
        } else {
            ASSERT_NE(c.found, nullptr);
            EXPECT_EQ(c.found->GetUserID(), c.userID);
        }
    }
    EXPECT_EQ(
        UTF8(GFileType::GetFromUserID(GFileType::cTemporaryFileUserID)->GetDescriptor()), "Temporary File");
    // None of these lookups made a type.
    EXPECT_EQ(GFileType::GetFileTypeCount(), 44);
}

TEST_F(FileTypeTest, BuiltInTypesHaveDistinctUserIDsAndRegisteredDescriptors)
{
    std::set<int> userIDs;
    // Each built-in type must have a user ID not seen before, a descriptor and four-byte codes.
    for (int i = 0; i < GFileType::GetFileTypeCount(); ++i) {
        const GFileType* type = GFileType::GetFileTypeAt(i);
        SCOPED_TRACE(UTF8(type->GetExtension()));
        EXPECT_TRUE(userIDs.insert(type->GetUserID()).second);
        EXPECT_FALSE(type->GetDescriptor().IsEmpty());
        EXPECT_EQ(type->GetCreator().GetLength(), 4);
        EXPECT_EQ(type->GetType().GetLength(), 4);
    }
    std::set<int> expected;
    // IDs 1 to 45 without 11 give the 44 built-in types.
    for (int id = 1; id <= 45; ++id) {
        if (id != 11)
            expected.insert(id);
    }
    EXPECT_EQ(userIDs, expected);
}

TEST_F(FileTypeTest, TextsAreRegisteredInEnglish)
{
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {7000, "PDF Files"},
        {7006, "Temporary File"},
        {7009, "QuarkXPress PDF Export Options"},
        {7023, "XML File"},
        {7200, "Undefined"},
        {7203, "Portable Document Format (PDF)"},
        {7220, "Not Implemented (previously: Mac Resource Fork)"},
        {7223, "XML"},
        {7231, "Comma Separated Values"},
        {7234, "Adobe Swatch Exchange"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        GString text;
        // The English text is registered under the locale "enUS".
        EXPECT_TRUE(GStringPool::GetString(GString("enUS"), c.id, text));
        EXPECT_EQ(UTF8(text), c.text);
    }

    int registered = 0;
    for (int first : {7000, 7200}) {
        for (int id = first; id < first + 40; ++id) {
            GString text;
            // The unused IDs in the two ranges are 7021, 7224 to 7227 and 7030 to 7199. That
            // leaves 40 - 1 - 10 = 29 in the first range and 40 - 4 = 36 in the second, 65 in all.
            const bool unused = id == 7021 || (id >= 7224 && id <= 7227) || (id >= 7030 && id < 7200);
            EXPECT_EQ(GStringPool::GetString(id, text), !unused) << id;
            registered += unused ? 0 : 1;
        }
    }
    EXPECT_EQ(registered, 65);
}

TEST_F(FileTypeTest, FinalizeEmptiesTheRegistryAndInitializeRefillsIt)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const GFileType* temporary = GFileType::GetFromUserID(9);
        // Sets a default that is not the one Initialize picks, so the round after Finalize shows
        // the default was reset.
        GFileType::SetDefault(temporary);
        EXPECT_EQ(GFileType::GetDefault(), temporary);
        // Adds a 45th type, which Finalize must also destroy.
        GFileType::GetFromExtension(GString("made-on-the-fly"));
        EXPECT_EQ(GFileType::GetFileTypeCount(), 45);

        GFileType::Finalize();
        EXPECT_EQ(GFileType::GetFileTypeCount(), 0);
        EXPECT_EQ(GFileType::GetFromUserID(9), nullptr);
        // The default set above was destroyed with the registry.
        EXPECT_EQ(GFileType::GetDefault(), nullptr);
        // The texts stay.
        EXPECT_EQ(UTF8(GStringPool::GetString(7006)), "Temporary File");

        GFileType::Initialize();
        EXPECT_EQ(GFileType::GetFileTypeCount(), 44);
        ASSERT_NE(GFileType::GetDefault(), nullptr);
        // After Initialize, the default is the type with user ID 1.
        EXPECT_EQ(GFileType::GetDefault()->GetUserID(), 1);
        EXPECT_EQ(GFileType::GetFromExtension(GString("xml"))->GetUserID(), 26);
        // Re-registering the texts left them as they were.
        EXPECT_EQ(UTF8(GStringPool::GetString(7006)), "Temporary File");
    }
}

// A plain test without the fixture: the registry was never initialised here, or a fixture's
// teardown emptied it, so nothing is registered.
TEST(FileTypeRegistryTest, EmptyRegistryHasNoDefault)
{
    EXPECT_EQ(GFileType::GetFileTypeCount(), 0);
    EXPECT_EQ(GFileType::GetDefault(), nullptr);
    EXPECT_EQ(GFileType::GetFromUserID(9), nullptr);
}

TEST_F(FileTypeTest, EqualityIgnoresTheCaseOfTheExtensionOnly)
{
    const GFileType base(7000, GString("pdf"), GBuffer("CARO"), GBuffer("PDF "), 1);
    struct Case {
        const char* what;
        GFileType other;
        bool equal;
    };
    // Only the extension is compared ignoring case. Creator codes are compared with case, and a
    // descriptor given as text differs from one given by ID even when the visible text is the
    // same.
    const Case cases[] = {
        {"same", GFileType(7000, GString("pdf"), GBuffer("CARO"), GBuffer("PDF "), 1), true},
        {"extension case", GFileType(7000, GString("PDF"), GBuffer("CARO"), GBuffer("PDF "), 1), true},
        {"extension", GFileType(7000, GString("pdfx"), GBuffer("CARO"), GBuffer("PDF "), 1), false},
        {"creator case", GFileType(7000, GString("pdf"), GBuffer("caro"), GBuffer("PDF "), 1), false},
        {"type", GFileType(7000, GString("pdf"), GBuffer("CARO"), GBuffer("PDFX"), 1), false},
        {"descriptor id", GFileType(7001, GString("pdf"), GBuffer("CARO"), GBuffer("PDF "), 1), false},
        {"user id", GFileType(7000, GString("pdf"), GBuffer("CARO"), GBuffer("PDF "), 2), false},
        // The same visible descriptor, but as own text.
        {"own descriptor",
            GFileType(GString("PDF Files"), GString("pdf"), GBuffer("CARO"), GBuffer("PDF "), 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(base == c.other, c.equal);
        EXPECT_EQ(base != c.other, !c.equal);
    }

    GFileType copy(GString("Mine"), GString("x"), GBuffer("AAAA"), GBuffer("BBBB"), 7);
    // Set copies every field, including the descriptor ID, which replaces the copy's own text.
    copy.Set(base);
    EXPECT_TRUE(copy == base);
    EXPECT_EQ(UTF8(copy.GetDescriptor()), "PDF Files");
    EXPECT_EQ(copy.GetDescriptorID(), 7000);
}

TEST_F(FileTypeTest, DescriptorAsLocalisedMessage)
{
    GLngString message;
    GFileType::GetFromUserID(1)->GetDescriptor(message);
    // A built-in type gives its string ID, which can be looked up in the string pool.
    EXPECT_EQ(message.GetStringID(), 7000);
    EXPECT_EQ(UTF8(message.GetReadableString()), "PDF Files");

    GFileType own(GString("Own Kind"), GString("own"), GBuffer("OWN "), GBuffer("OWN "), 0);
    own.GetDescriptor(message);
    // A type with its own text gives string ID 0 and carries the text itself.
    EXPECT_EQ(message.GetStringID(), 0);
    EXPECT_EQ(UTF8(message.GetReadableString()), "Own Kind");
}

TEST_F(FileTypeTest, ShortCodesReadOnlyTheirOwnBytes)
{
    // Borrowed bytes whose length stops before "CD": the number must not
    // take them in.
    static const char cBytes[] = "ABCD";
    GBuffer shortCode;
    shortCode.SetFromStatic(cBytes, 2, 2);
    const GFileType type(shortCode, GBuffer(), GString("x"));
    // "AB" fills the two top bytes, 0x41 and 0x42, and the missing bytes stay zero. An empty type
    // code gives 0.
    EXPECT_EQ(type.GetMacCreator(), 0x41420000u);
    EXPECT_EQ(type.GetMacType(), 0u);
}

// A hook that records what it is asked and tells when it is destroyed.
class RecordingImp : public GFileTypeImp {
public:
    // Keeps a reference to the caller's counter, so the counter must outlive the hook.
    explicit RecordingImp(int& destroyed)
        : fDestroyed(destroyed)
    {
    }
    ~RecordingImp() override { ++fDestroyed; }

    void GetDescriptorForExtension(const GString& extension, GString& descriptor) override
    {
        // Names a type by its extension, so a test can tell which call was made.
        descriptor = GString(("Kind " + UTF8(extension)).c_str());
    }
    void GetDescriptorForCreatorAndType(uint32_t creator, uint32_t type, GString& descriptor) override
    {
        fCreator = creator;
        fType = type;
        descriptor = GString("By codes");
    }

    // The codes of the last creator-and-type request, kept for the test to read back.
    uint32_t fCreator = 0;
    uint32_t fType = 0;

private:
    int& fDestroyed;
};

TEST_F(FileTypeTest, HookNamesTypesMadeOnTheFly)
{
    int destroyed = 0;
    // The registry takes ownership: it deletes the hook when another one replaces it or when it is
    // reset to null.
    RecordingImp* imp = new RecordingImp(destroyed);
    GFileType::SetFileTypeImp(imp);

    EXPECT_EQ(UTF8(GFileType::GetFromExtension(GString("foo"))->GetDescriptor()), "Kind foo");
    const GFileType* byCodes = GFileType::GetFromCreatorAndType(GBuffer("ABCD"), GBuffer("WXYZ"), GString());
    EXPECT_EQ(UTF8(byCodes->GetDescriptor()), "By codes");
    // The codes reach the hook as numbers, "ABCD" as 0x41424344.
    EXPECT_EQ(imp->fCreator, 0x41424344u);
    EXPECT_EQ(imp->fType, 0x5758595Au);
    // Built-in types keep their own descriptors.
    EXPECT_EQ(UTF8(GFileType::GetFromExtension(GString("pdf"))->GetDescriptor()), "PDF Files");

    // Installing the same hook again keeps it alive.
    GFileType::SetFileTypeImp(imp);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(UTF8(GFileType::GetFromExtension(GString("bar"))->GetDescriptor()), "Kind bar");

    int otherDestroyed = 0;
    // Installing a different hook deletes the previous one.
    GFileType::SetFileTypeImp(new RecordingImp(otherDestroyed));
    EXPECT_EQ(destroyed, 1);
    GFileType::SetFileTypeImp(nullptr);
    EXPECT_EQ(otherDestroyed, 1);
    // Without a hook, a type made on the fly has an empty descriptor.
    EXPECT_TRUE(GFileType::GetFromExtension(GString("baz"))->GetDescriptor().IsEmpty());
}

} // namespace
