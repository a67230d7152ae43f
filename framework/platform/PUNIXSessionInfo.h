// Login sessions on POSIX: the framework sees one session, -1, whose
// shared-memory names carry no prefix.
#pragma once

#include "GSessionInfo.h"

#include <cstdint>

class PUNIXSessionInfo : public GSessionInfo {
public:
    PUNIXSessionInfo();
    ~PUNIXSessionInfo() override;

    // -1.
    int GetCurrentSession() override;
    // Exactly one id, -1.
    void GetAllActiveSessions(GTable<int>& out) override;
    // Empty for every session.
    GBuffer GetSessionPrefix(int session) override;

private:
    int32_t fSessionID;
};
