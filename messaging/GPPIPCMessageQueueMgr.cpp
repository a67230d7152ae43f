#include "GPPIPCMessageQueueMgr.h"

#include "GBinaryShMemUtils.h"
#include "GException.h"
#include "GIPCExceptionIDs.h"
#include "GMessagingTrace.h"
#include "GPPIPCMessageQueue.h"
#include "GProcessInfo.h"
#include "PUNIXSharedMemoryObject.h"
#include "GSessionInfo.h"
#include "PSystem.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>

namespace {

const GBuffer cPrintProcessorExtn("_PP");

using Segment = GPPIPCMessageQueueMgr::Segment;

int32_t ReadInt(Segment& list, int offset)
{
    int32_t value = 0;
    list.SetPosition(offset);
    GBinaryShMemUtils::Read(list, value);
    return value;
}

void WriteInt(Segment& list, int offset, int32_t value)
{
    list.SetPosition(offset);
    GBinaryShMemUtils::Write(list, value);
}

// A lock that another process held past the bound is no damage of the
// list: the caller is told, so that it can name what blocks it.
void PassOnBlocked(const GException& e)
{
    if (e.GetExceptionID() == GIPCExceptionIDs::cLockFailed)
        throw;
}

// Without the process information nobody is known to have ended.
bool HasEnded(int pid)
{
    GProcessInfo* processes = GProcessInfo::GetInstance();
    return processes != nullptr && !processes->IsRunning(pid);
}

// A walk over the entries of a list, from the first to the end offset it
// was given. The caller holds the list's lock for the whole walk, or lets
// each read take it by itself where entries may change meanwhile.
class EntryCursor {
public:
    EntryCursor(Segment& list, int32_t end)
        : fList(list)
        , fEnd(end)
    {
    }

    // Moves to the next entry and reads it; false past the last one.
    bool Next()
    {
        if (fRead)
            fOffset += GPPIPCMessageQueueMgr::cEntrySize;
        fRead = fOffset < fEnd;
        if (fRead) {
            fList.SetPosition(fOffset);
            GBinaryShMemUtils::Read(fList, fPid);
            GBinaryShMemUtils::Read(fList, fRegistrationID);
        }
        return fRead;
    }

    // Moves the last entry into the current one and shortens the list; the
    // next Next reads the entry moved here.
    void Remove()
    {
        int32_t last[3] = {0, 0, 0};
        fList.SetPosition(fEnd - GPPIPCMessageQueueMgr::cEntrySize);
        for (int32_t& field : last)
            GBinaryShMemUtils::Read(fList, field);
        fEnd -= GPPIPCMessageQueueMgr::cEntrySize;
        WriteInt(fList, GPPIPCMessageQueueMgr::cEndOffsetOffset, fEnd);
        fList.SetPosition(fOffset);
        for (const int32_t& field : last)
            GBinaryShMemUtils::Write(fList, field);
        fRead = false;
    }

    int32_t Pid() const { return fPid; }
    int32_t RegistrationID() const { return fRegistrationID; }
    int Offset() const { return fOffset; }
    // The end offset, lowered by every Remove.
    int32_t End() const { return fEnd; }

private:
    Segment& fList;
    int32_t fEnd;
    int fOffset = GPPIPCMessageQueueMgr::cListStartIndex;
    // Whether the entry at fOffset was read (and not removed since).
    bool fRead = false;
    int32_t fPid = 0;
    int32_t fRegistrationID = 0;
};

} // namespace

GPPIPCMessageQueueMgr::GPPIPCMessageQueueMgr(bool allSessions, ManagerType type)
    : fAllSessions(allSessions)
    , fCreated(false)
    , fType(type)
    , fList(GetMemoryPath(allSessions), GetSpecialID(type), cListSize, fCreated, &WriteHeader)
{
    if (!fCreated)
        CheckVersion();
    fCreated = false;
}

