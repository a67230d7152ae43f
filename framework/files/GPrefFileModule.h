// GPrefFileModule: a preference module kept in a file of preferences text.
//
// The file is read when the module is made and at every Refresh, and written
// only by FlushPrefs (when dirty) and SaveAs. A write goes to a temporary file
// in the same folder, which then replaces the old file in one step, taking
// over its permissions; a crash mid-write leaves the old file whole. A
// symbolic link to the file stays a link: its target is replaced.
//
// A file that exists but could not be read, or whose text was damaged (see
// GDictListReader), is never silently written over: the module keeps what it
// could read and the problem goes to the problem reporter. The next flush
// first copies the file as it then stands to "<name>.damaged" beside it
// (replacing an older copy), reports that copy, and then writes the new
// file; later flushes write as usual. When the copy cannot be made (the file
// still cannot be read), the flush throws a GCustomException (2450) whose
// text names the file, and the file stays as it is until a later flush can
// copy it, a Refresh reads it whole, it is removed, or SaveAs names another
// file.
//
// A subclass that guards the file (a lock file) overrides ReadDict and
// WriteDict and calls ReadFile and WriteFile inside its guard; it uses the
// protected constructor that does not read, and reads in its own.
#pragma once

#include "GPathName.h"
#include "GPrefModule.h"

class GException;
class PUNIXFileIdentity;

class GPrefFileModule : public GPrefModule {
public:
    // Reads the file at once; a GException of that read is recorded and
    // reported, never thrown, so construction does not fail on a bad or
    // unreachable file. A null encoding reads by the byte-order mark and
    // writes UTF-16.
    GPrefFileModule(const GPathName& path, const GEncoding* encoding);
    // Writes nothing.
    ~GPrefFileModule() override;

    // Empties the table and reads the file; a missing file leaves it empty.
    // A GException of the read passes on (after being recorded).
    void ReadDict() override;
    // When dirty, writes the file (see above); clears the dirty flag.
    void WriteDict() override;
    // Takes the new path and always writes it.
    virtual void SaveAs(const GPathName& path);

    const GPathName& GetPathName() const { return fPath; }

    // As WriteDict of this class, but only while the file is still the one
    // `read` took before it was read (or still missing): false, with
    // nothing written and the module still dirty, when another process has
    // replaced it since. For a writer that changes the file as it found it
    // and must not put back a copy older than another process's change.
    bool WriteFileUnlessReplaced(const PUNIXFileIdentity& read);

    // Whether the file is being kept because the last read was not whole.
    bool IsFileKept() const { return fFileKept; }
    // Where a file that was not read whole is copied before it is written
    // over: beside it, named after it with ".damaged" appended.
    GPathName GetDamagedCopyPath() const;

    // Problems that reach no caller (a damaged file found on reading, a
    // failed read in the constructor, the copy of such a file made before
    // writing it) are passed to this function, when set. Until the trace log
    // installs one, only IsFileKept and the copy tell of them. `problem` is
    // null for a damaged text.
    using ProblemReporter = void (*)(const GPathName& path, const GException* problem);
    static void SetProblemReporter(ProblemReporter reporter);
    static ProblemReporter GetProblemReporter();

protected:
    // Does not read: the subclass reads in its own constructor.
    GPrefFileModule(const GPathName& path, const GEncoding* encoding, bool readNow);

    // The bare read and write of the file, for a subclass that guards them.
    // ReadFile clears the dirty flag, empties the table and reads; WriteFile
    // writes when dirty, copying a kept file aside first (see above).
    void ReadFile();
    void WriteFile();
    void SetPathName(const GPathName& path);
    // Writes the whole text into the new, empty temporary file that will
    // replace the old one.
    virtual void WriteTemporaryFile(const GPathName& temp, const GBuffer& bytes);

private:
    // WriteFile, unless replaced since `read` took the file (when given).
    bool WriteFileChecked(const PUNIXFileIdentity* read);
    static void Report(const GPathName& path, const GException* problem);
    // Copies the kept file to GetDamagedCopyPath in one step, with the
    // file's permission bits; throws when the file cannot be read.
    void KeepDamagedCopy() const;

    GPathName fPath;
    bool fFileKept;
};
