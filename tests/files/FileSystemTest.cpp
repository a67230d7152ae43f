// The file-system facade on real folders: the absolute-path check, the Try
// variants, creation and removal answers, unique names, the special paths,
// the recursive removal and copies (links are never followed into a cycle),
// and the forwarding of moves, copies and renames.
#include "FacadeTestSupport.h"

#include "GDateTime.h"
#include "GFileSystem.h"
#include "GFileSystemIterator.h"
#include "GString.h"

#include <Foundation/NSFileManagerFaults.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/time.h>

using namespace facadetest;

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Returns the last component of the native path. When there is no slash, rfind gives npos and npos
// + 1 wraps to 0, so a bare name comes back whole.
std::string Leaf(const GPathName& path)
{
    const std::string native = Native(path);
    return native.substr(native.rfind('/') + 1);
}

// True only for non-empty text made of decimal digits, so an empty leaf can never pass for a
// number.
bool AllDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Fixture for every test in this file. The special-path table is cleared in both the constructor
// and the destructor, so no test depends on the order the tests run in.
class FileSystemTest : public FacadeTest {
protected:
    // The table outlives a test; every test starts from the defaults of its
    // own sandbox.
    FileSystemTest() { GFileSystem::RemoveAllSpecialPaths(); }
    ~FileSystemTest() override { GFileSystem::RemoveAllSpecialPaths(); }
};

// ---- The absolute-path check ----

TEST_F(FileSystemTest, RelativePathsAreRefusedBeforeAnythingHappens)
{
    // Every operation below gets at least one relative argument; where a call takes two paths, the
    // other one is absolute, so the refusal can only come from the relative one.
    const GPathName rel = P("work/item");
    // The final check in this test proves that nothing was ever created at this absolute path.
    const GPathName abs = G("item");
    // out and date only receive results, and no call here should get far enough to write them.
    GPathName out;
    GPathName mutableRel = rel;
    GDateTime date;
    // Each entry pairs a label, which goes into the failure message, with a call. std::function
    // lets one loop drive calls whose signatures and return types differ.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"FolderExists", [&] { GFileSystem::FolderExists(rel); }},
        {"FileExists", [&] { GFileSystem::FileExists(rel); }},
        {"CreateFile", [&] { GFileSystem::CreateFile(rel); }},
        {"CreateFile typed", [&] { GFileSystem::CreateFile(mutableRel, nullptr, false); }},
        {"CreateFolder", [&] { GFileSystem::CreateFolder(rel); }},
        {"CreateUniqueFolder", [&] { GFileSystem::CreateUniqueFolder(rel, out); }},
        {"RemoveFile", [&] { GFileSystem::RemoveFile(rel); }},
        {"RemoveFolderOnly", [&] { GFileSystem::RemoveFolderOnly(rel); }},
        {"RemoveFolder", [&] { GFileSystem::RemoveFolder(rel, -1, 10); }},
        {"RemoveFolderContent", [&] { GFileSystem::RemoveFolderContent(rel, -1, 10); }},
        {"MoveFileTo from", [&] { GFileSystem::MoveFileTo(rel, abs, out, false); }},
        {"MoveFileTo to", [&] { GFileSystem::MoveFileTo(abs, rel, false); }},
        {"CopyFileTo", [&] { GFileSystem::CopyFileTo(abs, rel, out, false); }},
        {"CopyFolderTo", [&] { GFileSystem::CopyFolderTo(rel, abs, out, false); }},
        {"CopyFolderContentsTo", [&] { GFileSystem::CopyFolderContentsTo(abs, rel, false); }},
        {"RenameFolder", [&] { GFileSystem::RenameFolder(mutableRel, GString("x")); }},
        {"GetModificationDateTime", [&] { GFileSystem::GetModificationDateTime(rel, date); }},
        {"CopyDateTimeInfo", [&] { GFileSystem::CopyDateTimeInfo(abs, rel); }},
        {"IsHidden", [&] { GFileSystem::IsHidden(rel); }},
        {"IsAlias", [&] { GFileSystem::IsAlias(rel); }},
        {"CreateAlias", [&] { GFileSystem::CreateAlias(abs, rel, GString()); }},
        {"GetObjectLocked", [&] { GFileSystem::GetObjectLocked(rel); }},
        {"IsOnSameVolume", [&] { GFileSystem::IsOnSameVolume(abs, rel); }},
    };
    // Every operation must throw the same ID. CopyFolderToRefusals expects this ID too, for a
    // relative source.
    for (const auto& operation : operations)
        EXPECT_EQ(ThrownID(operation.second), 40068) << operation.first;
    // No refused call may have created anything before it threw, including the two-path calls that
    // were handed the absolute path.
    EXPECT_FALSE(Exists(Path("item")));
}

