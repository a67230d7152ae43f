/*
 * Checks the folder walk of PMacFileSystemIteratorImp against a real sandbox tree that holds plain
 * files, hidden items and symbolic links. A walk is begun with BeginIterate, which takes a folder,
 * a mask of what to hand out and a mask of what to walk into. Items are then pulled with
 * GetNextFileOrFolder until it returns false, and GetSearchState reports listing or ended along
 * the way. The fixture's Walk helper runs this loop and turns each path into one relative to root.
 * The tests cover which items each mask pair yields, that a folder comes before its contents,
 * walks begun through a link or from a bad start, and ending a walk early.
 */
#include "MacFileSystemTestSupport.h"

#include "PMacFileSystemImp.h"
#include "PMacFileSystemIteratorImp.h"

#include <algorithm>
#include <vector>

using namespace macfstest;

namespace {

using Iterator = PMacFileSystemIteratorImp;

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new EncodingsEnvironment);

// root: a.txt, .hidden.txt, sub/{b.txt, deep/c.txt, up -> root},
// .hiddendir/h.txt, fileLink -> a.txt, folderLink -> sub. The link "up"
// leads back to an ancestor.
class FileSystemIteratorTest : public RealSandboxTest {
protected:
    // Builds the tree again for each test. The link sub/up makes a cycle back to root, and the
    // mask -1 row uses it to check that the walk still ends.
    FileSystemIteratorTest()
    {
        MakeFolder("root");
        MakeFile("root/a.txt");
        MakeFile("root/.hidden.txt");
        MakeFolder("root/sub");
        MakeFile("root/sub/b.txt");
        MakeFolder("root/sub/deep");
        MakeFile("root/sub/deep/c.txt");
        MakeLink("root/sub/up", "root");
        MakeFolder("root/.hiddendir");
        MakeFile("root/.hiddendir/h.txt");
        MakeLink("root/fileLink", "root/a.txt");
        MakeLink("root/folderLink", "root/sub");
    }

    // The items of a walk, relative to the root ("." for the root itself),
    // in walk order.
    std::vector<std::string> Walk(const std::string& folder, int returnMask, int descendMask)
    {
        std::vector<std::string> items;
        Iterator iterator;
        // A false BeginIterate means there is no folder to walk, so the helper returns an empty
        // list and skips the state checks below.
        if (!iterator.BeginIterate(G(folder), returnMask, descendMask))
            return items;
        EXPECT_EQ(iterator.GetSearchState(), Iterator::cListing);
        // Items come back as full native paths, so they are cut against root's sandbox path:
        // <sandbox>/root/sub/b.txt becomes sub/b.txt, root itself becomes ".", and a path outside
        // root is kept whole.
        const std::string prefix = Path("root");
        GPathName item;
        while (iterator.GetNextFileOrFolder(item)) {
            const std::string text = Native(item);
            if (text == prefix)
                items.push_back(".");
            else if (text.compare(0, prefix.size() + 1, prefix + "/") == 0)
                items.push_back(text.substr(prefix.size() + 1));
            else
                items.push_back(text);
            // Caps a walk at 1000 items, so a cycle through a link fails the test instead of
            // hanging it.
            EXPECT_LT(items.size(), 1000u) << "the walk does not end";
            if (items.size() >= 1000)
                break;
        }
        // After the last item, the out parameter is left empty and the iterator reports the ended
        // state.
        EXPECT_TRUE(item.IsEmpty());
        EXPECT_EQ(iterator.GetSearchState(), Iterator::cEnded);
        return items;
    }

    // Takes its argument by value and sorts it, so the table compares which items came out and how
    // often, but not their order.
    static std::vector<std::string> Sorted(std::vector<std::string> items)
    {
        std::sort(items.begin(), items.end());
        return items;
    }
};

