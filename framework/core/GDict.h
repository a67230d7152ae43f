// The framework's hash dictionary: open addressing over a prime number of
// slots, with no removal markers.
//
// Every slot has a state word: bit 31 says the slot is occupied, bits 0 to 30
// count the stored keys whose home slot (hash modulo capacity) is this slot,
// wherever those keys actually sit. A search walks on from the home slot,
// past free slots, until it has seen that many keys of the same home, so a
// removal only clears the occupied bit and lowers the home count.
//
// An occupied slot also keeps its key's hash: a search tells the home of a
// probed key and a growth re-stores it without hashing the key again, and
// keys are compared only when their hashes are equal.
//
// Keys and values are moved by memory copy when the slot array grows, so both
// must be relocatable (GRelocatable.h). The slot array comes from GAllocator.
// A dictionary has no lock and no live iterators: do not change it while
// walking it.
//
// Every stored key also keeps its place in the order of insertion (a Put of
// a present key keeps it), so that a table written out and read back can be
// walked in the order it was built (ForEachInInsertionOrder).
#pragma once

#include "GAllocator.h"
#include "GDictUtil.h"
#include "GException.h"
#include "GRelocatable.h"

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <functional>
#include <new>
#include <type_traits>
#include <vector>

// The 32-bit hash of a dictionary key. Integers and enumerations hash to
// their value, pointers to the low 32 bits of the address; class keys bring
// their own `uint32_t GetHash() const`.
template <class K, class Enable = void>
struct GHash {
    static uint32_t Get(const K& key) { return static_cast<uint32_t>(key.GetHash()); }
};

template <class K>
struct GHash<K, std::enable_if_t<std::is_integral_v<K>>> {
    static uint32_t Get(K key) { return static_cast<uint32_t>(key); }
};

template <class K>
struct GHash<K, std::enable_if_t<std::is_enum_v<K>>> {
    static uint32_t Get(K key) { return static_cast<uint32_t>(static_cast<std::underlying_type_t<K>>(key)); }
};

template <class K>
struct GHash<K, std::enable_if_t<std::is_pointer_v<K>>> {
    static uint32_t Get(K key) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)); }
};

template <class K, class V>
class GDict {
    static_assert(GIsRelocatableV<K>, "GDict keys are moved by memcpy and must be relocatable");
    static_assert(GIsRelocatableV<V>, "GDict values are moved by memcpy and must be relocatable");

    struct Slot {
        alignas(K) unsigned char fKey[sizeof(K)];
        alignas(V) unsigned char fValue[sizeof(V)];
        uint32_t fState;
        // The key's hash, while the slot is occupied.
        uint32_t fHash;
        // The key's place in the order of insertion.
        uint32_t fOrder;
    };
    // GAllocator hands out blocks aligned to 8 bytes only.
    static_assert(alignof(Slot) <= 8, "GDict slots must not need more than 8-byte alignment");

public:
    using GRelocatableTag = void;

    static constexpr uint32_t cOccupied = 0x80000000u;
    static constexpr uint32_t cHomeCountMask = 0x7FFFFFFFu;

    GDict() { Allocate(GDictUtil::GetAllocation(5)); }

    GDict(const GDict& other) { CopyFrom(other); }

    GDict& operator=(const GDict& other)
    {
        if (this != &other) {
            // Copy first, so that a copy that throws leaves this one as it was.
            GDict copy(other);
            RemoveAll();
            FreeSlots();
            fSlots = copy.fSlots;
            fCapacity = copy.fCapacity;
            fCount = copy.fCount;
            fNextOrder = copy.fNextOrder;
            copy.fSlots = nullptr;
            copy.fCapacity = 0;
            copy.fCount = 0;
        }
        return *this;
    }

    ~GDict()
    {
        RemoveAll();
        FreeSlots();
    }

    int GetCount() const { return fCount; }
    int GetCapacity() const { return fCapacity; }
    bool IsEmpty() const { return fCount == 0; }

    // Present: returns the key's home slot (>= 0) and `slot` receives the slot
    // holding it. Absent: returns the complement of the home slot and `slot`
    // receives the slot where Put would store the key.
    int GetIndex(const K& key, int& slot) const
    {
        uint32_t home;
        int found = Find(key, home, &slot);
        if (found >= 0) {
            slot = found;
            return static_cast<int>(home);
        }
        return ~static_cast<int>(home);
    }

    // Present: returns the home slot (>= 0) and `slot` receives the key's
    // slot. Absent: returns -1.
    int GetExistingIndex(const K& key, int& slot) const
    {
        uint32_t home;
        int found = Find(key, home, nullptr);
        if (found < 0)
            return -1;
        slot = found;
        return static_cast<int>(home);
    }

