// The facade's folder iterator: the end sentinel, the kind masks, the
// depth-first descent, link cycles, and iterator equality.
#include "FacadeTestSupport.h"

#include "GFileSystemIterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace facadetest;

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Builds a small tree under the work folder and compares what the iterator yields with what each
// case expects.
class FileSystemIteratorTest : public FacadeTest {
protected:
    // The entries as paths relative to the work folder, in listing order.
    std::vector<std::string> List(const std::string& folder, int returnKinds, int descendKinds) const
    {
        std::vector<std::string> entries;
        for (GFileSystemIterator it(G(folder), returnKinds, descendKinds); it != GFileSystemIterator::cEnd;
             ++it) {
            EXPECT_TRUE(it.CurrentFileOrFolderIsValid());
            // Drops the work folder and its slash, so entries read like "t/d/g".
            entries.push_back(Native(*it).substr(fRoot.size() + 1));
            // Stops a walk that would not end, such as one going round a link cycle, after 1001
            // entries.
            if (entries.size() > 1000)
                break;
        }
        return entries;
    }

    static std::set<std::string> Set(const std::vector<std::string>& entries)
    {
        return std::set<std::string>(entries.begin(), entries.end());
    }

    // t holds a file, a dot-named file, folder d with file g and subfolder e holding k, and link l
    // to e by its absolute path.
    void MakeTree()
    {
        MakeFolder("t");
        MakeFile("t/f");
        MakeFile("t/.h");
        MakeFolder("t/d");
        MakeFile("t/d/g");
        MakeFolder("t/d/e");
        MakeFile("t/d/e/k");
        MakeLink("t/l", "t/d/e");
    }
};

TEST_F(FileSystemIteratorTest, EmptyAndMissingFoldersEndAtOnce)
{
    MakeFolder("empty");
    MakeFile("file");
    // A folder that is empty, missing or really a file gives an iterator that starts at the end,
    // and incrementing it keeps it there.
    for (const char* folder : {"empty", "missing", "file"}) {
        GFileSystemIterator it(G(folder), -1, -1);
        EXPECT_TRUE(it == GFileSystemIterator::cEnd) << folder;
        EXPECT_FALSE(it.CurrentFileOrFolderIsValid()) << folder;
        ++it;
        EXPECT_TRUE(it == GFileSystemIterator::cEnd) << folder;
    }
    // A default-constructed iterator equals the end sentinel; a relative path raises.
    EXPECT_TRUE(GFileSystemIterator() == GFileSystemIterator::cEnd);
    EXPECT_EQ(ThrownID([] { GFileSystemIterator it(P("relative"), -1, 0); }), 40068);
}

TEST_F(FileSystemIteratorTest, KindMasksChooseTheEntries)
{
    MakeTree();
    struct Case {
        int returnKinds;
        int descendKinds;
        std::set<std::string> expected;
    };
    // By the expected sets, 7 gives t/f, t/d and t/l but not t/.h, and 9 gives only the two files.
    // With descent mask 2 the contents of t/d and t/d/e appear, and in these cases nothing under
    // the link t/l is listed.
    const Case cases[] = {
        {-1, 0, {"t/f", "t/.h", "t/d", "t/l"}},
        {7, 0, {"t/f", "t/d", "t/l"}},
        {9, 0, {"t/f", "t/.h"}},
        {2, 0, {"t/d"}},
        {4, 0, {"t/l"}},
        {1, 2, {"t/f", "t/d/g", "t/d/e/k"}},
        {-1, 10, {"t/f", "t/.h", "t/d", "t/d/g", "t/d/e", "t/d/e/k", "t/l"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> entries = List("t", c.returnKinds, c.descendKinds);
        EXPECT_EQ(Set(entries), c.expected) << c.returnKinds << "/" << c.descendKinds;
        EXPECT_EQ(entries.size(), c.expected.size());
    }
}

TEST_F(FileSystemIteratorTest, FoldersComeBeforeTheirContents)
{
    MakeTree();
    const std::vector<std::string> entries = List("t", -1, 2);
    const auto at = [&](const std::string& entry) {
        return std::find(entries.begin(), entries.end(), entry) - entries.begin();
    };
    EXPECT_LT(at("t/d"), at("t/d/g"));
    EXPECT_LT(at("t/d"), at("t/d/e"));
    EXPECT_LT(at("t/d/e"), at("t/d/e/k"));
    // e holds only k, so the depth-first walk lists k right after e.
    EXPECT_EQ(at("t/d/e/k") - at("t/d/e"), 1);
}

TEST_F(FileSystemIteratorTest, LinksBackUpTheTreeEndTheWalk)
{
    MakeTree();
    MakeLink("t/d/e/up", "t");
    MakeLink("t/d/self", "t/d");
    const std::vector<std::string> entries = List("t", -1, -1);
    // Staying below 100 entries shows the walk did not go round the cycles, yet both links are
    // still listed.
    ASSERT_LT(entries.size(), 100u);
    const std::set<std::string> seen = Set(entries);
    EXPECT_TRUE(seen.count("t/d/e/k"));
    EXPECT_TRUE(seen.count("t/d/e/up"));
    EXPECT_TRUE(seen.count("t/d/self"));
}

TEST_F(FileSystemIteratorTest, EqualityFollowsTheCurrentEntry)
{
    MakeFolder("two");
    MakeFile("two/a");
    MakeFile("two/b");
    GFileSystemIterator first(G("two"), -1, 0);
    GFileSystemIterator second(G("two"), -1, 0);
    ASSERT_TRUE(first.CurrentFileOrFolderIsValid());
    // Two iterators over one folder compare equal while they stand on the same entry.
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first != second);
    EXPECT_EQ(first->GetLeaf(), (*second).GetLeaf());
    ++second;
    EXPECT_TRUE(first != second);
    ++first;
    EXPECT_TRUE(first == second);
    ++first;
    EXPECT_TRUE(first == GFileSystemIterator::cEnd);
    // At the end, first differs from second, which still stands on the last entry; incrementing
    // past the end stays at the end.
    EXPECT_TRUE(first != second);
    ++first;
    EXPECT_TRUE(first == GFileSystemIterator::cEnd);
}

} // namespace
