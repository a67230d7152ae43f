// Another host's share of the plug-in's list of items to delete, as the
// second process of the tools-layer tests (in the test's sandbox, which it
// inherits):
//
//   SmartListHost lock <preference file>
//       takes the exclusive lock of the file's lock file as a change of the
//       list takes it, says READY and waits to be killed.
//   SmartListHost churn <global temp> <name> <count>
//       starts the plug-in's tools, says READY and waits for a line; then
//       makes <count> folders "<name>-<i>" below the global temporary
//       folder through the list, taking every odd one away again at once,
//       says DONE and waits for a line; then it ends as a killed host does,
//       without shutting anything down: the even folders stay listed.
//   SmartListHost list <global temp> <name> <pause socket>
//       starts the plug-in's tools, says READY and waits for a line; then
//       lists "<name>" below the global temporary folder with the list's
//       pause hook (GCPTSmartFileList) pointed at <pause socket>, so that it
//       pauses with the list's lock held and its copy read; says LISTED and
//       waits for a line: "drop" lets the item go as its host does (it takes
//       it off the list) and says DROPPED; then, at the next line, it ends
//       as a killed host does.
//   SmartListHost shutdown <global temp> <pause socket>
//       starts the plug-in's tools, sets "General"/"UnitV3" to "cm", says
//       READY and waits for a line; then shuts down with the pause hook
//       pointed at <pause socket> (the preference file is written whole at
//       the end) and says DONE.
#include "ChildProcess.h"
#include "GBasicFrameworkCoreLayer.h"
#include "GCPTSmartFileList.h"
#include "GCPTSmartPathName.h"
#include "GLockFile.h"
#include "GPrefSharedFileModule.h"
#include "GPreferences.h"
#include "GUTF8Encoding.h"
#include "PluginToolsWorld.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

GPathName PathOf(const std::string& utf8)
{
    return GPathName(GString(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()),
        GUTF8Encoding::GetInstance()));
}

int HoldLock(const std::string& file)
{
    if (!GBasicFrameworkCoreLayer::Initialize())
        return 2;
    GPathName lockFile;
    GPrefSharedFileModule::GetLockPathName(PathOf(file), lockFile);
    GLockFile lock(lockFile);
    if (!lock.Lock(GLockFile::cLockExclusive))
        return 3;
    testsupport::SignalReady();
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

// Starts the plug-in's tools over `temp`, says READY and waits for the
// test's line: 0, or the exit status of what failed.
int StartAndWaitForGo(const std::string& temp)
{
    if (!testsupport::StartPluginTools(temp))
        return 2;
    testsupport::SignalReady();
    std::string line;
    return std::getline(std::cin, line) ? 0 : 3;
}

int Churn(const std::string& temp, const std::string& name, int count)
{
    if (const int failed = StartAndWaitForGo(temp))
        return failed;
    std::string line;
    std::vector<std::unique_ptr<GCPTSmartPathName>> kept;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<GCPTSmartPathName> item(
            new GCPTSmartPathName(PathOf(temp + "/" + name + "-" + std::to_string(i))));
        if (item->MakeFolder() != 0)
            return 4;
        if (i % 2 == 0)
            kept.push_back(std::move(item));
    }
    std::cout << "DONE" << std::endl;
    std::getline(std::cin, line);
    std::fflush(nullptr);
    ::_exit(0);
}

int ListPaused(const std::string& temp, const std::string& name, const std::string& socket)
{
    if (const int failed = StartAndWaitForGo(temp))
        return failed;
    std::string line;
    ::setenv(GCPTSmartFileList::GetPauseSettingName(), socket.c_str(), 1);
    std::unique_ptr<GCPTSmartPathName> item(new GCPTSmartPathName(PathOf(temp + "/" + name)));
    std::cout << "LISTED" << std::endl;
    if (!std::getline(std::cin, line))
        return 3;
    if (line == "drop") {
        item.reset();
        std::cout << "DROPPED" << std::endl;
        std::getline(std::cin, line);
    }
    std::fflush(nullptr);
    ::_exit(0);
}

int ShutDownPaused(const std::string& temp, const std::string& socket)
{
    if (!testsupport::StartPluginTools(temp))
        return 2;
    GPreferences::Set(-3, GBuffer("General"), GBuffer("UnitV3"), GString("cm"));
    testsupport::SignalReady();
    std::string line;
    if (!std::getline(std::cin, line))
        return 3;
    ::setenv(GCPTSmartFileList::GetPauseSettingName(), socket.c_str(), 1);
    testsupport::StopPluginTools();
    std::cout << "DONE" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "lock")
        return HoldLock(args[1]);
    if (args.size() == 4 && args[0] == "churn")
        return Churn(args[1], args[2], std::stoi(args[3]));
    if (args.size() == 4 && args[0] == "list")
        return ListPaused(args[1], args[2], args[3]);
    if (args.size() == 3 && args[0] == "shutdown")
        return ShutDownPaused(args[1], args[2]);
    std::fprintf(stderr,
        "usage: SmartListHost lock <file> | churn <global temp> <name> <count>\n"
        "       | list <global temp> <name> <pause socket> | shutdown <global temp> <pause socket>\n");
    return 1;
}
