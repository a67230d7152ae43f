/*
 * Exercises the move, copy, rename, trash, alias and replace calls of PMacFileSystemImp in a real
 * sandbox. Lock flags are set and read through PMacFileSystemImpCocoa, and file-manager faults are
 * injected to force fallbacks. The table tests use ConflictCase rows: each row rebuilds the tree
 * and may put an occupant where the item would land. It then runs one call through ThrownID and
 * compares the exception ID. Last, it checks either where the item ended up or that nothing was
 * lost. Tests that need lock flags skip or weaken their checks when the sandbox has none, and they
 * clear any lock they set.
 */
#include "MacFileSystemTestSupport.h"

#include "GFileType.h"
#include "PMacFileSystemImp.h"
#include "PMacFileSystemImpCocoa.h"

#include <cerrno>
#include <climits>
#include <vector>

using namespace macfstest;

namespace {

using Imp = PMacFileSystemImp;
using Cocoa = PMacFileSystemImpCocoa;

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new EncodingsEnvironment);

// Short names for the exception IDs the tables expect; a thrown value of 0 in a row means the call
// must not throw.
const int32_t cDuplicate = Imp::cDuplicateFileExceptionID;
const int32_t cNotFound = Imp::cFileNotFoundExceptionID;
const int32_t cBadMove = Imp::cBadMoveExceptionID;
const int32_t cCocoaError = Cocoa::cInternalErrorExceptionID;

GBuffer Code(const char* text)
{
    // Always takes exactly four bytes, so the text must have at least four characters, as "PDF "
    // does with its trailing space.
    return GBuffer(reinterpret_cast<const unsigned char*>(text), 4);
}

std::string LinkText(const std::string& path)
{
    // Reads a link's own text without following it, and gives an empty string when the path is not
    // a link. The buffer is twice PATH_MAX so the long text in ALongLinkTextIsReadWhole fits, and
    // the length comes from count because readlink writes no terminator.
    std::vector<char> buffer(PATH_MAX * 2);
    const ssize_t count = ::readlink(path.c_str(), buffer.data(), buffer.size());
    return count < 0 ? std::string() : std::string(buffer.data(), static_cast<size_t>(count));
}

// A source folder with a file and a subfolder, a destination folder and a
// link to it.
class FileSystemMoveTest : public RealSandboxTest {
protected:
    FileSystemMoveTest()
    {
        MakeFolder("src");
        MakeFile("src/a.txt", "A");
        MakeFolder("src/sub");
        MakeFile("src/sub/inner", "inner");
        MakeFolder("dst");
        // dstLink lets rows check that a destination reached through a link lands in dst itself.
        MakeLink("dstLink", "dst");
    }

    bool Lock(const std::string& relative)
    {
        // Without attribute support, nothing is locked and false comes back, so callers can skip
        // the test or expect an unlocked result.
        if (!fAttributesSupported)
            return false;
        Cocoa::SetAliasObjectLocked(G(relative), true);
        return Cocoa::GetFileLockStatus(G(relative));
    }
    bool Locked(const std::string& relative) { return Cocoa::GetFileLockStatus(G(relative)); }
};

enum Occupant { cNothing, cFileThere, cFolderThere };

// What is at the destination before a move or copy, and what the call must
// leave behind.
struct ConflictCase {
    const char* label;
    const char* source;
    // Destination folder; it may be missing, or a link to a folder.
    const char* folder;
    Occupant occupant; // put at folder/<leaf> first
    bool overwrite;
    // Expected exception ID, or 0 when the call must succeed.
    int32_t thrown;
    const char* result; // where the item must be afterwards (null: nowhere new)
};

void MakeOccupant(const std::string& at, Occupant occupant)
{
    // An ASSERT here returns only from this helper, so a failed setup is reported and the calling
    // loop goes on to the row's call; cNothing leaves the path alone.
    if (occupant == cFileThere) {
        ASSERT_TRUE(testsupport::WriteFile(at, "OLD"));
    } else if (occupant == cFolderThere) {
        ASSERT_EQ(::mkdir(at.c_str(), 0755), 0);
    }
}

