/*
 * Tests the file-system implementation's permission, ownership, lock, hidden, date and file-type
 * operations on a real sandbox folder. Each test starts from a file, a folder and a symbolic link
 * to the file. In the calls shown, the plain forms act on a link's target while the Alias forms
 * act on the item named. Lock flags, creation dates and type codes need user extended attributes,
 * so tests that depend on them skip or stop early when the fixture reports them unsupported.
 */
#include "MacFileSystemTestSupport.h"

#include "GDateTime.h"
#include "GFileType.h"
#include "PMacFileSystemImp.h"
#include "PMacFileSystemImpCocoa.h"

#include <ctime>

#include <unistd.h>

using namespace macfstest;

namespace {

using Imp = PMacFileSystemImp;
using Cocoa = PMacFileSystemImpCocoa;

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new EncodingsEnvironment);

const unsigned int cCodeLMAN = 0x4C4D414E;
const unsigned int cCodeTEXT = 0x54455854;

// Packs four characters big-endian into one code, the first character in the high byte; e.g.
// Code("PICT") has 'P' in bits 24 to 31. The text must have at least four readable bytes.
unsigned int Code(const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    return (unsigned(bytes[0]) << 24) | (unsigned(bytes[1]) << 16) | (unsigned(bytes[2]) << 8) | bytes[3];
}

// The same four characters as raw bytes, the form that AddFileType and the GFileType constructor
// take.
GBuffer CodeBytes(const char* text)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(text), 4);
}

// A file, a folder and a link to the file; types registered here go with
// the test.
class FileSystemAttributesTest : public RealSandboxTest {
protected:
    FileSystemAttributesTest()
    {
        MakeFile("file.txt", "contents");
        MakeFolder("folder");
        MakeLink("link", "file.txt");
    }
    // Calls GFileType::Finalize so types a test registered do not carry over into later tests.
    ~FileSystemAttributesTest() override { GFileType::Finalize(); }

    void SetMode(const std::string& relative, mode_t mode)
    {
        // ASSERT in a void helper only returns from the helper; the calling test goes on.
        ASSERT_EQ(::chmod(Path(relative).c_str(), mode), 0);
    }
    void Unlock(const std::string& relative) { Cocoa::SetAliasObjectLocked(G(relative), false); }
};

TEST_F(FileSystemAttributesTest, SetPermissionsChangesOnlyTheNamedClasses)
{
    // The type is a class mask, as traced from the rows: 1 owner, 2 group, 4 others, so 7 is all
    // three and 6 is group plus others; 8 is the class the current user falls in, and 0 changes
    // nothing. E.g. 0755 with type 1, read and write but no execute, becomes 0655.
    const struct {
        mode_t start;
        int type;
        bool read, write, execute;
        mode_t expected;
    } cases[] = {
        {0755, 7, true, true, false, 0666},
        {0755, 1, true, true, false, 0655},
        {0644, 4, true, true, true, 0647},
        {0640, 2, false, false, false, 0600},
        {0644, 6, true, false, true, 0655},
        // Bits above the classes stay.
        {02755, 1, true, false, false, 02455},
        // The owner is the current user here.
        {0777, 8, true, false, false, 0477},
        {0000, 0, true, true, true, 0000},
    };
    for (const auto& c : cases) {
        // Prints the starting mode in octal, so a failure names the row as it is written in the
        // table.
        SCOPED_TRACE(::testing::Message() << std::oct << c.start << " type " << c.type);
        SetMode("file.txt", c.start);
        Imp::SetAliasPermissions(G("file.txt"), c.type, c.read, c.write, c.execute);
        EXPECT_EQ(ModeOf(Path("file.txt")), c.expected);
    }
    // Through a link the target changes.
    SetMode("file.txt", 0600);
    // Mask 4 on 0600, given through the link, turns on read for others on file.txt, giving 0604.
    Imp::SetPermissions(G("link"), 4, true, false, false);
    EXPECT_EQ(ModeOf(Path("file.txt")), 0604u);
}

