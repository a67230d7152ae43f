// GSharedMemoryBase: a shared segment paired with the cross-process mutex
// of the same identifier, read and written at a cursor under that mutex.
//
// The segment's POSIX name is "/BrvShD" + identifier, its mutex's
// "/BrvShL" + identifier. Every operation takes a hold of the mutex; holds
// nest (the mutex itself is not re-entrant, so only the first hold locks
// it), and a caller groups several operations into one locked step by
// holding around them. Opening, creating and closing run under the mutex
// too, so that the attached lists of all processes change one at a time.
//
// Used by one thread at a time: the cursor and the hold count are plain.
#pragma once

#include "GAutoPtr.h"
#include "GBuffer.h"
#include "GException.h"
#include "GIPCExceptionIDs.h"
#include "GIPMutexBase.h"
#include "GIPPrefix.h"
#include "GMessagingTrace.h"
#include "PUNIXIPMutexImp.h"

#include <algorithm>
#include <functional>

template <class Imp>
class GSharedMemoryBase {
public:
    // Runs under the creating hold when the constructor created the
    // segment, before any other process can see it: the place to write a
    // header of the data. If it throws, the new segment is removed again.
    using Initializer = std::function<void(GSharedMemoryBase&)>;

    // Opens an existing segment; passes on the segment's failures.
    GSharedMemoryBase(const GBuffer& path, const GBuffer& id)
        : fLock(GIPPrefix::cSharedLock, CheckedID(id))
    {
        Lock();
        try {
            fSharedMemory.Reset(new Imp(path, DataName(id)));
        } catch (...) {
            Release();
            throw;
        }
        Unlock();
    }

    // Opens the segment, or creates it with dataSize zero bytes of data.
    GSharedMemoryBase(
        const GBuffer& path, const GBuffer& id, int dataSize, bool& created, const Initializer& initialize = nullptr)
        : fLock(GIPPrefix::cSharedLock, CheckedID(id))
    {
        Lock();
        try {
            fSharedMemory.Reset(new Imp(path, DataName(id), dataSize, created));
            if (created && initialize)
                initialize(*this);
        } catch (...) {
            fSharedMemory.Reset();
            Release();
            throw;
        }
        Unlock();
    }

    GSharedMemoryBase(const GSharedMemoryBase&) = delete;
    GSharedMemoryBase& operator=(const GSharedMemoryBase&) = delete;

    // Detaches under the mutex, then releases it whatever the nesting.
    ~GSharedMemoryBase()
    {
        bool held = fHoldCount > 0;
        try {
            Lock();
            held = true;
        } catch (const GException&) {
            // Closing goes on without the mutex.
        } catch (...) {
        }
        try {
            fSharedMemory.Reset();
        } catch (...) {
            GMessagingTrace(GMESSAGING_HERE, "Shared segment not closed cleanly");
        }
        fHoldCount = 0;
        if (held) {
            try {
                fLock.Unlock();
            } catch (...) {
            }
        }
    }

    // A hold: the first locks the mutex, waiting as long as it takes.
    void Lock()
    {
        if (fHoldCount == 0)
            fLock.Lock();
        ++fHoldCount;
    }

    // The last hold released unlocks the mutex. A release without a hold
    // does nothing.
    void Unlock()
    {
        if (fHoldCount <= 0)
            return;
        if (--fHoldCount == 0)
            fLock.Unlock();
    }

    int GetHoldCount() const { return fHoldCount; }

    void SetPosition(int position) { fPosition = position; }
    int GetPosition() const { return fPosition; }
    // The data size.
    int GetLength() const { return fSharedMemory->GetLength(); }

    // Copies up to n bytes at the cursor and advances it by the count
    // copied; 0 at a negative cursor or at the end of the data.
    int Write(const unsigned char* bytes, int n)
    {
        Holder hold(*this);
        const int count = CountAtCursor(n);
        if (count > 0) {
            fSharedMemory->Write(fPosition, bytes, count);
            fPosition += count;
        }
        return count;
    }

    int Read(unsigned char* bytes, int n)
    {
        Holder hold(*this);
        const int count = CountAtCursor(n);
        if (count > 0) {
            fSharedMemory->Read(fPosition, bytes, count);
            fPosition += count;
        }
        return count;
    }

    int Write(const GBuffer& bytes)
    {
        if (bytes.GetLength() <= 0)
            return 0;
        Holder hold(*this);
        return Write(bytes.GetBytes(), bytes.GetLength());
    }

    // Reads up to n bytes into the buffer, whose length becomes the count.
    int Read(GBuffer& bytes, int n)
    {
        Holder hold(*this);
        if (n < 0)
            n = 0;
        bytes.SetLength(n);
        const int count = Read(bytes.GetWritePtr(), n);
        bytes.SetLength(count);
        return count;
    }

    // Whether the segment exists with a running process attached. Looks
    // under the segment's mutex, like every other change of its list; a
    // caller that holds a segment of that identifier already (its hold is
    // passed) is not made to wait for its own lock, which is not
    // re-entrant.
    static bool Exists(const GBuffer& path, const GBuffer& id, const GSharedMemoryBase* held = nullptr)
    {
        try {
            if (held != nullptr && held->GetHoldCount() > 0)
                return Imp::Exists(path, DataName(id));
            GIPMutexBase<PUNIXIPMutexImp> lock(GIPPrefix::cSharedLock, CheckedID(id));
            lock.Lock();
            const bool exists = Imp::Exists(path, DataName(id));
            lock.Unlock();
            return exists;
        } catch (const GException&) {
            return false;
        }
    }

    // The segment, for tests and for the names of its objects.
    const Imp& GetImp() const { return *fSharedMemory; }
    const GIPMutexBase<PUNIXIPMutexImp>& GetMutex() const { return fLock; }

    // A hold for the length of a scope.
    class Holder {
    public:
        explicit Holder(GSharedMemoryBase& segment)
            : fSegment(segment)
        {
            fSegment.Lock();
        }
        ~Holder() { fSegment.Unlock(); }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

    private:
        GSharedMemoryBase& fSegment;
    };

private:
    // The empty identifier names no segment (40162).
    static const GBuffer& CheckedID(const GBuffer& id)
    {
        if (id.GetLength() == 0)
            throw GSimpleException(cInvalidIDException);
        return id;
    }

    static constexpr int cInvalidIDException = GIPCExceptionIDs::cInvalidID;

    static GBuffer DataName(const GBuffer& id)
    {
        GBuffer name(GIPPrefix::GetPrefix(GIPPrefix::cSharedData));
        name += id;
        return name;
    }

    int CountAtCursor(int n) const
    {
        const int length = GetLength();
        if (fPosition < 0 || n <= 0 || fPosition >= length)
            return 0;
        return std::min(n, length - fPosition);
    }

    // Drops every hold after a failed construction.
    void Release()
    {
        if (fHoldCount > 0) {
            fHoldCount = 0;
            fLock.Unlock();
        }
    }

    int fPosition = 0;
    int fHoldCount = 0;
    GIPMutexBase<PUNIXIPMutexImp> fLock;
    GAutoPtr<Imp, GDeletePtr> fSharedMemory;
};
