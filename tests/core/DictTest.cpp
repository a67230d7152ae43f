#include "GDict.h"
#include "GDictUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A key and value type that owns heap memory, so that ASan sees any use of a
// destroyed or moved-from copy, and that counts its copies and live objects.
class Text {
public:
    using GRelocatableTag = void;

    explicit Text(const std::string& s, uint32_t hash = 0)
        : fHash(hash)
    {
        Set(s);
        ++sLive;
    }
    Text(const Text& other)
        : fHash(other.fHash)
    {
        Set(other.fChars);
        ++sLive;
        ++sCopies;
    }
    Text& operator=(const Text& other)
    {
        if (this != &other) {
            char* old = fChars;
            Set(other.fChars);
            fHash = other.fHash;
            delete[] old;
        }
        return *this;
    }
    ~Text()
    {
        delete[] fChars;
        --sLive;
    }

    bool operator==(const Text& other) const { return std::strcmp(fChars, other.fChars) == 0; }
    uint32_t GetHash() const { return fHash; }
    std::string Str() const { return fChars; }

    static inline int sLive = 0;
    static inline int sCopies = 0;

private:
    void Set(const std::string& s)
    {
        fChars = new char[s.size() + 1];
        std::memcpy(fChars, s.c_str(), s.size() + 1);
    }

    uint32_t fHash;
    char* fChars = nullptr;
};

// A key whose hash is its number, so that tests choose the home slots.
Text Key(int n)
{
    return Text("k" + std::to_string(n), static_cast<uint32_t>(n));
}

class DictTest : public ::testing::Test {
protected:
    void SetUp() override { fLiveBefore = Text::sLive; }
    void TearDown() override
    {
        EXPECT_EQ(Text::sLive, fLiveBefore) << "a key or value was leaked or destroyed twice";
    }

    int fLiveBefore = 0;
};

// Checks the bookkeeping every operation must keep: the home counts add up
// to the count, every occupied slot's key is counted at its home, and every
// key is found where it sits.
template <class K, class V>
void ExpectConsistent(const GDict<K, V>& dict)
{
    int occupied = 0;
    int homeTotal = 0;
    std::vector<int> homes(dict.GetCapacity(), 0);
    for (int i = 0; i < dict.GetCapacity(); ++i) {
        homeTotal += dict.GetHomeCount(i);
        if (!dict.IsOccupied(i))
            continue;
        ++occupied;
        int slot = -1;
        int home = dict.GetExistingIndex(dict.GetKeyAt(i), slot);
        ASSERT_GE(home, 0);
        EXPECT_EQ(slot, i);
        ++homes[home];
    }
    EXPECT_EQ(occupied, dict.GetCount());
    EXPECT_EQ(homeTotal, dict.GetCount());
    for (int i = 0; i < dict.GetCapacity(); ++i)
        EXPECT_EQ(homes[i], dict.GetHomeCount(i)) << "slot " << i;
}

TEST(DictUtilTest, GetAllocation)
{
    const struct {
        int n;
        int expected;
    } cases[] = {
        {INT_MIN, 7},
        {-1, 7},
        {0, 7},
        {5, 7},
        {6, 13},         // 8 -> from the second prime on
        {14, 23},        // 18
        {30, 41},        // 40
        {31, 67},        // 41: strictly greater than the target
        {46, 67},        // 61
        {4209912, 5613217},
        {4209913, 11226434},  // 5613217 exactly: past the table, doubled
        {5000000, 11226434},
        {1000000000, 1436983552},
        // 4n/3 overflows int here; the answer is clamped to the largest
        // doubling that fits, and the call returns.
        {1077737665, GDictUtil::cMaxAllocation},
        {INT_MAX, GDictUtil::cMaxAllocation},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GDictUtil::GetAllocation(c.n), c.expected) << "n = " << c.n;
    EXPECT_EQ(GDictUtil::cMaxAllocation, 1436983552);
}

