/*
 * Tests GName interning. Names built from equal bytes share one NameData record from a
 * process-wide dictionary that a mutex guards, whatever buffer held those bytes. The helpers turn
 * text into buffers and back and count the dictionary entries while holding that mutex. The tests
 * check these points: distinct bytes, including empty and nil, give distinct names; a record keeps
 * its own copy of the bytes; setting identical bytes again does not wait for the dictionary;
 * concurrent interning creates one record per name; names hash as their bytes and work as
 * dictionary keys.
 */
#include "GName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// The length comes from size(), so embedded zero bytes are copied too.
GBuffer Bytes(const std::string& text)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

std::string Text(const GName& name)
{
    const GBuffer& bytes = name.GetBuffer();
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetLength()));
}

// Holds the dictionary's mutex while reading the count, so the count is never read in the middle
// of another thread's insert.
int NameCount()
{
    GName::NamesDictWithMutex& holder = GName::GetNamesDictAndMutex();
    GMutexLocker lock(holder.fMutex);
    return GName::GetNameValues().GetCount();
}

TEST(NameTest, EqualBytesShareOneRecordWhereverTheyComeFrom)
{
    static const char cLiteral[] = "Ostrel.Name.Shared";
    GBuffer borrowed;
    borrowed.SetFromStatic(cLiteral);
    const GBuffer longer("xxOstrel.Name.Sharedyy");

    // Four buffers hold the same bytes in different ways: a copy of the literal, a static borrow,
    // a slice of a longer buffer and a copy made through std::string. Each must map to the record
    // of the first.
    const GBuffer sources[] = {
        GBuffer(cLiteral),
        borrowed,
        longer.GetSubBuffer(2, int(std::strlen(cLiteral))),
        Bytes(cLiteral),
    };
    const GName first(sources[0]);
    for (const GBuffer& source : sources) {
        const GName name(source);
        EXPECT_EQ(name.GetNameData(), first.GetNameData());
        EXPECT_TRUE(name == first);
    }
    EXPECT_EQ(Text(first), cLiteral);
}

TEST(NameTest, DifferentBytesAndNilAreDifferentNames)
{
    const GName nil;
    const GName empty(GBuffer::cEmptyBuffer);
    const GName lower(GBuffer("Ostrel.Name.case"));
    const GName upper(GBuffer("Ostrel.Name.CASE"));
    const GName prefix(GBuffer("Ostrel.Name.cas"));
    // These are 17 bytes ending in a zero byte, so this name differs from lower only in its
    // length.
    const GName withZero(Bytes(std::string("Ostrel.Name.case\0", 17)));

    EXPECT_TRUE(nil.IsNil());
    EXPECT_FALSE(empty.IsNil());
    EXPECT_TRUE(empty.GetBuffer().IsEmpty());
    const GName* all[] = {&nil, &empty, &lower, &upper, &prefix, &withZero};
    // Each pair must compare equal exactly when it is the same object, so nil, empty, letter case,
    // a prefix and a trailing zero all make names differ.
    for (const GName* a : all)
        for (const GName* b : all)
            EXPECT_EQ(*a == *b, a == b) << Text(*a) << " / " << Text(*b);
}

TEST(NameTest, RecordOwnsItsBytes)
{
    // The caller's storage is lent to the buffer and then freed and reused:
    // the record must not be left pointing at it.
    std::string text = "Ostrel.Name.Lent";
    auto* storage = new std::vector<char>(text.begin(), text.end());
    GBuffer lent;
    // The buffer borrows the vector's storage without copying. The storage is then overwritten
    // with 'X' and freed, so the original text can still be read only if the record made its own
    // copy.
    lent.SetFromStatic(storage->data(), int(storage->size()), int(storage->size()));
    GName name(lent);
    lent = GBuffer();
    std::fill(storage->begin(), storage->end(), 'X');
    delete storage;

    EXPECT_EQ(Text(name), text);
    // The dictionary's key must not dangle either: the bytes are found again.
    EXPECT_EQ(GName(Bytes(text)), name);
    EXPECT_EQ(name.GetHash(), Bytes(text).GetHash());
}

TEST(NameTest, SettingTheSameBytesAgainLeavesTheDictionaryAlone)
{
    GName name(GBuffer("Ostrel.Name.Again"));
    const int count = NameCount();

    // Another thread holds the dictionary: a name that already has the bytes
    // must not wait for it.
    GName::NamesDictWithMutex& holder = GName::GetNamesDictAndMutex();
    std::promise<void> locked;
    std::promise<void> release;
    // The blocker holds the dictionary mutex until release is set, and locked tells the main
    // thread that the mutex is held before SetBuffer starts.
    std::thread blocker([&] {
        GMutexLocker lock(holder.fMutex);
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    auto same = std::async(std::launch::async, [&name] { name.SetBuffer(GBuffer("Ostrel.Name.Again")); });
    // A ten-second wait counts as "did not block". Release is set afterwards in either case, so
    // the blocker and the async task can both finish before the checks run.
    const bool finished = same.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    blocker.join();
    same.wait();

    EXPECT_TRUE(finished);
    EXPECT_EQ(NameCount(), count);
    EXPECT_EQ(Text(name), "Ostrel.Name.Again");
}

TEST(NameTest, ThreadsInterningAtOnceGetOneRecordPerName)
{
    const int cThreads = 8;
    const int cNames = 200;
    const int before = NameCount();
    std::promise<void> start;
    std::shared_future<void> go = start.get_future().share();
    std::vector<std::future<std::vector<const GName::NameData*>>> results;
    for (int t = 0; t < cThreads; ++t) {
        results.push_back(std::async(std::launch::async, [go, t] {
            go.wait();
            std::vector<const GName::NameData*> records(cNames);
            // Each thread walks the names in another order.
            for (int i = 0; i < cNames; ++i) {
                // 7 and 200 share no factor, so i*7 mod 200 visits every n exactly once, and t*31
                // moves each thread's starting point. For example, thread 1 starts at 31 and goes
                // on to 38 and 45.
                const int n = (i * 7 + t * 31) % cNames;
                records[size_t(n)] = GName(Bytes("Ostrel.Name.Thread." + std::to_string(n))).GetNameData();
            }
            return records;
        }));
    }
    start.set_value();
    // Every thread must get the same record pointer for each name, and the dictionary must grow by
    // exactly cNames.
    std::vector<const GName::NameData*> first = results[0].get();
    for (int t = 1; t < cThreads; ++t)
        EXPECT_EQ(results[size_t(t)].get(), first);
    EXPECT_EQ(NameCount(), before + cNames);
}

TEST(NameTest, HashIsTheBytesHashAndNamesWorkAsKeys)
{
    GDict<GName, int> numbers;
    for (int i = 0; i < 50; ++i) {
        const GBuffer bytes = Bytes("Ostrel.Name.Key." + std::to_string(i));
        const GName name(bytes);
        EXPECT_EQ(name.GetHash(), bytes.GetHash());
        numbers.Put(name, i);
    }
    for (int i = 0; i < 50; ++i) {
        int value = -1;
        EXPECT_TRUE(numbers.Get(GName(Bytes("Ostrel.Name.Key." + std::to_string(i))), value));
        EXPECT_EQ(value, i);
    }
    // Keys 0 to 49 were inserted, so Key.50 is absent, and the nil name matches no key.
    EXPECT_FALSE(numbers.Contains(GName(GBuffer("Ostrel.Name.Key.50"))));
    EXPECT_FALSE(numbers.Contains(GName()));
}

}  // namespace
