// The test's end of the send pause hook (GPPIPCManager::GetSendPauseSettingName,
// PUNIXTestPause): a Unix-domain socket in the sandbox. A sender started
// while the setting points there says on it that it holds, after it read the
// list of listening processes and before it opens a queue; it goes on when
// the test releases it (or the SendPause ends).
#pragma once

#include "GPPIPCManager.h"
#include "PauseListener.h"

#include <string>

namespace msgtest {

class SendPause : public testsupport::PauseListener {
public:
    explicit SendPause(const std::string& path)
        : PauseListener(path, GPPIPCManager::GetSendPauseSettingName(), "SEND")
    {
    }

    // Waits until a sender holds at the pause: its process id; 0 when none
    // came in time.
    int WaitForSender(int timeoutMs = 20000) { return WaitForPause(timeoutMs); }
};

} // namespace msgtest
