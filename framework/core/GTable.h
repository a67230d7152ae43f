// GTable<T>: the framework's growable array, and GLiveIterator<T>, the
// iteration that survives insertion and removal while it runs.
//
// Elements occupy indexes 0 to GetCount() - 1 contiguously, in storage from
// GAllocator that doubles when full (2 first) and never shrinks while the
// table lives. Elements move by plain memory copy when storage grows or they
// shift, never by copy construction, so every element type must be
// relocatable (GRelocatable.h). A table of pointers never deletes what they
// point to; GAutoTable does.
//
// Live iteration: a loop that may change the table it walks (the signal
// delivery loop, where receivers subscribe, unsubscribe or destroy the table
// while they are being called) runs through a GLiveIterator:
//
//     GLiveIterator<T> it(table);              // or (table, true) for last to first
//     while (it.Next()) {
//         T& item = it.Current();             // valid until the table changes
//         ...                                 // may insert, remove, destroy the table
//     }
//
// The iterator links itself into the table's chain for its lifetime; the
// table moves it along as elements are inserted and removed: an ascending
// run neither repeats nor skips an element that was there when it passed,
// and elements inserted before the current one are not visited. When the
// table is destroyed, Next() returns false and the iterator leaves the
// destroyed table alone. Do not relocate a table (as an element of another
// table or dictionary) while an iterator runs over it.
//
// Indexes out of range are programming errors: they assert in debug builds;
// in release builds InsertItemAt clamps the index into 0 .. GetCount() and
// RemoveItemAt ignores the call, so neither writes outside the storage.
#pragma once

#include "GAllocator.h"
#include "GException.h"
#include "GRelocatable.h"

#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

template <class T>
class GTable;

template <class T>
class GLiveIterator {
public:
    // Links at the head of the table's chain. An ascending run starts before
    // the first element, a descending one just past the last.
    explicit GLiveIterator(GTable<T>& table, bool backward = false)
        : fTable(&table)
        , fBackward(backward)
        , fIndex(backward ? table.fCount : -1)
        , fState(cRunning)
        , fNext(table.fIterators)
    {
        // The destructor unlinks the iterator again; GCC cannot see that.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
        table.fIterators = this;
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
    }

    ~GLiveIterator()
    {
        if (fState != cTableGone)
            fTable->Unlink(this);
    }

    GLiveIterator(const GLiveIterator&) = delete;
    GLiveIterator& operator=(const GLiveIterator&) = delete;

    // Steps to the next element; false when there is none or the table is gone.
    bool Next()
    {
        if (fState == cTableGone)
            return false;
        int32_t index = fBackward ? fIndex - 1 : fIndex + 1;
        if (index > fTable->fCount)
            index = fTable->fCount;
        if (index < 0)
            index = -1;
        fIndex = index;
        fState = cRunning;
        return index >= 0 && index < fTable->fCount;
    }

    // The element of the last successful Next(), while it is still in the table.
    T& Current() const
    {
        assert(fState == cRunning && fIndex >= 0 && fIndex < fTable->fCount);
        return fTable->fData[fIndex];
    }

    int GetIndex() const { return fIndex; }
    bool IsBackward() const { return fBackward; }
    bool IsTableGone() const { return fState == cTableGone; }
    bool IsCurrentRemoved() const { return fState == cCurrentRemoved; }

private:
    friend class GTable<T>;

    enum : int32_t { cRunning = 0, cTableGone = 1, cCurrentRemoved = 2 };

    GTable<T>* fTable;
    bool fBackward;
    int32_t fIndex;
    int32_t fState;
    GLiveIterator* fNext;
};

template <class T>
class GTable {
public:
    using GRelocatableTag = void;
    using ValueType = T;

    GTable() { CheckElementType(); }

    GTable(const GTable& other)
    {
        CheckElementType();
        if (other.fCount == 0)
            return;
        ExpandTo(other.fCount);
        try {
            for (; fCount < other.fCount; ++fCount)
                ::new (static_cast<void*>(fData + fCount)) T(other.fData[fCount]);
        } catch (...) {
            DestroyAll();
            FreeStorage();
            throw;
        }
    }

    GTable& operator=(const GTable& other)
    {
        if (this == &other)
            return *this;
        DestroyAll();
        if (other.fCount == 0)
            return *this;
        if (fIterators == nullptr) {
            if (other.fCount > fCapacity)
                ExpandTo(other.fCount > 2 * fCapacity ? other.fCount : 2 * fCapacity);
            for (; fCount < other.fCount; ++fCount)
                ::new (static_cast<void*>(fData + fCount)) T(other.fData[fCount]);
        } else {
            // One by one, so that the running iterations are moved along.
            InsertItemAt(0, other.fData[0]);
            for (int i = 1; i < other.fCount; ++i)
                InsertItemAt(fCount, other.fData[i]);
        }
        return *this;
    }

