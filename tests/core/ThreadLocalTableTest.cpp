/*
 * Tests GThreadLocalTable, which keeps a separate GTable of items for each thread behind one
 * shared object. AddItem and RemoveLastItem act on the calling thread's table, and the const
 * Instance gives a pointer to that table, or null while the thread has none. A table emptied by
 * its thread is kept as a spare for the next thread to push, up to cMaxSpareTables. Item counts
 * its live instances, so a table left undeleted when the object goes, or deleted twice, shows in
 * sLive.
 */
#include "GThreadLocalTable.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Counts live objects, so that a table left behind or destroyed twice shows.
struct Item {
    using GRelocatableTag = void;

    explicit Item(int v)
        : value(v)
    {
        ++sLive;
    }
    Item(const Item& other)
        : value(other.value)
    {
        ++sLive;
    }
    Item& operator=(const Item&) = default;
    ~Item() { --sLive; }

    int value;
    static inline int sLive = 0;
};

// Takes a pointer because Instance may return null, and gives an empty list in that case.
std::vector<int> Values(const GTable<Item>* table)
{
    std::vector<int> values;
    if (table != nullptr) {
        for (int i = 0; i < table->GetCount(); ++i)
            values.push_back((*table)[i].value);
    }
    return values;
}

// Holds every thread until all have arrived.
class Barrier {
public:
    // count is the number of threads to wait for. The count is never restored, so each Barrier
    // serves for one meeting only.
    explicit Barrier(int count)
        : fCount(count)
    {
    }
    void ArriveAndWait()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        // The last thread to arrive wakes the others; the predicate makes a spurious wakeup wait
        // again.
        if (--fCount == 0)
            fAllHere.notify_all();
        else
            fAllHere.wait(lock, [this] { return fCount == 0; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fAllHere;
    int fCount;
};

TEST(ThreadLocalTableTest, ThreadsHaveSeparateStacks)
{
    {
        GThreadLocalTable<Item> stacks;
        // The const view selects the overload of Instance that returns a pointer instead of a
        // reference.
        const auto& constStacks = stacks;
        EXPECT_EQ(constStacks.Instance(), nullptr);

        stacks.AddItem(Item(1));
        stacks.AddItem(Item(2));

        std::vector<int> seenByOther;
        bool otherStartedEmpty = false;
        std::thread other([&] {
            otherStartedEmpty = constStacks.Instance() == nullptr;
            stacks.AddItem(Item(10));
            stacks.AddItem(Item(11));
            stacks.RemoveLastItem();
            seenByOther = Values(constStacks.Instance());
            // Left with one item: the destructor must delete this table.
        });
        // The join comes before any check, so the other thread's writes to the captured variables
        // are complete and visible.
        other.join();

        EXPECT_TRUE(otherStartedEmpty);
        EXPECT_EQ(seenByOther, std::vector<int>({10}));
        EXPECT_EQ(Values(constStacks.Instance()), std::vector<int>({1, 2}));
        // The non-const Instance refers to the same table that the const one points to.
        EXPECT_EQ(constStacks.Instance(), &stacks.Instance());

        stacks.RemoveLastItem();
        EXPECT_EQ(Values(constStacks.Instance()), std::vector<int>({1}));
    }
    EXPECT_EQ(Item::sLive, 0);
}

TEST(ThreadLocalTableTest, EmptiedTableIsKeptAndReused)
{
    GThreadLocalTable<Item> stacks;
    const auto& constStacks = stacks;

    const GTable<Item>* used = nullptr;
    // The thread pops its only item, so its table is empty: it no longer counts as the thread's
    // table and is kept as a spare.
    std::thread first([&] {
        stacks.AddItem(Item(1));
        used = constStacks.Instance();
        stacks.RemoveLastItem();
        EXPECT_EQ(constStacks.Instance(), nullptr);
    });
    first.join();
    EXPECT_EQ(stacks.GetSpareCount(), 1);

    // Popping with nothing pushed enters no table and loses no spare.
    stacks.RemoveLastItem();
    EXPECT_EQ(constStacks.Instance(), nullptr);
    EXPECT_EQ(stacks.GetSpareCount(), 1);

    // The next push, from the main thread, takes the spare, which is the very table the first
    // thread used.
    stacks.AddItem(Item(2));
    EXPECT_EQ(constStacks.Instance(), used);
    EXPECT_EQ(stacks.GetSpareCount(), 0);
    EXPECT_EQ(Values(constStacks.Instance()), std::vector<int>({2}));
}

TEST(ThreadLocalTableTest, SixthEmptiedTableIsDeleted)
{
    GThreadLocalTable<Item> stacks;
    // One more thread than spares can be kept, so one emptied table is deleted.
    constexpr int cThreads = GThreadLocalTable<Item>::cMaxSpareTables + 1;
    // All push before any pops, so that each thread has a table of its own.
    Barrier allPushed(cThreads);
    std::vector<const GTable<Item>*> tables(cThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < cThreads; ++i)
        threads.emplace_back([&, i] {
            stacks.AddItem(Item(i));
            tables[i] = static_cast<const GThreadLocalTable<Item>&>(stacks).Instance();
            // All threads hold an item before any pops; otherwise a thread could take a spare left
            // by another, and two entries in tables would be equal.
            allPushed.ArriveAndWait();
            stacks.RemoveLastItem();
        });
    for (auto& thread : threads)
        thread.join();

    for (int i = 1; i < cThreads; ++i)
        EXPECT_NE(tables[i], tables[0]);
    // Five kept; the sixth was deleted (LeakSanitizer reports it otherwise).
    EXPECT_EQ(stacks.GetSpareCount(), GThreadLocalTable<Item>::cMaxSpareTables);
}

}  // namespace
