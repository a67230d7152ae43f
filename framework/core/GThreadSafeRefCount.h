// An intrusive, atomic reference count for shared immutable service objects.
//
// The count starts at 0: the first holder calls Acquire itself, and every
// holder calls Release once per Acquire. The thread whose Release brings the
// count to 0 deletes the object through its virtual destructor.
#pragma once

#include <atomic>
#include <cstdint>

class GThreadSafeRefCount {
public:
    GThreadSafeRefCount() = default;
    virtual ~GThreadSafeRefCount() = default;

    GThreadSafeRefCount(const GThreadSafeRefCount&) = delete;
    GThreadSafeRefCount& operator=(const GThreadSafeRefCount&) = delete;

    void Acquire() const { fRefCount.fetch_add(1, std::memory_order_seq_cst); }

    void Release() const
    {
        if (fRefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            delete this;
    }

    // A snapshot for inspection only.
    int32_t GetRefCount() const { return fRefCount.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> fRefCount{0};
};
