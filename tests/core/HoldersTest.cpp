/*
 * These tests cover the ownership holders: GAutoPtr, whose copies hand over the single right to
 * delete; GSmartPtr, whose copies share one count; GSharedObject, which acquires and releases an
 * object's own thread-safe count; GAutoTable, which deletes the objects it points to; and GPair.
 * Tracked appends its id to a caller's vector when destroyed, so each test compares the order and
 * number of deletions, and Service counts its deletions. The static_asserts fix which holders may
 * be relocated by a memory copy inside tables.
 */
#include "GAutoPtr.h"
#include "GAutoTable.h"
#include "GPair.h"
#include "GSharedObject.h"
#include "GSmartPtr.h"
#include "GTable.h"
#include "GThreadSafeRefCount.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Holders are stored in tables, so they must move by memory copy; a pair
// only when both of its members can.
static_assert(GIsRelocatableV<GAutoPtr<int>>);
static_assert(GIsRelocatableV<GSmartPtr<std::string>>);
static_assert(GIsRelocatableV<GTable<int>>);
static_assert(GIsRelocatableV<GAutoTable<int>>);
static_assert(GIsRelocatableV<GPair<int, GSmartPtr<int>>>);
static_assert(GIsRelocatableV<GPair<GTable<int>, GPair<int, int>>>);
// As these asserts require, std::string and std::vector are not relocatable, so neither is a pair
// containing one.
static_assert(!GIsRelocatableV<GPair<int, std::string>>);
static_assert(!GIsRelocatableV<GPair<std::vector<int>, int>>);

// Records the order in which objects are destroyed.
class Tracked {
public:
    // The log must outlive every Tracked that writes to it.
    explicit Tracked(int id, std::vector<int>* log) : fId(id), fLog(log) {}
    // The destructor is virtual, so deleting through a Tracked pointer also runs DerivedTracked's
    // destructor.
    virtual ~Tracked() { fLog->push_back(fId); }
    int Id() const { return fId; }

private:
    int fId;
    std::vector<int>* fLog;
};

class DerivedTracked : public Tracked {
public:
    DerivedTracked(int id, std::vector<int>* log, bool* derivedGone) : Tracked(id, log), fGone(derivedGone) {}
    // fGone is set only if the derived destructor actually runs.
    ~DerivedTracked() override { *fGone = true; }

private:
    bool* fGone;
};

// ---- GAutoPtr ----

GAutoPtr<Tracked> PassThrough(GAutoPtr<Tracked> holder)
{
    // The argument and the return value are both copies, so the caller's holder loses ownership.
    return holder;
}