    bool Contains(const K& key) const
    {
        uint32_t home;
        return Find(key, home, nullptr) >= 0;
    }

    bool Get(const K& key, V& out) const
    {
        const V* value = GetPtr(key);
        if (value == nullptr)
            return false;
        out = *value;
        return true;
    }

    V* GetPtr(const K& key)
    {
        uint32_t home;
        int found = Find(key, home, nullptr);
        return found < 0 ? nullptr : &ValueAt(fSlots[found]);
    }

    const V* GetPtr(const K& key) const { return const_cast<GDict*>(this)->GetPtr(key); }

    // Assigns the value when the key is present (a replaced pointer value is
    // not deleted); otherwise stores key and value, growing the slot array
    // when three quarters of the slots are taken.
    void Put(const K& key, const V& value)
    {
        // Arguments that live in this dictionary's slots must not be read
        // once the slots move: work from copies of them.
        if (IsInSlots(&key) || IsInSlots(&value)) {
            const K keyCopy(key);
            const V valueCopy(value);
            PutUnaliased(keyCopy, valueCopy);
        } else {
            PutUnaliased(key, value);
        }
    }

    // Destroys key and value and frees the slot, when the key is present.
    void Remove(const K& key)
    {
        uint32_t home;
        int found = Find(key, home, nullptr);
        if (found >= 0)
            RemoveIndex(found, static_cast<int>(home));
    }

    // Destroys the key and value in `slot`, which must be occupied by a key
    // whose home slot is `home` (as GetIndex reports them).
    void RemoveIndex(int slot, int home)
    {
        Slot& s = fSlots[slot];
        // Free the slot before destroying, so that a destructor that looks
        // into this dictionary finds a consistent one.
        s.fState &= ~cOccupied;
        fSlots[home].fState -= 1;
        fCount -= 1;
        KeyAt(s).~K();
        ValueAt(s).~V();
    }

    // For pointer values: removes the key and deletes the object its value
    // points to.
    void Delete(const K& key)
    {
        static_assert(std::is_pointer_v<V>, "Delete needs pointer values");
        uint32_t home;
        int found = Find(key, home, nullptr);
        if (found < 0)
            return;
        V object = ValueAt(fSlots[found]);
        ValueAt(fSlots[found]) = nullptr;
        // Out of the dictionary before the object goes, in case its
        // destructor looks the key up again.
        RemoveIndex(found, static_cast<int>(home));
        delete object;
    }

    // Destroys every key and value; the capacity stays.
    void RemoveAll()
    {
        if (fCount == 0)
            return;  // every state word is 0 already
        for (int i = 0; i < fCapacity; ++i) {
            Slot& s = fSlots[i];
            if (s.fState & cOccupied) {
                KeyAt(s).~K();
                ValueAt(s).~V();
            }
            s.fState = 0;
        }
        fCount = 0;
        fNextOrder = 0;
    }

    // For pointer values: as RemoveAll, deleting every value's object.
    void DeleteAll()
    {
        static_assert(std::is_pointer_v<V>, "DeleteAll needs pointer values");
        for (int i = 0; i < fCapacity && fCount > 0; ++i) {
            Slot& s = fSlots[i];
            if (!(s.fState & cOccupied))
                continue;
            V object = ValueAt(s);
            RemoveIndex(i, static_cast<int>(HomeOfHash(s.fHash)));
            delete object;
        }
    }

    // Slot access, for iteration and inspection. `slot` lies in 0 ..
    // GetCapacity() - 1; keys and values exist only in occupied slots.
    bool IsOccupied(int slot) const { return (fSlots[slot].fState & cOccupied) != 0; }
    int GetHomeCount(int slot) const { return static_cast<int>(fSlots[slot].fState & cHomeCountMask); }
    const K& GetKeyAt(int slot) const { return KeyAt(fSlots[slot]); }
    V& GetValueAt(int slot) { return ValueAt(fSlots[slot]); }
    const V& GetValueAt(int slot) const { return ValueAt(fSlots[slot]); }

    // Calls f(key, value) for every entry, in the order the keys were first
    // put.
    template <class F> void ForEachInInsertionOrder(F&& f) const
    {
        std::vector<int> taken;
        taken.reserve(static_cast<size_t>(fCount));
        for (int i = 0; i < fCapacity; ++i)
            if (fSlots[i].fState & cOccupied)
                taken.push_back(i);
        std::sort(taken.begin(), taken.end(),
            [this](int a, int b) { return fSlots[a].fOrder < fSlots[b].fOrder; });
        for (int slot : taken)
            f(KeyAt(fSlots[slot]), ValueAt(fSlots[slot]));
    }