TEST_F(FileSystemTest, TryVariantsAnswerFalseInsteadOfThrowing)
{
    // A real file and a real folder, so that the absolute cases have something to find or to miss.
    MakeFile("file");
    MakeFolder("folder");
    const GPathName rel = P("file");
    struct Case {
        const char* name;
        std::function<bool()> call;
        bool expected;
    };
    // The relative cases all answer false instead of throwing. Removing something absent counts as
    // success (true). Removing a folder as a file answers false; the ID in that label is the one
    // RemoveFile throws for the same case in CreationAndRemovalAnswers.
    const Case cases[] = {
        {"TryFileExists relative", [&] { return GFileSystem::TryFileExists(rel); }, false},
        {"TryFolderExists relative", [&] { return GFileSystem::TryFolderExists(rel); }, false},
        {"TryToRemoveFile relative", [&] { return GFileSystem::TryToRemoveFile(rel); }, false},
        {"TryMoveFileToTrash relative", [&] { return GFileSystem::TryMoveFileToTrash(rel); }, false},
        {"TryToRemoveFolder relative", [&] { return GFileSystem::TryToRemoveFolder(rel, -1, 10); }, false},
        {"TryToRemoveFolderContent relative",
            [&] { return GFileSystem::TryToRemoveFolderContent(rel, -1, 10); }, false},
        {"TryFileExists", [&] { return GFileSystem::TryFileExists(G("file")); }, true},
        {"TryFileExists of a folder", [&] { return GFileSystem::TryFileExists(G("folder")); }, false},
        {"TryFolderExists", [&] { return GFileSystem::TryFolderExists(G("folder")); }, true},
        {"TryToRemoveFile of nothing", [&] { return GFileSystem::TryToRemoveFile(G("none")); }, true},
        {"TryToRemoveFile of a folder (40032)", [&] { return GFileSystem::TryToRemoveFile(G("folder")); },
            false},
        {"TryToRemoveFolder of nothing", [&] { return GFileSystem::TryToRemoveFolder(G("none"), -1, 10); },
            true},
    };
    // An exception escaping any call would fail the test, so these checks also prove that no Try
    // variant throws.
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;
    // Neither the refused relative removals nor the failed removal of the folder as a file touched
    // the real items.
    EXPECT_TRUE(Exists(Path("file")));
    EXPECT_TRUE(IsFolder(Path("folder")));

    EXPECT_TRUE(GFileSystem::TryToRemoveFile(G("file")));
    EXPECT_FALSE(Exists(Path("file")));
    // Gives the folder some content, so the content removal has to empty it while keeping the
    // folder itself.
    MakeFile("folder/inner");
    EXPECT_TRUE(GFileSystem::TryToRemoveFolderContent(G("folder"), -1, 10));
    EXPECT_TRUE(IsFolder(Path("folder")));
    EXPECT_FALSE(Exists(Path("folder/inner")));
    EXPECT_TRUE(GFileSystem::TryToRemoveFolder(G("folder"), -1, 10));
    EXPECT_FALSE(Exists(Path("folder")));
}

TEST_F(FileSystemTest, CreationAndRemovalAnswers)
{
    struct Case {
        const char* name;
        std::function<bool()> call;
        bool expected;
        // 0 means the call must return normally and give the expected answer. Any other value is
        // the ID the call must throw, and its answer is then ignored.
        int32_t thrown;
    };
    MakeFile("file");
    MakeFolder("empty");
    MakeFolder("full");
    MakeFile("full/x");
    // The cases run in order and build on each other. "remove a file" deletes the file the first
    // case made, so "remove nothing" finds it gone. "existing folder" finds c/d because "new
    // folders" created it.
    const Case cases[] = {
        {"new file with its folders", [&] { return GFileSystem::CreateFile(G("a/b/new")); }, true, 0},
        {"existing file", [&] { return GFileSystem::CreateFile(G("file")); }, false, 0},
        {"file over a folder", [&] { return GFileSystem::CreateFile(G("empty")); }, false, 40015},
        {"new folders", [&] { return GFileSystem::CreateFolder(G("c/d/e")); }, true, 0},
        {"existing folder", [&] { return GFileSystem::CreateFolder(G("c/d")); }, false, 0},
        {"folder over a file", [&] { return GFileSystem::CreateFolder(G("file")); }, false, 40015},
        {"remove a file", [&] { return GFileSystem::RemoveFile(G("a/b/new")); }, true, 0},
        {"remove nothing", [&] { return GFileSystem::RemoveFile(G("a/b/new")); }, false, 0},
        {"remove a folder as a file", [&] { return GFileSystem::RemoveFile(G("empty")); }, false, 40032},
        {"remove a file as a folder", [&] { return GFileSystem::RemoveFolderOnly(G("file")); }, false, 40044},
        {"remove an empty folder", [&] { return GFileSystem::RemoveFolderOnly(G("empty")); }, true, 0},
        {"remove a full folder", [&] { return GFileSystem::RemoveFolderOnly(G("full")); }, false, 40014},
    };
    for (const Case& c : cases) {
        // answer starts as the opposite of the expected value, so a call that never assigns it
        // cannot pass the answer check by accident.
        bool answer = !c.expected;
        EXPECT_EQ(ThrownID([&] { answer = c.call(); }), c.thrown) << c.name;
        if (c.thrown == 0) {
            EXPECT_EQ(answer, c.expected) << c.name;
        }
    }
    // The intermediate folders made by CreateFolder are still there.
    EXPECT_TRUE(IsFolder(Path("c/d/e")));
    // The refused RemoveFolderOnly left the full folder and its content alone.
    EXPECT_TRUE(Exists(Path("full/x")));
}

// ---- Unique names ----