TEST_F(FileSystemAttributesTest, TheCurrentUserIsTheClassThatAppliesToTheItem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving items to other users needs root";
    // Ids chosen to differ from the current user, so the file's owner or group no longer matches
    // the caller.
    const uid_t otherUser = 54321;
    const gid_t otherGroup = 54321;
    // From 0777 with read and execute kept and write cleared: owning the file gives 0577, matching
    // only the group gives 0757, matching neither gives 0775.
    const struct {
        uid_t owner;
        gid_t group;
        mode_t expected; // from 0777, the current user's class losing write
    } cases[] = {
        {::geteuid(), otherGroup, 0577},
        {otherUser, ::getegid(), 0757},
        {otherUser, otherGroup, 0775},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_EQ(::chown(Path("file.txt").c_str(), c.owner, c.group), 0);
        SetMode("file.txt", 0777);
        Imp::SetAliasPermissions(G("file.txt"), 8, true, false, true);
        EXPECT_EQ(ModeOf(Path("file.txt")), c.expected);
        // CheckAliasIfOwner is true only in the row where the file belongs to the current user.
        EXPECT_EQ(Imp::CheckAliasIfOwner(G("file.txt")), c.owner == ::geteuid());
    }
}

TEST_F(FileSystemAttributesTest, GetPermissionsAnswersForOneClassOrTheCurrentUser)
{
    // 0614 is owner rw-, group --x, others r--, one class per row below.
    SetMode("file.txt", 0614);
    const struct {
        int type;
        bool read, write, execute;
    } cases[] = {
        {1, true, true, false},
        {2, false, false, true},
        {4, true, false, false},
        // Several classes have no single answer.
        {3, false, false, false},
        {7, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The outputs start as the opposite of the expected answer, so a call that leaves them
        // unwritten fails.
        bool read = !c.read;
        bool write = !c.write;
        bool execute = !c.execute;
        Imp::GetPermissions(G("link"), c.type, &read, &write, &execute);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(write, c.write);
        EXPECT_EQ(execute, c.execute);
    }
    bool read = false;
    // Type 8 resolves to the owner here, whose bits include read.
    Imp::GetAliasPermissions(G("file.txt"), 8, &read, nullptr, nullptr);
    EXPECT_TRUE(read);
    // Only the answers asked for are written.
    Imp::GetAliasPermissions(G("file.txt"), 3, nullptr, nullptr, nullptr);
}

TEST_F(FileSystemAttributesTest, CopyPermissionsOwnerAndGroup)
{
    MakeFile("other", "");
    SetMode("file.txt", 0604);
    SetMode("other", 0600);
    Imp::CopyPermissions(G("link"), G("other"));
    EXPECT_EQ(ModeOf(Path("other")), 0604u);
    SetMode("file.txt", 0640);
    Imp::CopyAliasPermissions(G("file.txt"), G("other"));
    EXPECT_EQ(ModeOf(Path("other")), 0640u);

    // Both start at -1, so a call that writes nothing is caught.
    int owner = -1;
    int group = -1;
    Imp::GetOwnerAndGroup(G("link"), owner, group);
    EXPECT_EQ(owner, static_cast<int>(::geteuid()));
    EXPECT_EQ(group, static_cast<int>(::getegid()));
    Imp::SetOwnerAndGroup(G("link"), owner, group);
    EXPECT_TRUE(Imp::CheckIfOwner(G("link")));
    EXPECT_EQ(ThrownID([&] { Imp::CheckIfOwner(G("missing")); }), Imp::cAccessDeniedExceptionID);
    // The alias form reports a missing item with a different numeric id from the link-following
    // form.
    EXPECT_EQ(ThrownID([&] { Imp::CheckAliasIfOwner(G("missing")); }), 40074);
}

TEST_F(FileSystemAttributesTest, LockStatesOfTheItemAndOfItsTarget)
{
    if (!fAttributesSupported)
        GTEST_SKIP() << "no lock flags on this file system";
    EXPECT_EQ(Imp::GetObjectLocked(G("file.txt")), Imp::cNotLocked);
    Imp::SetObjectLocked(G("link"), true);
    EXPECT_EQ(Imp::GetAliasObjectLocked(G("file.txt")), Imp::cObjectLocked);
    EXPECT_EQ(Imp::GetObjectLocked(G("link")), Imp::cObjectLocked);
    // The link itself carries no flag.
    EXPECT_EQ(Imp::GetAliasObjectLocked(G("link")), Imp::cNotLocked);
    // FileInUse reports true while the target is locked, although no process has the file open.
    EXPECT_TRUE(Imp::FileInUse(G("link")));
    Imp::SetAliasObjectLocked(G("file.txt"), false);
    EXPECT_EQ(Imp::GetObjectLocked(G("link")), Imp::cNotLocked);
    // Nobody else holds the file.
    EXPECT_FALSE(Imp::FileInUse(G("link")));
}

TEST_F(FileSystemAttributesTest, ReadOnlyMeansLockedAndWritableUndoesIt)
{
    if (!fAttributesSupported)
        GTEST_SKIP() << "no lock flags on this file system";
    // Starting from 0644 makes the effect on the write bits visible: read-only turns it into 0444.
    SetMode("file.txt", 0644);
    EXPECT_TRUE(Imp::IsWritable(G("link")));
    Imp::SetWritable(G("link"), false);
    EXPECT_FALSE(Imp::IsWritable(G("link")));
    EXPECT_EQ(Imp::GetObjectLocked(G("file.txt")), Imp::cObjectLocked);
    EXPECT_EQ(ModeOf(Path("file.txt")), 0444u);

    // Undoing read-only clears the lock and restores the write bits, 0444 back to 0644.
    Imp::SetWritable(G("link"), true);
    EXPECT_EQ(Imp::GetObjectLocked(G("file.txt")), Imp::cNotLocked);
    EXPECT_TRUE(Imp::IsWritable(G("file.txt")));
    if (::geteuid() != 0) {
        // Root may write whatever the mode says, so it never needs the bit.
        EXPECT_EQ(ModeOf(Path("file.txt")), 0644u);
    }
}

TEST_F(FileSystemAttributesTest, HiddenByNameOrByFlag)
{
    MakeFile(".profile", "");
    MakeFile(".x", "");
    MakeFile("plain", "");
    const struct {
        const char* name;
        bool flag;
        bool hidden;
    } cases[] = {
        {".profile", false, true},
        {".x", false, true},
        {"plain", false, false},
        {"plain", true, true},
        {"folder", true, true},
        {"folder", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.flag ? " flagged" : ""));
        // Rows that set the flag are skipped without lock flags; rows that clear it still run,
        // since a dot name is hidden without any flag.
        if (c.flag && !fAttributesSupported)
            continue;
        // Clearing the flag on a dot-named file still leaves it hidden, because the name alone
        // decides then.
        Imp::SetHidden(G(c.name), c.flag);
        EXPECT_EQ(Imp::IsHidden(G(c.name)), c.hidden);
    }
}