GPPIPCMessageQueueMgr::~GPPIPCMessageQueueMgr()
{
    const GTable<GPair<int, int>> registrations(fRegistrations);
    for (int i = registrations.GetCount() - 1; i >= 0; --i) {
        try {
            Unregister(registrations[i].first, registrations[i].second);
        } catch (...) {
            // Leaving goes on; an entry left behind is purged by the next
            // registration once this process has ended.
        }
    }
}

GBuffer GPPIPCMessageQueueMgr::GetMemoryPath(bool allSessions)
{
    GSessionInfo* sessions = GSessionInfo::GetInstance();
    return sessions->GetSessionPrefix(allSessions ? -1 : sessions->GetCurrentSession());
}

GShMemID GPPIPCMessageQueueMgr::GetSpecialID(ManagerType type)
{
    const int key = type == cDefaultManager ? GShMemID::cIPCListID : GShMemID::cIPCTestListID;
    return GShMemID::GetSpecialID(key) + GShMemID(cPrintProcessorExtn);
}

GBuffer GPPIPCMessageQueueMgr::GetQueueFootPrint(bool allSessions, ManagerType type)
{
    GBuffer footPrint = GetMemoryPath(allSessions);
    footPrint += static_cast<const GBuffer&>(GetSpecialID(type));
    return footPrint;
}

// Runs under the hold that created the segment, so no opener ever meets a
// list without its header.
void GPPIPCMessageQueueMgr::WriteHeader(Segment& list)
{
    WriteInt(list, cVersionOffset, cCurrentVersion);
    WriteInt(list, cCounterOffset, static_cast<int32_t>(std::clock()));
    WriteInt(list, cEndOffsetOffset, cListStartIndex);
}

void GPPIPCMessageQueueMgr::CheckVersion()
{
    Segment::Holder hold(fList);
    if (ReadInt(fList, cVersionOffset) != cCurrentVersion)
        throw GSimpleException(GIPCExceptionIDs::cUnknownVersion);
}

int32_t GPPIPCMessageQueueMgr::ReadEndOffset(Segment& list)
{
    Segment::Holder hold(list);
    const int32_t end = ReadInt(list, cEndOffsetOffset);
    if (end >= cListStartIndex && end <= std::min(cListSize, list.GetLength())
        && (end - cListStartIndex) % cEntrySize == 0)
        return end;
    // An end offset no writer could have left: the entries cannot be told
    // from garbage, so the list starts empty again rather than refuse
    // every registration for good. Listeners register again when they
    // find themselves missing (GPPIPCManager, at each drain).
    WriteInt(list, cEndOffsetOffset, cListStartIndex);
    GMessagingTrace(GMESSAGING_HERE, "Damaged list of listening processes emptied");
    return cListStartIndex;
}

int32_t GPPIPCMessageQueueMgr::PurgeEndedProcesses(Segment& list, int32_t end)
{
    // A process often holds several entries: ask about each one once.
    std::map<int32_t, bool> ended;
    EntryCursor entry(list, end);
    while (entry.Next()) {
        const int32_t pid = entry.Pid();
        const auto known = ended.find(pid);
        const bool gone = known != ended.end() ? known->second : (ended[pid] = HasEnded(pid));
        if (gone) {
            entry.Remove();
            RemoveQueueObjects(pid, entry.RegistrationID());
        }
    }
    return entry.End();
}

void GPPIPCMessageQueueMgr::RemoveQueueObjects(int pid, int registrationID)
{
    // The queue of a process that ended: its segment and its mutex stay
    // behind otherwise (the mutex's open count was never lowered). Only by
    // the exact names, and only this user's objects.
    try {
        const GShMemID id = GPPIPCMessageQueue::ConvertToMemoryID(pid, registrationID);
        for (GIPPrefix::ID prefix : {GIPPrefix::cSharedData, GIPPrefix::cSharedLock}) {
            GBuffer name(GIPPrefix::GetPrefix(prefix));
            name += static_cast<const GBuffer&>(id);
            PUNIXSharedMemoryObject::UnlinkIfOwn(PUNIXSharedMemoryObject::MakeObjectName(name));
        }
    } catch (const GException& e) {
        PassOnBlocked(e);
        // A negative id names no queue.
    }
}

