// The second process of the POSIX file tests: takes and probes record locks
// on request, so that the test sees what another process sees.
//
// Commands, one a line on standard input, each answered with one line:
//   open <mode> <path>     opens through PUNIXFileImp, kept open: OK | ERR <id> <errno>
//   lock <r|w> <path>      a whole-file record lock on a descriptor of its own: OK | ERR 0 <errno>
//   probe <path>           which lock would block a whole-file write lock:
//                          NONE | READ <pid> | WRITE <pid> | ERR 0 <errno>
//   inuse <path>           PUNIXFileSystemImp::FileInUse: TRUE | FALSE | ERR <id> <errno>
//   close                  closes everything it holds: OK
#include "../PosixTestFile.h"

#include "ChildProcess.h"
#include "PUNIXFileSystemImp.h"
#include "PUNIXSystemException.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

void Answer(const std::string& line)
{
    std::cout << line << std::endl;
}

void AnswerException(const GException& e)
{
    const auto* system = dynamic_cast<const PUNIXSystemException*>(&e);
    Answer("ERR " + std::to_string(e.GetExceptionID()) + " "
        + std::to_string(system ? system->GetSystemErrorCode() : 0));
}

} // namespace

int main()
{
    posixtest::InstallEncodings();
    std::vector<std::unique_ptr<posixtest::TestFile>> files;
    std::vector<int> descriptors;
    testsupport::SignalReady();

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string argument;
        if (command == "open" || command == "lock")
            in >> argument;
        std::string path;
        std::getline(in >> std::ws, path);
        try {
            if (command == "open") {
                files.push_back(std::make_unique<posixtest::TestFile>(path));
                files.back()->Open(std::stoi(argument, nullptr, 0));
                Answer("OK");
            } else if (command == "lock") {
                const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
                struct flock lock = {};
                lock.l_type = argument == "w" ? F_WRLCK : F_RDLCK;
                lock.l_whence = SEEK_SET;
                if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) {
                    Answer("ERR 0 " + std::to_string(errno));
                    if (fd >= 0)
                        ::close(fd);
                } else {
                    descriptors.push_back(fd);
                    Answer("OK");
                }
            } else if (command == "probe") {
                // Only for files this process holds no lock on: the close
                // below would drop them.
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                struct flock query = {};
                query.l_type = F_WRLCK;
                query.l_whence = SEEK_SET;
                if (fd < 0 || ::fcntl(fd, F_GETLK, &query) != 0)
                    Answer("ERR 0 " + std::to_string(errno));
                else if (query.l_type == F_UNLCK)
                    Answer("NONE");
                else
                    Answer(std::string(query.l_type == F_RDLCK ? "READ " : "WRITE ")
                        + std::to_string(query.l_pid));
                if (fd >= 0)
                    ::close(fd);
            } else if (command == "inuse") {
                Answer(PUNIXFileSystemImp::FileInUse(posixtest::PathOf(path)) ? "TRUE" : "FALSE");
            } else if (command == "close") {
                files.clear();
                for (int fd : descriptors)
                    ::close(fd);
                descriptors.clear();
                Answer("OK");
            } else {
                Answer("ERR unknown command");
            }
        } catch (const GException& e) {
            AnswerException(e);
        }
    }
    files.clear();
    posixtest::RemoveEncodings();
    return 0;
}
