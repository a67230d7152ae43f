/*
 * Exercises GTable, a growable array, and GLiveIterator, which walks a table while the table
 * changes under it. Owned and Fragile elements own heap memory so that AddressSanitizer reports
 * any read of a destroyed element. The TableTest fixture expects Owned::sLive to be back at zero
 * after each test, which exposes leaked or doubly destroyed elements. Parameterised cases act on
 * the table halfway through a walk and compare the visited values with what remains. Further tests
 * pin down capacity growth, resizing, search and removal by value, copying and assignment,
 * arguments that alias the table's own storage, failing copy constructors and out-of-range
 * indexes.
 */
#include "GTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An element that owns heap memory, so that reading a freed or destroyed
// element is a fault AddressSanitizer reports. Counts the live instances.
class Owned {
public:
    using GRelocatableTag = void;

    // Every constructor, copies included, raises sLive and the destructor lowers it, so the count
    // is the number of live elements; each instance has its own allocation.
    explicit Owned(int value = 0) : fValue(new int(value)) { ++sLive; }
    Owned(const Owned& other) : fValue(new int(*other.fValue)) { ++sLive; }
    // Assignment writes into the existing allocation, so it leaves sLive unchanged.
    Owned& operator=(const Owned& other)
    {
        *fValue = *other.fValue;
        return *this;
    }
    ~Owned()
    {
        delete fValue;
        --sLive;
    }

    int Value() const { return *fValue; }
    bool operator==(const Owned& other) const { return *fValue == *other.fValue; }

    static int sLive;

private:
    int* fValue;
};

int Owned::sLive = 0;

std::vector<int> Values(const GTable<int>& table)
{
    return std::vector<int>(table.begin(), table.end());
}

// Reads each element through Value() so the result compares directly with lists of ints.
std::vector<int> Values(const GTable<Owned>& table)
{
    std::vector<int> values;
    for (const Owned& item : table)
        values.push_back(item.Value());
    return values;
}

class TableTest : public ::testing::Test {
protected:
    // sLive is static and shared by every test, so each test starts counting from zero and an
    // unbalanced count is reported in the test that caused it.
    void SetUp() override { Owned::sLive = 0; }
    void TearDown() override { EXPECT_EQ(Owned::sLive, 0) << "elements leaked or destroyed twice"; }
};

// ---- Live iteration ----

struct LiveCase {
    const char* name;
    bool backward;
    // Done once, while the element 3 of [1, 2, 3, 4, 5] (index 2) is visited.
    std::function<void(GTable<int>&)> action;
    // visited is what the iterator yields in order; after is the table's content once the walk is
    // over.
    std::vector<int> visited;
    std::vector<int> after;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const LiveCase& c, std::ostream* os)
{
    *os << c.name;
}

class LiveIterationTest : public ::testing::TestWithParam<LiveCase> {};

TEST_P(LiveIterationTest, VisitsEachRemainingElementOnce)
{
    const LiveCase& c = GetParam();
    GTable<int> table;
    for (int v : {1, 2, 3, 4, 5})
        table.AddItem(v);

    std::vector<int> visited;
    {
        // With backward set the walk starts at the last element. acted makes the action run once
        // even if a value 3 were reached again.
        GLiveIterator<int> it(table, c.backward);
        bool acted = false;
        // Next moves to the next element still in the table and returns false at the end; Current
        // reads the element the iterator stands on.
        while (it.Next()) {
            const int value = it.Current();
            visited.push_back(value);
            if (value == 3 && !acted) {
                acted = true;
                c.action(table);
            }
        }
    }
    EXPECT_EQ(visited, c.visited);
    EXPECT_EQ(Values(table), c.after);

    // The iterator unlinked itself: later removals leave nothing dangling.
    table.RemoveAll();
    EXPECT_TRUE(table.IsEmpty());
}

