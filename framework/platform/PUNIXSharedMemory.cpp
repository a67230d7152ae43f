/*
 * Maps a named shared-memory object whose header holds the total length, a layout version, a byte
 * count and a list of attached process ids; the data follows the header. Both constructors first
 * prune the entries of dead processes through CheckConsistency, then open the object (or create it
 * and write the header), map it, and add this process's id to the list. Detach removes that id and
 * unlinks the name when the list becomes empty. Every failure goes through Fail, which runs
 * Cleanup before throwing. Header words use acquire loads and release stores so other processes
 * see each other's writes.
 */
#include "PUNIXSharedMemory.h"

#include "GException.h"
#include "GIPCExceptionIDs.h"
#include "GProcessInfo.h"
#include "PUNIXIPMutexImp.h"
#include "PUNIXSharedMemoryObject.h"

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

int32_t Load(const int32_t* word)
{
    return __atomic_load_n(word, __ATOMIC_ACQUIRE);
}

void Store(int32_t* word, int32_t value)
{
    __atomic_store_n(word, value, __ATOMIC_RELEASE);
}

// A byte count that no writer of the layout could have left.
bool IsDamagedCount(int32_t count)
{
    // Each slot is a 4-byte process id, so a valid count is a multiple of 4 from 0 up to
    // cMaxAttachedBytes.
    return count < 0 || count % 4 != 0 || count > PUNIXSharedMemory::cMaxAttachedBytes;
}

// Without the process information nobody is known to be gone.
bool IsGone(int32_t pid)
{
    GProcessInfo* processes = GProcessInfo::GetInstance();
    // A pid counts as gone only when the process information exists and reports it not running.
    return processes != nullptr && !processes->IsRunning(pid);
}

} // namespace

PUNIXSharedMemory::PUNIXSharedMemory(const GBuffer& path, const GBuffer& id)
    : fPath(path)
    , fName(PUNIXSharedMemoryObject::MakeObjectName(id))
{
    CheckName(id);
    // Dead processes' entries are pruned before the open, so a segment nobody uses any more is
    // unlinked here rather than joined.
    CheckConsistency(fName);
    fDescriptor = PUNIXSharedMemoryObject::OpenExisting(fName);
    // EACCES is reported as another user's object; any other failure of the open is reported as
    // cOpenFailed.
    if (fDescriptor < 0)
        Fail(errno == EACCES ? GIPCExceptionIDs::cAnotherUsersObject : GIPCExceptionIDs::cOpenFailed);
    // -1 makes OpenHeader accept the stored length without comparing it to a requested size.
    OpenHeader(-1);
    Attach();
}

PUNIXSharedMemory::PUNIXSharedMemory(const GBuffer& path, const GBuffer& id, int dataSize, bool& created)
    : fPath(path)
    , fName(PUNIXSharedMemoryObject::MakeObjectName(id))
{
    created = false;
    CheckName(id);
    // This bound keeps dataSize + cHeaderSize from overflowing int.
    if (dataSize < 0 || dataSize > INT_MAX - cHeaderSize)
        Fail(GIPCExceptionIDs::cResizeFailed);
    fTotalLength = dataSize + cHeaderSize;
    CheckConsistency(fName);

    fDescriptor = PUNIXSharedMemoryObject::OpenExisting(fName);
    if (fDescriptor >= 0) {
        // An existing segment is joined only when its stored length equals dataSize + cHeaderSize;
        // otherwise OpenHeader fails with cOtherSize.
        OpenHeader(dataSize);
        Attach();
        return;
    }
    // errno is kept before CreateExclusive overwrites it, so an EACCES from the open still reports
    // another user's object if the creation then fails.
    const bool anotherUsers = errno == EACCES;
    fDescriptor = PUNIXSharedMemoryObject::CreateExclusive(fName);
    if (fDescriptor < 0)
        Fail(anotherUsers || errno == EACCES ? GIPCExceptionIDs::cAnotherUsersObject : GIPCExceptionIDs::cCreateFailed);
    created = true;
    // Set before the resize, so a Fail in Resize or in the mapping makes Cleanup unlink the new
    // object that has no header.
    fUnfinished = true;
    if (!PUNIXSharedMemoryObject::Resize(fDescriptor, fTotalLength))
        Fail(GIPCExceptionIDs::cResizeFailed);
    MapHandleToPtr();
    // The three header words are stored before fUnfinished is cleared; a failure in Attach after
    // that point leaves a complete segment named.
    Store(HeaderWord(cTotalLengthOffset), fTotalLength);
    Store(HeaderWord(cVersionOffset), cVersion);
    Store(HeaderWord(cAttachedBytesOffset), 0);
    fUnfinished = false;
    Attach();
}

PUNIXSharedMemory::~PUNIXSharedMemory()
{
    Cleanup();
}

