// PUNIXSharedMemory: one open shared segment, a named POSIX shared-memory
// object with a header that records its size, its layout version and the
// processes that have it open, followed by the user's data.
//
// The Ostrelet processes open the same segments, so the header is fixed
// (native 32-bit words):
//   0 total length (data size + 4108), 4 version 1,
//   8 attached byte count (4 x attached processes, 0..4096),
//   12 attached list (up to 1024 process ids), 4108 data.
// The last process to detach removes the segment; a segment whose attached
// processes have all died is removed by the next one that opens it.
//
// Everything here changes the header without a lock of its own: callers
// hold the segment's cross-process mutex around every constructor, the
// destructor and Exists (GSharedMemoryBase does).
//
// Header fields come from other processes, so they are checked against the
// object's real size before anything is mapped or walked: a damaged header
// is refused (40154, or 40171 for a full list), never read past.
#pragma once

#include "GBuffer.h"

#include <cstdint>

class PUNIXSharedMemory {
public:
    static constexpr int cTotalLengthOffset = 0;
    static constexpr int cVersionOffset = 4;
    static constexpr int cAttachedBytesOffset = 8;
    static constexpr int cAttachedListOffset = 12;
    static constexpr int cMaxAttachedBytes = 4096;
    static constexpr int cHeaderSize = cAttachedListOffset + cMaxAttachedBytes; // 4108
    static constexpr int32_t cVersion = 1;
    // "/" + identifier must be shorter than this.
    static constexpr int cMaxNameLength = 30;

    // Opens an existing segment and attaches to it. Throws 40162 (empty
    // identifier or too long a name), 40165 (no such segment), 40167, 40154
    // (another version, or a damaged header), 40171 (list full).
    PUNIXSharedMemory(const GBuffer& path, const GBuffer& id);
    // Opens the segment, or creates it with dataSize bytes of zero data, and
    // attaches. Throws as above, and 40166 (cannot create), 40168 (it exists
    // with another size), 40170 (cannot size it).
    PUNIXSharedMemory(const GBuffer& path, const GBuffer& id, int dataSize, bool& created);
    PUNIXSharedMemory(const PUNIXSharedMemory&) = delete;
    PUNIXSharedMemory& operator=(const PUNIXSharedMemory&) = delete;
    ~PUNIXSharedMemory();

    // Detaches, unmaps and closes.
    void Cleanup();
    // Removes the processes that no longer run from the attached list of
    // the object of that POSIX name, and the object when none is left.
    static void CheckConsistency(const GBuffer& objectName);
    void MapHandleToPtr();
    void MarkAcquired();
    void MarkReleased();

    // The data size.
    int GetLength() const { return fTotalLength - cHeaderSize; }
    // Copy between the data and the caller's memory; a range outside the
    // data copies nothing.
    void Read(int offset, unsigned char* dst, int n) const;
    void Write(int offset, const unsigned char* src, int n);

    // Whether the segment can be opened: attaches and detaches again.
    static bool Exists(const GBuffer& path, const GBuffer& id);
    static int GetMaxIDSize() { return 28; }

    const GBuffer& GetObjectName() const { return fName; }
    const GBuffer& GetPath() const { return fPath; }

private:
    void CheckName(const GBuffer& id);
    // Reads and checks the header of the open object; dataSize < 0 for the
    // opening form.
    void OpenHeader(int dataSize);
    void Attach();
    void Detach();
    int32_t* HeaderWord(int offset) const;
    void Fail(int exceptionID);

    GBuffer fPath;
    GBuffer fName;
    int fDescriptor = -1;
    int fTotalLength = 0;
    unsigned char* fMapping = nullptr;
    bool fAttached = false;
    // Created here and its header not yet written: removed on failure.
    bool fUnfinished = false;
};
