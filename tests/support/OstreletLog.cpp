#include "OstreletLog.h"

namespace testsupport {

::testing::AssertionResult WaitUntilReady(ChildProcess& ostrelet, int timeoutMs)
{
    std::string line;
    std::string printed;
    while (ostrelet.ReadLine(line, timeoutMs)) {
        if (line.compare(0, 6, "READY ") == 0)
            return ::testing::AssertionSuccess();
        printed += line + "\n";
    }
    return ::testing::AssertionFailure() << "the Ostrelet ended or fell silent before READY; it printed: \""
                                         << printed << "\"";
}

std::vector<std::vector<std::string>> OstreletLogRecords(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    // Each record starts with one empty field, so a line without tabs gives one field and an empty
    // line gives a record holding one empty text.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            records.push_back(fields);
            fields.assign(1, std::string());
        } else if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            fields.back() += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
        } else {
            fields.back() += c;
        }
    }
    return records;
}

} // namespace testsupport
