// GPPIPCMessageQueue: the message queue of one registration of a listening
// process, a shared segment of 32768 data bytes named "P" + process id +
// "MQ" + registration id. Any process appends records; the owner takes them
// all at once.
//
// The Ostrelet processes read and write the same queues, so the data layout
// is fixed (native 32-bit words, offsets from the start of the data):
//   0 queue version 1, 4 end offset (offset of the first free byte, 8 when
//   empty), 8 records back to back.
// A record: version 1, length of the rest (n + 12), sender process id,
// message id, data length n, the n data bytes.
//
// Every operation holds the queue's cross-process mutex for its whole run,
// so records never interleave and nothing added between reading and
// emptying is lost. Offsets and lengths come from other processes: a walk
// stops at the first record that does not lie whole inside the used part
// of the queue (GSimpleException 40163) instead of running past it.
#pragma once

#include "GBuffer.h"
#include "GIPCExceptionIDs.h"
#include "GOCLShMemID.h"
#include "GPPIPCMessage.h"
#include "GSharedMemoryBase.h"
#include "GSmartPtr.h"
#include "GTable.h"
#include "PUNIXSharedMemory.h"

#include <cstdint>

class GPPIPCMessageQueue {
public:
    static constexpr int cQueueSize = 32768;
    static constexpr int32_t cQueueVersion = 1;
    static constexpr int32_t cQueueHeaderSize = 8;
    static constexpr int32_t cMessageVersion = 1;
    static constexpr int cVersionOffset = 0;
    static constexpr int cEndOffsetOffset = 4;
    // Version, length of the rest, sender, message id and data length.
    static constexpr int cRecordHeaderSize = 20;
    // The most data an empty queue takes.
    static constexpr int cMaxDataSize = cQueueSize - cQueueHeaderSize - cRecordHeaderSize;

    // Opens the existing queue of that process and registration. Passes on
    // the segment's failures (40165 when there is no such queue); 40154 when
    // its version is not 1.
    GPPIPCMessageQueue(int session, int pid, int registrationID);
    // Opens the queue or creates it; a new queue gets its header before any
    // other process can open it.
    GPPIPCMessageQueue(int session, int pid, int registrationID, bool& created);
    GPPIPCMessageQueue(const GPPIPCMessageQueue&) = delete;
    GPPIPCMessageQueue& operator=(const GPPIPCMessageQueue&) = delete;
    ~GPPIPCMessageQueue() = default;

    static GBuffer GetMemoryPath(int session);
    // "P" + pid + "MQ" + registration id; a negative number throws 40162.
    static GShMemID ConvertToMemoryID(int pid, int registrationID);

    // Appends one record when it fits; false, with nothing written, when not.
    bool TryToAddRawMessage(int senderPid, int messageID, const GBuffer& data);
    bool TryToAddRawMessage(int messageID, const GBuffer& data);
    // As TryToAddRawMessage, but true without writing when the same message
    // id and bytes are queued already (from whichever sender).
    bool TryToAddRawMessageOnce(int senderPid, int messageID, const GBuffer& data);
    bool TryToAddRawMessageOnce(int messageID, const GBuffer& data);
    // Whether a version-1 record with that id and exactly these bytes is
    // queued; the sender is not compared.
    bool ContainsRawMessage(int messageID, const GBuffer& data);
    // Moves every queued version-1 record into the table, in queue order,
    // and empties the queue. A damaged record ends the walk: the messages
    // before it are kept, and the queue is emptied all the same, so that it
    // does not hand out the same records and refuse every sender for ever.
    void ReadPendingMessages(GTable<GSmartPtr<GPPIPCMessage>>& messages);
    // Whether a record with these bytes fits into an empty queue.
    bool RawDataFitsEmptyQueue(const GBuffer& data);
    // Whether no record waits. 40163 when the end offset is damaged.
    bool IsEmpty();
    // Whether no record waits but, at most, one with this id and bytes.
    bool HoldsOnly(int messageID, const GBuffer& data);
    // Makes a damaged queue empty and whole again (version and end offset),
    // under its lock; the records it held are lost.
    void Reset();

    // The exception id of a damaged queue.
    static constexpr int cDamagedException = GIPCExceptionIDs::cDamaged;

    using Segment = GSharedMemoryBase<PUNIXSharedMemory>;
    // The segment: holding it groups several operations into one locked
    // step.
    Segment& GetSegment() { return fSegment; }

private:
    // One record as a walk finds it.
    struct Record {
        int32_t fVersion = 0;
        int32_t fSender = 0;
        int32_t fMessageID = 0;
        int32_t fDataLength = 0;
        // Offset of the data bytes.
        int fDataOffset = 0;
    };

    static void WriteHeader(Segment& segment);
    void CheckVersion();
    // The end offset, checked to lie inside the data; 40163 when not.
    int32_t ReadEndOffset();
    // Reads the record at the offset, which must lie whole before `end`
    // (40163 when it does not), and returns the offset of the next one.
    int ReadRecord(int offset, int32_t end, Record& record);
    bool Matches(const Record& record, int messageID, const GBuffer& data);

    Segment fSegment;
};