// Traced examples: removing index 3 (value 4) while on 3 makes the walk go on to 5. Inserting at
// index 2 pushes 3 to index 3, the iterator follows it, and 9 lands behind the walk unvisited,
// whereas 9 at index 3 lies ahead and is visited. Walking downward swaps the sides: 9 at index 2
// is ahead and visited, while 9 at index 3 is not. Growing by Resize appends zeros that are
// visited. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Table, LiveIterationTest,
    ::testing::Values(
        LiveCase{"AscRemoveCurrent", false, [](GTable<int>& t) { t.RemoveItemAt(2); }, {1, 2, 3, 4, 5},
                 {1, 2, 4, 5}},
        LiveCase{"AscRemoveCurrentBySearch", false, [](GTable<int>& t) { t.RemoveItem(3); }, {1, 2, 3, 4, 5},
                 {1, 2, 4, 5}},
        LiveCase{"AscRemoveEarlier", false, [](GTable<int>& t) { t.RemoveItemAt(0); }, {1, 2, 3, 4, 5},
                 {2, 3, 4, 5}},
        LiveCase{"AscRemoveLater", false, [](GTable<int>& t) { t.RemoveItemAt(3); }, {1, 2, 3, 5},
                 {1, 2, 3, 5}},
        LiveCase{"AscRemoveCurrentAndNext", false,
                 [](GTable<int>& t) {
                     // The second removal at index 2 takes 4, which has moved into the place of 3,
                     // so the walk continues with 5.
                     t.RemoveItemAt(2);
                     t.RemoveItemAt(2);
                 },
                 {1, 2, 3, 5}, {1, 2, 5}},
        LiveCase{"AscInsertBeforeCurrent", false, [](GTable<int>& t) { t.InsertItemAt(0, 9); },
                 {1, 2, 3, 4, 5}, {9, 1, 2, 3, 4, 5}},
        LiveCase{"AscInsertAtCurrent", false, [](GTable<int>& t) { t.InsertItemAt(2, 9); }, {1, 2, 3, 4, 5},
                 {1, 2, 9, 3, 4, 5}},
        LiveCase{"AscInsertAfterCurrent", false, [](GTable<int>& t) { t.InsertItemAt(3, 9); },
                 {1, 2, 3, 9, 4, 5}, {1, 2, 3, 9, 4, 5}},
        LiveCase{"AscRemoveCurrentInsertInItsPlace", false,
                 [](GTable<int>& t) {
                     // The 9 put into the removed element's place is not visited in either
                     // direction, so the ascending walk goes on with 4.
                     t.RemoveItemAt(2);
                     t.InsertItemAt(2, 9);
                 },
                 {1, 2, 3, 4, 5}, {1, 2, 9, 4, 5}},
        LiveCase{"AscAppend", false, [](GTable<int>& t) { t.AddItem(9); }, {1, 2, 3, 4, 5, 9},
                 {1, 2, 3, 4, 5, 9}},
        LiveCase{"AscRemoveAll", false, [](GTable<int>& t) { t.RemoveAll(); }, {1, 2, 3}, {}},
        LiveCase{"AscResizeShrinks", false, [](GTable<int>& t) { t.Resize(1); }, {1, 2, 3}, {1}},
        LiveCase{"AscResizeGrows", false, [](GTable<int>& t) { t.Resize(7); }, {1, 2, 3, 4, 5, 0, 0},
                 {1, 2, 3, 4, 5, 0, 0}},
        LiveCase{"DescRemoveCurrent", true, [](GTable<int>& t) { t.RemoveItemAt(2); }, {5, 4, 3, 2, 1},
                 {1, 2, 4, 5}},
        LiveCase{"DescRemoveVisited", true, [](GTable<int>& t) { t.RemoveItemAt(4); }, {5, 4, 3, 2, 1},
                 {1, 2, 3, 4}},
        LiveCase{"DescRemoveLater", true, [](GTable<int>& t) { t.RemoveItemAt(1); }, {5, 4, 3, 1},
                 {1, 3, 4, 5}},
        LiveCase{"DescInsertAtCurrent", true, [](GTable<int>& t) { t.InsertItemAt(2, 9); },
                 {5, 4, 3, 9, 2, 1}, {1, 2, 9, 3, 4, 5}},
        LiveCase{"DescInsertAfterCurrent", true, [](GTable<int>& t) { t.InsertItemAt(3, 9); },
                 {5, 4, 3, 2, 1}, {1, 2, 3, 9, 4, 5}},
        LiveCase{"DescRemoveCurrentInsertInItsPlace", true,
                 [](GTable<int>& t) {
                     t.RemoveItemAt(2);
                     t.InsertItemAt(2, 9);
                 },
                 {5, 4, 3, 2, 1}, {1, 2, 9, 4, 5}},
        LiveCase{"DescRemoveAll", true, [](GTable<int>& t) { t.RemoveAll(); }, {5, 4, 3}, {}}),
    [](const ::testing::TestParamInfo<LiveCase>& info) { return std::string(info.param.name); });

