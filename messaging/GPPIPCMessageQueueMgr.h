// GPPIPCMessageQueueMgr: the list of listening processes, one shared segment
// ("GIPC_PP"; "GIPCTest_PP" for tests) that every process taking part in
// local messaging opens. Each registration pairs a process id with a
// registration id, which names the process's queue, and carries the flag
// that tells the listener that messages wait for it.
//
// The Ostrelet processes share the list, so its layout is fixed (3084 data
// bytes, native 32-bit words, offsets from the start of the data):
//   0 list version 1, 4 registration counter (seeds the search for unused
//   registration ids), 8 end offset (12 when empty, 12 + 12 x entries),
//   12 entries of {process id, registration id, message-waiting flag}.
// At most 256 entries; removal moves the last entry into the gap.
//
// Every operation holds the list's cross-process mutex for its whole run
// (except the search for an unused id, entry by entry) and answers its
// default (0, false, nothing, or what it gathered) when the list fails.
#pragma once

#include "GAutoPtr.h"
#include "GBuffer.h"
#include "GOCLShMemID.h"
#include "GPair.h"
#include "GSharedMemoryBase.h"
#include "GTable.h"
#include "PUNIXSharedMemory.h"

#include <cstdint>

class GPPIPCMessageQueueMgr {
public:
    enum ManagerType {
        cDefaultManager = 0, // "GIPC_PP"
        cTestManager = 1, // "GIPCTest_PP", as every other type
    };

    static constexpr int cListSize = 3084;
    static constexpr int32_t cCurrentVersion = 1;
    static constexpr int cVersionOffset = 0;
    static constexpr int cCounterOffset = 4;
    static constexpr int cEndOffsetOffset = 8;
    static constexpr int32_t cListStartIndex = 12;
    static constexpr int cEntrySize = 12;
    static constexpr int cMaxEntries = (cListSize - cListStartIndex) / cEntrySize;

    using Segment = GSharedMemoryBase<PUNIXSharedMemory>;
    using SegmentPtr = GAutoPtr<Segment, GDeletePtr>;
    // (session, (process id, registration id)).
    using Registration = GPair<int, GPair<int, int>>;

    // Opens the list, or creates it; a new list gets its header before any
    // other process can open it. 40154 when the list has another version;
    // the segment's failures pass.
    GPPIPCMessageQueueMgr(bool allSessions, ManagerType type);
    GPPIPCMessageQueueMgr(const GPPIPCMessageQueueMgr&) = delete;
    GPPIPCMessageQueueMgr& operator=(const GPPIPCMessageQueueMgr&) = delete;
    // Unregisters what was registered through this object, the most recent
    // first, then leaves the list.
    ~GPPIPCMessageQueueMgr();

    // Registers the process under a new registration id and returns it; 0
    // when the list is full or fails. Entries of processes that no longer
    // run are removed first, so that they do not fill the list.
    int Register(int pid);
    // Registers the process again under a new id after its entry under
    // `missingRegistrationID` went from the list (the list was emptied, or
    // a sender dropped the process over its queue), and forgets the old
    // one; 0, with the old one kept, when the list takes no registration.
    int RegisterAgain(int pid, int missingRegistrationID);
    // A non-zero registration id that no entry holds; 0 when the list fails.
    int FindUnusedRegistrationID();
    // Removes the first entry with that pair.
    void Unregister(int pid, int registrationID);
    // Removes every entry of the process.
    void Unregister(const int& pid);
    bool IsRegistered(int pid);
    // Sets or clears the entry's flag. False when the list holds no such
    // entry (nothing is written); true also when the list fails (nothing
    // is known to be missing).
    bool SetFlag(int pid, int registrationID, bool flag);
    bool GetFlag(int pid, int registrationID);
    // The entry's flag: 1 set, 0 clear, -1 when the list holds no such
    // entry; 0 when the list fails (nothing is known to be missing).
    int GetEntryFlag(int pid, int registrationID);
    // Every entry of the lists of all active sessions.
    void GetRegistered(GTable<Registration>& out);
    // The registration ids of the process, from the first active session
    // whose list has any, and that session (left as it was when none has).
    void GetRegistered(int pid, int& session, GTable<int>& registrationIDs);
    // The list of a session: this object's own for the current session (not
    // owned by the holder), otherwise opened when it exists.
    bool GetMgrSharedMem(int session, SegmentPtr& list);

    static GBuffer GetMemoryPath(bool allSessions);
    static GShMemID GetSpecialID(ManagerType type);
    // Memory path and identifier: equal for managers on the same list.
    static GBuffer GetQueueFootPrint(bool allSessions, ManagerType type);

    // The list segment, for tests.
    Segment& GetSegment() { return fList; }

private:
    static void WriteHeader(Segment& list);
    void CheckVersion();
    // The end offset, checked to lie on an entry boundary inside the list;
    // a damaged one is reset (the list emptied) under the list's lock.
    static int32_t ReadEndOffset(Segment& list);
    // Unlinks the queue objects of a registration whose process ended.
    static void RemoveQueueObjects(int pid, int registrationID);
    // Removes the entries of processes that no longer run.
    static int32_t PurgeEndedProcesses(Segment& list, int32_t end);
    // The offset of the first entry with that pair; -1 when none.
    int FindEntry(int pid, int registrationID);
    void ForgetRegistration(int pid, int registrationID);
    bool IsSessionLeftOut(int session) const;

    bool fAllSessions;
    bool fCreated;
    ManagerType fType;
    Segment fList;
    GTable<GPair<int, int>> fRegistrations;
};
