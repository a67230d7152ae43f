// The second process of the lock-file tests: takes and releases locks on a
// lock file on request, so that the test sees what another process does.
//
// Commands, one a line on standard input, each answered with one line:
//   lock <s|x> <path>   one try through GLockFile: LOCKED | BUSY | ERR <id>
//   wait <s|x> <path>   GLockByFile, waiting: LOCKED | ERR <id>
//   unlock              releases what it holds: OK | ERR <id>
// It ends at the end of its input, dropping its locks with its handles.
#include "ChildProcess.h"
#include "EncodingsEnvironment.h"
#include "GException.h"
#include "GLockByFile.h"
#include "GLockFile.h"
#include "GUTF8Encoding.h"

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

void Answer(const std::string& line)
{
    std::cout << line << std::endl;
}

GPathName PathOf(const std::string& utf8)
{
    return GPathName(GString(reinterpret_cast<const unsigned char*>(utf8.data()),
        static_cast<int>(utf8.size()), GUTF8Encoding::GetInstance()));
}

} // namespace

int main()
{
    testsupport::EncodingsEnvironment encodings;
    encodings.SetUp();
    std::unique_ptr<GLockFile> lockFile;
    std::unique_ptr<GLockByFile> scoped;
    testsupport::SignalReady();

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        std::string kind;
        std::string path;
        in >> command >> kind;
        std::getline(in >> std::ws, path);
        const GLockFile::LockType type = kind == "x" ? GLockFile::cLockExclusive : GLockFile::cLockShared;
        try {
            if (command == "lock") {
                lockFile = std::make_unique<GLockFile>(PathOf(path));
                Answer(lockFile->Lock(type) ? "LOCKED" : "BUSY");
            } else if (command == "wait") {
                scoped = std::make_unique<GLockByFile>(PathOf(path), type, true);
                Answer(scoped->HasLock() ? "LOCKED" : "BUSY");
            } else if (command == "unlock") {
                if (lockFile)
                    lockFile->UnLock();
                if (scoped)
                    scoped->ReleaseLock();
                Answer("OK");
            } else {
                Answer("ERR unknown");
            }
        } catch (const GException& e) {
            Answer("ERR " + std::to_string(e.GetExceptionID()));
        }
    }
    scoped.reset();
    lockFile.reset();
    encodings.TearDown();
    return 0;
}