TEST_F(TableTest, TableDestroyedDuringIterationEndsIt)
{
    // The table is on the heap so that it can be deleted from inside the walk.
    auto* table = new GTable<Owned>;
    for (int v : {1, 2, 3})
        table->AddItem(Owned(v));
    std::vector<int> visited;
    {
        GLiveIterator<Owned> it(*table);
        while (it.Next()) {
            visited.push_back(it.Current().Value());
            if (it.Current().Value() == 2) {
                // The iterator notices the deletion: it reports IsTableGone, and Next returns
                // false from then on.
                delete table;
                table = nullptr;
            }
        }
        EXPECT_TRUE(it.IsTableGone());
        EXPECT_FALSE(it.Next());
        // Leaving the scope must not touch the freed table (ASan watches).
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 2}));
}

TEST_F(TableTest, NestedIterationsBothFollowChanges)
{
    GTable<int> table;
    for (int v : {1, 2, 3, 4})
        table.AddItem(v);
    std::vector<int> outer;
    std::vector<int> inner;
    {
        // The inner walk goes downward from 4. At 3 it removes index 2; at 2 it removes index 1,
        // the outer iterator's element. It then sees 1, and the table is left as 1, 4. The outer
        // walk resumes with 4, since 3 is gone.
        GLiveIterator<int> out(table);
        while (out.Next()) {
            outer.push_back(out.Current());
            if (out.Current() == 2) {
                // The inner loop removes the element the outer one is on, and the next one.
                GLiveIterator<int> in(table, true);
                while (in.Next()) {
                    inner.push_back(in.Current());
                    if (in.Current() == 3 || in.Current() == 2)
                        table.RemoveItemAt(in.GetIndex());
                }
            }
        }
    }
    EXPECT_EQ(outer, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(inner, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(Values(table), (std::vector<int>{1, 4}));
    table.AddItem(5);  // no iterator is left in the chain
    EXPECT_EQ(table.GetCount(), 3);
}

TEST_F(TableTest, ItemSearchPrefersTheElementBeingVisited)
{
    GTable<int> table;
    for (int v : {7, 7, 7})
        table.AddItem(v);
    GLiveIterator<int> it(table);
    ASSERT_TRUE(it.Next());
    ASSERT_TRUE(it.Next());
    ASSERT_TRUE(it.Next());
    ASSERT_EQ(it.GetIndex(), 2);
    // The iterator stands on the last of three equal values, and RemoveItem takes that one rather
    // than the first match at index 0. The iterator then reports its element removed and steps
    // back to index 1, so nothing is left to visit.
    EXPECT_TRUE(table.RemoveItem(7));
    EXPECT_TRUE(it.IsCurrentRemoved());
    EXPECT_EQ(it.GetIndex(), 1);  // it was index 2 that went
    EXPECT_FALSE(it.Next());
    EXPECT_EQ(table.GetCount(), 2);
}

// ---- Storage ----

TEST_F(TableTest, CapacityDoublesFromTwo)
{
    GTable<int> table;
    EXPECT_EQ(table.GetCapacity(), 0);
    // Growth goes from 0 to 2 on the first add, then doubles whenever an add finds the table full:
    // 3 elements need 4, 5 need 8 and 17 need 32.
    const struct {
        int count;
        int capacity;
    } steps[] = {{1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}};
    for (const auto& step : steps) {
        while (table.GetCount() < step.count)
            table.AddItem(table.GetCount());
        EXPECT_EQ(table.GetCapacity(), step.capacity) << "count " << step.count;
    }
    // Each element was added as the count at that moment, so index i holds i; this checks that
    // each growth kept the contents.
    for (int i = 0; i < table.GetCount(); ++i)
        ASSERT_EQ(table[i], i);
    table.RemoveAll();
    EXPECT_EQ(table.GetCapacity(), 32);
}

TEST_F(TableTest, ResizeDestroysOrZeroFills)
{
    GTable<Owned> owned;
    for (int v : {1, 2, 3})
        owned.AddItem(Owned(v));
    const int capacity = owned.GetCapacity();
    // Resize(0) destroys every Owned element but keeps the allocation.
    owned.Resize(0);
    EXPECT_EQ(owned.GetCount(), 0);
    EXPECT_EQ(Owned::sLive, 0);
    EXPECT_EQ(owned.GetCapacity(), capacity);

    GTable<bool> flags;
    // Growing an empty table by Resize allocates exactly the count asked for, 3 rather than a
    // doubled size, and fills it with zero, which reads as false for bool.
    flags.Resize(3);
    ASSERT_EQ(flags.GetCount(), 3);
    EXPECT_EQ(flags.GetCapacity(), 3);
    for (bool f : flags)
        EXPECT_FALSE(f);

    GTable<int> numbers;
    for (int v : {4, 5, 6, 7})
        numbers.AddItem(v);
    numbers.Resize(2);
    EXPECT_EQ(Values(numbers), (std::vector<int>{4, 5}));
    // Growing again after a shrink fills the new places with zero rather than the old values 6 and
    // 7.
    numbers.Resize(4);
    EXPECT_EQ(Values(numbers), (std::vector<int>{4, 5, 0, 0}));
}

TEST_F(TableTest, AddUniqueItemAddsOnlyWhatIsMissing)
{
    GTable<Owned> table;
    // AddUniqueItem returns the table, so calls chain; the second Owned(1) equals the stored
    // element through operator== and is not added.
    table.AddUniqueItem(Owned(1)).AddUniqueItem(Owned(2)).AddUniqueItem(Owned(1));
    EXPECT_EQ(Values(table), (std::vector<int>{1, 2}));
    // A reference to one of the table's own elements is found as well, and nothing is added.
    table.AddUniqueItem(table[1]);
    EXPECT_EQ(Values(table), (std::vector<int>{1, 2}));
}

TEST_F(TableTest, SearchAndRemoveByValue)
{
    GTable<Owned> table;
    for (int v : {1, 2, 1, 3, 1})
        table.AddItem(Owned(v));
    // FindItem gives the index of the first match, or -1 when there is none.
    EXPECT_EQ(table.FindItem(Owned(3)), 3);
    EXPECT_EQ(table.FindItem(Owned(1)), 0);
    EXPECT_EQ(table.FindItem(Owned(9)), -1);

    EXPECT_TRUE(table.RemoveItem(Owned(1)));  // only the first
    EXPECT_EQ(Values(table), (std::vector<int>{2, 1, 3, 1}));
    EXPECT_FALSE(table.RemoveItem(Owned(9)));

    // RemoveItemAll takes every match, while RemoveItem above took only the first one.
    table.RemoveItemAll(Owned(1));
    EXPECT_EQ(Values(table), (std::vector<int>{2, 3}));
    table.RemoveLastItem();
    EXPECT_EQ(Values(table), (std::vector<int>{2}));
    table.RemoveLastItem();
    table.RemoveLastItem();  // empty: nothing
    EXPECT_TRUE(table.IsEmpty());
}

TEST_F(TableTest, CopiesAreDeepAndAssignmentSizesTheStorage)
{
    GTable<Owned> source;
    for (int v : {1, 2, 3})
        source.AddItem(Owned(v));

    // The copy constructs its own elements, so assigning to copy[0] leaves source as it was.
    GTable<Owned> copy(source);
    copy[0] = Owned(9);
    EXPECT_EQ(Values(source), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Values(copy), (std::vector<int>{9, 2, 3}));

    // Capacity 2, three elements arrive: max(3, 2 * 2).
    GTable<Owned> target;
    target.AddItem(Owned(5));
    ASSERT_EQ(target.GetCapacity(), 2);
    target = source;
    EXPECT_EQ(Values(target), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(target.GetCapacity(), 4);

    target = target;  // self-assignment keeps everything
    EXPECT_EQ(Values(target), (std::vector<int>{1, 2, 3}));

    GTable<Owned> empty;
    // Assigning an empty table destroys target's elements but keeps its capacity of 4.
    target = empty;
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(target.GetCapacity(), 4);
    // Six live elements: three in source and three in copy, with target and empty holding none.
    EXPECT_EQ(Owned::sLive, 6);
}

TEST_F(TableTest, AssignmentDuringIterationMovesTheIterator)
{
    GTable<Owned> source;
    for (int v : {7, 8, 9, 10})
        source.AddItem(Owned(v));
    GTable<Owned> target;
    for (int v : {1, 2, 3})
        target.AddItem(Owned(v));

    std::vector<int> visited;
    {
        GLiveIterator<Owned> it(target);
        while (it.Next()) {
            visited.push_back(it.Current().Value());
            // The assignment runs while the iterator stands on 2, which is destroyed with 1 and 3;
            // the walk must still end without reading them.
            if (it.Current().Value() == 2)
                target = source;
        }
    }
    // The old elements are gone; the new ones were all inserted at or before
    // the iterator's place, so none of them is visited.
    EXPECT_EQ(visited, (std::vector<int>{1, 2}));
    EXPECT_EQ(Values(target), (std::vector<int>{7, 8, 9, 10}));
}

// ---- Aliasing and preconditions ----

TEST_F(TableTest, AddingAnElementOfTheSameTableWhenFull)
{
    GTable<Owned> table;
    table.AddItem(Owned(1));
    table.AddItem(Owned(2));
    ASSERT_EQ(table.GetCount(), table.GetCapacity());
    table.AddItem(table[0]);  // the growth frees the block the argument lives in
    // table[2] holds 1 before the shift, and that slot holds 2 after it; the front value 1 shows
    // that the argument was read before the elements moved.
    table.InsertItemAt(0, table[2]);
    EXPECT_EQ(Values(table), (std::vector<int>{1, 1, 2, 1}));
}

TEST_F(TableTest, InsertingAnElementOfTheSameTableThatTheShiftMoves)
{
    GTable<Owned> table;
    // Room for eight elements, so no insertion below reallocates and only the shift can disturb
    // the argument.
    table.ExpandTo(8);
    for (int v : {1, 2, 3})
        table.AddItem(Owned(v));
    table.InsertItemAt(0, table[0]);
    // table[3] is 3 before the shift and 2 after it; 3 is what must go in at index 1.
    table.InsertItemAt(1, table[3]);
    EXPECT_EQ(Values(table), (std::vector<int>{1, 3, 1, 2, 3}));
}

TEST_F(TableTest, RemoveItemAllWithAnElementOfTheSameTable)
{
    GTable<Owned> table;
    for (int v : {4, 5, 4, 4, 6})
        table.AddItem(Owned(v));
    table.RemoveItemAll(table[0]);  // the argument is destroyed by the first removal
    EXPECT_EQ(Values(table), (std::vector<int>{5, 6}));
}

// The copy constructor of the element fails on demand.
class Fragile {
public:
    using GRelocatableTag = void;
    explicit Fragile(int value) : fValue(new int(value)) {}
    // fValue is null until the check passes, so while sFail is set the constructor throws before
    // allocating anything.
    Fragile(const Fragile& other) : fValue(nullptr)
    {
        if (sFail)
            throw std::runtime_error("copy failed");
        fValue = new int(*other.fValue);
    }
    Fragile& operator=(const Fragile&) = delete;
    ~Fragile() { delete fValue; }
    int Value() const { return *fValue; }
    bool operator==(const Fragile& other) const { return *fValue == *other.fValue; }
    static bool sFail;

private:
    int* fValue;
};
bool Fragile::sFail = false;

TEST_F(TableTest, FailedCopyLeavesTheTableAsItWas)
{
    GTable<Fragile> table;
    // The room is reserved, so the insertion fails in the element's copy and not in the
    // allocation.
    table.ExpandTo(4);
    for (int v : {1, 2, 3})
        table.AddItem(Fragile(v));
    Fragile extra(9);
    Fragile::sFail = true;
    // The failed insertion and the failed copy must both leave the table with 1, 2 and 3 in their
    // places, as checked below.
    EXPECT_THROW(table.InsertItemAt(1, extra), std::runtime_error);
    EXPECT_THROW(GTable<Fragile> copy(table), std::runtime_error);
    Fragile::sFail = false;
    ASSERT_EQ(table.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table[i].Value(), i + 1);
}

TEST_F(TableTest, OutOfRangeIndexesNeverReachOutsideTheStorage)
{
    GTable<Owned> table;
    table.AddItem(Owned(1));
    table.AddItem(Owned(2));
#ifdef NDEBUG
    // Release builds clamp the insertion index and ignore bad removals.
    table.InsertItemAt(7, Owned(3));
    table.InsertItemAt(-4, Owned(0));
    table.RemoveItemAt(4);
    table.RemoveItemAt(-1);
    // Traced: with two elements, index 7 is past the end and appends 3, and -4 inserts 0 at the
    // front; indexes 4 and -1 match no element, so nothing is removed.
    EXPECT_EQ(Values(table), (std::vector<int>{0, 1, 2, 3}));
#else
    // Debug builds stop at the programming error.
    EXPECT_DEATH(table.InsertItemAt(3, Owned(3)), "index");
    // With two elements, insertion indexes 0 to 2 and removal indexes 0 and 1 are valid, so each
    // call here is just outside that range; each must die with a message containing "index".
    EXPECT_DEATH(table.InsertItemAt(-1, Owned(3)), "index");
    EXPECT_DEATH(table.RemoveItemAt(2), "index");
    EXPECT_DEATH(table.RemoveItemAt(-1), "index");
    EXPECT_EQ(Values(table), (std::vector<int>{1, 2}));
#endif
}

}  // namespace

namespace {

// Elements whose class routes new and delete through the allocator (byte
// buffers, for one) are built in place with the global placement new.
struct FastElement : GFastAllocatable {
    int fValue = 0;
    bool operator==(const FastElement& o) const { return fValue == o.fValue; }
};

// Add, insert and copy construction each build a FastElement inside the table's storage.
TEST(TableElementTest, HoldsFastAllocatableElements)
{
    GTable<FastElement> table;
    FastElement e;
    e.fValue = 7;
    table.AddItem(e);
    table.InsertItemAt(0, e);
    GTable<FastElement> copy(table);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy[1].fValue, 7);
}

}  // namespace
