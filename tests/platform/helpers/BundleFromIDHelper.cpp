// Prints the POSIX path of the bundle that PSystem::GetBundleFromID gives for
// the main bundle (an empty identifier), or "NULL", or "EXCEPTION <id>". The
// test copies this program into package and framework folders, since the
// main bundle is the folder of the running executable.
#include "EncodingsEnvironment.h"
#include "GException.h"
#include "GUTF8Encoding.h"
#include "PSystem.h"

#include <CoreFoundation/CoreFoundation.h>

#include <iostream>
#include <string>

namespace {

std::string UTF8(const GString& text)
{
    GBuffer bytes;
    text.GetBuffer(bytes, GUTF8Encoding::GetInstance());
    return std::string(
        reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

std::string Answer()
{
    try {
        CFBundleRef bundle = PSystem::GetBundleFromID(GBuffer());
        if (!bundle)
            return "NULL";
        const std::string path
            = UTF8(PSystem::GetPosixFromMacPath(PSystem::CreateGStringFromBundleRef(bundle)));
        CFRelease(bundle);
        return path;
    } catch (const GException& e) {
        return "EXCEPTION " + std::to_string(e.GetExceptionID());
    }
}

} // namespace

int main()
{
    testsupport::BasicEncodingsEnvironment encodings;
    encodings.SetUp();
    PSystem::Initialize();
    std::cout << Answer() << std::endl;
    PSystem::Finalize();
    encodings.TearDown();
    return 0;
}
