/*
 * Tests the Cocoa-based file-system layer directly against a sandbox folder addressed by its real
 * path. The fixture builds a file, a folder with one entry, links to both and a dangling link,
 * probes whether user extended attributes work, and holds a fault scope for failures injected into
 * the file-manager calls. Helpers convert between UTF-8 strings and GPathName, read modes and link
 * text without following links, and pull the platform text out of an internal-error exception.
 * Results are checked either as returned codes such as cNotFound or cDuplicate, or as exception
 * ids through ThrownID and InternalErrorText.
 */
#include "PathProbes.h"
#include "EncodingsEnvironment.h"
#include "Sandbox.h"

#include "GASCIIEncoding.h"
#include "GDateTime.h"
#include "GException.h"
#include "GPathName.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PMacFileSystemImp.h"
#include "PMacFileSystemImpCocoa.h"

#include <Foundation/NSFileManagerFaults.h>
#include <Foundation/NSURL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using Cocoa = PMacFileSystemImpCocoa;

using EncodingsEnvironment = testsupport::BasicEncodingsEnvironment;

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new EncodingsEnvironment);

// Short names for the result codes the layer returns; the case tables compare against them.
const int cNoError = PMacFileSystemImp::cNoError;
const int cIOError = PMacFileSystemImp::cIOError;
const int cBadName = PMacFileSystemImp::cBadNameError;
const int cNotFound = PMacFileSystemImp::cFileNotFoundError;
const int cDuplicate = PMacFileSystemImp::cDuplicateFileError;
const int cBadMove = PMacFileSystemImp::cBadMoveError;
const int cDenied = PMacFileSystemImp::cAccessDeniedError;

// An empty string yields an empty GPathName, which the tests use as the bad-name input.
GPathName P(const std::string& text)
{
    GPathName path;
    if (!text.empty())
        path.SetMachOPathString(GString(reinterpret_cast<const unsigned char*>(text.data()),
            static_cast<int>(text.size()), GUTF8Encoding::GetInstance()));
    return path;
}

// The reverse of P: the native path string as UTF-8 bytes, so results compare with std::string
// paths.
std::string Native(const GPathName& path)
{
    GBuffer utf8;
    path.GetNativePathString().GetBuffer(utf8, GUTF8Encoding::GetInstance());
    return std::string(reinterpret_cast<const char*>(utf8.GetBytes()), static_cast<size_t>(utf8.GetLength()));
}

std::string RealPath(const std::string& path)
{
    // realpath allocates the buffer, which is freed here; a path that cannot be resolved gives an
    // empty string.
    char* real = ::realpath(path.c_str(), nullptr);
    std::string result = real ? real : "";
    std::free(real);
    return result;
}