TEST(AutoPtrTest, CopyingHandsOwnershipOverSoOneOwnerDeletes)
{
    std::vector<int> log;
    {
        // Ownership moves from first to second to third to fourth. All four point at one object,
        // and only fourth deletes it, logging {1} once.
        GAutoPtr<Tracked> first(new Tracked(1, &log));
        GAutoPtr<Tracked> second(first);
        EXPECT_FALSE(first.IsOwner());
        EXPECT_TRUE(second.IsOwner());
        EXPECT_EQ(first.Get(), second.Get());

        GAutoPtr<Tracked> third;
        third = second;
        EXPECT_FALSE(second.IsOwner());
        EXPECT_TRUE(third.IsOwner());

        GAutoPtr<Tracked> fourth = PassThrough(third);
        EXPECT_FALSE(third.IsOwner());
        EXPECT_TRUE(fourth.IsOwner());
        EXPECT_EQ(fourth->Id(), 1);
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST(AutoPtrTest, AssigningTheSameObjectKeepsItsOwner)
{
    std::vector<int> log;
    {
        GAutoPtr<Tracked> owner(new Tracked(1, &log));
        GAutoPtr<Tracked> borrower(owner.Get(), false);
        // Here owner and borrower hold the same pointer, so owner keeps ownership. At 688,
        // assigning the other way moves ownership to borrower.
        owner = borrower;  // the same object: nothing is deleted, nobody loses it
        EXPECT_TRUE(owner.IsOwner());
        borrower = owner;
        EXPECT_TRUE(borrower.IsOwner());
        EXPECT_FALSE(owner.IsOwner());
        // Self-assignment keeps ownership.
        borrower = borrower;
        EXPECT_TRUE(borrower.IsOwner());
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST(AutoPtrTest, ResetAndReleaseDecideWhoDeletes)
{
    std::vector<int> log;
    Tracked* kept = nullptr;
    {
        GAutoPtr<Tracked> holder(new Tracked(1, &log));
        // Resetting to the held object deletes nothing. Resetting to a new object deletes the old
        // one, logging 1.
        holder.Reset(holder.Get());  // the same object again: not deleted
        EXPECT_TRUE(log.empty());
        holder.Reset(new Tracked(2, &log));
        EXPECT_EQ(log, (std::vector<int>{1}));

        // Release gives up deleting but keeps the pointer, so the test deletes object 2 itself at
        // the end.
        kept = holder.Release();
        EXPECT_FALSE(holder.IsOwner());
        EXPECT_EQ(holder.Get(), kept);

        // The stack object logs 3 only from its own destructor at scope end; the non-owning holder
        // deletes nothing.
        Tracked borrowed(3, &log);
        holder.Reset(&borrowed, false);  // a borrowed object is never deleted
    }
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    delete kept;
    EXPECT_EQ(log, (std::vector<int>{1, 3, 2}));
}

TEST(AutoPtrTest, DeletesThroughTheVirtualDestructor)
{
    std::vector<int> log;
    bool derivedGone = false;
    {
        GAutoPtr<DerivedTracked> derived(new DerivedTracked(1, &log, &derivedGone));
        // The converting copy moves ownership from the derived holder to the base holder.
        GAutoPtr<Tracked> base(derived);
        EXPECT_FALSE(derived.IsOwner());
        EXPECT_TRUE(base.IsOwner());
    }
    EXPECT_TRUE(derivedGone);
    EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST(AutoPtrTest, OwnershipSurvivesTheTableGrowing)
{
    std::vector<int> log;
    {
        // As the table grows, it moves holders by memory copy, and ownership survives. The table
        // then destroys its elements last to first, giving {4, 3, 2, 1, 0}.
        GTable<GAutoPtr<Tracked>> table;
        for (int i = 0; i < 5; ++i)
            table.AddItem(GAutoPtr<Tracked>(new Tracked(i, &log)));
        for (const auto& holder : table)
            EXPECT_TRUE(holder.IsOwner());
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<int>{4, 3, 2, 1, 0}));
}

// ---- GSmartPtr ----

TEST(SmartPtrTest, CopiesShareOneCountAndTheLastDeletesOnce)
{
    std::vector<int> log;
    GSmartPtr<Tracked> first(new Tracked(1, &log));
    EXPECT_EQ(first.GetRefCount(), 1);
    {
        GSmartPtr<Tracked> second(first);
        GSmartPtr<Tracked> third;
        third = second;
        // first, second and third share one count.
        EXPECT_EQ(first.GetRefCount(), 3);
        EXPECT_EQ(third.Get(), first.Get());
        EXPECT_TRUE(third == first);
    }
    EXPECT_EQ(first.GetRefCount(), 1);
    EXPECT_TRUE(log.empty());

    first = first;  // self-assignment keeps the object
    EXPECT_EQ(first.GetRefCount(), 1);
    EXPECT_EQ(first->Id(), 1);

    // Replacing the only holder drops the old object's count to zero, which deletes it.
    first = GSmartPtr<Tracked>(new Tracked(2, &log));  // the old object's last holder lets go
    EXPECT_EQ(log, (std::vector<int>{1}));
    // An empty holder releases object 2 and leaves first null.
    first = GSmartPtr<Tracked>();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_TRUE(first.IsNull());
}

TEST(SmartPtrTest, DecrRefCountEmptiesTheHolderSoItNeverReleasesTwice)
{
    std::vector<int> log;
    {
        GSmartPtr<Tracked> first(new Tracked(1, &log));
        GSmartPtr<Tracked> second(first);
        // DecrRefCount releases this holder's share and nulls it, so the second call finds nothing
        // to release.
        second.DecrRefCount();
        EXPECT_TRUE(second.IsNull());
        EXPECT_EQ(first.GetRefCount(), 1);
        second.DecrRefCount();  // nothing left to release
        EXPECT_EQ(first.GetRefCount(), 1);
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<int>{1}));
}

// ---- GSharedObject ----

class Service : public GThreadSafeRefCount {
public:
    // Deletions are counted in the caller's int, which must outlive the Service.
    explicit Service(int* deletions) : fDeletions(deletions) {}
    ~Service() override { ++*fDeletions; }

private:
    int* fDeletions;
};

TEST(SharedObjectTest, EveryHolderAcquiresOnceAndReleasesOnce)
{
    int deletions = 0;
    auto* service = new Service(&deletions);
    {
        GSharedObject<Service> first(service);
        EXPECT_EQ(service->GetRefCount(), 1);
        GSharedObject<Service> second(first);
        // A holder of const Service acquires the same count, so there are three holders.
        GSharedObject<const Service> readOnly(service);
        EXPECT_EQ(service->GetRefCount(), 3);

        // The new object is acquired before the old one is released, so
        // assigning an object to its only holder does not delete it.
        second = second;
        // Reassigning the object first already holds leaves the count at 3.
        first = service;
        EXPECT_EQ(service->GetRefCount(), 3);
        second.Reset();
        EXPECT_EQ(service->GetRefCount(), 2);
        EXPECT_EQ(deletions, 0);
    }
    // The two remaining holders release at scope end, and the object is deleted once.
    EXPECT_EQ(deletions, 1);
}

TEST(SharedObjectTest, HoldersCopiedAndDroppedOnManyThreadsDeleteOnce)
{
    int deletions = 0;
    {
        GSharedObject<Service> shared(new Service(&deletions));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Each thread captures its own copy of shared, then acquires and releases 10000 times
            // on the same count.
            threads.emplace_back([shared] {
                for (int i = 0; i < 10000; ++i) {
                    GSharedObject<Service> copy(shared);
                    GSharedObject<Service> other;
                    other = copy;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        // After join, the captured copies are gone, so only shared remains.
        EXPECT_EQ(shared->GetRefCount(), 1);
    }
    EXPECT_EQ(deletions, 1);
}

// ---- GAutoTable ----

// An object that checks, when deleted, that its table no longer shows it.
class Member {
public:
    // Member keeps its table so it can inspect it while being deleted.
    Member(int id, const GAutoTable<Member>* table, std::vector<int>* log) : fId(id), fTable(table), fLog(log) {}
    ~Member()
    {
        // fId is set to -1 once an element is deleted, so seeing -1 here means the table still
        // shows an element already deleted.
        EXPECT_EQ(fTable->FindItem(this), -1) << "the table still shows a deleted element";
        for (Member* other : *fTable)
            EXPECT_NE(other->fId, -1) << "the table shows an element already deleted";
        fId = -1;
        // The table's count is logged as each element is deleted.
        fLog->push_back(fTable->GetCount());
    }

private:
    int fId;
    const GAutoTable<Member>* fTable;
    std::vector<int>* fLog;
};

TEST(AutoTableTest, DeletesLastToFirstAndNeverShowsADeletedElement)
{
    std::vector<int> countsSeen;
    {
        GAutoTable<Member> table;
        for (int i = 0; i < 4; ++i)
            table.AddItem(new Member(i, &table, &countsSeen));
    }
    // Each object was taken out before it was deleted, the last one first.
    EXPECT_EQ(countsSeen, (std::vector<int>{3, 2, 1, 0}));
}

TEST(AutoTableTest, DeleteItemAtAndDeleteAllKeepTheStorage)
{
    std::vector<int> log;
    GAutoTable<Tracked> table;
    for (int i = 0; i < 4; ++i)
        table.AddItem(new Tracked(i, &log));
    // DeleteItemAt deletes object 1 and closes the gap, so index 1 now holds id 2.
    table.DeleteItemAt(1);
    EXPECT_EQ(log, (std::vector<int>{1}));
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_EQ(table[1]->Id(), 2);

    const int capacity = table.GetCapacity();
    // The remaining elements {0, 2, 3} are deleted last first, logging 3, 2, 0, and the capacity
    // is kept.
    table.DeleteAll();
    EXPECT_EQ(log, (std::vector<int>{1, 3, 2, 0}));
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.GetCapacity(), capacity);
}

// ---- GPair ----

TEST(PairTest, PairsCompareByBothMembersAndLiveInTables)
{
    GTable<GPair<int, GPair<int, int>>> table;
    table.AddItem(GPair<int, GPair<int, int>>(1, GPair<int, int>(2, 3)));
    table.AddItem(GPair<int, GPair<int, int>>(1, GPair<int, int>(2, 4)));
    // Equality compares both members, including the nested pair. FindItem returns the index, or -1
    // when nothing matches.
    EXPECT_EQ(table.FindItem(GPair<int, GPair<int, int>>(1, GPair<int, int>(2, 4))), 1);
    EXPECT_EQ(table.FindItem(GPair<int, GPair<int, int>>(2, GPair<int, int>(2, 3))), -1);

    GPair<GSmartPtr<int>, GTable<int>> owner(GSmartPtr<int>(new int(5)), GTable<int>());
    owner.second.AddItem(7);
    GPair<GSmartPtr<int>, GTable<int>> copy;
    // Copy assignment shares the smart pointer, raising its count to 2, and copies the table's
    // contents.
    copy = owner;
    EXPECT_EQ(owner.first.GetRefCount(), 2);
    EXPECT_EQ(copy.second[0], 7);
}

}  // namespace