TEST_F(FileSystemAttributesTest, DatesRoundTripToTheSecond)
{
    // Argument order is day, month, year, hour, minute, second; the check against timegm shows the
    // value is taken as UTC.
    const GDateTime value(15, 7, 2021, 10, 20, 30, true);
    Imp::SetModificationDateTime(G("link"), value);
    struct stat info;
    ASSERT_EQ(::stat(Path("file.txt").c_str(), &info), 0);
    struct tm fields = {};
    // 121 is 2021 minus 1900 and 6 is July counted from 0; timegm reads the fields as UTC.
    fields.tm_year = 121;
    fields.tm_mon = 6;
    fields.tm_mday = 15;
    fields.tm_hour = 10;
    fields.tm_min = 20;
    fields.tm_sec = 30;
    EXPECT_EQ(info.st_mtime, ::timegm(&fields));

    GDateTime read;
    if (fAttributesSupported) {
        Imp::SetCreationDateTime(G("file.txt"), value);
        Imp::GetCreationDateTime(G("file.txt"), read);
        GDateTime modified;
        Imp::GetModificationDateTime(G("file.txt"), modified);
        // The modification date was set through the link to the same value, so both dates must now
        // match.
        EXPECT_EQ(read, modified);
    }
    // A missing item raises the date-query id, not a not-found code.
    EXPECT_EQ(ThrownID([&] { Imp::GetModificationDateTime(G("missing"), read); }),
        Cocoa::cDateTimeQueryFailedExceptionID);
}

