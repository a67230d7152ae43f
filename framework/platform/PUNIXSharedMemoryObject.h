// PUNIXSharedMemoryObject: the POSIX shared-memory calls beneath the
// cross-process mutex and the shared segments.
//
// Every object name of the messaging layer passes through here, so the
// setting OSTREL_SHM_PREFIX (empty by default) can put all of them in a name
// space of their own (tests run side by side that way); the rules on the
// length of names apply to the name without it. Objects are created for the
// current user only (mode 0600), and objects of other users are not used.
#pragma once

#include "GBuffer.h"

#include <cstddef>
#include <cstdint>

class PUNIXSharedMemoryObject {
public:
    PUNIXSharedMemoryObject() = delete;

    // "/" + the prefix setting + name, zero-terminated.
    static GBuffer MakeObjectName(const GBuffer& name);

    // Opens an existing object read-write; -1 when there is none or it
    // cannot be opened (errno tells which), or when it belongs to another
    // user (errno EACCES). An object of this user that others may read or
    // write is narrowed to the user alone (0600) first: another user could
    // otherwise write a process id into its lock word.
    static int OpenExisting(const GBuffer& objectName);
    // Creates the object, failing when it exists (errno EEXIST); -1 on
    // failure. The new object is empty and open to the current user only.
    static int CreateExclusive(const GBuffer& objectName);
    static bool Unlink(const GBuffer& objectName);
    // Unlinks the object only when it belongs to the current user.
    static bool UnlinkIfOwn(const GBuffer& objectName);
    // Unlinks the name only while it still names the object open on the
    // descriptor, so that an object created afresh under the name by
    // another process is never removed by mistake.
    static bool UnlinkIfNamed(const GBuffer& objectName, int descriptor);
    // Whether the name names the object open on the descriptor (and not an
    // object created afresh under it, or none).
    static bool Names(const GBuffer& objectName, int descriptor);
    // The same, told apart: 1 the name names the object, 0 it names another
    // object or none, -1 when that cannot be told (no descriptor to spare,
    // say).
    static int Naming(const GBuffer& objectName, int descriptor);
    static void Close(int descriptor);

    // The identity (device and inode) of the object open on the descriptor.
    static bool GetIdentity(int descriptor, uint64_t& device, uint64_t& inode);
    // Whether the process maps the object of that inode: 1 it does, 0 it
    // does not (or does not exist), -1 when its mappings cannot be read.
    static int IsMappedBy(int pid, uint64_t inode);

    // The object's size in bytes; -1 when it cannot be asked.
    static int64_t GetSize(int descriptor);
    static bool Resize(int descriptor, int64_t size);
    // Read-write and shared; null on failure.
    static void* Map(int descriptor, size_t length);
    static void Unmap(void* address, size_t length);
    // Reads bytes at an offset without mapping; false unless all were read.
    static bool ReadAt(int descriptor, int64_t offset, void* into, size_t length);

    // The environment setting that prefixes every object name.
    static const char* GetPrefixSettingName() { return "OSTREL_SHM_PREFIX"; }
};
