// A throw-away folder that stands in for the user's world during a test.
//
// While a Sandbox lives, HOME and TMPDIR point into a fresh temporary folder,
// the stand-ins' local root lies inside it and shared-memory names get a
// prefix of their own, so no test touches the real user's folders or leaves
// shared-memory objects behind. The previous environment comes back and the
// folder is removed when the Sandbox ends.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace testsupport {

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& Root() const { return fRoot; }
    const std::string& Home() const { return fHome; }
    const std::string& Temp() const { return fTemp; }
    const std::string& LocalRoot() const { return fLocalRoot; }
    const std::string& ShmPrefix() const { return fShmPrefix; }

    // Path of a name inside the sandbox root.
    std::string Path(const std::string& relative) const;

    // Sets an environment variable for the sandbox's lifetime.
    void SetEnv(const std::string& name, const std::string& value);

private:
    void Remember(const std::string& name);

    std::string fRoot;
    std::string fHome;
    std::string fTemp;
    std::string fLocalRoot;
    std::string fShmPrefix;
    std::map<std::string, std::optional<std::string>> fSaved;
};

// Removes a folder tree without following symbolic links.
void RemoveTree(const std::string& path);

// Writes a whole file; returns false on failure.
bool WriteFile(const std::string& path, const std::string& contents);

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// A test fixture with a fresh sandbox for every test.
class SandboxTest : public ::testing::Test {
protected:
    Sandbox fSandbox;
};

}  // namespace testsupport