TEST_F(FileSystemTest, UniqueFolderNamesTakeConsecutiveNumbers)
{
    GPathName first;
    GPathName second;
    // The same template is used twice. The folder "new" does not exist beforehand, so the first
    // call also has to create the parent.
    GFileSystem::CreateUniqueFolder(G("new/XXXXX"), first);
    GFileSystem::CreateUniqueFolder(G("new/XXXXX"), second);
    EXPECT_TRUE(IsFolder(Native(first)));
    EXPECT_TRUE(IsFolder(Native(second)));
    EXPECT_EQ(Native(first.GetBranch()), Path("new"));
    // Five X's give a five-digit leaf.
    ASSERT_EQ(Leaf(first).size(), 5u);
    ASSERT_TRUE(AllDigits(Leaf(first))) << Leaf(first);
    ASSERT_TRUE(AllDigits(Leaf(second))) << Leaf(second);
    // The two numbers are consecutive modulo 100000, the count of five-digit names. For example,
    // 99999 followed by 00000 gives (99999 + 1) % 100000 = 0, which matches stoi("00000").
    EXPECT_EQ((std::stoi(Leaf(first)) + 1) % 100000, std::stoi(Leaf(second)));
}

TEST_F(FileSystemTest, UniqueNameTemplateForms)
{
    struct Case {
        const char* nameTemplate;
        bool isFile;
        const char* head; // the leaf before the digits
        size_t digits;
        const char* tail; // the leaf after them
    };
    // What the rows show: only the first run of X's becomes digits, and later X's stay, as in
    // a_XXb_X. A run is cut to at most nine digits, so the twelve X's of many_ become 9 digits
    // plus "XXX". A file template without X's gets five digits before its extension. A folder
    // template gets them after the whole name, dot included.
    const Case cases[] = {
        {"XXXXX", false, "", 5, ""},
        {"a_XXb_X", true, "a_", 2, "b_X"},
        {"keep XXX here", true, "keep ", 3, " here"},
        {"report.pdf", true, "report", 5, ".pdf"},
        {"plain.dir", false, "plain.dir", 5, ""},
        {"many_XXXXXXXXXXXX", true, "many_", 9, "XXX"},
        {"huge_"
         "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
            false, "huge_", 9, "XXXXXXXXXXXXXXXXXXXXXXXXXXX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameTemplate);
        GPathName result;
        // No test creates forms/ in advance, so the first case also has to create the parent
        // folder.
        const GPathName nameTemplate = G(std::string("forms/") + c.nameTemplate);
        if (c.isFile)
            GFileSystem::CreateUniqueFile(nameTemplate, result, nullptr, false);
        else
            GFileSystem::CreateUniqueFolder(nameTemplate, result);
        const std::string leaf = Leaf(result);
        const std::string head = c.head;
        const std::string tail = c.tail;
        // ASSERT rather than EXPECT, because the substr calls below only line up once the length
        // matches.
        ASSERT_EQ(leaf.size(), head.size() + c.digits + tail.size()) << leaf;
        EXPECT_EQ(leaf.substr(0, head.size()), head);
        EXPECT_TRUE(AllDigits(leaf.substr(head.size(), c.digits))) << leaf;
        EXPECT_EQ(leaf.substr(head.size() + c.digits), tail);
        // A file template must produce a file, and a folder template must produce a folder.
        EXPECT_EQ(IsFolder(Native(result)), !c.isFile);
        EXPECT_TRUE(Exists(Native(result)));
    }
}

TEST_F(FileSystemTest, UniqueNamesRunOutWith40063AndAClearedResult)
{
    struct Case {
        const char* folder;
        bool isFile;
    };
    for (const Case& c : {Case {"files", true}, Case {"folders", false}}) {
        SCOPED_TRACE(c.folder);
        // A single X gives one digit, so ten names exist in all, for files and folders alike.
        const GPathName nameTemplate = G(std::string(c.folder) + "/nX");
        std::set<std::string> names;
        for (int i = 0; i < 10; ++i) {
            GPathName result;
            if (c.isFile)
                GFileSystem::CreateUniqueFile(nameTemplate, result, nullptr, false);
            else
                GFileSystem::CreateUniqueFolder(nameTemplate, result);
            names.insert(Leaf(result));
        }
        // The set proves that the ten calls produced ten distinct names.
        EXPECT_EQ(names.size(), 10u);
        // result starts out non-empty, so the check after the failure proves the call cleared it
        // and did not just leave it untouched.
        GPathName result = G("stale");
        EXPECT_EQ(ThrownID([&] {
            if (c.isFile)
                GFileSystem::CreateUniqueFile(nameTemplate, result, nullptr, false);
            else
                GFileSystem::CreateUniqueFolder(nameTemplate, result);
        }),
            40063);
        EXPECT_TRUE(result.IsEmpty());
    }
}

TEST_F(FileSystemTest, UniqueNamesSkipTakenNamesOfAnyKind)
{
    // Every number but one is taken, by files and folders alike: the free
    // one is found whatever the counter stands at.
    MakeFolder("taken");
    // t0 to t9 are taken, except t6. Odd numbers are files and even numbers are folders, so both
    // kinds of item block a name.
    for (int i = 0; i < 10; ++i) {
        if (i == 6)
            continue;
        if (i % 2)
            MakeFile("taken/t" + std::to_string(i));
        else
            MakeFolder("taken/t" + std::to_string(i));
    }
    GPathName result;
    GFileSystem::CreateUniqueFolder(G("taken/tX"), result);
    EXPECT_EQ(Native(result), Path("taken/t6"));
}

// ---- Special paths ----

TEST_F(FileSystemTest, SpecialPathsDefaultUnderTheSandbox)
{
    // The home directory is kept both resolved and as set. The two can differ when the path runs
    // through a link, and a special path may start with either.
    const GPathName home = P(RealPath(fSandbox.Home()));
    const GPathName homeAsSet = P(fSandbox.Home());
    const auto underHome
        = [&](const GPathName& path) { return path.StartsWith(home) || path.StartsWith(homeAsSet); };

    // These IDs have no default and answer an empty path.
    EXPECT_TRUE(GFileSystem::GetSpecialPath(99).IsEmpty());
    EXPECT_TRUE(GFileSystem::GetSpecialPath(-9).IsEmpty());
    EXPECT_TRUE(GFileSystem::GetSpecialPath(36).IsEmpty());

    const GPathName userPrefs = GFileSystem::GetSpecialPath(-4);
    EXPECT_TRUE(underHome(userPrefs)) << Native(userPrefs);
    // Some IDs are derived from others by appending a fixed leaf: 35 from -4, 53 from -8 and 33
    // from -3.
    EXPECT_EQ(GFileSystem::GetSpecialPath(35), P(Native(userPrefs) + "/Brevane Prefs Folder"));
    const GPathName support = GFileSystem::GetSpecialPath(-8);
    EXPECT_TRUE(underHome(support)) << Native(support);
    EXPECT_EQ(GFileSystem::GetSpecialPath(53), P(Native(support) + "/Brevane"));

    const GPathName globalPrefs = GFileSystem::GetSpecialPath(-3);
    EXPECT_TRUE(globalPrefs.StartsWith(P(fSandbox.LocalRoot()))
        || globalPrefs.StartsWith(P(RealPath(fSandbox.LocalRoot()))))
        << Native(globalPrefs);
    EXPECT_EQ(GFileSystem::GetSpecialPath(33), P(Native(globalPrefs) + "/Brevane Prefs Folder"));
    // This ID is fixed and does not depend on the sandbox.
    EXPECT_EQ(Native(GFileSystem::GetSpecialPath(-2)), "/tmp");
}

TEST_F(FileSystemTest, SpecialPathsFollowOverridesAndAreComputedOnce)
{
    // Overriding 11 moves every ID in derived, since each of them is 11's path plus its own leaf.
    GFileSystem::AddSpecialPath(11, G("res"));
    const struct {
        int id;
        const char* leaf;
    } derived[] = {{7, "CMap"}, {21, "FontMetrics"}, {22, "Lng"}, {23, "ICC"}, {52, "xml"}, {54, "Artwork"}};
    for (const auto& d : derived)
        EXPECT_EQ(Native(GFileSystem::GetSpecialPath(d.id)), Path(std::string("res/") + d.leaf)) << d.id;

    // Kept once computed; recomputed after removal or a reset.
    GFileSystem::AddSpecialPath(11, G("other"));
    // 22 was already computed from "res", so the new value of 11 does not move it.
    EXPECT_EQ(Native(GFileSystem::GetSpecialPath(22)), Path("res/Lng"));
    // Removing 22 drops the stored value, so the next GetSpecialPath recomputes it from the
    // current 11.
    GFileSystem::RemoveSpecialPath(22);
    EXPECT_EQ(Native(GFileSystem::GetSpecialPath(22)), Path("other/Lng"));
    // 7 was computed before 11 changed and has not been removed, so it still points under "res".
    EXPECT_EQ(Native(GFileSystem::GetSpecialPath(7)), Path("res/CMap"));
    // Resetting an ID to its default drops the stored value the same way removal does.
    GFileSystem::SetSpecialPathToDefault(7);
    EXPECT_EQ(Native(GFileSystem::GetSpecialPath(7)), Path("other/CMap"));

    // 53 has not been computed in this test, because the fixture cleared the table, so it derives
    // from the overridden -8.
    GFileSystem::AddSpecialPath(-8, G("support"));
    EXPECT_EQ(Native(GFileSystem::GetSpecialPath(53)), Path("support/Brevane"));
    // An override of 53 itself wins over the derived value.
    GFileSystem::AddSpecialPath(53, G("mine"));
    EXPECT_EQ(Native(GFileSystem::GetSpecialPath(53)), Path("mine"));

    // This clears overrides and stored values alike, so both IDs fall back to their sandbox
    // defaults.
    GFileSystem::RemoveAllSpecialPaths();
    EXPECT_NE(Native(GFileSystem::GetSpecialPath(53)), Path("mine"));
    EXPECT_NE(Native(GFileSystem::GetSpecialPath(22)), Path("other/Lng"));
}

// ---- Recursive removal ----

class RecursiveRemoveTest : public FileSystemTest {
protected:
    // tree/ with files, hidden items, a nested folder, a link to a folder
    // outside, a link to a file outside and a broken link.
    void MakeTree()
    {
        // Folders and files outside the tree, which links inside the tree point to. Their contents
        // "k" and "f" show afterwards whether a removal reached through a link.
        MakeFolder("outside");
        MakeFile("outside/keep", "k");
        MakeFile("outside-file", "f");
        MakeFolder("tree");
        MakeFile("tree/a");
        MakeFile("tree/.hidden");
        MakeFile("tree/.DS_Store");
        MakeFolder("tree/sub");
        MakeFile("tree/sub/b");
        MakeFolder("tree/sub/deeper");
        MakeFile("tree/sub/deeper/c");
        MakeFolder("tree/.secret");
        MakeFile("tree/.secret/d");
        MakeLink("tree/to-outside", "outside");
        MakeLink("tree/to-file", "outside-file");
        MakeLink("tree/broken", "nothing-here");
    }
};

TEST_F(RecursiveRemoveTest, EverythingGoesButLinkTargetsStay)
{
    MakeTree();
    // With -1 and 10 the whole tree goes, the links included, but nothing outside it.
    EXPECT_TRUE(GFileSystem::RemoveFolder(G("tree"), -1, 10));
    EXPECT_FALSE(Exists(Path("tree")));
    EXPECT_EQ(Read("outside/keep"), "k");
    EXPECT_EQ(Read("outside-file"), "f");
}

TEST_F(RecursiveRemoveTest, MasksDecideWhatStays)
{
    struct Case {
        const char* name;
        int removeKinds;
        int descendKinds;
        std::vector<std::string> stay;
        std::vector<std::string> gone;
    };
    // From the rows: the first keeps the hidden file and hidden folder but still removes .DS_Store
    // and the visible file inside .secret. The second removes only files, entering hidden folders,
    // and keeps folders and links. With no descent, the top-level items go but the sub-folders'
    // contents stay. The last keeps everything inside the hidden folder.
    const Case cases[] = {
        {"no hidden items", 7, 10, {"tree/.hidden", "tree/.secret"},
            {"tree/a", "tree/.DS_Store", "tree/sub", "tree/.secret/d", "tree/to-outside", "tree/broken"}},
        {"files only", 9, 10, {"tree/sub/deeper", "tree/to-outside", "tree/to-file", "tree/broken"},
            {"tree/a", "tree/.hidden", "tree/sub/b", "tree/sub/deeper/c", "tree/.secret/d"}},
        {"no descent", -1, 0, {"tree/sub/b", "tree/.secret/d"},
            {"tree/a", "tree/.hidden", "tree/to-outside", "tree/to-file", "tree/broken"}},
        {"hidden folders not entered", -1, 2, {"tree/.secret/d"}, {"tree/sub", "tree/a", "tree/.DS_Store"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTree();
        EXPECT_TRUE(GFileSystem::RemoveFolder(G("tree"), c.removeKinds, c.descendKinds));
        // In every case something stays, so the tree folder survives while RemoveFolder still
        // answers true.
        EXPECT_TRUE(IsFolder(Path("tree")));
        for (const std::string& path : c.stay)
            EXPECT_TRUE(Exists(Path(path))) << path;
        for (const std::string& path : c.gone)
            EXPECT_FALSE(Exists(Path(path))) << path;
        // No mask here may reach through the link into the outside folder.
        EXPECT_EQ(Read("outside/keep"), "k");
        // Wipes the sandbox and recreates its root, so that the next case's MakeTree starts from
        // nothing.
        testsupport::RemoveTree(Path(""));
        ::mkdir(Path("").c_str(), 0755);
    }
}

TEST_F(RecursiveRemoveTest, DSStoreGoesWhateverTheMasks)
{
    MakeFolder("only");
    MakeFile("only/.DS_Store");
    // The same mask that keeps .hidden in MasksDecideWhatStays still removes .DS_Store, so the
    // folder ends up empty and goes too.
    EXPECT_TRUE(GFileSystem::RemoveFolder(G("only"), 7, 10));
    EXPECT_FALSE(Exists(Path("only")));
}

TEST_F(RecursiveRemoveTest, DescendingIntoLinksRemovesTheirTargets)
{
    MakeTree();
    // With -1 for the descent mask, the walk enters the link to the folder and removes what it
    // points to.
    EXPECT_TRUE(GFileSystem::RemoveFolder(G("tree"), -1, -1));
    EXPECT_FALSE(Exists(Path("tree")));
    EXPECT_FALSE(Exists(Path("outside")));
    // A link to a file is a file: the link goes, its target stays.
    EXPECT_TRUE(Exists(Path("outside-file")));
}

TEST_F(RecursiveRemoveTest, LinkCyclesEndAndTheLinksGo)
{
    MakeFolder("loop");
    MakeFolder("loop/a");
    MakeFolder("loop/a/b");
    MakeFile("loop/a/b/f");
    // Three links form cycles: up points back to the top, self points to its own folder, and to-b
    // points across into the tree. The walk must still end.
    MakeLink("loop/a/b/up", "loop");
    MakeLink("loop/a/self", "loop/a");
    MakeLink("loop/to-b", "loop/a/b");
    EXPECT_TRUE(GFileSystem::RemoveFolder(G("loop"), -1, -1));
    EXPECT_FALSE(Exists(Path("loop")));
}

TEST_F(RecursiveRemoveTest, FolderAnswers)
{
    // A missing folder answers false without throwing.
    EXPECT_FALSE(GFileSystem::RemoveFolder(G("missing"), -1, 10));

    // A link to a folder given as the folder: only the link goes unless
    // links are descended into.
    MakeFolder("target");
    MakeFile("target/t");
    MakeLink("link", "target");
    // With 10 only the link is removed.
    EXPECT_TRUE(GFileSystem::RemoveFolder(G("link"), -1, 10));
    EXPECT_FALSE(Exists(Path("link")));
    EXPECT_TRUE(Exists(Path("target/t")));
    MakeLink("link", "target");
    // With 14, the same value the fault test uses for a link whose target is entered, the target
    // folder goes as well.
    EXPECT_TRUE(GFileSystem::RemoveFolder(G("link"), -1, 14));
    EXPECT_FALSE(Exists(Path("link")));
    EXPECT_FALSE(Exists(Path("target")));

    // Content that stays keeps the folder, and the answer is still true.
    MakeFolder("kept");
    MakeFile("kept/.hidden");
    EXPECT_TRUE(GFileSystem::RemoveFolder(G("kept"), 7, 10));
    EXPECT_TRUE(IsFolder(Path("kept")));
    // Unlike RemoveFolder, RecursiveRemoveFolder answers false while .hidden stays and true once
    // -1 removes it. In both cases the top folder itself stays.
    EXPECT_FALSE(GFileSystem::RecursiveRemoveFolder(G("kept"), 7, 10));
    EXPECT_TRUE(GFileSystem::RecursiveRemoveFolder(G("kept"), -1, 10));
    EXPECT_TRUE(IsFolder(Path("kept")));

    // The content only.
    MakeFile("kept/x");
    MakeFolder("kept/y");
    // The content goes, sub-folders included, while the folder itself stays.
    GFileSystem::RemoveFolderContent(G("kept"), -1, 10);
    EXPECT_TRUE(IsFolder(Path("kept")));
    EXPECT_FALSE(Exists(Path("kept/x")));
    EXPECT_FALSE(Exists(Path("kept/y")));
}

TEST_F(RecursiveRemoveTest, ContentNoListingSawKeepsTheFolderAndAnswersTrue)
{
    // The folder's listing is refused once: the walk sees nothing, yet the
    // folder still holds its items.
    struct Case {
        const char* name;
        const char* given;
        int descendKinds;
        const char* kept;
    };
    // The second row reaches the same folder through the link, so the refused listing hits the
    // link's target.
    const Case cases[] = {
        {"a folder", "full", 10, "full"},
        {"a link whose target is entered", "link", 14, "full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolder("full");
        MakeFile("full/item", "i");
        MakeLink("link", "full");
        NSFileManagerFaultScope faults;
        // The next folder listing fails with EACCES, so the walk sees an empty folder.
        NSFileManagerInjectFault(NSFileSystemCall::ListFolder, EACCES);
        // Nothing is thrown and the answer is true, even though the item is still there, as the
        // next check shows.
        EXPECT_EQ(ThrownID([&] { EXPECT_TRUE(GFileSystem::RemoveFolder(G(c.given), -1, c.descendKinds)); }), 0);
        EXPECT_EQ(Read(std::string(c.kept) + "/item"), "i");
        testsupport::RemoveTree(Path(""));
        ::mkdir(Path("").c_str(), 0755);
    }
}

// ---- Copies ----

class CopyTest : public FileSystemTest {
protected:
    // A source tree with a hidden file, an empty sub-folder, a link to a folder outside the tree
    // and a link from inside back up to src, which would be a cycle if it were followed. dst
    // starts out empty.
    void MakeSource()
    {
        MakeFolder("src");
        MakeFile("src/a", "alpha");
        MakeFile("src/.hidden", "h");
        MakeFolder("src/sub");
        MakeFile("src/sub/b", "beta");
        MakeFolder("src/sub/empty");
        MakeFolder("elsewhere");
        MakeFile("elsewhere/e", "e");
        MakeLink("src/to-elsewhere", "elsewhere");
        MakeLink("src/sub/up", "src");
        MakeFolder("dst");
    }
};

TEST_F(CopyTest, CopyFolderToCopiesTheTreeAndKeepsLinksAsLinks)
{
    MakeSource();
    // A non-default mode on the sub-folder, so the end of the test can show that it was copied.
    ASSERT_EQ(::chmod(Path("src/sub").c_str(), 0750), 0);
    GPathName result;
    // result receives the new top folder: dst plus the source's leaf.
    GFileSystem::CopyFolderTo(G("src"), G("dst"), result, false);
    EXPECT_EQ(Native(result), Path("dst/src"));
    EXPECT_EQ(Read("dst/src/a"), "alpha");
    EXPECT_EQ(Read("dst/src/.hidden"), "h");
    EXPECT_EQ(Read("dst/src/sub/b"), "beta");
    EXPECT_TRUE(IsFolder(Path("dst/src/sub/empty")));
    // Links to folders stay links: the one back up the tree ends the walk.
    EXPECT_TRUE(IsLink(Path("dst/src/to-elsewhere")));
    EXPECT_TRUE(IsLink(Path("dst/src/sub/up")));
    struct stat info;
    ASSERT_EQ(::stat(Path("dst/src/sub").c_str(), &info), 0);
    // The mode of the copied sub-folder matches the source.
    EXPECT_EQ(info.st_mode & 0777, 0750u);
}

TEST_F(CopyTest, CopyFolderToRefusals)
{
    MakeSource();
    // dst/src already exists, so a copy without overwrite meets an existing destination. via is a
    // link to src, used for the copy into itself through a link.
    MakeFolder("dst/src");
    MakeLink("via", "src");
    struct Case {
        const char* name;
        std::function<void()> call;
        int32_t thrown;
    };
    GPathName result;
    // The copies into the source itself pass true for overwrite, so their refusal cannot come from
    // an existing destination.
    const Case cases[] = {
        {"existing destination", [&] { GFileSystem::CopyFolderTo(G("src"), G("dst"), result, false); },
            40065},
        {"into itself", [&] { GFileSystem::CopyFolderTo(G("src"), G("src"), result, true); }, 40017},
        {"into its own sub-folder", [&] { GFileSystem::CopyFolderTo(G("src"), G("src/sub"), result, true); },
            40017},
        {"into a new folder inside itself",
            [&] { GFileSystem::CopyFolderTo(G("src"), G("src/new/deeper"), result, true); }, 40017},
        {"into itself through a link",
            [&] { GFileSystem::CopyFolderTo(G("src"), G("via/sub"), result, true); }, 40017},
        {"contents into itself", [&] { GFileSystem::CopyFolderContentsTo(G("src"), G("src/sub"), true); },
            40017},
        {"relative", [&] { GFileSystem::CopyFolderTo(P("src"), G("dst"), result, true); }, 40068},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownID(c.call), c.thrown) << c.name;
    // None of the refused copies left anything behind, either in dst or inside src.
    EXPECT_FALSE(Exists(Path("dst/src/a")));
    EXPECT_FALSE(Exists(Path("src/src")));
    EXPECT_FALSE(Exists(Path("src/sub/src")));
    EXPECT_FALSE(Exists(Path("src/new")));
    EXPECT_FALSE(Exists(Path("src/sub/a")));
    // A missing source throws its own ID even with overwrite on.
    EXPECT_EQ(ThrownID([&] { GFileSystem::CopyFolderTo(G("missing"), G("dst"), result, true); }), 40010);
    EXPECT_EQ(ThrownID([&] { GFileSystem::CopyFolderContentsTo(G("missing"), G("dst"), true); }), 40010);
    EXPECT_FALSE(Exists(Path("dst/missing")));

    // With overwrite, an existing destination is filled.
    GFileSystem::CopyFolderTo(G("src"), G("dst"), result, true);
    // With overwrite, the copy fills the existing dst/src.
    EXPECT_EQ(Read("dst/src/sub/b"), "beta");
}

TEST_F(CopyTest, FoldersNamedAlikeAreNotInsideOneAnother)
{
    MakeFolder("A");
    MakeFile("A/f", "upper");
    MakeFolder("a");
    MakeFolder("AB");
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* copied;
    };
    GPathName result;
    // The cases run in order. The last one copies "a", which by then holds what the first two
    // cases put there, into "A". Each copy must succeed, so that neither a difference in case nor
    // a shared name prefix is taken as one folder being inside the other.
    const Case cases[] = {
        {"into a folder differing in case", [&] { GFileSystem::CopyFolderTo(G("A"), G("a"), result, false); },
            "a/A/f"},
        {"contents into a folder differing in case",
            [&] { GFileSystem::CopyFolderContentsTo(G("A"), G("a"), false); }, "a/f"},
        {"into a folder whose name begins with the same",
            [&] { GFileSystem::CopyFolderTo(G("A"), G("AB"), result, false); }, "AB/A/f"},
        {"the other way round", [&] { GFileSystem::CopyFolderTo(G("a"), G("A"), result, false); }, "A/a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThrownID(c.call), 0) << c.name;
        EXPECT_TRUE(Exists(Path(c.copied))) << c.name;
    }
    // The first copy carried A's file under a/A.
    EXPECT_EQ(Read("a/A/f"), "upper");
}

TEST_F(CopyTest, AFolderHoldingANameThatIsNoTextFailsBeforeAnythingChanges)
{
    MakeFolder("n");
    MakeFile("n/ok", "ok");
    // Writes a name that, as the skip message says, is not UTF-8. The test is skipped where the
    // file system refuses such a name.
    if (!testsupport::WriteFile(Path("n/bad\xFF"), "bad"))
        GTEST_SKIP() << "this file system takes only UTF-8 names";
    MakeFolder("dst");
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    GPathName result;
    // Even a bare listing with the iterator throws, and so does every copy and removal that has to
    // list the folder.
    const Case cases[] = {
        {"listing", [&] { GFileSystemIterator it(G("n"), -1, 0); }},
        {"copy", [&] { GFileSystem::CopyFolderTo(G("n"), G("dst"), result, false); }},
        {"copy of the contents", [&] { GFileSystem::CopyFolderContentsTo(G("n"), G("dst"), false); }},
        {"removal", [&] { GFileSystem::RemoveFolder(G("n"), -1, 10); }},
        {"removal of the contents", [&] { GFileSystem::RemoveFolderContent(G("n"), -1, 10); }},
    };
    // After each failed call, both files are intact and nothing has reached dst.
    for (const Case& c : cases) {
        EXPECT_EQ(ThrownID(c.call), 40004) << c.name;
        EXPECT_EQ(Read("n/ok"), "ok") << c.name;
        EXPECT_EQ(Read("n/bad\xFF"), "bad") << c.name;
        EXPECT_FALSE(Exists(Path("dst/n"))) << c.name;
        EXPECT_FALSE(Exists(Path("dst/ok"))) << c.name;
    }
    // The Try variant answers false instead of throwing the same ID.
    EXPECT_FALSE(GFileSystem::TryToRemoveFolder(G("n"), -1, 10));

    // Deeper in the tree: the copy fails instead of passing for complete.
    MakeFolder("top");
    MakeFile("top/first", "1");
    // Moves the folder with the bad name one level down, so the copy of top meets it only while
    // walking.
    ASSERT_EQ(::rename(Path("n").c_str(), Path("top/n").c_str()), 0);
    EXPECT_EQ(ThrownID([&] { GFileSystem::CopyFolderTo(G("top"), G("dst"), result, false); }), 40004);
    // The copy threw without completing the folder that holds the bad name.
    EXPECT_FALSE(Exists(Path("dst/top/n")));
}

TEST_F(CopyTest, CopyFolderToKeepsTheLockOfTheTopFolder)
{
    MakeSource();
    GFileSystem::SetObjectLocked(G("src"), true);
    // The test is skipped when the lock did not take, that is, when GetObjectLocked does not
    // answer 2 after locking.
    if (GFileSystem::GetObjectLocked(G("src")) != 2)
        GTEST_SKIP() << "no lock flag on this file system";
    GPathName result;
    GFileSystem::CopyFolderTo(G("src"), G("dst"), result, false);
    // The copied top folder carries the source's lock.
    EXPECT_EQ(GFileSystem::GetObjectLocked(result), 2);
    GFileSystem::SetObjectLocked(result, false);
    GFileSystem::SetObjectLocked(G("src"), false);
}

TEST_F(CopyTest, CopyFolderContentsToSkipsExistingFiles)
{
    MakeSource();
    // An existing file in the destination, to show that without overwrite it is kept.
    MakeFile("dst/a", "old");
    GFileSystem::CopyFolderContentsTo(G("src"), G("dst"), false);
    EXPECT_EQ(Read("dst/a"), "old");
    EXPECT_EQ(Read("dst/sub/b"), "beta");
    // Links inside the copied contents stay links, including the one pointing back up to src.
    EXPECT_TRUE(IsLink(Path("dst/sub/up")));
    EXPECT_TRUE(IsLink(Path("dst/to-elsewhere")));

    // Copying again skips everything that is there.
    EXPECT_EQ(ThrownID([&] { GFileSystem::CopyFolderContentsTo(G("src"), G("dst"), false); }), 0);
    // With overwrite, the second copy replaces dst/a with the source's content.
    EXPECT_EQ(ThrownID([&] { GFileSystem::CopyFolderContentsTo(G("src"), G("dst"), true); }), 0);
    EXPECT_EQ(Read("dst/a"), "alpha");
}

TEST_F(CopyTest, DatesAndPermissionsCopyRecursively)
{
    MakeSource();
    GFileSystem::CopyFolderContentsTo(G("src"), G("dst"), false);
    // Both access and modification times are set to 1000000000 seconds. This happens after the
    // contents copy, so the destination holds newer times that only the recursive date copy can
    // change.
    const struct timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimes(Path("src/sub/b").c_str(), past), 0);
    ASSERT_EQ(::utimes(Path("src/sub").c_str(), past), 0);
    ASSERT_EQ(::chmod(Path("src/sub/b").c_str(), 0604), 0);

    // Both calls walk the two trees in parallel and carry values to the matching destination
    // items.
    GFileSystem::CopyDateTimeInfoRecursive(G("src"), G("dst"));
    GFileSystem::CopyPermissionsRecursive(G("src"), G("dst"));
    struct stat info;
    ASSERT_EQ(::stat(Path("dst/sub/b").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1000000000);
    EXPECT_EQ(info.st_mode & 0777, 0604u);
    ASSERT_EQ(::stat(Path("dst/sub").c_str(), &info), 0);
    // The sub-folder's own date is copied too, not just its files' dates.
    EXPECT_EQ(info.st_mtime, 1000000000);
}

// ---- Forwarded operations ----

TEST_F(FileSystemTest, MovesCopiesAndRenamesSucceedOrRefuse)
{
    MakeFile("file", "content");
    MakeFolder("to");
    MakeFile("to/busy", "other");
    MakeFile("busy", "mine");
    MakeFolder("folder");
    MakeFile("folder/inner");

    GPathName result;
    // Moving into a folder keeps the file's leaf, so result becomes to/file.
    GFileSystem::MoveFileTo(G("file"), G("to"), result, false);
    EXPECT_EQ(Native(result), Path("to/file"));
    EXPECT_EQ(Read("to/file"), "content");
    // The destination folder "copies" does not exist yet; the copy succeeding shows it is created.
    GFileSystem::CopyFileTo(G("to/file"), G("copies"), result, false);
    EXPECT_EQ(Read("copies/file"), "content");
    GPathName renamed = G("copies/file");
    // RenameFile updates the given path in place to the new name.
    GFileSystem::RenameFile(renamed, GString("renamed"), nullptr, false);
    EXPECT_EQ(Native(renamed), Path("copies/renamed"));
    EXPECT_TRUE(Exists(Path("copies/renamed")));
    GFileSystem::MoveFolderTo(G("folder"), G("to"), result, false);
    EXPECT_TRUE(Exists(Path("to/folder/inner")));

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Only the fact that each call throws is checked here, not which ID it throws.
    const Case refusals[] = {
        {"move of a missing source", [&] { GFileSystem::MoveFileTo(G("none"), G("to"), false); }},
        {"move onto an existing file", [&] { GFileSystem::MoveFileTo(G("busy"), G("to"), false); }},
        {"copy onto an existing file", [&] { GFileSystem::CopyFileTo(G("busy"), G("to"), result, false); }},
        {"copy onto itself", [&] { GFileSystem::CopyFileTo(G("busy"), G(""), result, true); }},
        {"folder into itself", [&] { GFileSystem::MoveFolderTo(G("to"), G("to/folder"), result, true); }},
    };
    for (const Case& c : refusals)
        EXPECT_NE(ThrownID(c.call), 0) << c.name;
    // None of the refused moves or copies overwrote either busy file.
    EXPECT_EQ(Read("busy"), "mine");
    EXPECT_EQ(Read("to/busy"), "other");

    // With overwrite, the move replaces the existing file in the destination folder.
    GFileSystem::MoveFileTo(G("busy"), G("to"), true);
    EXPECT_EQ(Read("to/busy"), "mine");
}

} // namespace