    // Walks the occupied slots in slot order:
    //     for (auto& entry : dict) use(entry.Key(), entry.Value());
    template <bool IsConst>
    class IteratorBase {
    public:
        using DictType = std::conditional_t<IsConst, const GDict, GDict>;
        using ValueType = std::conditional_t<IsConst, const V, V>;

        IteratorBase(DictType* dict, int slot)
            : fDict(dict)
            , fSlot(slot)
        {
            SkipFree();
        }

        const K& Key() const { return fDict->GetKeyAt(fSlot); }
        ValueType& Value() const { return fDict->GetValueAt(fSlot); }
        int GetSlot() const { return fSlot; }

        const IteratorBase& operator*() const { return *this; }
        IteratorBase& operator++()
        {
            ++fSlot;
            SkipFree();
            return *this;
        }
        bool operator==(const IteratorBase& other) const { return fSlot == other.fSlot; }
        bool operator!=(const IteratorBase& other) const { return fSlot != other.fSlot; }

    private:
        void SkipFree()
        {
            while (fSlot < fDict->fCapacity && !fDict->IsOccupied(fSlot))
                ++fSlot;
        }

        DictType* fDict;
        int fSlot;
    };
    using Iterator = IteratorBase<false>;
    using ConstIterator = IteratorBase<true>;

    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, fCapacity); }
    ConstIterator begin() const { return ConstIterator(this, 0); }
    ConstIterator end() const { return ConstIterator(this, fCapacity); }

