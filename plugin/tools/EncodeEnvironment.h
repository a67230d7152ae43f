// Brevane::EncodeEnvironment: the process-wide choice of the legacy 8-bit
// encoding of archive entry names: Shift-JIS in a Japanese environment,
// Mac Roman otherwise (the default).
#pragma once

namespace Brevane {

class EncodeEnvironment {
public:
    EncodeEnvironment() = delete;

    static bool runningInJapaneseEnvironment();
    static void setRunningInJapaneseEnvironment(bool japanese);
};

} // namespace Brevane