TEST_F(FileSystemMoveTest, MoveFileToTable)
{
    // The rows show these rules: a missing destination is made with its parents, and an occupant
    // of either kind is replaced only with overwrite. A folder as source gives not-found. Moving a
    // file into the folder it is already in is a duplicate, even with overwrite.
    const ConflictCase cases[] = {
        {"into a missing folder, made with its parents", "src/a.txt", "new/deep", cNothing, false, 0,
            "new/deep/a.txt"},
        {"into an empty folder", "src/a.txt", "dst", cNothing, false, 0, "dst/a.txt"},
        {"onto a file, refused", "src/a.txt", "dst", cFileThere, false, cDuplicate, nullptr},
        {"onto a file, replacing it", "src/a.txt", "dst", cFileThere, true, 0, "dst/a.txt"},
        {"onto a folder, refused", "src/a.txt", "dst", cFolderThere, false, cDuplicate, nullptr},
        {"onto a folder, replacing it", "src/a.txt", "dst", cFolderThere, true, 0, "dst/a.txt"},
        {"through a linked folder", "src/a.txt", "dstLink", cNothing, false, 0, "dst/a.txt"},
        {"a folder as source", "src/sub", "dst", cNothing, false, cNotFound, nullptr},
        {"onto itself, replacing", "src/a.txt", "src", cNothing, true, cDuplicate, nullptr},
        {"onto itself", "src/a.txt", "src", cNothing, false, cDuplicate, nullptr},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row starts from a fresh src and dst, and drops new, because earlier rows move a.txt
        // away or create new/deep.
        testsupport::RemoveTree(Path("src"));
        testsupport::RemoveTree(Path("dst"));
        testsupport::RemoveTree(Path("new"));
        MakeFolder("src");
        MakeFile("src/a.txt", "A");
        MakeFolder("src/sub");
        MakeFolder("dst");
        // The occupant sits at the leaf the file would get; in the dstLink row, that path resolves
        // into dst.
        MakeOccupant(Path(std::string(c.folder) + "/a.txt"), c.occupant);

        GPathName result;
        EXPECT_EQ(
            ThrownID([&] { Imp::MoveFileTo(G(c.source), G(c.folder), result, c.overwrite); }), c.thrown);
        if (c.result) {
            // The result is the real path, so the dstLink row expects dst/a.txt.
            EXPECT_EQ(Native(result), Path(c.result));
            EXPECT_EQ(testsupport::ReadFile(Path(c.result)), "A");
            EXPECT_FALSE(Exists(Path(c.source)));
        } else {
            // Nothing lost: the source and whatever was in the way stay.
            EXPECT_TRUE(Exists(Path(c.source)));
            // A refused row must leave the occupant exactly as it was.
            if (c.occupant == cFileThere) {
                EXPECT_EQ(testsupport::ReadFile(Path(std::string(c.folder) + "/a.txt")), "OLD");
            }
            if (c.occupant == cFolderThere) {
                EXPECT_TRUE(Imp::FolderExists(G(std::string(c.folder) + "/a.txt")));
            }
        }
    }
    // The last row was refused, so src/a.txt from its rebuild still holds "A".
    EXPECT_EQ(testsupport::ReadFile(Path("src/a.txt")), "A");
}

TEST_F(FileSystemMoveTest, MovingAMissingSourceFailsAfterTheFolderWasMade)
{
    // This overload takes no result path. The destination folder is made before the missing source
    // is found, so the call throws the Cocoa error rather than not-found, and made stays behind.
    EXPECT_EQ(ThrownID([&] { Imp::MoveFileTo(G("src/none"), G("made"), false); }), cCocoaError);
    EXPECT_TRUE(Imp::FolderExists(G("made")));
}

