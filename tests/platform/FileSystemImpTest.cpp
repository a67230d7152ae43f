/*
 * Exercises PMacFileSystemImp on a real sandbox folder that the fixture fills with a file, a
 * folder, links to both, a dangling link and a link loop before each test. The tests cover
 * existence and kind checks, alias resolution, creation with missing parents, umask modes, typed
 * creation, removal, lock handling, unlink and FSRef lookup. G names an item inside the sandbox,
 * Path gives its native path, and ThrownID runs a lambda and yields the id it threw, or 0.
 * Together they let one table row check both a return value and an error.
 */
#include "MacFileSystemTestSupport.h"

#include "GFileType.h"
#include "PMacFileSystemImp.h"
#include "PMacFileSystemImpCocoa.h"

#include <CarbonCore/Files.h>

#include <cerrno>

using namespace macfstest;

namespace {

using Imp = PMacFileSystemImp;
using Cocoa = PMacFileSystemImpCocoa;

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new EncodingsEnvironment);

const int32_t cDuplicate = Imp::cDuplicateFileExceptionID;
const int32_t cNotFound = Imp::cFileNotFoundExceptionID;
const int32_t cDenied = Imp::cAccessDeniedExceptionID;
const int32_t cIsDirectory = Imp::cIsDirectoryExceptionID;
const int32_t cNotAFolder = Imp::cNotAFolderExceptionID;
// No named constant is used here; the value equals the id that the error map gives code -47.
const int32_t cNotEmpty = 40014;
const int32_t cInvalidPath = GPathName::cInvalidPathID;

// Copies exactly four bytes and drops the terminator, so the text must have at least four
// characters; "PDF " keeps its trailing space to reach four.
GBuffer Code(const char* text)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(text), 4);
}

// A file, a folder with an item, links to both, a dangling link and a
// two-link loop.
class FileSystemImpTest : public RealSandboxTest {
protected:
    // The dangling link targets a name that is never created, and loopA and loopB point at each
    // other, so neither link can be resolved.
    FileSystemImpTest()
    {
        MakeFile("file", "contents");
        MakeFolder("folder");
        MakeFile("folder/inner", "inner");
        MakeLink("fileLink", "file");
        MakeLink("folderLink", "folder");
        MakeLink("dangling", "gone");
        MakeLink("loopA", "loopB");
        MakeLink("loopB", "loopA");
    }

    // Locks an item; false when the file system keeps no lock flags.
    bool Lock(const std::string& relative)
    {
        // Without lock flags, callers such as the lock test skip instead of failing.
        if (!fAttributesSupported)
            return false;
        Cocoa::SetAliasObjectLocked(G(relative), true);
        // Reads the flag back, so the result tells whether the lock actually took effect.
        return Cocoa::GetFileLockStatus(G(relative));
    }
};

// A link reports the kind of its target, but a link whose target cannot be resolved still counts
// as a file because the link itself exists. A path through folderLink resolves into the folder,
// and nothing exists below a plain file.
TEST_F(FileSystemImpTest, ExistenceKindAndAliasesOfItems)
{
    const struct {
        const char* name;
        bool fileExists;
        bool folderExists;
        bool isAlias;
    } cases[] = {
        {"file", true, false, false},
        {"folder", false, true, false},
        {"fileLink", true, false, true},
        {"folderLink", false, true, true},
        // The alias file is there although its target is not.
        {"dangling", true, false, true},
        {"loopA", true, false, true},
        {"missing", false, false, false},
        {"folderLink/inner", true, false, false},
        {"folderLink/missing", false, false, false},
        {"file/below", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Imp::FileExists(G(c.name)), c.fileExists);
        EXPECT_EQ(Imp::FolderExists(G(c.name)), c.folderExists);
        EXPECT_EQ(Imp::IsAlias(G(c.name)), c.isAlias);
    }
}