    ~GTable()
    {
        CheckElementType();
        if (fCapacity != 0) {
            DestroyAll();
            FreeStorage();
        }
        for (GLiveIterator<T>* it = fIterators; it != nullptr; it = it->fNext) {
            it->fIndex = -1;
            it->fState = GLiveIterator<T>::cTableGone;
        }
        fIterators = nullptr;
    }

    int GetCount() const { return fCount; }
    int GetCapacity() const { return fCapacity; }
    bool IsEmpty() const { return fCount == 0; }

    T& operator[](int i)
    {
        assert(i >= 0 && i < fCount);
        return fData[i];
    }
    const T& operator[](int i) const
    {
        assert(i >= 0 && i < fCount);
        return fData[i];
    }

    T* GetData() { return fData; }
    const T* GetData() const { return fData; }

    T* begin() { return fData; }
    T* end() { return fData + fCount; }
    const T* begin() const { return fData; }
    const T* end() const { return fData + fCount; }

    T& GetLastItem()
    {
        assert(fCount > 0);
        return fData[fCount - 1];
    }
    const T& GetLastItem() const
    {
        assert(fCount > 0);
        return fData[fCount - 1];
    }

    T& AddItem(const T& item) { return InsertItemAt(fCount, item); }

    T& InsertItemAt(int index, const T& item)
    {
        assert(index >= 0 && index <= fCount);
        if (index < 0)
            index = 0;
        else if (index > fCount)
            index = fCount;
        // An element of this table would be freed by the growth or moved by
        // the shift before it is copied: copy it out first.
        if (Holds(&item)) {
            T copy(item);
            return InsertItemAt(index, copy);
        }
        if (fCount == fCapacity)
            Grow();
        T* slot = fData + index;
        std::memmove(static_cast<void*>(slot + 1), static_cast<const void*>(slot),
                     size_t(fCount - index) * sizeof(T));
        try {
            ::new (static_cast<void*>(slot)) T(item);
        } catch (...) {
            std::memmove(static_cast<void*>(slot), static_cast<const void*>(slot + 1),
                         size_t(fCount - index) * sizeof(T));
            throw;
        }
        ++fCount;
        AdjustForInsertion(index, 1);
        return *slot;
    }

    void RemoveItemAt(int index)
    {
        assert(index >= 0 && index < fCount);
        if (index < 0 || index >= fCount)
            return;
        // The element leaves the table before its destructor runs, so that
        // the destructor finds the table consistent if it reaches back into it.
        Removed gone(fData[index]);
        std::memmove(static_cast<void*>(fData + index), static_cast<const void*>(fData + index + 1),
                     size_t(fCount - index - 1) * sizeof(T));
        --fCount;
        AdjustForRemoval(index, index + 1);
    }

    void RemoveLastItem()
    {
        if (fCount == 0)
            return;
        --fCount;
        Removed gone(fData[fCount]);
        AdjustForRemoval(fCount, fCount + 1);
    }

    // Removes the first element found by the item search; false when none.
    bool RemoveItem(const T& item)
    {
        const int index = SearchItem(item);
        if (index < 0)
            return false;
        RemoveItemAt(index);
        return true;
    }

    void RemoveItemAll(const T& item)
    {
        // The item may be one of the elements being removed (or live in one):
        // compare against a copy that outlives them.
        const T copy(item);
        while (RemoveItem(copy)) {
        }
    }

    GTable& AddUniqueItem(const T& item)
    {
        if (SearchItem(item) < 0)
            AddItem(item);
        return *this;
    }

    // Index of the first element equal to the item, or -1.
    int FindItem(const T& item) const
    {
        for (int i = 0; i < fCount; ++i)
            if (fData[i] == item)
                return i;
        return -1;
    }

    // Sets the count to n: removes elements from the end, or appends elements
    // whose bytes are all zero (the empty value of every element type used
    // with it: 0, false, null, an empty buffer).
    void Resize(int n)
    {
        assert(n >= 0);
        if (n < 0)
            n = 0;
        ExpandTo(n);
        while (fCount > n)
            RemoveLastItem();
        if (fCount < n) {
            const int old = fCount;
            std::memset(static_cast<void*>(fData + old), 0, size_t(n - old) * sizeof(T));
            fCount = n;
            AdjustForInsertion(old, n - old);
        }
    }

