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

// Every error box shown: title and text, in order.
struct ShownMessages {
    std::vector<std::pair<std::string, std::string>> fErrors;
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

private:
    ShownMessages& fShown;
};

} // namespace testsupport