TEST_F(DictTest, CollidingKeysAndRemovalKeepLookupsWorking)
{
    GDict<int, int> dict;
    ASSERT_EQ(dict.GetCapacity(), 7);
    for (int key : {0, 7, 14})
        dict.Put(key, key * 10);

    int slot = -1;
    for (int key : {0, 7, 14}) {
        EXPECT_EQ(dict.GetIndex(key, slot), 0);
        EXPECT_EQ(slot, key / 7) << "key " << key;
    }
    EXPECT_EQ(dict.GetHomeCount(0), 3);

    dict.Remove(7);
    EXPECT_FALSE(dict.IsOccupied(1));
    EXPECT_EQ(dict.GetHomeCount(0), 2);
    // 14 still sits behind the freed slot and is found there.
    EXPECT_EQ(dict.GetIndex(14, slot), 0);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(dict.GetExistingIndex(7, slot), -1);

    // An absent key reports the complement of its home and where Put would
    // store it: the first free slot from its home on.
    EXPECT_EQ(dict.GetIndex(21, slot), ~0);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(dict.GetIndex(1, slot), ~1);
    EXPECT_EQ(slot, 1);
    dict.Put(1, 100);
    EXPECT_EQ(dict.GetExistingIndex(1, slot), 1);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(dict.GetIndex(21, slot), ~0);
    EXPECT_EQ(slot, 3);

    int value = 0;
    EXPECT_TRUE(dict.Get(14, value));
    EXPECT_EQ(value, 140);
    EXPECT_FALSE(dict.Get(7, value));
    EXPECT_EQ(dict.GetCount(), 3);
    ExpectConsistent(dict);
}

TEST_F(DictTest, GrowsAtThreeQuartersInOldSlotOrderWithoutCopying)
{
    GDict<Text, int> dict;
    // 23 first: home 2 in 7 slots, but home 0 (with key 0) in 23 slots.
    const std::vector<int> keys = {23, 0, 1, 3, 4};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(dict.GetCapacity(), 7);
        dict.Put(Key(keys[i]), keys[i]);
    }
    EXPECT_EQ(dict.GetCapacity(), 23);
    // Re-stored by old slot order (0 in slot 0, 23 in slot 2), not by the
    // order of insertion.
    int slot = -1;
    EXPECT_EQ(dict.GetIndex(Key(0), slot), 0);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(dict.GetIndex(Key(23), slot), 0);
    EXPECT_EQ(slot, 2);

    int n = 100;
    while (dict.GetCount() < 16)
        dict.Put(Key(n), n), ++n;
    EXPECT_EQ(dict.GetCapacity(), 23);
    const int copiesBefore = Text::sCopies;
    dict.Put(Key(n), n);
    EXPECT_EQ(dict.GetCapacity(), 67);
    // One copy each for the new key; the 16 moved keys were not copied.
    EXPECT_EQ(Text::sCopies - copiesBefore, 1);
    for (int key : keys) {
        const int* value = dict.GetPtr(Key(key));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, key);
    }
    ExpectConsistent(dict);

    while (dict.GetCount() < 50)
        dict.Put(Key(n), n), ++n;
    EXPECT_EQ(dict.GetCapacity(), 263);
}

template <class K, class V, class MakeKey>
void RunAgainstUnorderedMap(MakeKey makeKey, uint32_t seed)
{
    std::mt19937 random(seed);
    // Keys spread over a few homes, so that chains collide and wrap.
    std::uniform_int_distribution<int> keyOf(-300, 300);
    std::uniform_int_distribution<int> operation(0, 9);
    GDict<K, V> dict;
    std::unordered_map<int, int> reference;

    for (int step = 0; step < 20000; ++step) {
        const int k = keyOf(random);
        const int op = operation(random);
        if (op < 5) {
            dict.Put(makeKey(k), step);
            reference[k] = step;
        } else if (op < 9) {
            dict.Remove(makeKey(k));
            reference.erase(k);
        } else {
            const int* value = dict.GetPtr(makeKey(k));
            auto it = reference.find(k);
            ASSERT_EQ(value != nullptr, it != reference.end()) << "step " << step;
            if (value) {
                ASSERT_EQ(*value, it->second);
            }
        }
        ASSERT_EQ(dict.GetCount(), static_cast<int>(reference.size()));
        if (step % 1000 == 999) {
            ExpectConsistent(dict);
            // Iteration visits every entry once, in slot order. Every Put
            // stored a different step number, so values identify entries.
            int lastSlot = -1;
            std::multiset<int> visited;
            for (auto& entry : dict) {
                EXPECT_GT(entry.GetSlot(), lastSlot);
                lastSlot = entry.GetSlot();
                EXPECT_EQ(&entry.Value(), dict.GetPtr(entry.Key()));
                visited.insert(entry.Value());
            }
            std::multiset<int> expected;
            for (const auto& kv : reference)
                expected.insert(kv.second);
            EXPECT_EQ(visited, expected);
            for (const auto& [k2, v] : reference) {
                const int* value = dict.GetPtr(makeKey(k2));
                ASSERT_NE(value, nullptr) << "key " << k2;
                EXPECT_EQ(*value, v);
            }
        }
        if (step == 15000) {
            dict.RemoveAll();
            reference.clear();
            ExpectConsistent(dict);
        }
    }
}

