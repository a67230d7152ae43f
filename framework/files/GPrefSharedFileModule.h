// GPrefSharedFileModule: a preference file that several processes of one
// user read and write (the shared registry, the maker's shared settings).
//
// The file is read under the shared lock of its lock file and written under
// the exclusive one. The lock file lies beside it, named after it with "lock"
// appended to its extension (Registry.prefs: Registry.prefslock; a name
// without extension gets ".lock"); the first write creates it, and nothing
// here removes it.
//
// A flush never loses another process's changes: under the exclusive lock it
// reads the file again, lays this module's own changes since its last read
// (values set, keys and groups removed) over it, and writes the result, which
// the module then holds. As for any file module, the write replaces the file
// in one step, and a file that could not be read whole is copied aside
// before this module's content replaces it (see GPrefFileModule).
#pragma once

#include "GPrefFileModule.h"

class GPrefSharedFileModule : public GPrefFileModule {
public:
    // Reads the file at once; a failing read is reported, not thrown (see
    // GPrefFileModule). The encoding is the one of writing; reading always
    // goes by the file's byte-order mark (else the platform encoding).
    GPrefSharedFileModule(const GPathName& file, const GEncoding* encoding);
    // Writes nothing: callers flush first.
    ~GPrefSharedFileModule() override;

    // The lock file's path. A path without a leaf throws 40068.
    void GetLockPathName(GPathName& lockFile) const;
    // The same for the preference file `file`, for code that changes that
    // file under the same guard without a module of this class.
    static void GetLockPathName(const GPathName& file, GPathName& lockFile);

    // Under the shared lock; a missing file gives an empty module and
    // creates no lock file.
    void ReadDict() override;
    // When dirty: under the exclusive lock, the file as it is now with this
    // module's changes over it.
    void WriteDict() override;
    // Writes the module's content as it is to the new file (no merge).
    void SaveAs(const GPathName& path) override;

private:
    // ReadFile with the encoding left to the file's byte-order mark.
    void ReadByMark();
    void WriteWhole();

    // The table as the file held it at the last read or write: what this
    // module's changes are measured against.
    GroupTable fBase;
    bool fSaving;
};
