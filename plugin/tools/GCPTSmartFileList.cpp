/*
 * Gives callers the deletion list as it is stored now and stores their changes. A file-backed
 * preference module is guarded by an exclusive lock taken at construction and held until
 * destruction. The file is read with its identity recorded, and each write is checked against that
 * identity. A module not kept in a file is changed in place. A change that meets a replaced file
 * is rerun on a fresh read, at most cRunLimit times. Any failure is traced rather than thrown, and
 * leaves the object not open or the call returning false.
 */
#include "GCPTSmartFileList.h"

#include "GException.h"
#include "GFileSystem.h"
#include "GLockFile.h"
#include "GLockWait.h"
#include "GPrefFileModule.h"
#include "GPrefModule.h"
#include "GPrefSharedFileModule.h"
#include "GPreferences.h"
#include "GShutdownStep.h"
#include "GString.h"
#include "PUNIXFileIdentity.h"
#include "PUNIXTestPause.h"

namespace {

const int cPluginPrefModuleID = -3;
const int cLockRetryMilliseconds = 20;

// Paid in full once while a holder hangs, not at every change.
GLockWait sLockWait(GCPTSmartFileList::cLockWaitMilliseconds, GCPTSmartFileList::cLockGlanceMilliseconds,
    cLockRetryMilliseconds);

void Trace(const GString& text)
{
    GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTSmartFileList", __LINE__}, text);
}

void TraceNotKept(const GString& why)
{
    GString text("the list of items to delete could not be written: ");
    text += why;
    Trace(text);
}

} // namespace

GCPTSmartFileList::GCPTSmartFileList(GPrefModule* module)
{
    if (module == nullptr)
        module = GPreferences::GetPrefModule(cPluginPrefModuleID);
    // With no module, fList stays null: IsOpen is false and Apply returns false without running
    // the change.
    if (module == nullptr) {
        Trace(GString("no plug-in preferences: the list of items to delete is not kept"));
        return;
    }
    // Only a file-backed module needs the lock and the rereads; any other module is changed
    // directly, and fStored stays null.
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
    // A failed open must not keep the lock, or other hosts would wait on an object that cannot
    // change the list.
    if (fList == nullptr) {
        fStored.reset();
        fRead.reset();
        fLock.reset();
    }
}

GCPTSmartFileList::~GCPTSmartFileList()
{
    // fList may point into fStored, so it is cleared first; the lock goes last, so the copy is
    // dropped while it is still held.
    fList = nullptr;
    fStored.reset();
    fRead.reset();
    fLock.reset();
}

void GCPTSmartFileList::Open()
{
    // The lock comes before the read, so the copy reflects the file under the lock when the lock
    // was had.
    TakeLock(fFileModule->GetPathName());
    ReadStored();
}

bool GCPTSmartFileList::ReadStored()
{
    // Cleared first, so that any failed read leaves the object not open.
    fList = nullptr;
    const GPathName& file = fFileModule->GetPathName();
    for (int run = 0; run < cRunLimit; ++run) {
        std::unique_ptr<PUNIXFileIdentity> read(new PUNIXFileIdentity);
        // The identity is taken before the module reads and compared afterwards; a file replaced
        // in between counts as a failed run.
        const bool taken = read->Take(file);
        // Read by the byte-order mark, as the shared module reads; written
        // in the module's own encoding.
        std::unique_ptr<GPrefFileModule> stored(new GPrefFileModule(file, nullptr));
        // Replaced while it was read: what was read may be either file.
        if (!taken || !read->IsStill(file))
            continue;
        // The module kept its file unread whole; a write from this copy would drop what it missed.
        if (stored->IsFileKept() && GFileSystem::TryFileExists(file)) {
            // Written from a part, the rest of the file would be lost; the
            // module's own next write keeps a copy of it first.
            TraceNotKept(GString("the plug-in preference file could not be read whole"));
            return false;
        }
        fRead = std::move(read);
        fStored = std::move(stored);
        fList = fStored.get();
        return true;
    }
    TraceNotKept(GString("the plug-in preference file could not be read as one file"));
    return false;
}

void GCPTSmartFileList::TakeLock(const GPathName& file)
{
    GString why;
    try {
        GPathName lockFile;
        GPrefSharedFileModule::GetLockPathName(file, lockFile);
        fLock.reset(new GLockFile(lockFile));
        // Read before Take, so the trace tells a short glance from a full wait that ran out.
        const bool silent = sLockWait.IsHolderSilent();
        const GLockWait::Attempt taken = sLockWait.Take([this] {
            return fLock->Lock(GLockFile::cLockExclusive) ? GLockWait::Attempt::cHad : GLockWait::Attempt::cBusy;
        });
        if (taken == GLockWait::Attempt::cHad)
            return;
        why = GString(silent ? "another host holds it and did not answer before" : "another host held it for too long");
    } catch (const GException& e) {
        why = e.GetDescription();
    } catch (...) {
        why = GString("an unexpected error");
    }
    // With no lock the object still works: the identity check before each write is the only guard.
    fLock.reset();
    GString text("the list of items to delete is changed without its lock: ");
    text += why;
    Trace(text);
}

bool GCPTSmartFileList::Apply(const Change& change)
{
    if (fList == nullptr)
        return false;
    try {
        if (fStored == nullptr) {
            change(*fList);
            return true;
        }
        for (int run = 0; run < cRunLimit; ++run) {
            // Each run on the file as it is now: the first on the copy read
            // at the start, unless that copy has been written since.
            if ((run > 0 || fWritten) && !ReadStored())
                return false;
            change(*fStored);
            // A change that altered nothing costs no write.
            if (!fStored->IsDirty())
                return true;
            PUNIXTestPause::PauseIfAsked(GetPauseSettingName(), "LIST");
            fStored->SetEncoding(fFileModule->GetEncoding());
            // Fails when the file was replaced since it was read; the loop then rereads and reruns
            // the change.
            if (fStored->WriteFileUnlessReplaced(*fRead)) {
                fWritten = true;
                return true;
            }
        }
        TraceNotKept(GString("the plug-in preference file was replaced again and again meanwhile"));
    } catch (const GException& e) {
        TraceNotKept(e.GetDescription());
    } catch (...) {
        TraceNotKept(GString("an unexpected error"));
    }
    return false;
}

bool GCPTSmartFileList::WriteWhole(const WholeWrite& write)
{
    // Needs a file-backed list; otherwise write is never called.
    if (fList == nullptr || fStored == nullptr)
        return false;
    for (int run = 0; run < cRunLimit; ++run) {
        if ((run > 0 || fWritten) && !ReadStored())
            return false;
        PUNIXTestPause::PauseIfAsked(GetPauseSettingName(), "LIST");
        if (write(*fStored, *fRead)) {
            fWritten = true;
            return true;
        }
    }
    TraceNotKept(GString("the plug-in preference file was replaced again and again meanwhile"));
    return true;
}
