// The message boxes a test would have shown, recorded instead: install it
// with GUserMessage::SetInstance(new RecordingUserMessage(shown)) and read
// `shown` afterwards.
#pragma once

#include "GUserMessage.h"
#include "TextProbes.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Every error and warning box shown: title and text, in order. A warning
// is answered with `fWarningAnswer` (true: OK).
struct ShownMessages {
    std::vector<std::pair<std::string, std::string>> fErrors;
    std::vector<std::pair<std::string, std::string>> fWarnings;
    bool fWarningAnswer = true;
};

class RecordingUserMessage : public GUserMessage {
public:
    explicit RecordingUserMessage(ShownMessages& shown)
        : fShown(shown)
    {
    }
    void ShowErrorMessage(const GString& title, const GString& text) const override
    {
        fShown.fErrors.emplace_back(Text(title), Text(text));
    }
    // True when the box was not closed with OK.
    bool ShowWarningMessage(const GString& title, const GString& text) const override
    {
        fShown.fWarnings.emplace_back(Text(title), Text(text));
        return !fShown.fWarningAnswer;
    }

private:
    ShownMessages& fShown;
};

} // namespace testsupport
