// GTrace: the developer's trace log.
//
// A process-wide instance writes categorised lines to a file in the debug
// folder. It stays silent until a settings file (the executable's leaf name
// with the extension "tpr", in the preferences text format) in that folder
// switches categories on, and it creates no output file before the first
// line. The output is "<leaf>.tra" there, or "<leaf> (n).tra" when that one
// is in use or a new file is asked for.
//
// The debug folder lies in the shared temporary folder, so it is used only
// when it is a real folder (not a link) that belongs to this user and that
// others cannot write to; the output file is never opened through a link.
//
// Tracing never disturbs the caller: every failure inside a trace call (and
// while reading the settings) is swallowed, and the log is off after a
// settings file that cannot be read.
//
// Not thread-safe: the entry count only stops re-entry on one thread.
#pragma once

#include "GAutoPtr.h"
#include "GBuffer.h"
#include "GDict.h"
#include "GOutStream.h"
#include "GPathName.h"
#include "GString.h"

#include <cstdint>

class GException;
class GInStream;

// Where a trace call was made; the pointers may be null.
struct GCodeLocation {
    const char* fFileName;
    const char* fFunctionName;
    int32_t fLineNumber;
};

class GTrace {
public:
    // Category kinds, by the last two bytes of the name.
    enum : int {
        cNormalCategory = 0,
        cAssertCategory = 1, // "...AS"
        cDetailCategory = 2, // "...DE"
    };

    // Category flags.
    enum : int {
        cLogFlag = 1,
        cAlertFlag = 2,
    };

    // Reads the settings of the debug folder for this executable.
    GTrace();
    // Writes to the given stream (taking it over when the holder owned it)
    // instead of a file; the settings still come from the debug folder.
    explicit GTrace(const GAutoPtr<GOutStream, GDeletePtr>& output);
    // Uses `folder` in place of the debug folder and `name` in place of the
    // executable's leaf, for the settings and the output file alike; writes
    // to `output` instead of a file when it holds a stream.
    GTrace(const GPathName& folder, const GString& name,
        const GAutoPtr<GOutStream, GDeletePtr>& output = GAutoPtr<GOutStream, GDeletePtr>());
    GTrace(const GTrace&) = delete;
    GTrace& operator=(const GTrace&) = delete;
    // Closes an owned output; writes nothing.
    ~GTrace();

    static GTrace* GetInstance() { return sInstance; }
    // Deletes the previous instance first. While an instance exists, it is
    // the preference files' problem reporter unless another one is set.
    static void SetInstance(GTrace* trace);

    // Traces a preference file that is kept because it could not be read
    // whole, in the category "PreferencesAS".
    static void ReportPrefProblem(const GPathName& path, const GException* problem);
    // Traces a lock file whose lock could not be released when its holder
    // went, in the category "LockFileAS".
    static void ReportLockProblem(const GPathName& lockFile);

    // Writes one line when the category is logged. Instances exist for
    // `const char*` and GBuffer data.
    template <class T> void Trace(const GBuffer& category, const GCodeLocation& location, const T& data);
    void Trace(const GBuffer& category, const GCodeLocation& location, const char* text)
    {
        Trace<const char*>(category, location, text);
    }

    // Traces in the category "AssertAS" when an instance exists.
    static void TraceAssert(const char* text, const GCodeLocation& location);
    // Alerts are not shown: does nothing.
    static void ShowAssert(const char* text, const GCodeLocation& location);

    // Right after a trace call that wrote its line, appends up to n raw bytes
    // of the stream, read from a clone so that the caller's stream keeps its
    // position. Nothing for a stream that cannot be cloned.
    void TraceStreamData(GInStream* stream, int n);

    bool GetNeedsLogging(const GBuffer& category) const;
    bool GetAlertOnLog(const GBuffer& category) const;
    static int GetCatType(const GBuffer& category);

    // The output, opened on first use. Throws when no file can be opened or
    // the debug folder is not safe to use.
    GOutStream* GetStream();

    // Raise and lower the entry count; Enter tells whether it was 0.
    bool Enter();
    void Leave();

    int GetIndentLevel() const { return fIndentLevel; }
    void IncrementIndent() { ++fIndentLevel; }
    void DecrementIndent()
    {
        if (fIndentLevel > 0)
            --fIndentLevel;
    }

    // The folder and path of the settings file, and of the plain output.
    const GPathName& GetFolder() const { return fFolder; }
    GPathName GetSettingsPath() const;
    GPathName GetOutputPath() const;

    // The location as written into a line: the file's leaf after the last
    // platform path separator, ':' and the line, then '@' and the function.
    static void ComposeLocation(const GCodeLocation& location, GBuffer& out);

private:
    void SetDefaults();
    void Initialize(const GPathName& folder, const GString& name);
    // Reads and applies the settings; every failure leaves the log off.
    void ReadPrefs(const GPathName& path);
    void ApplyPrefs(GDict<GBuffer, GDict<GString, GString>>& groups);
    void SetDefaultBool(const GDict<GString, GString>& group, const char* key, bool& value) const;
    void SetDefaultBuffer(const GDict<GString, GString>& group, const char* key, GBuffer& value) const;
    void GetKindDefaults(const GBuffer& category, bool& log, bool& alert) const;
    GOutStream* OpenOutput();
    void TraceSelf(const GBuffer& category, const GCodeLocation& location, const GBuffer& data);

    static void GetBufferFromData(const GBuffer& data, GBuffer& out);
    static void GetBufferFromData(const char* data, GBuffer& out);

    GAutoPtr<GOutStream, GDeletePtr> fOutput;
    GDict<GBuffer, int> fCategories;
    GString fOneString;
    GString fZeroString;
    GString fTrueString;
    GString fFalseString;
    bool fLog;
    bool fLogAssert;
    bool fLogDetail;
    bool fAlertOnLog;
    bool fAlertOnAssert;
    bool fAlertOnDetail;
    bool fAlwaysUseNewFile;
    GBuffer fIndent;
    GBuffer fPrefix;
    bool fLogLocation;
    bool fLogTime;
    int32_t fIndentLevel;
    int32_t fEntryCount;
    bool fLastLogged;

    GPathName fFolder;
    GString fName;
    // The output could not be opened once: later lines are dropped instead
    // of trying every numbered name again.
    bool fOutputFailed;

    static GTrace* sInstance;
};

// Holds the instance's entry count raised for a scope, so that trace calls
// made meanwhile (by the output stream, say) write nothing.
class GTraceLock {
public:
    GTraceLock();
    ~GTraceLock();
    GTraceLock(const GTraceLock&) = delete;
    GTraceLock& operator=(const GTraceLock&) = delete;

    bool WasOutermost() const { return fOutermost; }

private:
    // The instance entered, left only while it is still the instance.
    GTrace* fTrace;
    bool fOutermost;
};

// Indents the lines traced during a scope by one level; announces the block
// with "Starting:" and ends it with "Ending:" and the block's name.
class GTraceBlock {
public:
    GTraceBlock(const GBuffer& category, const GBuffer& blockName, const GCodeLocation& location);
    ~GTraceBlock();
    GTraceBlock(const GTraceBlock&) = delete;
    GTraceBlock& operator=(const GTraceBlock&) = delete;

private:
    GBuffer fCategory;
    GBuffer fBlockName;
    GCodeLocation fLocation;
};