int GPPIPCMessageQueueMgr::Register(int pid)
{
    const int registrationID = FindUnusedRegistrationID();
    if (registrationID == 0)
        return 0;
    try {
        Segment::Holder hold(fList);
        int32_t end = ReadEndOffset(fList);
        end = PurgeEndedProcesses(fList, end);
        fList.SetPosition(end);
        GBinaryShMemUtils::Write(fList, static_cast<int32_t>(pid));
        GBinaryShMemUtils::Write(fList, static_cast<int32_t>(registrationID));
        GBinaryShMemUtils::Write(fList, static_cast<int32_t>(0));
        WriteInt(fList, cEndOffsetOffset, end + cEntrySize);
    } catch (const GException& e) {
        PassOnBlocked(e);
        return 0;
    }
    fRegistrations.AddItem(GPair<int, int>(pid, registrationID));
    return registrationID;
}

int GPPIPCMessageQueueMgr::RegisterAgain(int pid, int missingRegistrationID)
{
    // A new id: the old one's queue may be what made a sender drop it.
    const int registrationID = Register(pid);
    if (registrationID != 0)
        ForgetRegistration(pid, missingRegistrationID);
    return registrationID;
}

int GPPIPCMessageQueueMgr::FindUnusedRegistrationID()
{
    try {
        uint32_t counter = 0;
        {
            Segment::Holder hold(fList);
            counter = static_cast<uint32_t>(ReadInt(fList, cCounterOffset)) + 1;
            WriteInt(fList, cCounterOffset, static_cast<int32_t>(counter));
        }
        unsigned int seed = counter;
        // Entry by entry: each read takes the lock by itself.
        const int32_t end = ReadEndOffset(fList);
        for (;;) {
            int candidate = 0;
            while (candidate == 0)
                candidate = ::rand_r(&seed);
            bool used = false;
            EntryCursor entry(fList, end);
            while (!used && entry.Next())
                used = entry.RegistrationID() == candidate;
            if (!used)
                return candidate;
        }
    } catch (const GException& e) {
        PassOnBlocked(e);
        return 0;
    }
}

int GPPIPCMessageQueueMgr::FindEntry(int pid, int registrationID)
{
    EntryCursor entry(fList, ReadEndOffset(fList));
    while (entry.Next()) {
        if (entry.Pid() == pid && entry.RegistrationID() == registrationID)
            return entry.Offset();
    }
    return -1;
}

void GPPIPCMessageQueueMgr::ForgetRegistration(int pid, int registrationID)
{
    fRegistrations.RemoveItem(GPair<int, int>(pid, registrationID));
}

void GPPIPCMessageQueueMgr::Unregister(int pid, int registrationID)
{
    try {
        Segment::Holder hold(fList);
        EntryCursor entry(fList, ReadEndOffset(fList));
        while (entry.Next()) {
            if (entry.Pid() == pid && entry.RegistrationID() == registrationID) {
                entry.Remove();
                break;
            }
        }
    } catch (const GException& e) {
        PassOnBlocked(e);
    }
    ForgetRegistration(pid, registrationID);
}

void GPPIPCMessageQueueMgr::Unregister(const int& pid)
{
    // A copy: the reference may point into the table changed below.
    const int process = pid;
    try {
        Segment::Holder hold(fList);
        EntryCursor entry(fList, ReadEndOffset(fList));
        while (entry.Next()) {
            if (entry.Pid() == process) {
                entry.Remove();
                ForgetRegistration(process, entry.RegistrationID());
            }
        }
    } catch (const GException& e) {
        PassOnBlocked(e);
    }
}