private:
    static K& KeyAt(Slot& s) { return *std::launder(reinterpret_cast<K*>(s.fKey)); }
    static const K& KeyAt(const Slot& s) { return *std::launder(reinterpret_cast<const K*>(s.fKey)); }
    static V& ValueAt(Slot& s) { return *std::launder(reinterpret_cast<V*>(s.fValue)); }
    static const V& ValueAt(const Slot& s) { return *std::launder(reinterpret_cast<const V*>(s.fValue)); }

    uint32_t HomeOfHash(uint32_t hash) const { return hash % static_cast<uint32_t>(fCapacity); }

    bool IsInSlots(const void* p) const
    {
        std::less_equal<const void*> lessEqual;
        std::less<const void*> less;
        return lessEqual(static_cast<const void*>(fSlots), p) &&
               less(p, static_cast<const void*>(fSlots + fCapacity));
    }

    void Allocate(int capacity)
    {
        fSlots = static_cast<Slot*>(GAllocator::GetInstance()->Alloc(sizeof(Slot) * size_t(capacity)));
        fCapacity = capacity;
        fCount = 0;
        for (int i = 0; i < capacity; ++i) {
            fSlots[i].fState = 0;
            fSlots[i].fHash = 0;
            fSlots[i].fOrder = 0;
        }
    }

    void FreeSlots()
    {
        GAllocator::GetInstance()->Free(fSlots, sizeof(Slot) * size_t(fCapacity));
        fSlots = nullptr;
    }

    void CopyFrom(const GDict& other)
    {
        Allocate(other.fCapacity);
        int i = 0;
        try {
            for (; i < fCapacity; ++i) {
                const Slot& from = other.fSlots[i];
                Slot& to = fSlots[i];
                if (from.fState & cOccupied) {
                    ::new (static_cast<void*>(to.fKey)) K(KeyAt(from));
                    try {
                        ::new (static_cast<void*>(to.fValue)) V(ValueAt(from));
                    } catch (...) {
                        KeyAt(to).~K();
                        throw;
                    }
                }
            }
        } catch (...) {
            while (--i >= 0) {
                if (other.fSlots[i].fState & cOccupied) {
                    KeyAt(fSlots[i]).~K();
                    ValueAt(fSlots[i]).~V();
                }
            }
            FreeSlots();
            throw;
        }
        for (i = 0; i < fCapacity; ++i) {
            fSlots[i].fState = other.fSlots[i].fState;
            fSlots[i].fHash = other.fSlots[i].fHash;
            fSlots[i].fOrder = other.fSlots[i].fOrder;
        }
        fCount = other.fCount;
        fNextOrder = other.fNextOrder;
    }

    // The search: returns the key's slot, or -1 when absent. `home` receives
    // the home slot; `insertSlot`, when given, the slot where an absent key
    // would be stored.
    int Find(const K& key, uint32_t& home, int* insertSlot) const
    {
        uint32_t hash;
        return Find(key, hash, home, insertSlot);
    }

    // As above; `hash` receives the key's hash.
    int Find(const K& key, uint32_t& hash, uint32_t& home, int* insertSlot) const
    {
        const uint32_t capacity = static_cast<uint32_t>(fCapacity);
        hash = GHash<K>::Get(key);
        home = HomeOfHash(hash);
        const uint32_t homeCount = fSlots[home].fState & cHomeCountMask;
        uint32_t seen = 0;
        int firstFree = -1;
        uint32_t slot = home;
        for (uint32_t probed = 0;; ++probed) {
            const Slot& s = fSlots[slot];
            if (s.fState & cOccupied) {
                // Equal hashes share the home; other hashes may share it too.
                if (s.fHash == hash) {
                    if (KeyAt(s) == key)
                        return static_cast<int>(slot);
                    ++seen;
                } else if (HomeOfHash(s.fHash) == home) {
                    ++seen;
                }
            } else if (firstFree < 0) {
                firstFree = static_cast<int>(slot);
            }
            if (seen >= homeCount || probed + 1 >= capacity)
                break;
            slot = slot + 1 == capacity ? 0 : slot + 1;
        }
        if (insertSlot != nullptr)
            *insertSlot = firstFree >= 0 ? firstFree : FirstFreeFrom(slot);
        return -1;
    }

    // The first free slot at or after `slot`, wrapping. There always is one:
    // the slot array grows long before it fills.
    int FirstFreeFrom(uint32_t slot) const
    {
        const uint32_t capacity = static_cast<uint32_t>(fCapacity);
        while (fSlots[slot].fState & cOccupied)
            slot = slot + 1 == capacity ? 0 : slot + 1;
        return static_cast<int>(slot);
    }

    void PutUnaliased(const K& key, const V& value)
    {
        uint32_t hash;
        uint32_t home;
        int slot = -1;
        int found = Find(key, hash, home, &slot);
        if (found >= 0) {
            ValueAt(fSlots[found]) = value;
            return;
        }
        // Only reachable at the largest capacity: keep one slot free so that
        // searches end.
        if (fCount >= fCapacity - 1)
            throw GMemoryException();
        Slot& s = fSlots[slot];
        ::new (static_cast<void*>(s.fKey)) K(key);
        try {
            ::new (static_cast<void*>(s.fValue)) V(value);
        } catch (...) {
            KeyAt(s).~K();
            throw;
        }
        s.fState |= cOccupied;
        s.fHash = hash;
        s.fOrder = fNextOrder++;
        fSlots[home].fState += 1;
        fCount += 1;
        if (fNextOrder == UINT32_MAX)
            Renumber();
        if (int64_t(fCount) >= int64_t(fCapacity) * 3 / 4)
            Rehash();
    }

    // Moves every entry, in old slot order, into a larger slot array.
    void Rehash()
    {
        const int64_t wanted = int64_t(fCapacity) * 2;
        const int newCapacity = GDictUtil::GetAllocation(wanted > INT32_MAX ? INT32_MAX : int(wanted));
        if (newCapacity <= fCapacity)
            return;  // at the largest capacity already
        Slot* oldSlots = fSlots;
        const int oldCapacity = fCapacity;
        Allocate(newCapacity);
        for (int i = 0; i < oldCapacity; ++i) {
            const Slot& from = oldSlots[i];
            if (!(from.fState & cOccupied))
                continue;
            const uint32_t home = HomeOfHash(from.fHash);
            // Nothing has been removed from the new array, so an absent key
            // goes to the first free slot from its home on.
            Slot& to = fSlots[FirstFreeFrom(home)];
            std::memcpy(to.fKey, from.fKey, sizeof(K));
            std::memcpy(to.fValue, from.fValue, sizeof(V));
            to.fState |= cOccupied;
            to.fHash = from.fHash;
            to.fOrder = from.fOrder;
            fSlots[home].fState += 1;
            fCount += 1;
        }
        GAllocator::GetInstance()->Free(oldSlots, sizeof(Slot) * size_t(oldCapacity));
    }

    // Closes the gaps that removals left in the insertion numbers.
    void Renumber()
    {
        std::vector<int> taken;
        for (int i = 0; i < fCapacity; ++i)
            if (fSlots[i].fState & cOccupied)
                taken.push_back(i);
        std::sort(taken.begin(), taken.end(),
            [this](int a, int b) { return fSlots[a].fOrder < fSlots[b].fOrder; });
        fNextOrder = 0;
        for (int slot : taken)
            fSlots[slot].fOrder = fNextOrder++;
    }

    Slot* fSlots = nullptr;
    int fCapacity = 0;
    int fCount = 0;
    uint32_t fNextOrder = 0;
};
