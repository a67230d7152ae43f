// The plug-in's tools world as the plug-in sets it up when it starts, for
// the tests that run the export workflow without the host: the framework,
// the global temporary folder in the sandbox, the plug-in's preference file
// as module -3 and the tools layer. Free of gtest like OstreletWorld.h.
//
//   ASSERT_TRUE(testsupport::StartPluginTools(fSandbox.Path("global-temp")));
//   ...
//   testsupport::StopPluginTools();
#pragma once

#include "GPathName.h"

#include <string>

namespace testsupport {

// Installs "OstrelPlugins.pref" in the plug-in's folder below the user's
// preferences folder (made when missing) as preference module -3, and gives
// its path. The framework must be up.
GPathName UsePluginPreferenceFile();

// Starts the framework, makes `globalTemp` the global temporary folder
// (made when missing), installs the plug-in's preference file and starts the
// tools layer. False when a layer does not start; StopPluginTools() is due
// in either case.
bool StartPluginTools(const std::string& globalTemp);

// Stops the tools layer and the framework again.
void StopPluginTools();

} // namespace testsupport
