// Login sessions, behind which the messaging layer keeps its queues apart.
// Each platform answers through a class of its own (PUNIXSessionInfo). The
// process-wide object is made on first use and lives until the process ends.
#pragma once

#include "GBuffer.h"
#include "GTable.h"

class GSessionInfo {
public:
    GSessionInfo() = default;
    GSessionInfo(const GSessionInfo&) = delete;
    GSessionInfo& operator=(const GSessionInfo&) = delete;
    virtual ~GSessionInfo() = default;

    virtual int GetCurrentSession() = 0;
    // Empties `out`, then adds the id of every active session.
    virtual void GetAllActiveSessions(GTable<int>& out) = 0;
    // The prefix of the shared-memory names that belong to the session.
    virtual GBuffer GetSessionPrefix(int session) = 0;

    // The process-wide object; the first call makes it (thread-safe).
    static GSessionInfo* GetInstance();
};