TEST_F(DictTest, RandomisedRunMatchesUnorderedMap)
{
    RunAgainstUnorderedMap<int, int>([](int k) { return k; }, 1);
    RunAgainstUnorderedMap<Text, int>([](int k) { return Key(k); }, 2);
}

// Keys whose whole hashes are equal (not only their homes) are told apart by
// comparing the keys, before and after growth, removal and copying.
TEST_F(DictTest, KeysWithEqualHashesStayApartThroughGrowthRemovalAndCopy)
{
    struct Case {
        std::string name;
        uint32_t hash;
    };
    // Every third key shares its whole hash with others; the rest share
    // only homes with them in some of the capacities passed on the way.
    std::vector<Case> cases;
    for (int i = 0; i < 400; ++i)
        cases.push_back({"key" + std::to_string(i), i % 3 == 0 ? 0xABCD1234u : static_cast<uint32_t>(i * 7)});

    GDict<Text, int> dict;
    std::vector<int> capacities;
    for (int i = 0; i < 400; ++i) {
        dict.Put(Text(cases[i].name, cases[i].hash), i);
        if (capacities.empty() || capacities.back() != dict.GetCapacity())
            capacities.push_back(dict.GetCapacity());
    }
    // Grown through the prime table: 7, 23, 67, 263, 751.
    EXPECT_EQ(capacities, (std::vector<int>{7, 23, 67, 263, 751}));
    ExpectConsistent(dict);

    // Every other key of equal hash goes, and some of the rest.
    for (int i = 0; i < 400; i += 2)
        dict.Remove(Text(cases[i].name, cases[i].hash));
    ExpectConsistent(dict);

    const GDict<Text, int> copy(dict);
    for (const GDict<Text, int>* d : {static_cast<const GDict<Text, int>*>(&dict), &copy}) {
        for (int i = 0; i < 400; ++i) {
            const int* value = d->GetPtr(Text(cases[i].name, cases[i].hash));
            if (i % 2 == 0) {
                EXPECT_EQ(value, nullptr) << cases[i].name;
            } else {
                ASSERT_NE(value, nullptr) << cases[i].name;
                EXPECT_EQ(*value, i);
            }
        }
        // The same name under another hash is another key.
        EXPECT_EQ(d->GetPtr(Text("key3", 3 * 7)), nullptr);
    }

    // Re-adding a removed key of an equal hash takes the first free slot of
    // its run and is found again; its neighbours of the same hash stay.
    dict.Put(Text("key0", 0xABCD1234u), -1);
    EXPECT_EQ(*dict.GetPtr(Text("key0", 0xABCD1234u)), -1);
    EXPECT_EQ(*dict.GetPtr(Text("key3", 0xABCD1234u)), 3);
    ExpectConsistent(dict);
}

// A key type that counts the hashes taken.
struct CountedKey {
    using GRelocatableTag = void;

    int fNumber;

    uint32_t GetHash() const
    {
        ++sHashes;
        return static_cast<uint32_t>(fNumber) * 2654435761u;
    }
    bool operator==(const CountedKey& other) const { return fNumber == other.fNumber; }

    static inline int sHashes = 0;
};

// Stored keys are not hashed again: a lookup hashes the key looked for, and
// growth re-stores every key by the hash it was stored with.
// Keys that wrap around the end of the slot array, growth, removal, a put
// of a present key and copies: the walk in insertion order sees the keys
// in the order they were first put.
TEST_F(DictTest, WalksInInsertionOrder)
{
    auto order = [](const GDict<int, int>& dict) {
        std::vector<int> keys;
        dict.ForEachInInsertionOrder([&keys](int key, int value) {
            EXPECT_EQ(value, key * 10);
            keys.push_back(key);
        });
        return keys;
    };
    GDict<int, int> dict;
    ASSERT_EQ(dict.GetCapacity(), 7);
    // 6 and 13 share the last slot; 13 wraps to slot 0, ahead of 6.
    dict.Put(6, 60);
    dict.Put(13, 130);
    ASSERT_EQ(dict.GetKeyAt(0), 13);
    EXPECT_EQ(order(dict), (std::vector<int> {6, 13}));

    std::vector<int> expected {6, 13};
    std::mt19937 random(3);
    for (int i = 0; i < 500; ++i) {
        const int key = static_cast<int>(random() % 100000);
        if (dict.Contains(key))
            continue;
        dict.Put(key, key * 10);
        expected.push_back(key);
    }
    EXPECT_EQ(order(dict), expected);
    // A present key keeps its place; a removed one leaves it; a key put
    // again goes last.
    dict.Put(expected[3], expected[3] * 10);
    const int removed = expected[5];
    dict.Remove(removed);
    expected.erase(expected.begin() + 5);
    dict.Put(removed, removed * 10);
    expected.push_back(removed);
    EXPECT_EQ(order(dict), expected);
    const GDict<int, int> copy(dict);
    EXPECT_EQ(order(copy), expected);
    GDict<int, int> assigned;
    assigned.Put(1, 10);
    assigned = dict;
    EXPECT_EQ(order(assigned), expected);
    dict.RemoveAll();
    dict.Put(5, 50);
    dict.Put(4, 40);
    EXPECT_EQ(order(dict), (std::vector<int> {5, 4}));
}