TEST_F(FileSystemAttributesTest, FileTypesFromCodesOrExtension)
{
    // Registers a text type and a picture type so the extension lookup and the code lookup each
    // have a candidate.
    GFileType::AddFileType(GString("Text"), GString("txt"), CodeBytes("ttxt"), CodeBytes("TEXT"), 5);
    GFileType::AddFileType(GString("Picture"), GString("pic"), CodeBytes("PICT"), CodeBytes("PICT"), 6);
    const GFileType* text = GFileType::GetFromExtension(GString("txt"));
    ASSERT_NE(text, nullptr);

    // Nothing there: the extension decides.
    EXPECT_EQ(Imp::GetFileTypePtr(G("none.txt")), text);
    // No codes, or the generic text codes: the extension decides too.
    EXPECT_EQ(Imp::GetFileTypePtr(G("file.txt")), text);
    if (!fAttributesSupported)
        return;
    Cocoa::SetMacCreatorAndType(G("file.txt"), cCodeLMAN, cCodeTEXT);
    // The generic text codes lose to the extension, so the text type is still found.
    EXPECT_EQ(Imp::GetFileTypePtr(G("file.txt")), text);
    // Distinct codes win over the .txt extension, and the picture type comes back.
    Cocoa::SetMacCreatorAndType(G("file.txt"), Code("PICT"), Code("PICT"));
    const GFileType* found = Imp::GetFileTypePtr(G("file.txt"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetMacType(), Code("PICT"));
}

TEST_F(FileSystemAttributesTest, SetFileTypeRenamesOrSetsCodes)
{
    if (!fAttributesSupported)
        GTEST_SKIP() << "no type codes on this file system";
    const GFileType type(GString("Picture"), GString("pic"), CodeBytes("PICT"), CodeBytes("PICT"), 6);
    GPathName path = G("link");
    // true renames the file to the type's extension; false, further down, writes the codes and
    // keeps the name.
    Imp::SetFileType(path, type, true);
    // The link's target is renamed, and the caller's path follows.
    EXPECT_EQ(Native(path), Path("file.pic"));
    EXPECT_EQ(testsupport::ReadFile(Path("file.pic")), "contents");
    unsigned int creator = 0;
    unsigned int code = 0;
    Cocoa::GetMacCreatorAndType(path, creator, code);
    EXPECT_EQ(code, Code("PICT"));

    MakeFile("keep.txt", "");
    GPathName kept = G("keep.txt");
    Imp::SetFileType(kept, type, false);
    EXPECT_EQ(Native(kept), Path("keep.txt"));
    Cocoa::GetMacCreatorAndType(kept, creator, code);
    // With renaming off, the codes are written: the creator reads back as the type's creator
    // bytes.
    EXPECT_EQ(creator, Code("PICT"));

    GPathName folder = G("folder");
    // A folder takes no file type and throws the directory id.
    EXPECT_EQ(ThrownID([&] { Imp::SetFileType(folder, type, false); }), Imp::cIsDirectoryExceptionID);
}

TEST_F(FileSystemAttributesTest, BeingCopiedByTypeCode)
{
    if (!fAttributesSupported)
        GTEST_SKIP() << "no type codes on this file system";
    // 'bzy?' and 'bzy ' count as being copied while 'bzy@' does not; 'brok' counts with either
    // creator; 'TEXT' does not count.
    const struct {
        const char* creator;
        const char* type;
        bool busy;
    } cases[] = {
        {"abcd", "bzy?", true},
        {"abcd", "bzy ", true},
        {"abcd", "bzy@", false},
        {"abcd", "brok", true},
        {"MACS", "brok", true},
        {"abcd", "TEXT", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Cocoa::SetMacCreatorAndType(G("file.txt"), Code(c.creator), Code(c.type));
        EXPECT_EQ(Imp::IsBeingCopied(G("file.txt")), c.busy);
    }
}

} // namespace