TEST_F(FileSystemMoveTest, MoveFolderToTable)
{
    // The folder rows add one rule: a folder cannot go into itself or anywhere below it. That
    // holds even through a path not made yet or through srcLink, and such a move throws the
    // bad-move ID.
    const ConflictCase cases[] = {
        {"into a missing folder", "src/sub", "new/deep", cNothing, false, 0, "new/deep/sub"},
        {"onto a folder, refused", "src/sub", "dst", cFolderThere, false, cDuplicate, nullptr},
        {"onto a folder, replacing it", "src/sub", "dst", cFolderThere, true, 0, "dst/sub"},
        {"onto a file, refused", "src/sub", "dst", cFileThere, false, cDuplicate, nullptr},
        {"onto a file, replacing it", "src/sub", "dst", cFileThere, true, 0, "dst/sub"},
        {"through a linked folder", "src/sub", "dstLink", cNothing, false, 0, "dst/sub"},
        {"a file as source", "src/a.txt", "dst", cNothing, false, cNotFound, nullptr},
        {"onto itself, replacing", "src/sub", "src", cNothing, true, cDuplicate, nullptr},
        {"into itself", "src", "src", cNothing, true, cBadMove, nullptr},
        {"into its own subfolder", "src", "src/sub", cNothing, true, cBadMove, nullptr},
        {"into a new folder inside itself", "src", "src/sub/x/y", cNothing, false, cBadMove, nullptr},
        {"into itself through a link", "src", "srcLink/sub", cNothing, false, cBadMove, nullptr},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::RemoveTree(Path("src"));
        testsupport::RemoveTree(Path("dst"));
        testsupport::RemoveTree(Path("new"));
        ::unlink(Path("srcLink").c_str());
        MakeFolder("src");
        MakeFile("src/a.txt", "A");
        MakeFolder("src/sub");
        MakeFile("src/sub/inner", "inner");
        MakeFolder("dst");
        MakeLink("srcLink", "src");
        // The leaf is the text after the last slash, so src/sub gives sub. For src, rfind gives
        // npos, and npos + 1 wraps to 0, so the whole name is used.
        const std::string leaf = std::string(c.source).substr(std::string(c.source).rfind('/') + 1);
        MakeOccupant(Path(std::string(c.folder) + "/" + leaf), c.occupant);

        GPathName result;
        EXPECT_EQ(
            ThrownID([&] { Imp::MoveFolderTo(G(c.source), G(c.folder), result, c.overwrite); }), c.thrown);
        if (c.result) {
            EXPECT_EQ(Native(result), Path(c.result));
            EXPECT_EQ(testsupport::ReadFile(Path(std::string(c.result) + "/inner")), "inner");
            EXPECT_FALSE(Exists(Path(c.source)));
        } else {
            // A refused move leaves the source and both of its files intact.
            EXPECT_TRUE(Exists(Path(c.source)));
            EXPECT_EQ(testsupport::ReadFile(Path("src/sub/inner")), "inner");
            EXPECT_EQ(testsupport::ReadFile(Path("src/a.txt")), "A");
        }
    }
    // A refused move into itself made no folder inside the source.
    EXPECT_FALSE(Exists(Path("src/sub/x")));
}

