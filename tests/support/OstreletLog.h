// What the tests read from the stand-in Ostrelet of tools/PrinterProcessor:
// its "READY <pid>" line, and the log it writes with --log.
#pragma once

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// Reads the Ostrelet's standard output up to its "READY " line. It fails
// when the Ostrelet ends or stays silent for `timeoutMs` before that, and
// the failure quotes what it printed (a "FAILED <id> <what>" line, say).
::testing::AssertionResult WaitUntilReady(ChildProcess& ostrelet, int timeoutMs = 20000);

// The records of a log text: one a line, each split into its tab-separated
// fields with the escapes \\ \t \r \n undone. An unfinished last line is no
// record yet.
std::vector<std::vector<std::string>> OstreletLogRecords(const std::string& text);

} // namespace testsupport
