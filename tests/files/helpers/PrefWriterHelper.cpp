// The second process of the preference-file tests.
//
//   PrefWriterHelper write <path> <keys>
//       Flushes a module of <keys> keys in group "G" to the file again and
//       again, every value beginning "A" on one flush and "B" on the next.
//       Prints READY after the first flush and WROTE after each one; runs
//       until it is killed.
//   PrefWriterHelper die <path> <keys>
//       Sets <keys> keys in group "G" to values beginning "C" and flushes;
//       the process kills itself when half of the new text is written.
//   PrefWriterHelper lock <path>
//       Holds a whole-file write lock on the file, prints READY and keeps it
//       until its standard input ends.
//   PrefWriterHelper set <path> <value>
//       Sets key "k" of group "G" to <value> and flushes; prints COMMITTED,
//       or "FAILED <exception id>" (status 2) when the flush fails.
//   PrefWriterHelper flush <path> <count>
//       Sets key "k" of group "G" to a new value and flushes, <count> times;
//       prints "FLUSHED <count>", or "FAILED <exception id>" (status 2) at
//       the first flush that fails.
//   PrefWriterHelper hold <path> <value>
//       As set, but stops with the new text in the temporary file: prints
//       "WRITING <process id> <temporary file>" and reads a line: "commit"
//       goes on, "die" kills the process (SIGKILL).
//   PrefWriterHelper add <path> <name> <count>
//       Says READY and waits for a line; then adds the keys "<name>-<i>"
//       (i from 0 to <count> - 1) to group "G", one write each, as a writer
//       without the file's lock does: it takes the file's identity, reads
//       it, sets the key and writes unless the file was replaced since,
//       else again on the file as it is then. Prints "ADDED <count>".
#include "GException.h"
#include "GPrefFileModule.h"
#include "PUNIXFileIdentity.h"

#include "ChildProcess.h"
#include "EncodingsEnvironment.h"
#include "PathProbes.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

int Write(const std::string& path, int keys)
{
    GPrefFileModule module(GPathName(path.c_str()), nullptr);
    const std::string padding(100, 'x');
    for (int round = 0;; ++round) {
        const char mark = round % 2 == 0 ? 'A' : 'B';
        for (int i = 0; i < keys; ++i) {
            const std::string key = "k" + std::to_string(i);
            const std::string value = mark + std::to_string(i) + padding;
            module.Set(GBuffer("G"), GBuffer(key.c_str()), GString(value.c_str()));
        }
        module.FlushPrefs();
        if (round == 0)
            testsupport::SignalReady();
        std::cout << "WROTE" << std::endl;
    }
}

// Dies in the middle of writing the new text.
class DyingModule : public GPrefFileModule {
public:
    using GPrefFileModule::GPrefFileModule;

protected:
    void WriteTemporaryFile(const GPathName& temp, const GBuffer& bytes) override
    {
        GPrefFileModule::WriteTemporaryFile(temp, bytes.GetSubBuffer(0, bytes.GetLength() / 2));
        std::raise(SIGKILL);
    }
};

int Die(const std::string& path, int keys)
{
    DyingModule module(GPathName(path.c_str()), nullptr);
    testsupport::SignalReady();
    for (int i = 0; i < keys; ++i) {
        const std::string key = "k" + std::to_string(i);
        const std::string value = "C" + std::to_string(i);
        module.Set(GBuffer("G"), GBuffer(key.c_str()), GString(value.c_str()));
    }
    module.FlushPrefs();
    return 0;
}

// Stops with the whole new text in the temporary file, until told to go on.
class HoldingModule : public GPrefFileModule {
public:
    using GPrefFileModule::GPrefFileModule;

protected:
    void WriteTemporaryFile(const GPathName& temp, const GBuffer& bytes) override
    {
        GPrefFileModule::WriteTemporaryFile(temp, bytes);
        std::cout << "WRITING " << ::getpid() << " " << testsupport::Native(temp) << std::endl;
        std::string line;
        std::getline(std::cin, line);
        if (line == "die")
            std::raise(SIGKILL);
    }
};

int Set(const std::string& path, const std::string& value, bool hold)
{
    std::unique_ptr<GPrefFileModule> module(hold ? new HoldingModule(GPathName(path.c_str()), nullptr)
                                                 : new GPrefFileModule(GPathName(path.c_str()), nullptr));
    module->Set(GBuffer("G"), GBuffer("k"), GString(value.c_str()));
    try {
        module->FlushPrefs();
    } catch (const GException& e) {
        std::cout << "FAILED " << e.GetExceptionID() << std::endl;
        return 2;
    }
    std::cout << "COMMITTED" << std::endl;
    return 0;
}

int Flush(const std::string& path, int count)
{
    GPrefFileModule module(GPathName(path.c_str()), nullptr);
    const std::string self = std::to_string(::getpid());
    try {
        for (int round = 0; round < count; ++round) {
            module.Set(GBuffer("G"), GBuffer("k"), GString((self + "." + std::to_string(round)).c_str()));
            module.FlushPrefs();
        }
    } catch (const GException& e) {
        std::cout << "FAILED " << e.GetExceptionID() << std::endl;
        return 2;
    }
    std::cout << "FLUSHED " << count << std::endl;
    return 0;
}

int Lock(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0)
        return 2;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) != 0)
        return 3;
    testsupport::SignalReady();
    std::string line;
    while (std::getline(std::cin, line)) { }
    ::close(fd);
    return 0;
}

int Add(const std::string& path, const std::string& name, int count)
{
    testsupport::SignalReady();
    std::string line;
    if (!std::getline(std::cin, line))
        return 3;
    const GPathName file(path.c_str());
    for (int i = 0; i < count; ++i) {
        const std::string key = name + "-" + std::to_string(i);
        for (;;) {
            PUNIXFileIdentity read;
            if (!read.Take(file))
                return 2;
            GPrefFileModule module(file, nullptr);
            if (!read.IsStill(file))
                continue;
            module.Set(GBuffer("G"), GBuffer(key.c_str()), GString("v"));
            if (module.WriteFileUnlessReplaced(read))
                break;
        }
    }
    std::cout << "ADDED " << count << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 1;
    testsupport::EncodingsEnvironment encodings;
    encodings.SetUp();
    const std::string command = argv[1];
    if (command == "write" && argc == 4)
        return Write(argv[2], std::atoi(argv[3]));
    if (command == "die" && argc == 4)
        return Die(argv[2], std::atoi(argv[3]));
    if (command == "lock")
        return Lock(argv[2]);
    if (command == "flush" && argc == 4)
        return Flush(argv[2], std::atoi(argv[3]));
    if (command == "add" && argc == 5)
        return Add(argv[2], argv[3], std::atoi(argv[4]));
    if ((command == "set" || command == "hold") && argc == 4)
        return Set(argv[2], argv[3], command == "hold");
    return 1;
}