    // Makes room for n elements; never shrinks.
    void ExpandTo(int n)
    {
        if (n <= fCapacity)
            return;
        GAllocator* allocator = GAllocator::GetInstance();
        T* data = static_cast<T*>(allocator->Alloc(size_t(n) * sizeof(T)));
        if (fCount != 0)
            std::memcpy(static_cast<void*>(data), static_cast<const void*>(fData), size_t(fCount) * sizeof(T));
        if (fCapacity != 0)
            allocator->Free(fData, size_t(fCapacity) * sizeof(T));
        fData = data;
        fCapacity = n;
    }

    // Destroys every element, last first; the storage stays, and running
    // iterations keep their index and find no element on their next step.
    void RemoveAll() { DestroyAll(); }

private:
    friend class GLiveIterator<T>;

    static void CheckElementType()
    {
        // Elements are moved with memcpy: std::string, std::function and the
        // standard containers must not be stored (hold a pointer instead).
        static_assert(GIsRelocatableV<T>, "GTable elements must be relocatable by memory copy");
        // GAllocator's pooled blocks are 8-byte aligned.
        static_assert(alignof(T) <= 8, "GTable elements must not need more than 8-byte alignment");
    }

    // Holds a removed element's bytes outside the table and destroys it.
    class Removed {
    public:
        explicit Removed(T& element)
        {
            std::memcpy(static_cast<void*>(fBytes), static_cast<const void*>(&element), sizeof(T));
        }
        ~Removed() { reinterpret_cast<T*>(fBytes)->~T(); }
        Removed(const Removed&) = delete;
        Removed& operator=(const Removed&) = delete;

    private:
        alignas(T) unsigned char fBytes[sizeof(T)];
    };

    bool Holds(const T* p) const
    {
        std::less<const T*> before;
        return fCount != 0 && !before(p, fData) && before(p, fData + fCount);
    }

    void Grow()
    {
        if (fCount == INT_MAX)
            throw GMemoryException();
        ExpandTo(fCount == 0 ? 2 : (fCount > INT_MAX / 2 ? INT_MAX : 2 * fCount));
    }

    void DestroyAll()
    {
        while (fCount > 0) {
            --fCount;
            Removed gone(fData[fCount]);
        }
    }

    void FreeStorage()
    {
        if (fCapacity != 0)
            GAllocator::GetInstance()->Free(fData, size_t(fCapacity) * sizeof(T));
        fData = nullptr;
        fCapacity = 0;
    }

    // The item search: first the current elements of the running
    // iterations (removing what a loop is looking at costs no scan), then
    // every element from the first.
    int SearchItem(const T& item) const
    {
        for (const GLiveIterator<T>* it = fIterators; it != nullptr; it = it->fNext)
            if (it->fState == GLiveIterator<T>::cRunning && it->fIndex >= 0 && it->fIndex < fCount &&
                fData[it->fIndex] == item)
                return it->fIndex;
        return FindItem(item);
    }

    // k elements were inserted at index p.
    void AdjustForInsertion(int p, int k)
    {
        for (GLiveIterator<T>* it = fIterators; it != nullptr; it = it->fNext) {
            if (it->fState == GLiveIterator<T>::cTableGone)
                continue;
            if (it->fState == GLiveIterator<T>::cCurrentRemoved) {
                // Elements inserted where the removed one was are not visited.
                if (!it->fBackward && it->fIndex + 1 == p) {
                    it->fIndex += k;
                    continue;
                }
                if (it->fBackward && it->fIndex == p)
                    continue;
            }
            if (it->fIndex >= p)
                it->fIndex += k;
        }
    }

    // The elements of indexes a .. b - 1 were removed.
    void AdjustForRemoval(int a, int b)
    {
        for (GLiveIterator<T>* it = fIterators; it != nullptr; it = it->fNext) {
            if (it->fState == GLiveIterator<T>::cTableGone)
                continue;
            if (it->fIndex >= b) {
                it->fIndex -= b - a;
            } else if (it->fIndex >= a) {
                // The next step lands on the neighbour of the removed range.
                it->fState = GLiveIterator<T>::cCurrentRemoved;
                it->fIndex = it->fBackward ? a : a - 1;
            }
        }
    }

    void Unlink(GLiveIterator<T>* iterator)
    {
        for (GLiveIterator<T>** link = &fIterators; *link != nullptr; link = &(*link)->fNext) {
            if (*link == iterator) {
                *link = iterator->fNext;
                return;
            }
        }
    }

    T* fData = nullptr;
    int32_t fCapacity = 0;
    int32_t fCount = 0;
    GLiveIterator<T>* fIterators = nullptr;
};
