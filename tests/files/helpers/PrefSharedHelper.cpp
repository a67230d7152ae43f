// The other writer of the shared preference tests: adds keys to a shared
// preference file, one flush per key, so that its writes interleave with the
// test's own.
//
// Arguments: <file> <key prefix> <count> <keep|new>. With "keep" one module
// lives through every write; with "new" each write uses a fresh module (a
// read-modify-write of its own). It prints READY, waits for a line on
// standard input, writes, and prints DONE (or ERR <id>).
#include "ChildProcess.h"
#include "EncodingsEnvironment.h"
#include "GException.h"
#include "GPrefSharedFileModule.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    testsupport::EncodingsEnvironment encodings;
    encodings.SetUp();
    const std::string file = argv[1];
    const std::string prefix = argv[2];
    const int count = std::atoi(argv[3]);
    const bool keep = std::string(argv[4]) == "keep";
    const GPathName path(GString(reinterpret_cast<const unsigned char*>(file.data()),
        static_cast<int>(file.size()), GUTF8Encoding::GetInstance()));

    testsupport::SignalReady();
    std::string go;
    if (!std::getline(std::cin, go))
        return 2;
    int result = 0;
    try {
        std::unique_ptr<GPrefSharedFileModule> module;
        for (int i = 0; i < count; ++i) {
            if (!keep || !module)
                module = std::make_unique<GPrefSharedFileModule>(path, GUnicodeEncoding::GetInstance());
            const std::string key = prefix + std::to_string(i);
            module->Set(GBuffer("Keys"), GBuffer(key.c_str()), GString(key.c_str()));
            module->FlushPrefs();
        }
        std::cout << "DONE" << std::endl;
    } catch (const GException& e) {
        std::cout << "ERR " << e.GetExceptionID() << std::endl;
        result = 1;
    }
    encodings.TearDown();
    return result;
}
