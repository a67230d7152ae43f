/*
 * Keeps the messages of one registration in a shared-memory segment named from the session prefix,
 * the process id and the registration id. The segment starts with a header holding the queue
 * version and the end offset of the used part; records are appended at the end offset, each as
 * version, length of the rest, sender, message id and data. Every public method works under the
 * segment's hold, and every walk checks offsets and lengths against the end offset, throwing
 * cDamagedException on values no writer could leave. Reading the messages takes them all and
 * empties the queue, even when a damaged record stops the walk.
 */
#include "GPPIPCMessageQueue.h"

#include "GBinaryShMemUtils.h"
#include "GBufferShMemUtils.h"
#include "GException.h"
#include "GIPCExceptionIDs.h"
#include "GProcessInfo.h"
#include "GSessionInfo.h"
#include "GMessagingTrace.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Damaged()
{
    // A record or end offset that no writer of the layout could have left.
    throw GSimpleException(GPPIPCMessageQueue::cDamagedException);
}

void TraceReset()
{
    GMessagingTrace(GMESSAGING_HERE, "Damaged message queue emptied");
}

// The platform services; 40169 before the framework is up.
GSessionInfo& Sessions()
{
    // Both lookups throw before the platform services exist rather than reaching through a null
    // instance.
    GSessionInfo* sessions = GSessionInfo::GetInstance();
    if (sessions == nullptr)
        throw GSimpleException(GIPCExceptionIDs::cNoLayer);
    return *sessions;
}

int OwnProcessID()
{
    GProcessInfo* processes = GProcessInfo::GetInstance();
    if (processes == nullptr)
        throw GSimpleException(GIPCExceptionIDs::cNoLayer);
    return processes->GetCurrentProcessID();
}

// The id parts are plain decimal text, so process 412 with registration 3 gives the prefix, "412",
// the queue id, then "3".
GShMemID Decimal(int number)
{
    return GShMemID(std::to_string(number).c_str());
}

} // namespace

// Opens an existing queue only and refuses it, with cUnknownVersion, when its version is not this
// layout's.
GPPIPCMessageQueue::GPPIPCMessageQueue(int session, int pid, int registrationID)
    : fSegment(GetMemoryPath(session), ConvertToMemoryID(pid, registrationID))
{
    CheckVersion();
}

// Creates the segment when missing, with WriteHeader run at creation; only a queue that already
// existed has its version checked.
GPPIPCMessageQueue::GPPIPCMessageQueue(int session, int pid, int registrationID, bool& created)
    : fSegment(
        GetMemoryPath(session), ConvertToMemoryID(pid, registrationID), cQueueSize, created, &WriteHeader)
{
    if (!created)
        CheckVersion();
}

GBuffer GPPIPCMessageQueue::GetMemoryPath(int session)
{
    return Sessions().GetSessionPrefix(session);
}

GShMemID GPPIPCMessageQueue::ConvertToMemoryID(int pid, int registrationID)
{
    return GShMemID::GetSpecialID(GShMemID::cQueuePrefixID) + Decimal(pid)
        + GShMemID::GetSpecialID(GShMemID::cMessageQueueID) + Decimal(registrationID);
}

// Runs under the hold that created the segment, so no opener ever meets a
// queue without its header.
void GPPIPCMessageQueue::WriteHeader(Segment& segment)
{
    // Reset reuses this to empty a queue: the header size written after the version is the end
    // offset of a queue with no records.
    segment.SetPosition(cVersionOffset);
    GBinaryShMemUtils::Write(segment, cQueueVersion);
    GBinaryShMemUtils::Write(segment, cQueueHeaderSize);
}

void GPPIPCMessageQueue::CheckVersion()
{
    Segment::Holder hold(fSegment);
    int32_t version = 0;
    fSegment.SetPosition(cVersionOffset);
    GBinaryShMemUtils::Read(fSegment, version);
    if (version != cQueueVersion)
        throw GSimpleException(GIPCExceptionIDs::cUnknownVersion);
}

int32_t GPPIPCMessageQueue::ReadEndOffset()
{
    int32_t end = 0;
    fSegment.SetPosition(cEndOffsetOffset);
    GBinaryShMemUtils::Read(fSegment, end);
    // The bound is the smaller of the layout size and the real segment length, so a short segment
    // cannot make reads run past its end.
    if (end < cQueueHeaderSize || end > std::min(cQueueSize, fSegment.GetLength()))
        Damaged();
    return end;
}

int GPPIPCMessageQueue::ReadRecord(int offset, int32_t end, Record& record)
{
    // Version and length of the rest first: every record has them.
    if (end - offset < 8)
        Damaged();
    int32_t rest = 0;
    fSegment.SetPosition(offset);
    GBinaryShMemUtils::Read(fSegment, record.fVersion);
    GBinaryShMemUtils::Read(fSegment, rest);
    // A length that does not carry the walk forward, or carries it past the
    // used part, ends it.
    if (rest < 0 || rest > end - offset - 8)
        Damaged();
    // Records of another version are skipped by their rest length alone, so a walk steps over
    // them; only message records are parsed further.
    if (record.fVersion == cMessageVersion) {
        if (rest < cRecordHeaderSize - 8)
            Damaged();
        GBinaryShMemUtils::Read(fSegment, record.fSender);
        GBinaryShMemUtils::Read(fSegment, record.fMessageID);
        GBinaryShMemUtils::Read(fSegment, record.fDataLength);
        // The data must fit in what the rest length leaves after sender, id and data length.
        if (record.fDataLength < 0 || record.fDataLength > rest - (cRecordHeaderSize - 8))
            Damaged();
        record.fDataOffset = offset + cRecordHeaderSize;
    }
    // For 5 data bytes the writer stores rest as 5 + cRecordHeaderSize - 8, so the next record
    // starts at offset + cRecordHeaderSize + 5.
    return offset + 8 + rest;
}