bool Exists(const std::string& path)
{
    struct stat info;
    // lstat, so a dangling link counts as existing.
    return ::lstat(path.c_str(), &info) == 0;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info;
    // Permission and special bits only, masked with 07777; 0 when the item is missing. Because of
    // lstat, a link reports its own mode.
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::string LinkText(const std::string& path)
{
    std::string text(4096, '\0');
    // Up to 4096 bytes of link text; an error or an empty link gives an empty string.
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

using testsupport::ThrownID;

// The platform's description carried by an internal error; "-" when the
// operation did not throw one.
std::string InternalErrorText(const std::function<void()>& operation)
{
    // Exceptions other than GCustomException pass through to the test.
    try {
        operation();
    } catch (const GCustomException& e) {
        // A GCustomException with another id, or without text, counts as no internal error.
        if (e.GetExceptionID() != Cocoa::cInternalErrorExceptionID || !e.GetCustomText())
            return "-";
        GBuffer utf8;
        e.GetCustomText()->GetBuffer(utf8, GUTF8Encoding::GetInstance());
        return std::string(
            reinterpret_cast<const char*>(utf8.GetBytes()), static_cast<size_t>(utf8.GetLength()));
    }
    return "-";
}

// Pins the local time zone for a scope.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone)
    {
        // The old value is copied into fOld because the pointer from getenv may not survive the
        // setenv that follows.
        const char* old = std::getenv("TZ");
        fHad = old != nullptr;
        if (old)
            fOld = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneScope()
    {
        // tzset runs after each change so the time conversion functions pick up the zone in
        // effect.
        if (fHad)
            ::setenv("TZ", fOld.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Tells an unset TZ from an empty one, so the destructor can unset it instead of setting it
    // empty.
    bool fHad = false;
    std::string fOld;
};

// A sandbox folder (its real path) holding a file, a folder, links to both
// and a dangling link. Injected faults end with the test.
class FileSystemCocoaTest : public testsupport::SandboxTest {
protected:
    FileSystemCocoaTest()
        : fRoot(RealPath(fSandbox.Root()))
    {
        EXPECT_TRUE(testsupport::WriteFile(Path("file"), "contents"));
        EXPECT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
        EXPECT_TRUE(testsupport::WriteFile(Path("folder/inner"), "inner"));
        // Absolute link targets; the dangling one points at "gone", which no test creates.
        EXPECT_EQ(::symlink(Path("file").c_str(), Path("fileLink").c_str()), 0);
        EXPECT_EQ(::symlink(Path("folder").c_str(), Path("folderLink").c_str()), 0);
        EXPECT_EQ(::symlink(Path("gone").c_str(), Path("dangling").c_str()), 0);
        // Sets and then removes a user attribute; both must succeed, or the attribute tests skip
        // or shorten.
        fAttributesSupported = ::setxattr(Path("file").c_str(), "user.probe", "1", 1, 0) == 0
            && ::removexattr(Path("file").c_str(), "user.probe") == 0;
    }

    std::string Path(const std::string& relative) const
    {
        // An empty relative name gives the root itself.
        return relative.empty() ? fRoot : fRoot + "/" + relative;
    }
    GPathName G(const std::string& relative) const { return P(Path(relative)); }

    NSFileManagerFaultScope fFaults;
    std::string fRoot;
    bool fAttributesSupported = false;
};

TEST_F(FileSystemCocoaTest, ExistenceAndKindOfItems)
{
    const int32_t cThrows = Cocoa::cCannotFindFileExceptionID;
    // IsFolder does not follow links, so folderLink reports false; FolderExists does follow them,
    // so the dangling link throws like a missing item.
    const struct {
        const char* name;
        int code; // of IsFolder
        bool isFolder; // the key: the item itself
        bool isAlias;
        int folderExists; // 1 true, 0 false, else the id thrown
    } cases[] = {
        {"file", cNoError, false, false, 0},
        {"folder", cNoError, true, false, 1},
        {"fileLink", cNoError, false, true, 0},
        {"folderLink", cNoError, false, true, 0},
        {"dangling", cNoError, false, true, cThrows},
        {"missing", cNotFound, false, false, cThrows},
        {"file/below", cNotFound, false, false, cThrows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool isFolder = true;
        EXPECT_EQ(Cocoa::IsFolder(G(c.name), &isFolder), c.code);
        // The flag is left alone when there is nothing to describe.
        EXPECT_EQ(isFolder, c.code == cNoError ? c.isFolder : true);
        EXPECT_EQ(Cocoa::IsAlias(G(c.name)), c.isAlias);
        if (c.folderExists == 0 || c.folderExists == 1) {
            EXPECT_EQ(Cocoa::FolderExists(G(c.name)), c.folderExists == 1);
        } else {
            EXPECT_EQ(ThrownID([&] { Cocoa::FolderExists(G(c.name)); }), c.folderExists);
        }
    }
    // An empty path is a bad-name code from IsFolder and a thrown bad-name id from IsAlias.
    EXPECT_EQ(Cocoa::IsFolder(GPathName(), nullptr), cBadName);
    EXPECT_EQ(ThrownID([] { Cocoa::IsAlias(GPathName()); }), Cocoa::cBadNameExceptionID);
}

TEST_F(FileSystemCocoaTest, ResolveAliasWalksEveryComponent)
{
    // Builds real/Docs/file.txt, an absolute link me/Docs Alias to real/Docs, a relative link
    // chain to that link, and a relative link toGone to a missing file.
    ASSERT_EQ(::mkdir(Path("real").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("real/Docs").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(Path("real/Docs/file.txt"), "x"));
    ASSERT_EQ(::mkdir(Path("me").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(Path("real/Docs").c_str(), Path("me/Docs Alias").c_str()), 0);
    // Relative link text resolves against the link's own folder, the sandbox root, so chain leads
    // through me/Docs Alias to real/Docs.
    ASSERT_EQ(::symlink("me/Docs Alias", Path("chain").c_str()), 0);
    ASSERT_EQ(::symlink("real/Docs/gone.txt", Path("toGone").c_str()), 0);

    // Sentinel written into the outputs first, to show which cases leave them as they were.
    const std::string untouched = "/untouched";
    // A missing item below a working alias gives cDenied but still a resolved path; a broken link
    // gives cNotFound and leaves the output alone; a missing path with no alias is cDenied with
    // the path unchanged.
    const struct {
        const char* label;
        std::string path;
        int code;
        bool wasAlias;
        std::string resolved;
    } cases[] = {
        {"no alias on the way", Path("real/Docs/file.txt"), cNoError, false, Path("real/Docs/file.txt")},
        {"folder alias mid-path", Path("me/Docs Alias/file.txt"), cNoError, true, Path("real/Docs/file.txt")},
        {"alias of an alias", Path("chain/file.txt"), cNoError, true, Path("real/Docs/file.txt")},
        {"the alias itself", Path("me/Docs Alias"), cNoError, true, Path("real/Docs")},
        {"missing below an alias", Path("me/Docs Alias/none.txt"), cDenied, true, Path("real/Docs/none.txt")},
        {"broken alias", Path("dangling"), cNotFound, true, untouched},
        {"below a broken alias", Path("dangling/x"), cNotFound, true, untouched},
        {"alias to a gone file", Path("toGone"), cNotFound, true, untouched},
        {"nothing there", Path("nothing/here"), cDenied, false, Path("nothing/here")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GPathName resolved = P(untouched);
        // Starts opposite to the expected flag, so an unwritten flag fails.
        bool wasAlias = !c.wasAlias;
        EXPECT_EQ(Cocoa::ResolveAlias(P(c.path), resolved, &wasAlias), c.code);
        EXPECT_EQ(wasAlias, c.wasAlias);
        EXPECT_EQ(Native(resolved), c.resolved);

        GPathName target = P(untouched);
        // GetAliasTarget returns whether any link was met on the way, the same answer as
        // ResolveAlias's flag.
        EXPECT_EQ(Cocoa::GetAliasTarget(P(c.path), target), c.wasAlias);
    }
    GPathName resolved;
    EXPECT_EQ(Cocoa::ResolveAlias(GPathName(), resolved, nullptr), cBadName);
}

TEST_F(FileSystemCocoaTest, GetTargetKeepsTheRecordedTargetOfABrokenAlias)
{
    // A dangling link yields its recorded target with cNotFound; a missing item gives cDenied and
    // leaves the target as it was; a plain file is its own target.
    const struct {
        const char* name;
        int code;
        std::string target;
    } cases[] = {
        {"fileLink", cNoError, Path("file")},
        {"folderLink", cNoError, Path("folder")},
        {"file", cNoError, Path("file")},
        {"dangling", cNotFound, Path("gone")},
        {"missing", cDenied, "/before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GPathName target = P("/before");
        EXPECT_EQ(Cocoa::GetTarget(G(c.name), target), c.code);
        EXPECT_EQ(Native(target), c.target);
    }
}

TEST_F(FileSystemCocoaTest, CreateAliasMakesAnAbsoluteLink)
{
    // The link text written is the absolute target path.
    EXPECT_EQ(Cocoa::CreateAlias(G("alias"), G("folder"), GString()), cNoError);
    EXPECT_EQ(LinkText(Path("alias")), Path("folder"));
    EXPECT_TRUE(Cocoa::IsAlias(G("alias")));
    // An existing name is never replaced: the link still points at folder.
    EXPECT_EQ(Cocoa::CreateAlias(G("alias"), G("file"), GString()), cDuplicate);
    EXPECT_EQ(LinkText(Path("alias")), Path("folder"));
    // Even a dangling link occupies the name.
    EXPECT_EQ(Cocoa::CreateAlias(G("dangling"), G("file"), GString()), cDuplicate);
    // A missing target is refused before any link is made.
    EXPECT_EQ(Cocoa::CreateAlias(G("other"), G("missing"), GString()), cNotFound);
    EXPECT_FALSE(Exists(Path("other")));
    // When symlink fails for a reason with no matching code, the layer throws instead of returning
    // one.
    NSFileManagerInjectFault(NSFileSystemCall::Symlink, EACCES);
    EXPECT_EQ(ThrownID([&] { Cocoa::CreateAlias(G("other"), G("file"), GString()); }),
        Cocoa::cInternalErrorExceptionID);
}

TEST_F(FileSystemCocoaTest, CreationIsExclusive)
{
    struct Case {
        const char* label;
        std::function<int()> create;
        int code;
    };
    // A dangling link already occupies its name, so creating through it is refused; a missing
    // parent folder is cIOError, not cNotFound.
    const Case cases[] = {
        {"new file", [&] { return Cocoa::CreateFile(G("new")); }, cNoError},
        {"existing file", [&] { return Cocoa::CreateFile(G("file")); }, cDuplicate},
        {"folder there", [&] { return Cocoa::CreateFile(G("folder")); }, cDuplicate},
        {"dangling link there", [&] { return Cocoa::CreateFile(G("dangling")); }, cDuplicate},
        {"missing folder", [&] { return Cocoa::CreateFile(G("nowhere/new")); }, cIOError},
        {"bad name", [&] { return Cocoa::CreateFile(GPathName()); }, cBadName},
        {"new folder", [&] { return Cocoa::CreateFolder(G("newFolder")); }, cNoError},
        {"existing folder", [&] { return Cocoa::CreateFolder(G("folder")); }, cDuplicate},
        {"file there", [&] { return Cocoa::CreateFolder(G("file")); }, cDuplicate},
        {"bad folder name", [&] { return Cocoa::CreateFolder(GPathName()); }, cBadName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.create(), c.code);
    }
    // Nothing was truncated, nothing created through the dangling link.
    EXPECT_EQ(testsupport::ReadFile(Path("file")), "contents");
    EXPECT_FALSE(Exists(Path("gone")));
    EXPECT_TRUE(Exists(Path("new")));
    EXPECT_TRUE(Exists(Path("newFolder")));

    // Without intermediate folders; other refusals are internal errors.
    EXPECT_EQ(ThrownID([&] { Cocoa::CreateFolder(G("a/b")); }), Cocoa::cInternalErrorExceptionID);
    NSFileManagerInjectFault(NSFileSystemCall::MakeFolder, EACCES);
    // A refused mkdir surfaces as an internal error carrying platform text, so the text is not
    // "-".
    EXPECT_NE(InternalErrorText([&] { Cocoa::CreateFolder(G("refused")); }), "-");
    NSFileManagerInjectFault(NSFileSystemCall::Open, EACCES);
    // For files the same refusal on open comes back as the cIOError code, and no file is left
    // behind.
    EXPECT_EQ(Cocoa::CreateFile(G("refused")), cIOError);
    EXPECT_FALSE(Exists(Path("refused")));
}

TEST_F(FileSystemCocoaTest, NewItemsTakeTheirModeFromTheUmask)
{
    // umask 077 clears every group and other bit; the old mask is restored before the asserts, so
    // a failure cannot leave it changed for later tests.
    const mode_t old = ::umask(077);
    const int file = Cocoa::CreateFile(G("private"));
    const int folder = Cocoa::CreateFolder(G("privateFolder"));
    ::umask(old);
    ASSERT_EQ(file, cNoError);
    ASSERT_EQ(folder, cNoError);
    // Only owner bits remain: 0600 for the file and 0700 for the folder.
    EXPECT_EQ(ModeOf(Path("private")), 0600u);
    EXPECT_EQ(ModeOf(Path("privateFolder")), 0700u);
}

TEST_F(FileSystemCocoaTest, RemoveItemTakesOnlyTheKindAskedFor)
{
    const auto cFile = Cocoa::cDeleteFile;
    const auto cFolder = Cocoa::cDeleteFolder;
    const auto cAny = Cocoa::cDeleteAny;
    // Rows run in order, so the wrong-kind requests come before the removals. A link to a folder
    // counts as a file: cFile removes it and cFolder refuses it.
    const struct {
        const char* name;
        Cocoa::DeleteItemType kind;
        int code;
    } cases[] = {
        {"folder", cFile, cNotFound},
        {"file", cFolder, cNotFound},
        {"folderLink", cFolder, cNotFound}, // a link to a folder is no folder
        {"missing", cAny, cNotFound},
        {"dangling", cFile, cNoError},
        {"folderLink", cFile, cNoError},
        {"file", cFile, cNoError},
        {"folder", cFolder, cNoError}, // with its contents
        {"fileLink", static_cast<Cocoa::DeleteItemType>(7), cNoError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.kind));
        const bool existed = Exists(Path(c.name));
        EXPECT_EQ(Cocoa::RemoveItem(G(c.name), c.kind), c.code);
        // After each call the item exists only if it existed before and the call failed.
        EXPECT_EQ(Exists(Path(c.name)), existed && c.code != cNoError);
    }
    // Links are removed as links.
    EXPECT_FALSE(Exists(Path("folder")));
    ASSERT_EQ(::mkdir(Path("kept").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(Path("kept/x"), "x"));
    ASSERT_EQ(::mkdir(Path("tree").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(Path("kept").c_str(), Path("tree/link").c_str()), 0);
    // Removing tree takes its link, not the folder the link points to, so kept/x survives.
    EXPECT_EQ(Cocoa::RemoveItem(G("tree"), cFolder), cNoError);
    EXPECT_EQ(testsupport::ReadFile(Path("kept/x")), "x");

    NSFileManagerInjectFault(NSFileSystemCall::Remove, EACCES);
    // A refused remove maps to cDenied and leaves the file.
    EXPECT_EQ(Cocoa::RemoveItem(G("kept/x"), cFile), cDenied);
    EXPECT_TRUE(Exists(Path("kept/x")));
    EXPECT_EQ(Cocoa::RemoveItem(GPathName(), cAny), cBadName);
}

TEST_F(FileSystemCocoaTest, MovesNeverReplace)
{
    ASSERT_TRUE(testsupport::WriteFile(Path("other"), "other"));
    // A move onto an existing name fails with cBadMove and leaves both files untouched.
    EXPECT_EQ(Cocoa::MoveFileTo(G("file"), G("other")), cBadMove);
    EXPECT_EQ(testsupport::ReadFile(Path("other")), "other");
    EXPECT_EQ(testsupport::ReadFile(Path("file")), "contents");
    // A missing source is also cBadMove, not cNotFound.
    EXPECT_EQ(Cocoa::MoveFileTo(G("missing"), G("somewhere")), cBadMove);
    EXPECT_EQ(Cocoa::MoveFileTo(G("file"), G("folder/moved")), cNoError);
    EXPECT_EQ(testsupport::ReadFile(Path("folder/moved")), "contents");
    EXPECT_EQ(Cocoa::MoveFileTo(GPathName(), G("x")), cBadName);

    ASSERT_EQ(::mkdir(Path("target").c_str(), 0700), 0);
    // MoveFolderTo takes the destination as the new name, not as a folder to move into, so an
    // existing destination refuses the move.
    EXPECT_FALSE(Cocoa::MoveFolderTo(G("folder"), G("target")));
    EXPECT_TRUE(Exists(Path("folder/moved")));
    EXPECT_TRUE(Cocoa::MoveFolderTo(G("folder"), G("target/folder")));
    EXPECT_TRUE(Exists(Path("target/folder/moved")));

    // Renaming a file over an existing folder is an internal error, and the file stays.
    EXPECT_NE(InternalErrorText([&] { Cocoa::RenameItem(G("other"), G("target")); }), "-");
    EXPECT_TRUE(Exists(Path("other")));
    Cocoa::RenameItem(G("other"), G("renamed"));
    EXPECT_EQ(testsupport::ReadFile(Path("renamed")), "other");
}

TEST_F(FileSystemCocoaTest, TrashAndReplace)
{
    GPathName trashed;
    // The trash is .Trash in the sandbox home, addressed by real path; the moved item keeps its
    // name.
    Cocoa::MoveObjectToTrash(G("file"), trashed);
    EXPECT_EQ(Native(trashed), RealPath(fSandbox.Home()) + "/.Trash/file");
    EXPECT_FALSE(Exists(Path("file")));
    // The source is gone now, so a second attempt is an internal error.
    EXPECT_EQ(
        ThrownID([&] { Cocoa::MoveObjectToTrash(G("file"), trashed); }), Cocoa::cInternalErrorExceptionID);

    ASSERT_TRUE(testsupport::WriteFile(Path("item"), "old"));
    ASSERT_TRUE(testsupport::WriteFile(Path("replacement"), "new"));
    // The replacement moves over the item: the item takes the new contents and the replacement's
    // name disappears.
    EXPECT_TRUE(Cocoa::ReplaceItem(Path("item").c_str(), Path("replacement").c_str()));
    EXPECT_EQ(testsupport::ReadFile(Path("item")), "new");
    EXPECT_FALSE(Exists(Path("replacement")));
    // A null path and a path that is not valid text give false instead of throwing; a missing
    // replacement throws.
    EXPECT_FALSE(Cocoa::ReplaceItem(nullptr, Path("item").c_str()));
    EXPECT_FALSE(Cocoa::ReplaceItem(Path("item").c_str(), "\xC0\xAF"));
    EXPECT_EQ(ThrownID([&] { Cocoa::ReplaceItem(Path("item").c_str(), Path("missing").c_str()); }),
        Cocoa::cInternalErrorExceptionID);
}

TEST_F(FileSystemCocoaTest, DatesRoundTripToTheSecond)
{
    // Daylight saving gives the two dates different offsets, so a local-time slip would show in
    // one of them.
    TimeZoneScope zone("Europe/Berlin");
    // Summer and winter, so that the zone's offset matters both ways.
    for (const GDateTime& value :
        {GDateTime(15, 7, 2021, 10, 20, 30, true), GDateTime(3, 1, 1999, 23, 59, 1, true)}) {
        SCOPED_TRACE(value.GetYear());
        Cocoa::SetFileSystemDateTime(Cocoa::cModificationDate, G("file"), value);
        tm fields {};
        fields.tm_year = value.GetYear() - 1900;
        fields.tm_mon = value.GetMonth() - 1;
        fields.tm_mday = value.GetDay();
        fields.tm_hour = value.GetHour();
        fields.tm_min = value.GetMinute();
        fields.tm_sec = value.GetSecond();
        struct stat info;
        ASSERT_EQ(::stat(Path("file").c_str(), &info), 0);
        // Compared against timegm, so the stored modification time is the value read as UTC,
        // whatever TZ says.
        EXPECT_EQ(info.st_mtime, ::timegm(&fields));

        GDateTime read;
        Cocoa::GetFileSystemDateTime(Cocoa::cModificationDate, G("file"), read);
        // The value reads back exactly, so the round trip adds no zone offset.
        EXPECT_EQ(read, value);
        // Through an alias: the target's date.
        GDateTime throughLink;
        Cocoa::GetFileSystemDateTime(Cocoa::cModificationDate, G("fileLink"), throughLink);
        EXPECT_EQ(throughLink, value);
    }

    // Fractions of a second are dropped.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 900000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("file").c_str(), times, 0), 0);
    GDateTime read;
    Cocoa::GetFileSystemDateTime(Cocoa::cModificationDate, G("file"), read);
    EXPECT_EQ(read.GetSecondsBetween(GDateTime(13, 9, 2020, 12, 26, 40, true)), 0.0);

    if (fAttributesSupported) {
        const GDateTime created(1, 2, 2003, 4, 5, 6, true);
        Cocoa::SetFileSystemDateTime(Cocoa::cCreationDate, G("file"), created);
        Cocoa::GetFileSystemDateTime(Cocoa::cCreationDate, G("file"), read);
        EXPECT_EQ(read, created);
    }

    // A missing item and a dangling link both fail the query with the date id; setting a date on a
    // missing item is an internal error instead.
    EXPECT_EQ(ThrownID([&] { Cocoa::GetFileSystemDateTime(Cocoa::cModificationDate, G("missing"), read); }),
        Cocoa::cDateTimeQueryFailedExceptionID);
    EXPECT_EQ(ThrownID([&] { Cocoa::GetFileSystemDateTime(Cocoa::cModificationDate, G("dangling"), read); }),
        Cocoa::cDateTimeQueryFailedExceptionID);
    EXPECT_EQ(ThrownID([&] { Cocoa::SetFileSystemDateTime(Cocoa::cModificationDate, G("missing"), read); }),
        Cocoa::cInternalErrorExceptionID);
    EXPECT_EQ(ThrownID([&] { Cocoa::GetFileSystemDateTime(Cocoa::cModificationDate, GPathName(), read); }),
        Cocoa::cBadNameExceptionID);
}

TEST_F(FileSystemCocoaTest, CopiesAreUnlockedWithTheOriginalsDates)
{
    const GDateTime modified(20, 5, 2010, 8, 0, 0, true);
    Cocoa::SetFileSystemDateTime(Cocoa::cModificationDate, G("file"), modified);
    // The source is locked first when attributes work, to show that the copy does not take the
    // lock.
    if (fAttributesSupported)
        Cocoa::SetAliasObjectLocked(G("file"), true);

    Cocoa::CopyFileTo(G("file"), G("copy"));
    EXPECT_EQ(testsupport::ReadFile(Path("copy")), "contents");
    EXPECT_FALSE(Cocoa::GetFileLockStatus(G("copy")));
    EXPECT_EQ(Cocoa::GetFileLockStatus(G("file")), fAttributesSupported);
    GDateTime read;
    Cocoa::GetFileSystemDateTime(Cocoa::cModificationDate, G("copy"), read);
    EXPECT_EQ(read, modified);
    GDateTime created;
    GDateTime copyCreated;
    Cocoa::GetFileSystemDateTime(Cocoa::cCreationDate, G("file"), created);
    Cocoa::GetFileSystemDateTime(Cocoa::cCreationDate, G("copy"), copyCreated);
    // Creation dates are compared only where attributes work, since that is where they can be
    // carried over.
    if (fAttributesSupported) {
        EXPECT_EQ(copyCreated, created);
    }

    // An existing destination is never written over.
    EXPECT_EQ(
        ThrownID([&] { Cocoa::CopyFileTo(G("folder/inner"), G("copy")); }), Cocoa::cInternalErrorExceptionID);
    // The failed copy left the first copy's contents in place.
    EXPECT_EQ(testsupport::ReadFile(Path("copy")), "contents");
}

TEST_F(FileSystemCocoaTest, MacAttributesRoundTrip)
{
    if (!fAttributesSupported)
        GTEST_SKIP() << "the sandbox's file system keeps no user extended attributes";
    EXPECT_FALSE(Cocoa::IsHidden(G("file")));
    Cocoa::SetHidden(G("file"), true);
    EXPECT_TRUE(Cocoa::IsHidden(G("file")));
    Cocoa::SetHidden(G("file"), false);
    EXPECT_FALSE(Cocoa::IsHidden(G("file")));

    Cocoa::SetAliasObjectLocked(G("file"), true);
    EXPECT_TRUE(Cocoa::GetFileLockStatus(G("file")));
    // A locked item is not removed, as macOS refuses.
    EXPECT_EQ(Cocoa::RemoveItem(G("file"), Cocoa::cDeleteFile), cDenied);
    Cocoa::SetAliasObjectLocked(G("file"), false);
    EXPECT_FALSE(Cocoa::GetFileLockStatus(G("file")));

    // Starts at 1 so reading 0 shows the call wrote both; an item without codes reads as 0 and 0.
    unsigned int creator = 1;
    unsigned int type = 1;
    Cocoa::GetMacCreatorAndType(G("file"), creator, type);
    EXPECT_EQ(creator, 0u);
    EXPECT_EQ(type, 0u);
    Cocoa::SetMacCreatorAndType(G("file"), 0x74747874, 0x54455854);
    Cocoa::GetMacCreatorAndType(G("file"), creator, type);
    EXPECT_EQ(creator, 0x74747874u);
    EXPECT_EQ(type, 0x54455854u);

    // Only the pair in the first row counts as busy; neither code on its own, nor the same bytes
    // reversed.
    const struct {
        unsigned int creator;
        unsigned int type;
        bool busy;
    } busyCases[] = {
        {0x4D414353, 0x62726F6B, true}, // 'MACS', 'brok'
        {0x5343414D, 0x6B6F7262, false}, // the same bytes reversed
        {0x4D414353, 0x54455854, false},
        {0x74747874, 0x62726F6B, false},
    };
    for (const auto& c : busyCases) {
        Cocoa::SetMacCreatorAndType(G("file"), c.creator, c.type);
        EXPECT_EQ(Cocoa::IsFileBusy(G("file")), c.busy) << std::hex << c.creator << " " << c.type;
    }

    // Written with setxattr directly, under the label-colour name, to check that CopyAttributes
    // passes a raw attribute on byte for byte.
    const std::string label = "\x01\x02";
    ASSERT_EQ(::setxattr(
                  Path("file").c_str(), NSExtendedAttributeNames::cLabelColor, label.data(), label.size(), 0),
        0);
    ASSERT_TRUE(testsupport::WriteFile(Path("second"), ""));
    Cocoa::CopyAttributes(G("file"), G("second"));
    char copied[8] = {};
    EXPECT_EQ(
        ::getxattr(Path("second").c_str(), NSExtendedAttributeNames::cLabelColor, copied, sizeof copied), 2);
    EXPECT_EQ(std::string(copied, 2), label);
    // The custom-icon attribute stays absent on the copy; the source never had one.
    EXPECT_LT(
        ::getxattr(Path("second").c_str(), NSExtendedAttributeNames::cCustomIcon, copied, sizeof copied), 0);
}

TEST_F(FileSystemCocoaTest, UnsupportedAttributesReadAbsentAndWriteNothing)
{
    // Every attribute read and write now fails as unsupported, for the file and for the link.
    NSFileManagerInjectFault(NSFileSystemCall::GetAttribute, ENOTSUP, -1);
    NSFileManagerInjectFault(NSFileSystemCall::SetAttribute, ENOTSUP, -1);
    for (const char* name : {"file", "fileLink"}) {
        SCOPED_TRACE(name);
        Cocoa::SetHidden(G(name), true);
        // Writes are dropped silently and reads report nothing: not hidden, not locked, codes 0
        // and not busy.
        EXPECT_FALSE(Cocoa::IsHidden(G(name)));
        Cocoa::SetAliasObjectLocked(G(name), true);
        EXPECT_FALSE(Cocoa::GetFileLockStatus(G(name)));
        Cocoa::SetMacCreatorAndType(G(name), 0x4D414353, 0x62726F6B);
        unsigned int creator = 1;
        unsigned int type = 1;
        Cocoa::GetMacCreatorAndType(G(name), creator, type);
        EXPECT_EQ(creator, 0u);
        EXPECT_EQ(type, 0u);
        EXPECT_FALSE(Cocoa::IsFileBusy(G(name)));
    }
    // Copying still works with no attributes to carry over.
    Cocoa::CopyFileTo(G("file"), G("copy"));
    Cocoa::CopyAttributes(G("file"), G("copy"));
    EXPECT_EQ(testsupport::ReadFile(Path("copy")), "contents");
    EXPECT_EQ(Cocoa::RemoveItem(G("copy"), Cocoa::cDeleteFile), cNoError);

    // A refusal is not mistaken for "unsupported".
    NSFileManagerClearFaults();
    NSFileManagerInjectFault(NSFileSystemCall::SetAttribute, EACCES);
    EXPECT_NE(InternalErrorText([&] { Cocoa::SetHidden(G("file"), true); }), "-");
}

TEST_F(FileSystemCocoaTest, OwnersAndPermissions)
{
    ASSERT_EQ(::chmod(Path("file").c_str(), 0640), 0);
    // With false the call returns the mode bits, 0640 here, and the null outputs are not touched.
    EXPECT_EQ(Cocoa::GetAliasPermissions(G("file"), false, nullptr, nullptr, nullptr), 0640);
    Cocoa::SetAliasPermissions(G("file"), 0600);
    EXPECT_EQ(ModeOf(Path("file")), 0600u);

    bool read = false;
    bool write = false;
    bool execute = true;
    // With true it returns -1 and fills in access answers for the current user: 0600 gives read
    // and write but no execute.
    EXPECT_EQ(Cocoa::GetAliasPermissions(G("file"), true, &read, &write, &execute), -1);
    EXPECT_TRUE(read);
    EXPECT_TRUE(write);
    EXPECT_FALSE(execute);
    // A refusal the test cannot cause for real when it runs as root.
    NSFileManagerInjectFault(NSFileSystemCall::Access, EACCES);
    // An injected access refusal turns the read answer false; the null outputs are skipped.
    EXPECT_EQ(Cocoa::GetAliasPermissions(G("file"), true, &read, nullptr, nullptr), -1);
    EXPECT_FALSE(read);

    int owner = -1;
    int group = -1;
    Cocoa::GetOwnerAndGroup(G("file"), owner, group);
    EXPECT_EQ(owner, static_cast<int>(::geteuid()));
    EXPECT_EQ(group, static_cast<int>(::getegid()));
    // Setting the same owner and group succeeds without privilege.
    Cocoa::SetOwnerAndGroup(G("file"), owner, group);
    NSFileManagerInjectFault(NSFileSystemCall::Chown, EPERM);
    // chown to 0 and 0 failing with EPERM reaches the caller as an internal error carrying
    // platform text.
    EXPECT_NE(InternalErrorText([&] { Cocoa::SetOwnerAndGroup(G("file"), 0, 0); }), "-");
    EXPECT_EQ(ThrownID([&] { Cocoa::GetOwnerAndGroup(G("missing"), owner, group); }),
        Cocoa::cInternalErrorExceptionID);
}

TEST_F(FileSystemCocoaTest, SpecialFolders)
{
    // The sandbox supplies the home, temp and local roots, so expected folders are built from its
    // paths.
    const std::string home = fSandbox.Home();
    const std::string local = fSandbox.LocalRoot();
    const short user = Cocoa::cUserDomain;
    const short localDomain = Cocoa::cLocalDomain;
    // The local domain's home is the same home, System is /System in both domains, and other local
    // folders sit under the sandbox's local root.
    const struct {
        short domain;
        unsigned int type;
        std::string path;
    } cases[] = {
        {user, Cocoa::cHomeFolderType, home},
        {user, Cocoa::cTemporaryFolderType, fSandbox.Temp()},
        {localDomain, Cocoa::cHomeFolderType, home},
        {user, Cocoa::cDesktopFolderType, home + "/Desktop"},
        {user, Cocoa::cApplicationsFolderType, home + "/Applications"},
        {user, Cocoa::cApplicationSupportFolderType, home + "/Library/Application Support"},
        {user, Cocoa::cDocumentsFolderType, home + "/Documents"},
        {user, Cocoa::cPreferencesFolderType, home + "/Library/Preferences"},
        {user, Cocoa::cTrashFolderType, home + "/.Trash"},
        {user, Cocoa::cSystemFolderType, "/System"},
        {localDomain, Cocoa::cApplicationsFolderType, local + "/Applications"},
        {localDomain, Cocoa::cApplicationSupportFolderType, local + "/Library/Application Support"},
        {localDomain, Cocoa::cPreferencesFolderType, local + "/Library/Preferences"},
        {localDomain, Cocoa::cSystemFolderType, "/System"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        GPathName folder;
        Cocoa::GetSpecialFolder(c.domain, c.type, folder, false);
        EXPECT_EQ(Native(folder), c.path);
    }

    GPathName folder;
    // The table lookups passed false and created nothing; true creates the folder when it is
    // missing.
    EXPECT_FALSE(Exists(home + "/Desktop"));
    Cocoa::GetSpecialFolder(user, Cocoa::cDesktopFolderType, folder, true);
    EXPECT_TRUE(Exists(home + "/Desktop"));

    for (unsigned int type :
        {Cocoa::cHomeFolderType, Cocoa::cTemporaryFolderType, Cocoa::cDesktopFolderType}) {
        // An unknown domain value is rejected the same way for each of the three types.
        EXPECT_EQ(ThrownID([&] { Cocoa::GetSpecialFolder(-32764, type, folder, false); }),
            Cocoa::cInvalidSearchDomainExceptionID);
    }
    EXPECT_EQ(ThrownID([&] { Cocoa::GetSpecialFolder(user, 0x78787878, folder, false); }),
        Cocoa::cInvalidFolderTypeExceptionID);
    // The local domain has no Desktop, which surfaces as an internal error.
    EXPECT_EQ(
        ThrownID([&] { Cocoa::GetSpecialFolder(localDomain, Cocoa::cDesktopFolderType, folder, false); }),
        Cocoa::cInternalErrorExceptionID);
}

TEST_F(FileSystemCocoaTest, FillCacheListsWithFlags)
{
    ASSERT_EQ(::mkdir(Path("list").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("list/sub").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(Path("list/file"), ""));
    ASSERT_TRUE(testsupport::WriteFile(Path("list/.hidden"), ""));
    ASSERT_TRUE(testsupport::WriteFile(Path("list/flagged"), ""));
    ASSERT_EQ(::symlink("sub", Path("list/link").c_str()), 0);
    Cocoa::SetHidden(G("list/flagged"), true);

    GTable<Cocoa::IteratorCacheItem> list;
    // One placeholder entry first, to show FillCache replaces the list instead of appending: five
    // entries after, not six.
    list.AddItem(Cocoa::IteratorCacheItem());
    ASSERT_TRUE(Cocoa::FillCache(list, G("list")));
    std::vector<std::string> rows;
    // One text row per entry, sorted below since the listing order is not fixed.
    for (const Cocoa::IteratorCacheItem& item : list)
        rows.push_back(Native(item.fPath) + (item.fIsFolder ? " folder" : "")
            + (item.fIsHidden ? " hidden" : "") + (item.fIsAlias ? " alias" : ""));
    std::sort(rows.begin(), rows.end());
    const std::string prefix = Path("list/");
    // A dot name is hidden by name alone, the flagged file only when attributes work, and the link
    // is an alias but not a folder though it points at sub.
    const std::vector<std::string> expected = {prefix + ".hidden hidden", prefix + "file",
        prefix + (fAttributesSupported ? "flagged hidden" : "flagged"), prefix + "link alias",
        prefix + "sub folder"};
    EXPECT_EQ(rows, expected);

    // No listing: false, and the list as it was.
    EXPECT_FALSE(Cocoa::FillCache(list, G("missing")));
    // Still the five entries of the last good listing.
    EXPECT_EQ(list.GetCount(), 5);
    NSFileManagerInjectFault(NSFileSystemCall::ListFolder, EACCES);
    EXPECT_FALSE(Cocoa::FillCache(list, G("list")));
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(ThrownID([&] { Cocoa::FillCache(list, GPathName()); }), Cocoa::cBadNameExceptionID);
}

TEST_F(FileSystemCocoaTest, FillCacheFailsWholeOnANameThatIsNoText)
{
    ASSERT_EQ(::mkdir(Path("mixed").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(Path("mixed/ok"), ""));
    // The name is written as raw bytes; a file system that rejects invalid UTF-8 cannot make this
    // case.
    if (!testsupport::WriteFile(Path("mixed/bad\xFF"), ""))
        GTEST_SKIP() << "this file system takes only UTF-8 names";

    // Never a listing with the entry left out: 40004, and the list as it was.
    GTable<Cocoa::IteratorCacheItem> list;
    list.AddItem(Cocoa::IteratorCacheItem());
    EXPECT_EQ(ThrownID([&] { Cocoa::FillCache(list, G("mixed")); }), Cocoa::cBadNameExceptionID);
    EXPECT_EQ(list.GetCount(), 1);
    // The entry that broke the listing is left on disk.
    EXPECT_TRUE(Exists(Path("mixed/bad\xFF")));
}

TEST_F(FileSystemCocoaTest, VolumesAndIdentity)
{
    // The startup volume name is set through the sandbox environment; the lookups below show the
    // match is case-sensitive.
    fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Test Disk");
    EXPECT_TRUE(Cocoa::VolumeNameExists(GString("Test Disk")));
    EXPECT_FALSE(Cocoa::VolumeNameExists(GString("test disk")));
    EXPECT_FALSE(Cocoa::VolumeNameExists(GString("No Such Disk")));

    EXPECT_TRUE(Cocoa::IsOnSameVolume(G("file"), G("folder/inner")));
    EXPECT_TRUE(Cocoa::IsVolumeLocal(G("file")));
    EXPECT_FALSE(Cocoa::IsVolumeRemovable(G("file")));
    struct statvfs root;
    ASSERT_EQ(::statvfs("/", &root), 0);
    // The lock status follows the read-only flag of the root file system.
    EXPECT_EQ(Cocoa::GetVolumeLockStatusByFilePath(G("file")), (root.f_flag & ST_RDONLY) != 0);
    // No remount URL and no mounted volumes are reported in this environment.
    EXPECT_TRUE(Cocoa::GetVolumeUrlForRemounting(G("file")).IsEmpty());
    EXPECT_EQ(Cocoa::GetMountedVolumeUrls().GetCount(), 0);

    // A link to the file is not identical to the file, and a missing item throws instead of
    // returning false.
    EXPECT_TRUE(Cocoa::AreLinksIdentical(G("file"), G("file")));
    EXPECT_FALSE(Cocoa::AreLinksIdentical(G("file"), G("fileLink")));
    EXPECT_FALSE(Cocoa::AreLinksIdentical(G("file"), G("folder")));
    EXPECT_EQ(ThrownID([&] { Cocoa::AreLinksIdentical(G("file"), G("missing")); }),
        Cocoa::cInternalErrorExceptionID);
}

TEST_F(FileSystemCocoaTest, BundlesAndPrograms)
{
    ASSERT_EQ(::mkdir(Path("Tool.app").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("Tool.app/Contents").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("Tool.app/Contents/MacOS").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(Path("Tool.app/Contents/MacOS/tool"), ""));
    const std::string info = Path("Tool.app/Contents/Info.plist");

    // Major is the leading digits and minor the digits after the first dot: "12b4.2x" gives 12 and
    // 2, "7" gives 7 and 0; with no version entry the call still succeeds with 0 and 0.
    const struct {
        const char* version; // null: no entry
        int major;
        int minor;
    } versions[] = {
        {"3.14.1", 3, 14},
        {"7", 7, 0},
        {"12b4.2x", 12, 2},
        {nullptr, 0, 0},
    };
    for (const auto& c : versions) {
        SCOPED_TRACE(c.version ? c.version : "none");
        std::string plist = "<plist><dict><key>CFBundleExecutable</key><string>tool</string>";
        if (c.version)
            plist += std::string("<key>CFBundleShortVersionString</key><string>") + c.version + "</string>";
        ASSERT_TRUE(testsupport::WriteFile(info, plist + "</dict></plist>"));
        int major = -1;
        int minor = -1;
        EXPECT_TRUE(Cocoa::GetApplicationVersion(G("Tool.app"), major, minor));
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
    int major = -1;
    int minor = -1;
    // A plain file is no bundle, so there is no version and the call fails.
    EXPECT_FALSE(Cocoa::GetApplicationVersion(G("file"), major, minor));

    GPathName executable;
    // For a bundle the executable is Contents/MacOS plus the CFBundleExecutable name; a file or
    // plain folder comes back as given.
    Cocoa::FindRealExecutable(G("Tool.app"), executable);
    EXPECT_EQ(Native(executable), Path("Tool.app/Contents/MacOS/tool"));
    Cocoa::FindRealExecutable(G("file"), executable);
    EXPECT_EQ(Native(executable), Path("file"));
    Cocoa::FindRealExecutable(G("folder"), executable);
    EXPECT_EQ(Native(executable), Path("folder"));

    EXPECT_TRUE(Cocoa::IsMacPackage(G("Tool.app")));
    EXPECT_FALSE(Cocoa::IsMacPackage(G("folder")));

    // The main bundle is this test's folder, which is no package.
    GPathName root;
    GPathName main;
    Cocoa::GetApplicationBundleRoot(root);
    Cocoa::GetApplicationMainExecutable(main);
    // The running test binary is the main executable, and the bundle root is its parent folder.
    EXPECT_EQ(Native(main), RealPath("/proc/self/exe"));
    EXPECT_EQ(Native(root), Native(main.GetBranch()));
    GPathName resources;
    // An empty identifier fails yet sets the root; an unknown identifier fails and clears the
    // path.
    EXPECT_FALSE(Cocoa::GetResourceFolder(GBuffer(), resources));
    EXPECT_EQ(Native(resources), Native(root));
    EXPECT_FALSE(Cocoa::GetResourceFolder(GBuffer("com.example.none"), resources));
    EXPECT_TRUE(resources.IsEmpty());
    GPathName dll = G("file");
    // The path starts non-empty, so an empty result shows it was cleared.
    Cocoa::GetDLLPath(GBuffer("com.example.none"), dll);
    EXPECT_TRUE(dll.IsEmpty());

    GPathName current;
    Cocoa::GetCurrentFolder(current);
    // Compared with realpath, so the current folder is reported fully resolved.
    EXPECT_EQ(Native(current), RealPath("."));
}

} // namespace