TEST_F(FileSystemIteratorTest, MasksSelectWhatIsHandedOutAndWalked)
{
    using List = std::vector<std::string>;
    // In a row, a name listed twice is handed out once as itself and once as a link's target. With
    // masks 5 and 4, fileLink leads to a.txt, so a.txt appears twice, while folderLink's target
    // sub is neither handed out nor entered.
    const struct {
        int returnMask;
        int descendMask;
        List expected; // sorted
    } cases[] = {
        {1, 2, {"a.txt", "sub/b.txt", "sub/deep/c.txt"}},
        {2, 0, {"sub"}},
        {3, 2, {"a.txt", "sub", "sub/b.txt", "sub/deep", "sub/deep/c.txt"}},
        // A hidden folder is entered with bit 8, and handed out only when
        // the return mask has it too.
        {2, 10, {"sub", "sub/deep"}},
        {3, 10, {".hiddendir/h.txt", "a.txt", "sub", "sub/b.txt", "sub/deep", "sub/deep/c.txt"}},
        {10, 10, {".hiddendir", "sub", "sub/deep"}},
        {9, 10, {".hidden.txt", ".hiddendir/h.txt", "a.txt", "sub/b.txt", "sub/deep/c.txt"}},
        // Aliases and their targets; a folder target is not entered
        // without descending into folders.
        {5, 4, {"a.txt", "a.txt", "fileLink", "folderLink"}},
        {4, 0, {"fileLink", "folderLink"}},
        // Everything: the link back to the root is handed out with its
        // target, but the root is not walked again.
        {-1, -1,
            {".", ".", ".hidden.txt", ".hiddendir", ".hiddendir/h.txt", "a.txt", "a.txt", "fileLink",
                "folderLink", "sub", "sub", "sub/b.txt", "sub/b.txt", "sub/deep", "sub/deep",
                "sub/deep/c.txt", "sub/deep/c.txt", "sub/up", "sub/up"}},
        {2, 6, {".", ".", "sub", "sub", "sub/deep", "sub/deep"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "masks " << c.returnMask << ", " << c.descendMask);
        EXPECT_EQ(Sorted(Walk("root", c.returnMask, c.descendMask)), c.expected);
    }
}

TEST_F(FileSystemIteratorTest, FoldersComeBeforeTheirContents)
{
    // Checks that each subtree comes out in one piece: for sub/deep/c.txt, the item sub/deep must
    // come earlier, and everything between the two must start with sub/deep/.
    const std::vector<std::string> items = Walk("root", 3, 2);
    for (size_t i = 0; i < items.size(); ++i) {
        const size_t slash = items[i].rfind('/');
        // Top-level items have no parent in the list to check.
        if (slash == std::string::npos)
            continue;
        const std::string parent = items[i].substr(0, slash);
        const auto found = std::find(items.begin(), items.end(), parent);
        // ASSERT ends the test here, because the index arithmetic below needs a found parent.
        ASSERT_NE(found, items.end()) << items[i];
        EXPECT_LT(static_cast<size_t>(found - items.begin()), i) << items[i];
        // The contents follow their folder at once: nothing outside it lies
        // between them.
        for (size_t k = static_cast<size_t>(found - items.begin()) + 1; k < i; ++k)
            EXPECT_EQ(items[k].compare(0, parent.size() + 1, parent + "/"), 0) << items[k];
    }
}

TEST_F(FileSystemIteratorTest, AWalkStartedThroughALinkListsTheTarget)
{
    // Starting at folderLink walks sub, but the items are named by the target's path, so sub/b.txt
    // comes out rather than folderLink/b.txt.
    EXPECT_EQ(Sorted(Walk("root/folderLink", 1, 0)), std::vector<std::string>({"sub/b.txt"}));
}

TEST_F(FileSystemIteratorTest, NoFolderGivesAnEmptyWalk)
{
    // A file, a missing path and a link to a file cannot be walked. BeginIterate returns false and
    // leaves the state ended, and nothing is handed out afterwards.
    for (const char* name : {"root/a.txt", "root/missing", "root/fileLink"}) {
        SCOPED_TRACE(name);
        Iterator iterator;
        EXPECT_FALSE(iterator.BeginIterate(G(name), -1, -1));
        EXPECT_EQ(iterator.GetSearchState(), Iterator::cEnded);
        GPathName item;
        EXPECT_FALSE(iterator.GetNextFileOrFolder(item));
    }
    Iterator iterator;
    // A relative path is not answered with false; it throws the invalid-path ID.
    EXPECT_EQ(ThrownID([&] { iterator.BeginIterate(P("relative"), -1, -1); }), GPathName::cInvalidPathID);
}

TEST_F(FileSystemIteratorTest, ADanglingLinkIsHandedOutButItsTargetCannotBeVisited)
{
    MakeLink("root/dangling", "root/gone");
    // With return mask 4 and no descending, the dangling link is listed like the other links.
    EXPECT_EQ(Sorted(Walk("root", 4, 0)), std::vector<std::string>({"dangling", "fileLink", "folderLink"}));

    Iterator iterator;
    // Once links are followed, reaching the missing target throws not-found out of
    // GetNextFileOrFolder, so the loop below only drains the walk.
    ASSERT_TRUE(iterator.BeginIterate(G("root"), 4, 4));
    GPathName item;
    const int32_t thrown = ThrownID([&] {
        while (iterator.GetNextFileOrFolder(item)) { }
    });
    EXPECT_EQ(thrown, PMacFileSystemImp::cFileNotFoundExceptionID);
}

TEST_F(FileSystemIteratorTest, EndIterateStopsTheWalk)
{
    Iterator iterator;
    ASSERT_TRUE(iterator.BeginIterate(G("root"), 3, 2));
    GPathName item;
    ASSERT_TRUE(iterator.GetNextFileOrFolder(item));
    // EndIterate after the first item sets the ended state at once, and nothing more is handed
    // out.
    iterator.EndIterate();
    EXPECT_EQ(iterator.GetSearchState(), Iterator::cEnded);
    EXPECT_FALSE(iterator.GetNextFileOrFolder(item));

    // It can be begun again.
    ASSERT_TRUE(iterator.BeginIterate(G("root/sub/deep"), 1, 0));
    ASSERT_TRUE(iterator.GetNextFileOrFolder(item));
    // deep holds only c.txt, so mask 1 yields that one item before the walk ends.
    EXPECT_EQ(Native(item), Path("root/sub/deep/c.txt"));
    EXPECT_FALSE(iterator.GetNextFileOrFolder(item));
}

} // namespace