bool GPPIPCMessageQueue::Matches(const Record& record, int messageID, const GBuffer& data)
{
    // Only message records with the same id and length can match; zero-length data then matches
    // without reading the segment.
    if (record.fVersion != cMessageVersion || record.fMessageID != messageID
        || record.fDataLength != data.GetLength())
        return false;
    if (record.fDataLength == 0)
        return true;
    GBuffer queued;
    fSegment.SetPosition(record.fDataOffset);
    if (fSegment.Read(queued, record.fDataLength) != record.fDataLength)
        Damaged();
    return std::memcmp(queued.GetBytes(), data.GetBytes(), static_cast<size_t>(record.fDataLength)) == 0;
}

bool GPPIPCMessageQueue::TryToAddRawMessage(int senderPid, int messageID, const GBuffer& data)
{
    Segment::Holder hold(fSegment);
    const int32_t end = ReadEndOffset();
    const int64_t length = data.GetLength();
    // Computed in 64 bits so a very large buffer cannot wrap the sum; false means full, not
    // failed, and nothing is written.
    if (length + cRecordHeaderSize > static_cast<int64_t>(std::min(cQueueSize, fSegment.GetLength())) - end)
        return false;
    fSegment.SetPosition(end);
    GBinaryShMemUtils::Write(fSegment, cMessageVersion);
    GBinaryShMemUtils::Write(fSegment, static_cast<int32_t>(length + cRecordHeaderSize - 8));
    GBinaryShMemUtils::Write(fSegment, static_cast<int32_t>(senderPid));
    GBinaryShMemUtils::Write(fSegment, static_cast<int32_t>(messageID));
    GBufferShMemUtils::Write(fSegment, data);
    // The end offset moves only after the whole record is written, so the used part never ends
    // inside a record.
    const int32_t newEnd = fSegment.GetPosition();
    fSegment.SetPosition(cEndOffsetOffset);
    GBinaryShMemUtils::Write(fSegment, newEnd);
    return true;
}

bool GPPIPCMessageQueue::TryToAddRawMessage(int messageID, const GBuffer& data)
{
    return TryToAddRawMessage(OwnProcessID(), messageID, data);
}

bool GPPIPCMessageQueue::TryToAddRawMessageOnce(int senderPid, int messageID, const GBuffer& data)
{
    // The duplicate check and the add run under one hold, so no other adder can queue the same
    // message between them; a duplicate counts as added.
    Segment::Holder hold(fSegment);
    if (ContainsRawMessage(messageID, data))
        return true;
    return TryToAddRawMessage(senderPid, messageID, data);
}

bool GPPIPCMessageQueue::TryToAddRawMessageOnce(int messageID, const GBuffer& data)
{
    return TryToAddRawMessageOnce(OwnProcessID(), messageID, data);
}

bool GPPIPCMessageQueue::ContainsRawMessage(int messageID, const GBuffer& data)
{
    Segment::Holder hold(fSegment);
    const int32_t end = ReadEndOffset();
    for (int offset = cQueueHeaderSize; offset < end;) {
        Record record;
        const int next = ReadRecord(offset, end, record);
        if (Matches(record, messageID, data))
            return true;
        offset = next;
    }
    return false;
}

void GPPIPCMessageQueue::ReadPendingMessages(GTable<GSmartPtr<GPPIPCMessage>>& messages)
{
    // The output is cleared first, so on damage the caller gets the messages read before the bad
    // record.
    messages.RemoveAll();
    Segment::Holder hold(fSegment);
    try {
        const int32_t end = ReadEndOffset();
        for (int offset = cQueueHeaderSize; offset < end;) {
            Record record;
            const int next = ReadRecord(offset, end, record);
            if (record.fVersion == cMessageVersion) {
                GSmartPtr<GPPIPCMessage> message(
                    new GPPIPCMessage(record.fSender, record.fMessageID, GBuffer()));
                fSegment.SetPosition(record.fDataOffset);
                if (fSegment.Read(message->GetData(), record.fDataLength) != record.fDataLength)
                    Damaged();
                messages.AddItem(message);
            }
            offset = next;
        }
    } catch (const GException&) {
        // Damage is traced, not thrown: the queue is emptied below in every case, dropping
        // whatever followed the bad record.
        TraceReset();
    }
    fSegment.SetPosition(cEndOffsetOffset);
    GBinaryShMemUtils::Write(fSegment, cQueueHeaderSize);
}

bool GPPIPCMessageQueue::RawDataFitsEmptyQueue(const GBuffer& data)
{
    Segment::Holder hold(fSegment);
    // Room is measured against an empty queue, whatever is queued now, to tell a message that can
    // never fit from one that waits.
    const int64_t room = static_cast<int64_t>(std::min(cQueueSize, fSegment.GetLength())) - cQueueHeaderSize;
    return static_cast<int64_t>(data.GetLength()) + cRecordHeaderSize <= room;
}

bool GPPIPCMessageQueue::IsEmpty()
{
    Segment::Holder hold(fSegment);
    return ReadEndOffset() == cQueueHeaderSize;
}

bool GPPIPCMessageQueue::HoldsOnly(int messageID, const GBuffer& data)
{
    Segment::Holder hold(fSegment);
    const int32_t end = ReadEndOffset();
    if (end == cQueueHeaderSize)
        return true;
    Record record;
    // True only when exactly one record fills the used part and it is the given message; an empty
    // queue also counts.
    return ReadRecord(cQueueHeaderSize, end, record) == end && Matches(record, messageID, data);
}

void GPPIPCMessageQueue::Reset()
{
    Segment::Holder hold(fSegment);
    WriteHeader(fSegment);
    TraceReset();
}