// Rows with a null target check only the thrown id. A dangling link makes GetAliasTarget throw
// cNotFound while AliasHasTarget just returns false. A missing item makes both calls throw
// cDenied, and a plain file resolves to itself with wasAlias false.
TEST_F(FileSystemImpTest, AliasTargetsAndTheirErrors)
{
    const struct {
        const char* name;
        const char* target; // null: the call throws
        bool wasAlias;
        int32_t thrown; // by GetAliasTarget
        int hasTarget; // AliasHasTarget: 1, 0, or -1 when it throws
    } cases[] = {
        {"file", "file", false, 0, 0},
        {"fileLink", "file", true, 0, 1},
        {"folderLink/inner", "folder/inner", true, 0, 1},
        {"dangling", nullptr, true, cNotFound, 0},
        {"missing", nullptr, false, cDenied, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GPathName target;
        bool wasAlias = false;
        // wasAlias and target are only meaningful when nothing was thrown.
        EXPECT_EQ(ThrownID([&] { wasAlias = Imp::GetAliasTarget(G(c.name), target); }), c.thrown);
        if (c.target) {
            EXPECT_EQ(Native(target), Path(c.target));
            EXPECT_EQ(wasAlias, c.wasAlias);
        }
        GPathName other;
        bool has = false;
        const int32_t thrown = ThrownID([&] { has = Imp::AliasHasTarget(G(c.name), other); });
        if (c.hasTarget < 0) {
            EXPECT_EQ(thrown, cDenied);
        } else {
            EXPECT_EQ(thrown, 0);
            EXPECT_EQ(has, c.hasTarget == 1);
        }
    }
}

TEST_F(FileSystemImpTest, ExceptionsCarryThePathAsLocation)
{
    try {
        // Removing a folder with RemoveFile must throw cIsDirectory, and the exception must carry
        // a location.
        Imp::RemoveFile(G("folder"));
        FAIL() << "no exception";
    } catch (const GException& e) {
        EXPECT_EQ(e.GetExceptionID(), cIsDirectory);
        EXPECT_TRUE(e.HasLocation());
    }
}

TEST_F(FileSystemImpTest, CreateFolderMakesMissingParentsOnce)
{
    EXPECT_TRUE(Imp::CreateFolder(G("a/b/c")));
    EXPECT_TRUE(Imp::FolderExists(G("a/b")));
    EXPECT_TRUE(Imp::FolderExists(G("a/b/c")));
    // A folder that already exists yields false, not an error; so does the root, which always
    // exists.
    EXPECT_FALSE(Imp::CreateFolder(G("a/b/c")));
    EXPECT_FALSE(Imp::CreateFolder(P("/")));

    // A parent that is a link gets the folder inside its target.
    EXPECT_TRUE(Imp::CreateFolder(G("folderLink/new")));
    EXPECT_TRUE(Exists(Path("folder/new")));
    EXPECT_FALSE(Imp::CreateFolder(G("folderLink")));

    EXPECT_EQ(ThrownID([&] { Imp::CreateFolder(G("file")); }), cDuplicate);
    EXPECT_EQ(ThrownID([&] { Imp::CreateFolder(G("file/below")); }), cDuplicate);
    // P uses the text as given, so this path is relative and is rejected before any item is
    // touched.
    EXPECT_EQ(ThrownID([&] { Imp::CreateFolder(P("relative/path")); }), cInvalidPath);
    EXPECT_EQ(ThrownID([&] { Imp::CreateFile(P("relative")); }), cInvalidPath);

    // Only the chain of parents is made, never the leaf itself.
    EXPECT_TRUE(Imp::CreateParentFolder(G("x/y/leaf")));
    EXPECT_TRUE(Imp::FolderExists(G("x/y")));
    EXPECT_FALSE(Exists(Path("x/y/leaf")));
    // The second call still yields true although the parents already exist, unlike CreateFolder.
    EXPECT_TRUE(Imp::CreateParentFolder(G("x/y/leaf")));
}

TEST_F(FileSystemImpTest, CreateFileIsExclusiveAndMakesParents)
{
    EXPECT_TRUE(Imp::CreateFile(G("p/q/new.txt")));
    EXPECT_TRUE(Imp::FileExists(G("p/q/new.txt")));
    EXPECT_EQ(testsupport::ReadFile(Path("p/q/new.txt")), "");

    // An existing file is neither truncated nor replaced.
    EXPECT_FALSE(Imp::CreateFile(G("file")));
    EXPECT_EQ(testsupport::ReadFile(Path("file")), "contents");
    EXPECT_FALSE(Imp::CreateFile(G("fileLink")));
    EXPECT_EQ(testsupport::ReadFile(Path("file")), "contents");
    // Nothing is written through a dangling link.
    EXPECT_FALSE(Imp::CreateFile(G("dangling")));
    EXPECT_FALSE(Exists(Path("gone")));

    EXPECT_EQ(ThrownID([&] { Imp::CreateFile(G("folder")); }), cDuplicate);
    EXPECT_EQ(ThrownID([&] { Imp::CreateFile(G("folderLink")); }), cDuplicate);
    EXPECT_EQ(ThrownID([&] { Imp::CreateFile(G("file/below")); }), cDuplicate);

    EXPECT_TRUE(Imp::CreateFile(G("folderLink/viaLink")));
    EXPECT_TRUE(Exists(Path("folder/viaLink")));
}

TEST_F(FileSystemImpTest, NewItemsTakeTheirModeFromTheUmask)
{
    // With umask 027, new folders get 0777 & ~027 = 0750 and new files get 0666 & ~027 = 0640.
    UmaskScope mask(027);
    ASSERT_TRUE(Imp::CreateFolder(G("m/n")));
    EXPECT_EQ(ModeOf(Path("m")), 0750u);
    EXPECT_EQ(ModeOf(Path("m/n")), 0750u);
    ASSERT_TRUE(Imp::CreateFile(G("m/file")));
    EXPECT_EQ(ModeOf(Path("m/file")), 0640u);

    // Existing items keep their modes.
    ASSERT_EQ(::chmod(Path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(Path("file").c_str(), 0600), 0);
    EXPECT_FALSE(Imp::CreateFolder(G("folder")));
    EXPECT_FALSE(Imp::CreateFile(G("file")));
    // The path ends at the existing folder after the "..", so the call yields false and the
    // folder's mode is untouched.
    EXPECT_FALSE(Imp::CreateFolder(G("folder/inner2/..")));
    EXPECT_EQ(ModeOf(Path("folder")), 0700u);
    EXPECT_EQ(ModeOf(Path("file")), 0600u);
}

TEST_F(FileSystemImpTest, CreateFileWithATypeSetsExtensionAndCodes)
{
    // The type supplies the extension pdf and the four-byte codes "CARO" and "PDF ".
    const GFileType type(GString("Portable Document"), GString("pdf"), Code("CARO"), Code("PDF "), 1);
    GPathName path = G("doc.txt");
    // With the flag set, the extension is replaced and the GPathName passed in is updated in
    // place, so doc.txt becomes doc.pdf.
    EXPECT_TRUE(Imp::CreateFile(path, &type, true));
    EXPECT_EQ(Native(path), Path("doc.pdf"));
    EXPECT_TRUE(Exists(Path("doc.pdf")));
    unsigned int creator = 0;
    unsigned int code = 0;
    Cocoa::GetMacCreatorAndType(path, creator, code);
    // The codes can only be read back where the file system keeps attributes.
    if (fAttributesSupported) {
        EXPECT_EQ(creator, type.GetMacCreator());
        EXPECT_EQ(code, type.GetMacType());
    }

    // Without the flag the path stays; an existing file gets the codes too.
    GPathName existing = G("file");
    // The file already exists, so the result is false, yet the type code is still written and the
    // contents are kept.
    EXPECT_FALSE(Imp::CreateFile(existing, &type, false));
    EXPECT_EQ(Native(existing), Path("file"));
    Cocoa::GetMacCreatorAndType(existing, creator, code);
    if (fAttributesSupported) {
        EXPECT_EQ(code, type.GetMacType());
    }
    EXPECT_EQ(testsupport::ReadFile(Path("file")), "contents");
}

TEST_F(FileSystemImpTest, RemovalRules)
{
    MakeFolder("empty");
    MakeFolder("emptyTarget");
    MakeLink("emptyLink", "emptyTarget");
    // Rows run in order on shared state, so later rows depend on earlier ones. For example,
    // fileLink is removed before file, and folderLink is removed while folder still holds inner.
    enum Op { cRemoveFile, cRemoveFolderOnly, cRemoveAny };
    const struct {
        Op op;
        const char* name;
        int32_t result; // 1 true, 0 false, else the id thrown
        bool gone; // the item at the path is gone
        const char* kept; // an item that must stay, or null
    } cases[] = {
        {cRemoveFile, "fileLink", 1, true, "file"},
        {cRemoveFile, "dangling", 1, true, nullptr},
        {cRemoveFile, "missing", 0, false, nullptr},
        {cRemoveFile, "folder", cIsDirectory, false, "folder/inner"},
        {cRemoveFile, "folderLink", cIsDirectory, false, "folder/inner"},
        {cRemoveFile, "file", 1, true, nullptr},
        {cRemoveFolderOnly, "folderLink", 1, true, "folder/inner"},
        {cRemoveFolderOnly, "folder", cNotEmpty, false, "folder/inner"},
        {cRemoveFolderOnly, "empty", 1, true, nullptr},
        {cRemoveFolderOnly, "emptyLink", 1, true, "emptyTarget"},
        {cRemoveFolderOnly, "loopA", cNotAFolder, false, nullptr},
        {cRemoveFolderOnly, "missing", 0, false, nullptr},
        {cRemoveAny, "missing", 0, false, nullptr},
        {cRemoveAny, "folder", 1, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool result = false;
        const int32_t thrown = ThrownID([&] {
            if (c.op == cRemoveFile)
                result = Imp::RemoveFile(G(c.name));
            else if (c.op == cRemoveFolderOnly)
                result = Imp::RemoveFolderOnly(G(c.name));
            else
                result = Imp::RemoveFileNoCheckIfFile(G(c.name));
        });
        if (c.result == 0 || c.result == 1) {
            EXPECT_EQ(thrown, 0);
            EXPECT_EQ(result, c.result == 1);
        } else {
            EXPECT_EQ(thrown, c.result);
        }
        // A missing item (result 0) never existed, and a thrown id leaves the item in place, so
        // only rows that succeeded expect it to be gone.
        EXPECT_EQ(Exists(Path(c.name)), !c.gone && c.result != 0);
        if (c.kept) {
            EXPECT_TRUE(Exists(Path(c.kept)));
        }
    }
    // A plain file is refused just like the link loop.
    MakeFile("again");
    EXPECT_EQ(ThrownID([&] { Imp::RemoveFolderOnly(G("again")); }), cNotAFolder);
}

TEST_F(FileSystemImpTest, LockedItemsAreUnlockedForRemovalAndRelockedOnRefusal)
{
    if (!Lock("file"))
        GTEST_SKIP() << "no lock flags on this file system";
    EXPECT_TRUE(Imp::RemoveFile(G("file")));
    EXPECT_FALSE(Exists(Path("file")));

    MakeFile("refused");
    ASSERT_TRUE(Lock("refused"));
    // Forces the remove call to fail with EACCES; the file must then survive and be locked again.
    NSFileManagerInjectFault(NSFileSystemCall::Remove, EACCES);
    EXPECT_EQ(ThrownID([&] { Imp::RemoveFile(G("refused")); }), cDenied);
    EXPECT_TRUE(Exists(Path("refused")));
    EXPECT_TRUE(Cocoa::GetFileLockStatus(G("refused")));

    // A locked folder that still holds items stays, locked, with its items.
    ASSERT_TRUE(Lock("folder"));
    // The lock is lifted only for the attempt; refusal puts it back.
    EXPECT_EQ(ThrownID([&] { Imp::RemoveFolderOnly(G("folder")); }), cNotEmpty);
    EXPECT_TRUE(Exists(Path("folder/inner")));
    EXPECT_TRUE(Cocoa::GetFileLockStatus(G("folder")));

    MakeFolder("lockedEmpty");
    ASSERT_TRUE(Lock("lockedEmpty"));
    EXPECT_TRUE(Imp::RemoveFolderOnly(G("lockedEmpty")));
    EXPECT_FALSE(Exists(Path("lockedEmpty")));
}

TEST_F(FileSystemImpTest, TryUnlinkFile)
{
    GPathName finalPath;
    // On success finalPath receives the path that was unlinked.
    EXPECT_TRUE(Imp::TryUnlinkFile(G("file"), finalPath));
    EXPECT_EQ(Native(finalPath), Path("file"));
    EXPECT_FALSE(Exists(Path("file")));
    EXPECT_FALSE(Imp::TryUnlinkFile(G("missing"), finalPath));
    // A folder is refused and left with its contents.
    EXPECT_FALSE(Imp::TryUnlinkFile(G("folder"), finalPath));
    EXPECT_TRUE(Exists(Path("folder/inner")));
}

TEST_F(FileSystemImpTest, GetFSRefThrowsTheErrorOfAMissingItem)
{
    const GPathName file = G("file");
    EXPECT_NE(file.GetFSRef(), nullptr);
    // A missing item throws cNotFound instead of yielding a null ref.
    EXPECT_EQ(ThrownID([&] { G("missing").GetFSRef(); }), cNotFound);
}

} // namespace