void PUNIXSharedMemory::CheckName(const GBuffer& id)
{
    if (id.GetLength() == 0 || id.GetLength() + 1 >= cMaxNameLength)
        Fail(GIPCExceptionIDs::cInvalidID);
}

void PUNIXSharedMemory::Fail(int exceptionID)
{
    // Cleanup must run here, because no destructor runs for an object whose constructor throws.
    Cleanup();
    throw GSimpleException(exceptionID);
}

void PUNIXSharedMemory::OpenHeader(int dataSize)
{
    // The header is another process's word: it must fit the object before
    // it decides what is mapped.
    const int64_t size = PUNIXSharedMemoryObject::GetSize(fDescriptor);
    // The size is checked first, because an object smaller than the header cannot hold the length
    // word that ReadAt reads.
    if (size < cHeaderSize)
        Fail(GIPCExceptionIDs::cUnknownVersion);
    int32_t stored = 0;
    if (!PUNIXSharedMemoryObject::ReadAt(fDescriptor, cTotalLengthOffset, &stored, sizeof stored))
        Fail(GIPCExceptionIDs::cMapFailed);
    if (dataSize >= 0 && stored != fTotalLength)
        Fail(GIPCExceptionIDs::cOtherSize);
    // The stored length is bounded by the object's real size, so the mapping stays inside the
    // object. Example: a 64-byte object that claims 100 fails with cUnknownVersion.
    if (stored < cHeaderSize || stored > size)
        Fail(GIPCExceptionIDs::cUnknownVersion);
    fTotalLength = stored;
    MapHandleToPtr();
    // The version is only readable once mapped; a mismatch refuses the segment.
    if (Load(HeaderWord(cVersionOffset)) != cVersion)
        Fail(GIPCExceptionIDs::cUnknownVersion);
}

void PUNIXSharedMemory::MapHandleToPtr()
{
    fMapping = static_cast<unsigned char*>(PUNIXSharedMemoryObject::Map(fDescriptor, static_cast<size_t>(fTotalLength)));
    if (fMapping == nullptr)
        Fail(GIPCExceptionIDs::cMapFailed);
}

void PUNIXSharedMemory::Attach()
{
    // Example: with count 8, this pid goes into the third slot at cAttachedListOffset + 8, and the
    // count becomes 12.
    const int32_t count = Load(HeaderWord(cAttachedBytesOffset));
    if (count < 0 || count % 4 != 0)
        Fail(GIPCExceptionIDs::cUnknownVersion);
    if (count >= cMaxAttachedBytes)
        Fail(GIPCExceptionIDs::cTooManyOpened);
    Store(HeaderWord(cAttachedListOffset + count), PUNIXIPMutexImp::GetOwnProcessID());
    Store(HeaderWord(cAttachedBytesOffset), count + 4);
    fAttached = true;
}

void PUNIXSharedMemory::MarkAcquired()
{
    // MarkAcquired repeats Attach but throws directly rather than through Fail, so the mapping and
    // descriptor stay open. It does nothing when there is no mapping or the object is already
    // attached.
    if (fMapping == nullptr || fAttached)
        return;
    const int32_t count = Load(HeaderWord(cAttachedBytesOffset));
    if (count < 0 || count % 4 != 0)
        throw GSimpleException(GIPCExceptionIDs::cUnknownVersion);
    if (count >= cMaxAttachedBytes)
        throw GSimpleException(GIPCExceptionIDs::cTooManyOpened);
    Store(HeaderWord(cAttachedListOffset + count), PUNIXIPMutexImp::GetOwnProcessID());
    Store(HeaderWord(cAttachedBytesOffset), count + 4);
    fAttached = true;
}

void PUNIXSharedMemory::MarkReleased()
{
    if (fMapping == nullptr || !fAttached)
        return;
    Detach();
}

void PUNIXSharedMemory::Detach()
{
    // Cleared first, so the object counts as detached even when its id is not found in the list.
    fAttached = false;
    int32_t count = Load(HeaderWord(cAttachedBytesOffset));
    // Walk no further than the list, whatever the count claims.
    if (count < 0)
        count = 0;
    if (count > cMaxAttachedBytes)
        count = cMaxAttachedBytes;
    // After clamping, the walk covers at most the list's own slots, whatever count another process
    // left.
    const int slots = count / 4;
    const int32_t self = PUNIXIPMutexImp::GetOwnProcessID();
    for (int slot = 0; slot < slots; ++slot) {
        if (Load(HeaderWord(cAttachedListOffset + 4 * slot)) != self)
            continue;
        // The last slot moves into the found one and the count drops by 4, so order is not kept.
        // Example: [A, self, C] with count 12 becomes [A, C] with count 8.
        const int last = slots - 1;
        if (slot != last)
            Store(HeaderWord(cAttachedListOffset + 4 * slot), Load(HeaderWord(cAttachedListOffset + 4 * last)));
        Store(HeaderWord(cAttachedBytesOffset), 4 * last);
        // The last process out unlinks the name; its mapping stays until Cleanup.
        if (last == 0)
            PUNIXSharedMemoryObject::UnlinkIfNamed(fName, fDescriptor);
        // Only the first match is removed, since each attachment added one slot.
        return;
    }
}

