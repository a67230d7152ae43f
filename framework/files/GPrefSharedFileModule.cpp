#include "GPrefSharedFileModule.h"

#include "GEncoding.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GLockByFile.h"
#include "GSharedObject.h"

namespace {

using GroupDict = GPrefModule::GroupDict;
using GroupTable = GPrefModule::GroupTable;

// Lays the changes that turned `base` into `mine` over `target`: keys set
// to a new value, keys and groups removed. What `mine` holds unchanged is
// left as `target` has it, so other writers' changes stay.
void ApplyChanges(const GroupTable& base, const GroupTable& mine, GroupTable& target)
{
    for (const auto& group : base) {
        if (!mine.Contains(group.Key()))
            target.Remove(group.Key());
    }
    // New groups and keys join the target in the order they were put here.
    mine.ForEachInInsertionOrder([&base, &target](const GBuffer& name, const GroupDict& group) {
        const GroupDict* before = base.GetPtr(name);
        GroupDict* into = target.GetPtr(name);
        group.ForEachInInsertionOrder([&](const GBuffer& key, const GString& value) {
            const GString* old = before != nullptr ? before->GetPtr(key) : nullptr;
            if (old != nullptr && *old == value)
                return;
            if (into == nullptr) {
                target.Put(name, GroupDict());
                into = target.GetPtr(name);
            }
            into->Put(key, value);
        });
        if (before == nullptr || into == nullptr)
            return;
        for (const auto& entry : *before) {
            if (!group.Contains(entry.Key()))
                into->Remove(entry.Key());
        }
    });
}

} // namespace

GPrefSharedFileModule::GPrefSharedFileModule(const GPathName& file, const GEncoding* encoding)
    : GPrefFileModule(file, encoding, false)
    , fSaving(false)
{
    try {
        ReadDict();
    } catch (const GException& e) {
        // As for any file module: a bad or unreachable file must not stop
        // the program. The module stays empty and the problem is reported.
        if (ProblemReporter reporter = GetProblemReporter()) {
            try {
                reporter(GetPathName(), &e);
            } catch (...) {
            }
        }
    }
}

GPrefSharedFileModule::~GPrefSharedFileModule() = default;

void GPrefSharedFileModule::GetLockPathName(GPathName& lockFile) const
{
    GetLockPathName(GetPathName(), lockFile);
}

void GPrefSharedFileModule::GetLockPathName(const GPathName& path, GPathName& lockFile)
{
    GString leaf = path.GetLeaf();
    if (leaf.IsEmpty())
        throw GSimpleException(GPathName::cInvalidPathID);
    // "Name.ext" gives "Name.extlock", "Name" gives "Name.lock".
    leaf += GString(path.HasExtension() ? "lock" : ".lock");
    if (!GPathName::IsSafeName(leaf))
        throw GSimpleException(GPathName::cInvalidPathID);
    GPathName result(path);
    result.ReplaceLeaf(leaf);
    lockFile = result;
}

void GPrefSharedFileModule::ReadDict()
{
    SetDirty(false);
    GetTable().RemoveAll();
    fBase.RemoveAll();
    if (GFileSystem::TryFileExists(GetPathName())) {
        GPathName lockFile;
        GetLockPathName(lockFile);
        GLockByFile lock(lockFile, GLockFile::cLockShared, true);
        ReadByMark();
    } else {
        // No file and so no lock file to create: the module is simply empty.
        ReadByMark();
    }
    fBase = GetTable();
}

void GPrefSharedFileModule::WriteDict()
{
    if (!IsDirty())
        return;
    if (fSaving) {
        WriteWhole();
        return;
    }

    GPathName lockFile;
    GetLockPathName(lockFile);
    GLockByFile lock(lockFile, GLockFile::cLockExclusive, true);

    // Read again under this lock (not through ReadDict: a second handle on
    // the lock file would drop this process's lock when it closes).
    GroupTable mine(GetTable());
    try {
        ReadByMark();
    } catch (...) {
        GetTable() = mine;
        SetDirty(true);
        throw;
    }
    if (IsFileKept()) {
        // The file is damaged: nothing of it can be merged. It is copied
        // aside, and this module's content becomes the file.
        GetTable() = mine;
        SetDirty(true);
        WriteFile();
        fBase = GetTable();
        return;
    }
    // From here on the changes are measured against the file as it is now,
    // so that a failed write loses nothing of them and a later flush adds
    // nobody else's changes as its own.
    const GroupTable base(fBase);
    fBase = GetTable();
    ApplyChanges(base, mine, GetTable());
    SetDirty(true);
    WriteFile();
    fBase = GetTable();
}

void GPrefSharedFileModule::SaveAs(const GPathName& path)
{
    fSaving = true;
    try {
        GPrefFileModule::SaveAs(path);
    } catch (...) {
        fSaving = false;
        throw;
    }
    fSaving = false;
}

void GPrefSharedFileModule::WriteWhole()
{
    GPathName lockFile;
    GetLockPathName(lockFile);
    GLockByFile lock(lockFile, GLockFile::cLockExclusive, true);
    WriteFile();
    fBase = GetTable();
}

void GPrefSharedFileModule::ReadByMark()
{
    // Other programs write the file too, in encodings of their own: the
    // byte-order mark decides, whatever this module writes in.
    const GSharedObject<const GEncoding> writing(GetEncoding());
    SetEncoding(nullptr);
    try {
        ReadFile();
    } catch (...) {
        SetEncoding(writing.Get());
        throw;
    }
    SetEncoding(writing.Get());
}