bool GPPIPCMessageQueueMgr::IsRegistered(int pid)
{
    try {
        Segment::Holder hold(fList);
        EntryCursor entry(fList, ReadEndOffset(fList));
        while (entry.Next()) {
            if (entry.Pid() == pid)
                return true;
        }
    } catch (const GException& e) {
        PassOnBlocked(e);
    }
    return false;
}

bool GPPIPCMessageQueueMgr::SetFlag(int pid, int registrationID, bool flag)
{
    try {
        Segment::Holder hold(fList);
        const int offset = FindEntry(pid, registrationID);
        if (offset < 0)
            return false;
        WriteInt(fList, offset + 8, flag ? 1 : 0);
    } catch (const GException& e) {
        PassOnBlocked(e);
    }
    return true;
}

bool GPPIPCMessageQueueMgr::GetFlag(int pid, int registrationID)
{
    return GetEntryFlag(pid, registrationID) == 1;
}

int GPPIPCMessageQueueMgr::GetEntryFlag(int pid, int registrationID)
{
    try {
        Segment::Holder hold(fList);
        const int offset = FindEntry(pid, registrationID);
        if (offset < 0)
            return -1;
        return ReadInt(fList, offset + 8) != 0 ? 1 : 0;
    } catch (const GException& e) {
        PassOnBlocked(e);
        return 0;
    }
}

bool GPPIPCMessageQueueMgr::IsSessionLeftOut(int session) const
{
    if (session != -1 || PSystem::GetPlatformCode() != 2)
        return false;
    const int32_t os = PSystem::GetOSCode();
    return os < 3003 || os > 3007;
}

void GPPIPCMessageQueueMgr::GetRegistered(GTable<Registration>& out)
{
    out.RemoveAll();
    GTable<int> sessions;
    GSessionInfo::GetInstance()->GetAllActiveSessions(sessions);
    try {
        for (int session : sessions) {
            if (IsSessionLeftOut(session))
                continue;
            SegmentPtr list;
            if (!GetMgrSharedMem(session, list))
                continue;
            Segment::Holder hold(*list);
            EntryCursor entry(*list, ReadEndOffset(*list));
            while (entry.Next())
                out.AddItem(Registration(session, GPair<int, int>(entry.Pid(), entry.RegistrationID())));
        }
    } catch (const GException& e) {
        PassOnBlocked(e);
    }
}

void GPPIPCMessageQueueMgr::GetRegistered(int pid, int& session, GTable<int>& registrationIDs)
{
    registrationIDs.RemoveAll();
    GTable<int> sessions;
    GSessionInfo::GetInstance()->GetAllActiveSessions(sessions);
    try {
        for (int candidate : sessions) {
            if (IsSessionLeftOut(candidate))
                continue;
            SegmentPtr list;
            if (!GetMgrSharedMem(candidate, list))
                continue;
            Segment::Holder hold(*list);
            EntryCursor entry(*list, ReadEndOffset(*list));
            bool found = false;
            while (entry.Next()) {
                if (entry.Pid() == pid) {
                    registrationIDs.AddItem(entry.RegistrationID());
                    session = candidate;
                    found = true;
                }
            }
            if (found)
                return;
        }
    } catch (const GException& e) {
        PassOnBlocked(e);
    }
}

bool GPPIPCMessageQueueMgr::GetMgrSharedMem(int session, SegmentPtr& list)
{
    GSessionInfo* sessions = GSessionInfo::GetInstance();
    if (session == sessions->GetCurrentSession()) {
        list.Reset(&fList, false);
        return true;
    }
    const GBuffer path = sessions->GetSessionPrefix(fAllSessions ? -1 : session);
    const GShMemID id = GetSpecialID(fType);
    if (!Segment::Exists(path, id, &fList))
        return false;
    list.Reset(new Segment(path, id), true);
    return true;
}