void PUNIXSharedMemory::Cleanup()
{
    try {
        // Detach runs only while the header still carries this layout's version; any exception
        // from it is swallowed.
        if (fMapping != nullptr && fAttached && Load(HeaderWord(cVersionOffset)) == cVersion)
            Detach();
    } catch (...) {
        // Leaving must go on: the mapping and descriptor are released below.
    }
    fAttached = false;
    // A segment created here whose header was never written is of no use to
    // anyone.
    if (fUnfinished) {
        PUNIXSharedMemoryObject::UnlinkIfNamed(fName, fDescriptor);
        fUnfinished = false;
    }
    // Each field is reset after release, so a second Cleanup releases nothing twice.
    if (fMapping != nullptr) {
        PUNIXSharedMemoryObject::Unmap(fMapping, static_cast<size_t>(fTotalLength));
        fMapping = nullptr;
    }
    if (fDescriptor >= 0) {
        PUNIXSharedMemoryObject::Close(fDescriptor);
        fDescriptor = -1;
    }
}

void PUNIXSharedMemory::CheckConsistency(const GBuffer& objectName)
{
    const int descriptor = PUNIXSharedMemoryObject::OpenExisting(objectName);
    if (descriptor < 0)
        return;
    const int64_t size = PUNIXSharedMemoryObject::GetSize(descriptor);
    // A negative size means the size is unknown, and such a segment is not unlinked here.
    if (size >= 0 && size < cHeaderSize) {
        // Segments are made under their lock, so one without room for a
        // header is left by a creator that died: nobody is attached to it.
        PUNIXSharedMemoryObject::UnlinkIfNamed(objectName, descriptor);
        PUNIXSharedMemoryObject::Close(descriptor);
        return;
    }
    unsigned char* header = static_cast<unsigned char*>(PUNIXSharedMemoryObject::Map(descriptor, cHeaderSize));
    // When the size is unknown or the header cannot be mapped, the segment is left untouched.
    if (header == nullptr || size < 0) {
        PUNIXSharedMemoryObject::Unmap(header, cHeaderSize);
        PUNIXSharedMemoryObject::Close(descriptor);
        return;
    }
    int32_t* countWord = reinterpret_cast<int32_t*>(header + cAttachedBytesOffset);
    int32_t* list = reinterpret_cast<int32_t*>(header + cAttachedListOffset);
    int32_t count = Load(countWord);
    // A damaged count is left for the opener to refuse.
    if (!IsDamagedCount(count)) {
        int slot = 0;
        // A gone pid is replaced by the last entry and the count drops by 4; the same slot is
        // checked again, since it now holds the moved id. Example: [A, dead, C] with count 12
        // becomes [A, C] with count 8, and slot 1 then checks C.
        while (4 * slot < count) {
            const int32_t pid = Load(&list[slot]);
            if (!IsGone(pid)) {
                ++slot;
                continue;
            }
            count -= 4;
            Store(&list[slot], Load(&list[count / 4]));
            Store(countWord, count);
        }
        // A list that ends empty, or was empty already, has its name unlinked.
        if (count == 0)
            PUNIXSharedMemoryObject::UnlinkIfNamed(objectName, descriptor);
    }
    PUNIXSharedMemoryObject::Unmap(header, cHeaderSize);
    PUNIXSharedMemoryObject::Close(descriptor);
}

void PUNIXSharedMemory::Read(int offset, unsigned char* dst, int n) const
{
    // Requests outside the data do nothing. Comparing n with GetLength() - offset avoids computing
    // offset + n, which could overflow.
    if (fMapping == nullptr || offset < 0 || n <= 0 || n > GetLength() - offset)
        return;
    std::memcpy(dst, fMapping + cHeaderSize + offset, static_cast<size_t>(n));
}

void PUNIXSharedMemory::Write(int offset, const unsigned char* src, int n)
{
    if (fMapping == nullptr || offset < 0 || n <= 0 || n > GetLength() - offset)
        return;
    std::memcpy(fMapping + cHeaderSize + offset, src, static_cast<size_t>(n));
}

bool PUNIXSharedMemory::Exists(const GBuffer& path, const GBuffer& id)
{
    try {
        // A full open, including its pruning and attachment, is the test; any GException counts as
        // absent, and the destructor detaches again.
        PUNIXSharedMemory segment(path, id);
        return true;
    } catch (const GException&) {
        return false;
    }
}

int32_t* PUNIXSharedMemory::HeaderWord(int offset) const
{
    // The offset is in bytes from the start of the mapping, header included.
    return reinterpret_cast<int32_t*>(fMapping + offset);
}