TEST_F(FileSystemMoveTest, IsInsideFolderComparesTheRealFolders)
{
    MakeFolder("Src");
    MakeFolder("srcOther");
    MakeLink("srcLink", "src");
    MakeLink("subLink", "src/sub");
    struct Case {
        const char* folder;
        const char* path;
        bool inside;
    };
    // The rows show the check follows links on either side and allows paths below the folder that
    // do not exist yet. It counts Src and srcOther as other folders than src. A file is not a
    // folder, and a missing folder contains nothing.
    const Case cases[] = {
        {"src", "src", true},
        {"src", "src/sub", true},
        {"src", "src/new/deeper", true},
        {"src", "src/a.txt/x", true},
        {"src", "subLink/new", true},
        {"srcLink", "src/sub", true},
        {"src", "Src", false},
        {"src", "Src/x", false},
        {"Src", "src/sub", false},
        {"src", "srcOther", false},
        {"src/sub", "src", false},
        {"src/a.txt", "src/a.txt", false},
        {"missing", "missing/x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Imp::IsInsideFolder(G(c.folder), G(c.path)), c.inside) << c.folder << " / " << c.path;
}

TEST_F(FileSystemMoveTest, ALockedFileStaysLockedWhenMoved)
{
    if (!Lock("src/a.txt"))
        GTEST_SKIP() << "no lock flags on this file system";
    GPathName result;
    Imp::MoveFileTo(G("src/a.txt"), G("dst"), result, false);
    EXPECT_EQ(Native(result), Path("dst/a.txt"));
    // The lock travels with a moved file.
    EXPECT_TRUE(Locked("dst/a.txt"));
    EXPECT_FALSE(Exists(Path("src/a.txt")));
    // Clears the lock so the file can be deleted with the sandbox.
    Cocoa::SetAliasObjectLocked(G("dst/a.txt"), false);
}

TEST_F(FileSystemMoveTest, ARefusedMoveFallsBackToCopyAndDelete)
{
    const bool locked = Lock("src/a.txt");
    // A move across file systems is refused by the platform.
    NSFileManagerInjectFault(NSFileSystemCall::Rename, EXDEV);
    GPathName result;
    Imp::MoveFileTo(G("src/a.txt"), G("dst"), result, false);
    EXPECT_EQ(testsupport::ReadFile(Path("dst/a.txt")), "A");
    EXPECT_FALSE(Exists(Path("src/a.txt")));
    // locked is false where lock flags are missing, and then the copy made by the fallback must be
    // unlocked too.
    EXPECT_EQ(Locked("dst/a.txt"), locked);
    if (locked)
        Cocoa::SetAliasObjectLocked(G("dst/a.txt"), false);
}

TEST_F(FileSystemMoveTest, ARefusedFolderMoveFallsBackToCopyAndDelete)
{
    const bool locked = Lock("src/sub");
    NSFileManagerInjectFault(NSFileSystemCall::Rename, EXDEV);
    GPathName result;
    Imp::MoveFolderTo(G("src/sub"), G("dst"), result, false);
    // After the refused rename, the folder is copied with its contents and the source is removed.
    EXPECT_EQ(Native(result), Path("dst/sub"));
    EXPECT_EQ(testsupport::ReadFile(Path("dst/sub/inner")), "inner");
    EXPECT_FALSE(Exists(Path("src/sub")));
    EXPECT_EQ(Locked("dst/sub"), locked);
    if (locked)
        Cocoa::SetAliasObjectLocked(G("dst/sub"), false);
}

TEST_F(FileSystemMoveTest, AFailedFallbackRelocksTheSourceAndThrowsAPlainException)
{
    if (!Lock("src/a.txt"))
        GTEST_SKIP() << "no lock flags on this file system";
    NSFileManagerInjectFault(NSFileSystemCall::Rename, EXDEV);
    NSFileManagerInjectFault(NSFileSystemCall::Open, EIO);
    // Both the rename and the open for the fallback copy fail. The call then throws the Cocoa
    // error as a plain GException that has a location, and the source stays where it was, still
    // locked.
    try {
        Imp::MoveFileTo(G("src/a.txt"), G("dst"), false);
        FAIL() << "no exception";
    } catch (const GException& e) {
        EXPECT_EQ(e.GetExceptionID(), cCocoaError);
        // A null cast shows the exception is not a GCustomException.
        EXPECT_EQ(dynamic_cast<const GCustomException*>(&e), nullptr);
        EXPECT_TRUE(e.HasLocation());
    }
    EXPECT_TRUE(Locked("src/a.txt"));
    EXPECT_EQ(testsupport::ReadFile(Path("src/a.txt")), "A");
    EXPECT_FALSE(Exists(Path("dst/a.txt")));
    Cocoa::SetAliasObjectLocked(G("src/a.txt"), false);
}

TEST_F(FileSystemMoveTest, CopyFileToTable)
{
    MakeLink("src/link.txt", "src/a.txt");
    // Copying a link follows it by default, so dst/link.txt gets a.txt's content under the link's
    // name. A copy onto itself, or onto its own link, is a duplicate even with overwrite.
    const ConflictCase cases[] = {
        {"into a missing folder", "src/a.txt", "new/deep", cNothing, false, 0, "new/deep/a.txt"},
        {"onto a file, refused", "src/a.txt", "dst", cFileThere, false, cDuplicate, nullptr},
        {"onto a file, replacing it", "src/a.txt", "dst", cFileThere, true, 0, "dst/a.txt"},
        {"through a linked folder", "src/a.txt", "dstLink", cNothing, false, 0, "dst/a.txt"},
        {"a link, named after the link", "src/link.txt", "dst", cNothing, false, 0, "dst/link.txt"},
        {"onto itself, replacing", "src/a.txt", "src", cNothing, true, cDuplicate, nullptr},
        {"onto its own link, replacing", "src/link.txt", "src", cNothing, true, cDuplicate, nullptr},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::RemoveTree(Path("dst"));
        testsupport::RemoveTree(Path("new"));
        MakeFolder("dst");
        MakeOccupant(Path(std::string(c.folder) + "/a.txt"), c.occupant);

        GPathName result;
        EXPECT_EQ(
            ThrownID([&] { Imp::CopyFileTo(G(c.source), G(c.folder), result, c.overwrite); }), c.thrown);
        if (c.result) {
            EXPECT_EQ(Native(result), Path(c.result));
            EXPECT_EQ(testsupport::ReadFile(Path(c.result)), "A");
        } else if (c.occupant == cFileThere) {
            EXPECT_EQ(testsupport::ReadFile(Path(std::string(c.folder) + "/a.txt")), "OLD");
        }
        // No copy may change the source file or the link's stored text, which is the full path of
        // a.txt.
        EXPECT_EQ(testsupport::ReadFile(Path("src/a.txt")), "A");
        EXPECT_EQ(LinkText(Path("src/link.txt")), Path("src/a.txt"));
    }
}

TEST_F(FileSystemMoveTest, CopyFileToWithoutResolvingCopiesTheLinkAndTheCopyIsUnlocked)
{
    MakeLink("src/link.txt", "src/a.txt");
    GPathName result;
    // With false as the last argument, the link is copied as a link with the same text. In the
    // locked case below, a copy made with true comes out unlocked while the source keeps its lock.
    Imp::CopyFileTo(G("src/link.txt"), G("dst"), result, false, false);
    EXPECT_EQ(LinkText(Path("dst/link.txt")), Path("src/a.txt"));

    if (Lock("src/a.txt")) {
        Imp::CopyFileTo(G("src/a.txt"), G("dst"), result, false, true);
        EXPECT_FALSE(Locked("dst/a.txt"));
        EXPECT_TRUE(Locked("src/a.txt"));
        Cocoa::SetAliasObjectLocked(G("src/a.txt"), false);
    }
}

TEST_F(FileSystemMoveTest, CopyAndRenameFileOfLinks)
{
    MakeLink("src/link.txt", "src/a.txt");
    MakeFile("dst/target", "T");
    MakeLink("dst/toTarget", "dst/target");

    // Without following, a link is copied as a link with the same text.
    Imp::CopyAndRenameFile(G("src/link.txt"), G("dst/copy"), false, false);
    EXPECT_EQ(LinkText(Path("dst/copy")), Path("src/a.txt"));

    // Following: the contents are copied, and a link at the destination is
    // written through.
    Imp::CopyAndRenameFile(G("src/link.txt"), G("dst/toTarget"), true, true);
    // The content reaches target, the file that toTarget leads to, and toTarget itself stays a
    // link.
    EXPECT_EQ(testsupport::ReadFile(Path("dst/target")), "A");
    EXPECT_EQ(LinkText(Path("dst/toTarget")), Path("dst/target"));

    // With overwrite off, an existing destination is a duplicate; the next call shows that a
    // missing parent folder is made.
    EXPECT_EQ(
        ThrownID([&] { Imp::CopyAndRenameFile(G("src/a.txt"), G("dst/target"), false, false); }), cDuplicate);
    Imp::CopyAndRenameFile(G("src/a.txt"), G("new/name.txt"), false, false);
    EXPECT_EQ(testsupport::ReadFile(Path("new/name.txt")), "A");
}

TEST_F(FileSystemMoveTest, CopyAndRenameFileNeverCopiesAnItemOverItself)
{
    MakeLink("src/link.txt", "src/a.txt");
    const struct {
        const char* source;
        const char* destination;
        bool followLinks;
    } cases[] = {
        {"src/a.txt", "src/a.txt", false},
        {"src/a.txt", "src/a.txt", true},
        {"src/a.txt", "src/link.txt", true},
        {"src/link.txt", "src/a.txt", true},
        // The copy of the link would replace the file it leads to.
        {"src/link.txt", "src/a.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.destination);
        // Every row names the same file on both sides, either directly or through the link, so
        // each call throws duplicate even with overwrite set, and the file and the link stay as
        // they were.
        EXPECT_EQ(
            ThrownID([&] { Imp::CopyAndRenameFile(G(c.source), G(c.destination), true, c.followLinks); }),
            cDuplicate);
        EXPECT_EQ(testsupport::ReadFile(Path("src/a.txt")), "A");
        EXPECT_EQ(LinkText(Path("src/link.txt")), Path("src/a.txt"));
    }
}

TEST_F(FileSystemMoveTest, ALongLinkTextIsReadWhole)
{
    std::string text;
    // Each step adds a slash and 100 x's, 101 characters, so the text stops at 15 steps, 1515
    // characters.
    while (text.size() < 1500)
        text += "/" + std::string(100, 'x');
    ASSERT_EQ(::symlink(text.c_str(), Path("long").c_str()), 0);
    Imp::CopyAndRenameFile(G("long"), G("copy"), false, false);
    EXPECT_EQ(LinkText(Path("copy")), text);
}

TEST_F(FileSystemMoveTest, RenameRules)
{
    GPathName path = G("src/a.txt");
    // RenameFile rewrites the path argument in place to the new location.
    Imp::RenameFile(path, GString("b.txt"), nullptr, false);
    EXPECT_EQ(Native(path), Path("src/b.txt"));
    EXPECT_EQ(testsupport::ReadFile(Path("src/b.txt")), "A");

    // An existing name is never replaced.
    MakeFile("src/c.txt", "C");
    GPathName taken = G("src/b.txt");
    // A taken name throws the Cocoa error and leaves both files and the path argument unchanged.
    EXPECT_EQ(ThrownID([&] { Imp::RenameFile(taken, GString("c.txt"), nullptr, false); }), cCocoaError);
    EXPECT_EQ(Native(taken), Path("src/b.txt"));
    EXPECT_EQ(testsupport::ReadFile(Path("src/b.txt")), "A");
    EXPECT_EQ(testsupport::ReadFile(Path("src/c.txt")), "C");

    // A new name stays in the folder.
    for (const char* name : {"../out", "sub/x", "..", ""}) {
        SCOPED_TRACE(name);
        GPathName stays = G("src/b.txt");
        // A name that leaves the folder, goes up, or is empty throws the invalid-path ID before
        // anything on disk changes.
        EXPECT_EQ(ThrownID([&] { Imp::RenameFile(stays, GString(name), nullptr, false); }),
            GPathName::cInvalidPathID);
        EXPECT_EQ(Native(stays), Path("src/b.txt"));
        EXPECT_TRUE(Exists(Path("src/b.txt")));
    }
    GPathName folderStays = G("src/sub");
    EXPECT_EQ(
        ThrownID([&] { Imp::RenameFolder(folderStays, GString("../out")); }), GPathName::cInvalidPathID);

    GPathName missing = G("src/none");
    EXPECT_EQ(ThrownID([&] { Imp::RenameFile(missing, GString("x"), nullptr, false); }), cNotFound);
    GPathName folderAsFile = G("src/sub");
    // RenameFile takes only files and RenameFolder takes only folders; the wrong kind gives
    // not-found, just as a missing item does.
    EXPECT_EQ(ThrownID([&] { Imp::RenameFile(folderAsFile, GString("x"), nullptr, false); }), cNotFound);
    GPathName fileAsFolder = G("src/b.txt");
    EXPECT_EQ(ThrownID([&] { Imp::RenameFolder(fileAsFolder, GString("x")); }), cNotFound);

    GPathName folder = G("src/sub");
    Imp::RenameFolder(folder, GString("renamed"));
    EXPECT_EQ(Native(folder), Path("src/renamed"));
    EXPECT_EQ(testsupport::ReadFile(Path("src/renamed/inner")), "inner");

    // A type brings its extension and codes.
    const GFileType type(GString("Portable Document"), GString("pdf"), Code("CARO"), Code("PDF "), 1);
    GPathName typed = G("src/b.txt");
    // The type's extension replaces the one given, so doc.txt becomes doc.pdf, and where
    // attributes are supported its creator and type codes are set too.
    Imp::RenameFile(typed, GString("doc.txt"), &type, true);
    EXPECT_EQ(Native(typed), Path("src/doc.pdf"));
    if (fAttributesSupported) {
        unsigned int creator = 0;
        unsigned int code = 0;
        Cocoa::GetMacCreatorAndType(typed, creator, code);
        EXPECT_EQ(creator, type.GetMacCreator());
        EXPECT_EQ(code, type.GetMacType());
    }
}

TEST_F(FileSystemMoveTest, TrashTakesFilesAndFoldersIntoTheUsersTrash)
{
    Imp::MoveFileToTrash(G("src/a.txt"));
    Imp::MoveFolderToTrash(G("src/sub"));
    // The trash is .Trash under the sandbox home, and items keep their names there.
    const std::string trash = fSandbox.Home() + "/.Trash";
    EXPECT_EQ(testsupport::ReadFile(trash + "/a.txt"), "A");
    EXPECT_EQ(testsupport::ReadFile(trash + "/sub/inner"), "inner");
    EXPECT_FALSE(Exists(Path("src/a.txt")));

    EXPECT_EQ(ThrownID([&] { Imp::MoveFileToTrash(G("src/none")); }), cCocoaError);
    MakeFile("src/locked", "L");
    if (Lock("src/locked")) {
        // A locked file cannot be trashed; the call throws the Cocoa error and the file stays.
        EXPECT_EQ(ThrownID([&] { Imp::MoveFileToTrash(G("src/locked")); }), cCocoaError);
        EXPECT_TRUE(Exists(Path("src/locked")));
        Cocoa::SetAliasObjectLocked(G("src/locked"), false);
    }
}

TEST_F(FileSystemMoveTest, AliasesAndLinks)
{
    // The alias reads through to a.txt's content, and IsAlias reports it.
    Imp::CreateAlias(G("alias"), G("src/a.txt"), GString());
    EXPECT_EQ(testsupport::ReadFile(Path("alias")), "A");
    EXPECT_TRUE(Imp::IsAlias(G("alias")));

    // A target that is not there yet still gets a link.
    Imp::CreateAlias(G("pending"), G("src/later"), GString());
    EXPECT_EQ(LinkText(Path("pending")), Path("src/later"));

    // Making an alias or link where a file, an alias or a dangling link already is gives
    // duplicate, and a.txt is not written through.
    EXPECT_EQ(ThrownID([&] { Imp::CreateAlias(G("src/a.txt"), G("dst"), GString()); }), cDuplicate);
    EXPECT_EQ(ThrownID([&] { Imp::CreateSymLink(G("alias"), G("dst")); }), cDuplicate);
    EXPECT_EQ(ThrownID([&] { Imp::CreateSymLink(G("pending"), G("dst")); }), cDuplicate);
    EXPECT_EQ(testsupport::ReadFile(Path("src/a.txt")), "A");

    Imp::CreateSymLink(G("dst/link"), G("src"));
    EXPECT_EQ(LinkText(Path("dst/link")), Path("src"));
    // A folder, or a link to one, is in the way too.
    EXPECT_EQ(ThrownID([&] { Imp::CreateSymLink(G("src/sub"), G("src")); }), cDuplicate);
    EXPECT_EQ(ThrownID([&] { Imp::CreateSymLink(G("dst/link"), G("dst")); }), cDuplicate);
    // Copying dstLink onto dst/link without following is also a duplicate, and the link's text is
    // kept.
    EXPECT_EQ(
        ThrownID([&] { Imp::CopyAndRenameFile(G("dstLink"), G("dst/link"), true, false); }), cDuplicate);
    EXPECT_EQ(LinkText(Path("dst/link")), Path("src"));
    // What the system refuses comes as its error.
    EXPECT_EQ(ThrownID([&] { Imp::CreateSymLink(G("none/link"), G("src")); }), 40074);
}

TEST_F(FileSystemMoveTest, ReplaceItemPutsTheReplacementInPlace)
{
    MakeFile("dst/new", "NEW");
    // The replacement takes the first path's place and is gone from its own path.
    EXPECT_TRUE(Imp::ReplaceItem(G("src/a.txt"), G("dst/new")));
    EXPECT_EQ(testsupport::ReadFile(Path("src/a.txt")), "NEW");
    EXPECT_FALSE(Exists(Path("dst/new")));
}

} // namespace