TEST_F(DictTest, HashesOnlyTheKeyAtHand)
{
    GDict<CountedKey, int> dict;
    for (int i = 0; i < 1000; ++i)
        dict.Put(CountedKey{i}, i);
    EXPECT_EQ(CountedKey::sHashes, 1000) << "growth hashed stored keys again";

    CountedKey::sHashes = 0;
    int found = 0;
    for (int i = 0; i < 2000; ++i)
        found += dict.GetPtr(CountedKey{i}) != nullptr ? 1 : 0;
    EXPECT_EQ(found, 1000);
    EXPECT_EQ(CountedKey::sHashes, 2000);

    CountedKey::sHashes = 0;
    const GDict<CountedKey, int> copy(dict);
    for (int i = 0; i < 1000; i += 2)
        dict.Remove(CountedKey{i});
    EXPECT_EQ(CountedKey::sHashes, 500);
    EXPECT_EQ(*copy.GetPtr(CountedKey{998}), 998);
    EXPECT_EQ(dict.GetPtr(CountedKey{998}), nullptr);
    EXPECT_EQ(*dict.GetPtr(CountedKey{999}), 999);
}

TEST_F(DictTest, CopiesAreEqualAndIndependent)
{
    GDict<Text, Text> source;
    for (int i = 0; i < 30; ++i)
        source.Put(Key(i * 67), Text("v" + std::to_string(i)));  // all share home 0
    for (int i = 0; i < 30; i += 3)
        source.Remove(Key(i * 67));

    auto expectSame = [&](const GDict<Text, Text>& copy) {
        ASSERT_EQ(copy.GetCapacity(), source.GetCapacity());
        EXPECT_EQ(copy.GetCount(), source.GetCount());
        for (int i = 0; i < source.GetCapacity(); ++i) {
            ASSERT_EQ(copy.IsOccupied(i), source.IsOccupied(i));
            EXPECT_EQ(copy.GetHomeCount(i), source.GetHomeCount(i));
            if (source.IsOccupied(i)) {
                EXPECT_EQ(copy.GetKeyAt(i).Str(), source.GetKeyAt(i).Str());
                EXPECT_EQ(copy.GetValueAt(i).Str(), source.GetValueAt(i).Str());
            }
        }
    };

    GDict<Text, Text> copy(source);
    expectSame(copy);

    GDict<Text, Text> assigned;
    assigned.Put(Key(5), Text("old"));
    assigned = source;
    expectSame(assigned);
    EXPECT_FALSE(assigned.Contains(Key(5)));

    const GDict<Text, Text>& self = assigned;
    assigned = self;
    expectSame(assigned);

    copy.Put(Key(67), Text("changed"));
    copy.Remove(Key(2 * 67));
    EXPECT_EQ(source.GetPtr(Key(67))->Str(), "v1");
    EXPECT_TRUE(source.Contains(Key(2 * 67)));
    ExpectConsistent(copy);
}

struct Tracked {
    Tracked(int* deletions, const GDict<int, Tracked*>* dict, int key)
        : fDeletions(deletions)
        , fDict(dict)
        , fKey(key)
    {
    }
    ~Tracked()
    {
        ++*fDeletions;
        fStillListed = fStillListed || fDict->Contains(fKey);
        sAnyStillListed = sAnyStillListed || fStillListed;
    }

    int* fDeletions;
    const GDict<int, Tracked*>* fDict;
    int fKey;
    bool fStillListed = false;
    static inline bool sAnyStillListed = false;
};

