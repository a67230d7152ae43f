// A widget test with the toolkit layer up (which creates the Qt application)
// and the window-geometry file in the test's own sandbox. Every window the
// test made must be gone when it ends: the application goes with the layer,
// and a widget left over fails the test (and is deleted before it could
// crash).
#pragma once

#include "Sandbox.h"

#include <string>

namespace qttest {

class ToolkitTest : public testsupport::SandboxTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window-geometry file of this test.
    std::string GeometryFile() const { return fSandbox.Path("UIGeometrySettingsQt5.ini"); }
};

} // namespace qttest
