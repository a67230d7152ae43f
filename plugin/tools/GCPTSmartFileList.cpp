#include "GCPTSmartFileList.h"

#include "GException.h"
#include "GFileSystem.h"
#include "GLockFile.h"
#include "GPrefFileModule.h"
#include "GPrefModule.h"
#include "GPrefSharedFileModule.h"
#include "GPreferences.h"
#include "GShutdownStep.h"
#include "GString.h"
#include "PSystem.h"

#include <chrono>

namespace {

const int cPluginPrefModuleID = -3;
const int cLockRetryMilliseconds = 20;

void TraceNotKept(const GString& why)
{
    GString text("the list of items to delete could not be written: ");
    text += why;
    GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTSmartFileList", __LINE__}, text);
}

} // namespace

GCPTSmartFileList::GCPTSmartFileList(GPrefModule* module)
{
    if (module == nullptr)
        module = GPreferences::GetPrefModule(cPluginPrefModuleID);
    if (module == nullptr) {
        GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTSmartFileList", __LINE__},
            "no plug-in preferences: the list of items to delete is not kept");
        return;
    }
    fFileModule = dynamic_cast<GPrefFileModule*>(module);
    if (fFileModule == nullptr) {
        fList = module;
        return;
    }
    try {
        Open();
    } catch (const GException& e) {
        TraceNotKept(e.GetDescription());
    } catch (...) {
        TraceNotKept(GString("an unexpected error"));
    }
    if (fList == nullptr) {
        fStored.reset();
        fLock.reset();
    }
}

GCPTSmartFileList::~GCPTSmartFileList()
{
    fList = nullptr;
    fStored.reset();
    fLock.reset();
}

void GCPTSmartFileList::Open()
{
    const GPathName& file = fFileModule->GetPathName();
    TakeLock(file);
    // Read by the byte-order mark, as the shared module reads; written in
    // the module's own encoding.
    fStored.reset(new GPrefFileModule(file, nullptr));
    if (fStored->IsFileKept() && GFileSystem::TryFileExists(file)) {
        // Written from a part, the rest of the file would be lost; the
        // module's own next write keeps a copy of it first.
        TraceNotKept(GString("the plug-in preference file could not be read whole"));
        return;
    }
    fList = fStored.get();
}

void GCPTSmartFileList::TakeLock(const GPathName& file)
{
    GString why;
    try {
        GPathName lockFile;
        GPrefSharedFileModule::GetLockPathName(file, lockFile);
        fLock.reset(new GLockFile(lockFile));
        const auto deadline
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(cLockWaitMilliseconds);
        while (!fLock->Lock(GLockFile::cLockExclusive)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                why = GString("another host held it for too long");
                break;
            }
            PSystem::MilliSleep(cLockRetryMilliseconds);
        }
        if (why.IsEmpty())
            return;
    } catch (const GException& e) {
        why = e.GetDescription();
    } catch (...) {
        why = GString("an unexpected error");
    }
    fLock.reset();
    GString text("the list of items to delete is changed without its lock: ");
    text += why;
    GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTSmartFileList", __LINE__}, text);
}

bool GCPTSmartFileList::Write()
{
    if (fList == nullptr)
        return false;
    if (fStored == nullptr || !fStored->IsDirty())
        return true;
    try {
        fStored->SetEncoding(fFileModule->GetEncoding());
        fStored->WriteDict();
        return true;
    } catch (const GException& e) {
        TraceNotKept(e.GetDescription());
    } catch (...) {
        TraceNotKept(GString("an unexpected error"));
    }
    return false;
}