TEST_F(DictTest, DeleteAndDeleteAllFreeThePointedObjects)
{
    int deletions = 0;
    Tracked::sAnyStillListed = false;
    GDict<int, Tracked*> dict;
    for (int i = 0; i < 10; ++i)
        dict.Put(i, new Tracked(&deletions, &dict, i));

    // Replacing or removing a pointer leaves the object alone.
    Tracked* replaced = *dict.GetPtr(0);
    dict.Put(0, new Tracked(&deletions, &dict, 0));
    Tracked* removed = *dict.GetPtr(1);
    dict.Remove(1);
    EXPECT_EQ(deletions, 0);
    delete replaced;
    delete removed;
    deletions = 0;
    Tracked::sAnyStillListed = false;  // key 0 is listed, with its new object

    dict.Delete(2);
    dict.Delete(42);
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(dict.Contains(2));
    EXPECT_EQ(dict.GetCount(), 8);

    const int capacity = dict.GetCapacity();
    dict.DeleteAll();
    EXPECT_EQ(deletions, 9);
    EXPECT_EQ(dict.GetCount(), 0);
    EXPECT_EQ(dict.GetCapacity(), capacity);
    ExpectConsistent(dict);
    // Each object was out of the dictionary by the time it was deleted.
    EXPECT_FALSE(Tracked::sAnyStillListed);
}

TEST_F(DictTest, PutWithArgumentsFromTheSameDictionary)
{
    GDict<Text, Text> dict;
    for (int i = 0; i < 4; ++i)
        dict.Put(Key(i), Text("value" + std::to_string(i)));
    ASSERT_EQ(dict.GetCapacity(), 7);

    // The value lives in a slot that the rehash of this very Put moves.
    dict.Put(Key(4), *dict.GetPtr(Key(1)));
    ASSERT_EQ(dict.GetCapacity(), 23);
    EXPECT_EQ(dict.GetPtr(Key(4))->Str(), "value1");
    EXPECT_EQ(dict.GetPtr(Key(1))->Str(), "value1");

    // A stored key and its own value given back to Put.
    int slot = -1;
    ASSERT_GE(dict.GetExistingIndex(Key(2), slot), 0);
    dict.Put(dict.GetKeyAt(slot), dict.GetValueAt(slot));
    EXPECT_EQ(dict.GetPtr(Key(2))->Str(), "value2");

    // Values used as keys and keys as values, up to the next rehash.
    GDict<Text, Text> mirror;
    mirror.Put(Text("a", 1), Text("b", 2));
    for (int i = 0; i < 20; ++i) {
        int s = -1;
        ASSERT_GE(mirror.GetExistingIndex(Text("a", 1), s), 0);
        const Text& value = mirror.GetValueAt(s);
        mirror.Put(Text(value.Str() + std::to_string(i), 3 + i), mirror.GetKeyAt(s));
    }
    EXPECT_EQ(mirror.GetCapacity(), 67);
    EXPECT_EQ(mirror.GetPtr(Text("b19", 22))->Str(), "a");
    ExpectConsistent(mirror);
}

TEST_F(DictTest, KeyHashes)
{
    enum class Colour : int64_t { Red = 9, Blue = 0x100000009 };
    EXPECT_EQ(GHash<Colour>::Get(Colour::Red), 9u);
    EXPECT_EQ(GHash<int>::Get(-1), 0xFFFFFFFFu);
    EXPECT_EQ(GHash<uint64_t>::Get(0x1234567800000005ull), 5u);

    // Pointers that differ only above the low 32 bits share a home but are
    // different keys. They are never dereferenced.
    int* low = reinterpret_cast<int*>(uintptr_t(0x100000010ull));
    int* high = reinterpret_cast<int*>(uintptr_t(0x200000010ull));
    EXPECT_EQ(GHash<int*>::Get(low), 0x10u);
    GDict<int*, int> dict;
    dict.Put(low, 1);
    dict.Put(high, 2);
    int slot = -1;
    EXPECT_EQ(dict.GetIndex(low, slot), dict.GetIndex(high, slot));
    EXPECT_EQ(*dict.GetPtr(low), 1);
    EXPECT_EQ(*dict.GetPtr(high), 2);

    GDict<Colour, int> colours;
    colours.Put(Colour::Red, 1);
    colours.Put(Colour::Blue, 2);
    EXPECT_EQ(*colours.GetPtr(Colour::Blue), 2);
    EXPECT_EQ(colours.GetHomeCount(9 % 7), 2);
}

}  // namespace

namespace {

// Values whose class routes new and delete through the allocator are built
// in place with the global placement new.
struct FastValue : GFastAllocatable {
    int fValue = 0;
};

TEST(DictFastValueTest, HoldsFastAllocatableValuesAcrossRehash)
{
    GDict<int, FastValue> dict;
    for (int i = 0; i < 30; ++i) {
        FastValue v;
        v.fValue = i * 3;
        dict.Put(i, v);
    }
    ASSERT_NE(dict.GetPtr(29), nullptr);
    EXPECT_EQ(dict.GetPtr(29)->fValue, 87);
}

}  // namespace
