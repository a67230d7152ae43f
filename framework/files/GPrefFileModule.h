// GPrefFileModule: a preference module kept in a file of preferences text.
//
// The file is read when the module is made and at every Refresh, and written
// only by FlushPrefs (when dirty) and SaveAs. A write goes to a temporary file
// in the same folder, which then replaces the old file in one step, taking
// over its permissions; a crash mid-write leaves the old file whole. A
// symbolic link to the file stays a link: its target is replaced.
//
// A file that exists but could not be read, or whose text was damaged (see
// GDictListReader), is never written over: the module keeps what it could
// read, the problem goes to the problem reporter, and a flush throws
// a GException until a Refresh reads the file whole, the file is
// removed, or SaveAs names another file. That exception is a
// GCustomException (2450) whose text names the file.
//
// A subclass that guards the file (a lock file) overrides ReadDict and
// WriteDict and calls ReadFile and WriteFile inside its guard; it uses the
// protected constructor that does not read, and reads in its own.
#pragma once

#include "GPathName.h"
#include "GPrefModule.h"

class GException;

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

    // Whether the file is being kept because the last read was not whole.
    bool IsFileKept() const { return fFileKept; }

    // Problems that reach no caller (a damaged file found on reading, a
    // failed read in the constructor) are passed to this function, when set.
    // Until the trace log installs one, only IsFileKept and the refused
    // flush tell of them. `problem` is null for a damaged text.
    using ProblemReporter = void (*)(const GPathName& path, const GException* problem);
    static void SetProblemReporter(ProblemReporter reporter);
    static ProblemReporter GetProblemReporter();

protected:
    // Does not read: the subclass reads in its own constructor.
    GPrefFileModule(const GPathName& path, const GEncoding* encoding, bool readNow);

    // The bare read and write of the file, for a subclass that guards them.
    // ReadFile clears the dirty flag, empties the table and reads; WriteFile
    // writes when dirty, or throws when the file is kept.
    void ReadFile();
    void WriteFile();
    void SetPathName(const GPathName& path);
    // Writes the whole text into the new, empty temporary file that will
    // replace the old one.
    virtual void WriteTemporaryFile(const GPathName& temp, const GBuffer& bytes);

private:
    static void Report(const GPathName& path, const GException* problem);

    GPathName fPath;
    bool fFileKept;
};
