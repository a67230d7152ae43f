// GSmartPtr<T>: a shared owning pointer with a separate count block.
//
// The copies of one GSmartPtr share a count block (from the small-object
// allocator) that holds the object and the number of holders; the last
// holder to let go deletes the object and the block. The count is not
// atomic: a GSmartPtr and its copies belong to one thread at a time (share
// across threads with GSharedObject).
#pragma once

#include "GAllocator.h"

#include <cassert>
#include <cstdint>

template <class T>
class GSmartPtr {
public:
    using GRelocatableTag = void;

    GSmartPtr() = default;

    // Takes over a new object (deleted again when the block cannot be made).
    explicit GSmartPtr(T* object)
    {
        if (object == nullptr)
            return;
        try {
            fBlock = new Block(object);
        } catch (...) {
            delete object;
            throw;
        }
    }

    GSmartPtr(const GSmartPtr& other) : fBlock(other.fBlock)
    {
        if (fBlock != nullptr)
            ++fBlock->fCount;
    }

    GSmartPtr& operator=(const GSmartPtr& other)
    {
        // Count the new holder first and read `other` before letting go:
        // `other` may be this holder, or be owned by the object released.
        Block* block = other.fBlock;
        if (block != nullptr)
            ++block->fCount;
        DecrRefCount();
        fBlock = block;
        return *this;
    }

    ~GSmartPtr() { DecrRefCount(); }

    // Lets go of the object: the last holder deletes it and the block. This
    // holder is null afterwards in every case, so that it never releases twice.
    void DecrRefCount()
    {
        Block* block = fBlock;
        if (block == nullptr)
            return;
        fBlock = nullptr;
        if (block->fCount <= 1) {
            T* object = block->fObject;
            delete object;
            delete block;
        } else {
            --block->fCount;
        }
    }

    T* Get() const { return fBlock != nullptr ? fBlock->fObject : nullptr; }
    int32_t GetRefCount() const { return fBlock != nullptr ? fBlock->fCount : 0; }
    bool IsNull() const { return fBlock == nullptr; }
    explicit operator bool() const { return fBlock != nullptr; }

    T* operator->() const
    {
        assert(fBlock != nullptr);
        return fBlock->fObject;
    }
    T& operator*() const
    {
        assert(fBlock != nullptr);
        return *fBlock->fObject;
    }

    // Holders are equal when they hold the same object.
    bool operator==(const GSmartPtr& other) const { return Get() == other.Get(); }
    bool operator!=(const GSmartPtr& other) const { return Get() != other.Get(); }

private:
    struct Block : GFastAllocatable {
        explicit Block(T* object) : fObject(object) {}
        T* fObject;
        int32_t fCount = 1;
    };

    Block* fBlock = nullptr;
};
