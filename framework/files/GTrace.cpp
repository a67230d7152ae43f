/*
 * Implements the trace log. One global GTrace, set through SetInstance, decides for each category
 * whether a line is written, and writes it to a ".tra" file in a private debug folder.
 * Construction reads the ".tpr" settings file (a Defaults group plus one group per category) into
 * flag fields and a category table. A category's last two letters pick which kind of defaults it
 * inherits. Trace guards against re-entry with an entry count, TraceSelf formats the line, and
 * GetStream opens the output lazily, falling back to numbered file names. GTraceLock and
 * GTraceBlock are scoped helpers over the current instance.
 */
#include "GTrace.h"

#include "GDateTime.h"
#include "GDictBufferReader.h"
#include "GException.h"
#include "GFileOutStream.h"
#include "GFileSystem.h"
#include "GInStream.h"
#include "GOutStream.h"
#include "GPlatformEncoding.h"
#include "GLockByFile.h"
#include "GPrefFileModule.h"
#include "PMacFileSystemImp.h"
#include "PSystem.h"
#include "PUNIXFileSystemImp.h"

#include <cstring>

GTrace* GTrace::sInstance = nullptr;

namespace {

// The highest number of a numbered output name; one open per number.
constexpr int cMaxOpenAttempts = 11;

const GBuffer& AssertCategory()
{
    // Ends in "AS", so asserts follow the assert kind's defaults unless the settings name this
    // category.
    static const GBuffer sCategory("AssertAS");
    return sCategory;
}

GBuffer PlatformBytes(const GString& text)
{
    GBuffer bytes;
    const GPlatformEncoding* platform = GPlatformEncoding::GetInstance();
    // Without a platform encoding the result is empty, and SetDefaultBuffer then keeps the old
    // value.
    if (platform != nullptr)
        text.GetBuffer(bytes, platform);
    return bytes;
}

} // namespace

// ---- Construction ----

GTrace::GTrace()
{
    SetDefaults();
    try {
        GPathName folder;
        GFileSystem::GetDebugFolder(folder);
        Initialize(folder, GFileSystem::GetSpecialPath(-6).GetLeafWithoutExtension());
    } catch (...) {
        // No debug folder or no executable path: the log stays off.
        fOutputFailed = true;
    }
}

GTrace::GTrace(const GAutoPtr<GOutStream, GDeletePtr>& output)
    : GTrace()
{
    // Clearing fOutputFailed undoes a failed folder lookup in the default constructor, so
    // GetStream will try to open a file if the given stream is null.
    fOutput = output;
    fOutputFailed = false;
}

GTrace::GTrace(const GPathName& folder, const GString& name, const GAutoPtr<GOutStream, GDeletePtr>& output)
{
    SetDefaults();
    Initialize(folder, name);
    fOutput = output;
}

GTrace::~GTrace() = default;

void GTrace::SetDefaults()
{
    // The true and false words are upper case because SetDefaultBool upper-cases a setting before
    // comparing it. With no settings file every flag below is off, so nothing is logged.
    fOneString = "1";
    fZeroString = "0";
    fTrueString = "TRUE";
    fFalseString = "FALSE";
    fLog = false;
    fLogAssert = false;
    fLogDetail = false;
    fAlertOnLog = false;
    fAlertOnAssert = false;
    fAlertOnDetail = false;
    fAlwaysUseNewFile = false;
    fIndent = " ";
    fPrefix = " *** ";
    fLogLocation = true;
    fLogTime = true;
    fIndentLevel = 0;
    fEntryCount = 0;
    fLastLogged = false;
    fOutputFailed = false;
}

void GTrace::Initialize(const GPathName& folder, const GString& name)
{
    fFolder = folder;
    fName = name;
    try {
        // Settings in a folder someone else could have prepared are not ours.
        const GPathName settings = GetSettingsPath();
        // Besides the folder being private, an alias at the settings name is skipped, so only the
        // file lying at the name itself is read.
        if (PUNIXFileSystemImp::IsPrivateFolder(fFolder) && GFileSystem::FileExists(settings)
            && !GFileSystem::IsAlias(settings))
            ReadPrefs(settings);
    } catch (...) {
        // An unreadable settings file must not stop the program's start.
        fCategories.RemoveAll();
        // Returns to the state of having no settings file. fFolder and fName are kept because
        // SetDefaults does not touch them.
        SetDefaults();
    }
}

GPathName GTrace::GetSettingsPath() const
{
    GPathName path(fFolder);
    path.Append(fName + GString(".tpr"));
    return path;
}

GPathName GTrace::GetOutputPath() const
{
    GPathName path(fFolder);
    path.Append(fName + GString(".tra"));
    return path;
}

void GTrace::SetInstance(GTrace* trace)
{
    // Setting the current instance again must not delete it.
    if (trace == sInstance)
        return;
    GTrace* previous = sInstance;
    // Cleared before the delete, so the reporters, which check sInstance, do nothing while the old
    // instance is being destroyed.
    sInstance = nullptr;
    delete previous;
    sInstance = trace;

    const GPrefFileModule::ProblemReporter reporter = GPrefFileModule::GetProblemReporter();
    // A reporter is installed only when none is set, and removed only when it is still this
    // class's, so a reporter set elsewhere is left alone.
    if (trace != nullptr && reporter == nullptr)
        GPrefFileModule::SetProblemReporter(&GTrace::ReportPrefProblem);
    else if (trace == nullptr && reporter == &GTrace::ReportPrefProblem)
        GPrefFileModule::SetProblemReporter(nullptr);

    const GLockByFile::FailureReporter lockReporter = GLockByFile::GetFailureReporter();
    if (trace != nullptr && lockReporter == nullptr)
        GLockByFile::SetFailureReporter(&GTrace::ReportLockProblem);
    else if (trace == nullptr && lockReporter == &GTrace::ReportLockProblem)
        GLockByFile::SetFailureReporter(nullptr);
}

void GTrace::ReportLockProblem(const GPathName& lockFile)
{
    if (sInstance == nullptr)
        return;
    try {
        GBuffer text("Lock not released: ");
        text += PlatformBytes(lockFile.GetNativePathString());
        const GCodeLocation location = {__FILE__, __func__, __LINE__};
        sInstance->Trace(GBuffer("LockFileAS"), location, text);
    } catch (...) {
        // Reporting must not add a failure of its own.
    }
}

void GTrace::ReportPrefProblem(const GPathName& path, const GException* problem)
{
    if (sInstance == nullptr)
        return;
    try {
        GBuffer text("Preference file kept: ");
        text += PlatformBytes(path.GetNativePathString());
        text += ": ";
        if (problem != nullptr)
            text += PlatformBytes(problem->GetFullDescription());
        else
            text += "its text is damaged";
        const GCodeLocation location = {__FILE__, __func__, __LINE__};
        sInstance->Trace(GBuffer("PreferencesAS"), location, text);
    } catch (...) {
        // Reporting must not add a failure of its own.
    }
}

// ---- Settings ----

void GTrace::ReadPrefs(const GPathName& path)
{
    // The reader's result is not used: whatever it read applies.
    GDict<GBuffer, GDict<GString, GString>> groups;
    GDictBufferReader<GString, GString> reader(groups, GString("#BEGINPREFS"), GString("#ENDPREFS"));
    reader.ReadDict(path, nullptr);
    ApplyPrefs(groups);
}

void GTrace::ApplyPrefs(GDict<GBuffer, GDict<GString, GString>>& groups)
{
    const GBuffer defaultsName("Defaults");
    // Defaults are applied and then removed, so the loop below sees only category groups and fills
    // their missing keys from the new defaults.
    if (const GDict<GString, GString>* defaults = groups.GetPtr(defaultsName)) {
        SetDefaultBool(*defaults, "Log", fLog);
        SetDefaultBool(*defaults, "LogAssert", fLogAssert);
        SetDefaultBool(*defaults, "LogDetail", fLogDetail);
        SetDefaultBool(*defaults, "AssertOnLog", fAlertOnLog);
        SetDefaultBool(*defaults, "AssertOnAssert", fAlertOnAssert);
        SetDefaultBool(*defaults, "AssertOnDetail", fAlertOnDetail);
        SetDefaultBuffer(*defaults, "Indent", fIndent);
        SetDefaultBuffer(*defaults, "Prefix", fPrefix);
        SetDefaultBool(*defaults, "LogLocation", fLogLocation);
        SetDefaultBool(*defaults, "LogTime", fLogTime);
        SetDefaultBool(*defaults, "AlwaysUseNewFile", fAlwaysUseNewFile);
        groups.Remove(defaultsName);
    }
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        bool log = false;
        bool alert = false;
        // Each category starts from its kind's defaults. For example, a group "FontDE" with no Log
        // key gets fLogDetail.
        GetKindDefaults(it.Key(), log, alert);
        SetDefaultBool(it.Value(), "Log", log);
        SetDefaultBool(it.Value(), "Assert", alert);
        // Stored as bits: log true with alert false gives cLogFlag alone.
        fCategories.Put(it.Key(), (log ? cLogFlag : 0) | (alert ? cAlertFlag : 0));
    }
}

void GTrace::SetDefaultBool(const GDict<GString, GString>& group, const char* key, bool& value) const
{
    const GString* text = group.GetPtr(GString(key));
    // A missing or empty value leaves the current one, and so does any value other than TRUE,
    // FALSE, 1 or 0 in any case (for example "yes").
    if (text == nullptr || text->IsEmpty())
        return;
    GString upper(*text);
    upper.ToUpper();
    if (upper == fTrueString || upper == fOneString)
        value = true;
    else if (upper == fFalseString || upper == fZeroString)
        value = false;
}

void GTrace::SetDefaultBuffer(const GDict<GString, GString>& group, const char* key, GBuffer& value) const
{
    const GString* text = group.GetPtr(GString(key));
    if (text == nullptr || text->IsEmpty())
        return;
    const GBuffer bytes = PlatformBytes(*text);
    if (!bytes.IsEmpty())
        value = bytes;
}

// ---- Categories ----

int GTrace::GetCatType(const GBuffer& category)
{
    const int length = category.GetLength();
    // The kind comes from the last two bytes, compared case-sensitively: "LockFileAS" is an assert
    // category, "Fontas" a normal one. Names shorter than two bytes are normal.
    if (length < 2)
        return cNormalCategory;
    const unsigned char* end = category.GetBytes() + length - 2;
    if (end[0] == 'A' && end[1] == 'S')
        return cAssertCategory;
    if (end[0] == 'D' && end[1] == 'E')
        return cDetailCategory;
    return cNormalCategory;
}

void GTrace::GetKindDefaults(const GBuffer& category, bool& log, bool& alert) const
{
    switch (GetCatType(category)) {
    case cAssertCategory:
        log = fLogAssert;
        alert = fAlertOnAssert;
        break;
    case cDetailCategory:
        log = fLogDetail;
        alert = fAlertOnDetail;
        break;
    default:
        log = fLog;
        alert = fAlertOnLog;
        break;
    }
}

bool GTrace::GetNeedsLogging(const GBuffer& category) const
{
    int flags = 0;
    // A category named in the settings uses its stored flags; any other falls back to its kind's
    // defaults.
    if (fCategories.Get(category, flags))
        return (flags & cLogFlag) != 0;
    bool log = false;
    bool alert = false;
    GetKindDefaults(category, log, alert);
    return log;
}

bool GTrace::GetAlertOnLog(const GBuffer& category) const
{
    int flags = 0;
    if (fCategories.Get(category, flags))
        return (flags & cAlertFlag) != 0;
    bool log = false;
    bool alert = false;
    GetKindDefaults(category, log, alert);
    return alert;
}

// ---- Writing ----

bool GTrace::Enter()
{
    // True only for the outermost entry. Nested entries still count, and each Leave undoes one.
    return fEntryCount++ == 0;
}

void GTrace::Leave()
{
    // Never goes below zero, so an unmatched Leave cannot make a later Enter look nested.
    if (fEntryCount > 0)
        --fEntryCount;
}

void GTrace::GetBufferFromData(const GBuffer& data, GBuffer& out)
{
    out = data;
}

void GTrace::GetBufferFromData(const char* data, GBuffer& out)
{
    if (data == nullptr)
        out = GBuffer();
    else
        out.Set(reinterpret_cast<const unsigned char*>(data), static_cast<int>(std::strlen(data)));
}

template <class T> void GTrace::Trace(const GBuffer& category, const GCodeLocation& location, const T& data)
{
    // Only the outermost call writes. A trace caused by tracing itself, or made under a
    // GTraceLock, is dropped, while the count still rises and falls.
    const bool outermost = Enter();
    if (outermost) {
        try {
            GBuffer bytes;
            GetBufferFromData(data, bytes);
            // Records whether this line was written, so TraceStreamData adds stream bytes only
            // after a written line.
            fLastLogged = GetNeedsLogging(category);
            if (fLastLogged)
                TraceSelf(category, location, bytes);
        } catch (...) {
            // A failing trace must never disturb the code that traces.
            fLastLogged = false;
        }
    }
    Leave();
}

// Trace's body lives in this file, so these are the only data types it can be called with from
// elsewhere.
template void GTrace::Trace<const char*>(const GBuffer&, const GCodeLocation&, const char* const&);
template void GTrace::Trace<GBuffer>(const GBuffer&, const GCodeLocation&, const GBuffer&);

void GTrace::TraceAssert(const char* text, const GCodeLocation& location)
{
    if (sInstance != nullptr)
        sInstance->Trace(AssertCategory(), location, text);
}

void GTrace::ShowAssert(const char* /*text*/, const GCodeLocation& /*location*/)
{
}

void GTrace::ComposeLocation(const GCodeLocation& location, GBuffer& out)
{
    out = GBuffer();
    if (location.fFileName != nullptr) {
        const char* name = location.fFileName;
        const unsigned short separator = PSystem::GetPathSeparator();
        // Keeps only what follows the last path separator; with '/' as the separator,
        // "src/a/B.cpp" gives "B.cpp".
        for (const char* p = location.fFileName; *p != '\0'; ++p) {
            if (static_cast<unsigned char>(*p) == separator)
                name = p + 1;
        }
        out.AppendByteArray(
            reinterpret_cast<const unsigned char*>(name), static_cast<int>(std::strlen(name)));
    }
    // The colon and the line part are written even when there is no file name.
    out += ":";
    out += GBuffer(static_cast<int>(location.fLineNumber));
    if (location.fFunctionName != nullptr) {
        out += "@";
        out += location.fFunctionName;
    }
}

void GTrace::TraceSelf(const GBuffer& category, const GCodeLocation& location, const GBuffer& data)
{
    GOutStream* stream = GetStream();
    GBuffer line;
    // Each entry starts with a line feed, so the last entry in the file has no line end after it.
    line += static_cast<unsigned char>('\n');
    for (int i = 0; i < fIndentLevel; ++i)
        line += fIndent;
    line += fPrefix;
    line += category;
    line += " ";
    if (fLogLocation) {
        GBuffer where;
        ComposeLocation(location, where);
        line += where;
        line += " ";
    }
    if (fLogTime) {
        GString time;
        GDateTime(true).GetTimeAsString(time, false);
        line += PlatformBytes(time);
        line += " ";
    }
    line += data;
    // GetStream may throw; Trace catches the exception and counts the line as not logged.
    stream->Write(line);
    // Flushed on every line, so the file holds each entry as soon as it is traced.
    stream->Flush();
}

void GTrace::TraceStreamData(GInStream* stream, int n)
{
    // Runs only right after a written line and outside any trace. It checks fOutput rather than
    // calling GetStream, so it never opens a file itself.
    if (!fLastLogged || fEntryCount != 0 || stream == nullptr || n <= 0 || fOutput.IsNull())
        return;
    Enter();
    try {
        // Some streams cannot be cloned: then there is nothing to show.
        GAutoPtr<GInStream, GDeletePtr> clone(stream->CreateClone());
        if (!clone.IsNull()) {
            GBuffer bytes;
            GBuffer block;
            while (bytes.GetLength() < n) {
                // Reading from a clone leaves the caller's stream at its position. A read may
                // return fewer bytes than asked, so the loop runs until n bytes arrive or a read
                // yields nothing.
                const int count = clone->Read(block, n - bytes.GetLength());
                if (count <= 0)
                    break;
                bytes += block;
            }
            if (!bytes.IsEmpty()) {
                fOutput->Write(bytes);
                fOutput->Flush();
            }
        }
    } catch (...) {
        // Trace output is best effort.
    }
    Leave();
}

GOutStream* GTrace::GetStream()
{
    if (fOutput.IsNull()) {
        // After one failed open, every later trace fails at once instead of trying the file system
        // again.
        if (fOutputFailed)
            throw GSimpleException(PMacFileSystemImp::cAccessDeniedExceptionID);
        try {
            fOutput.Reset(OpenOutput());
        } catch (...) {
            fOutputFailed = true;
            // Rethrown, so Trace drops the line.
            throw;
        }
    }
    return fOutput.Get();
}

namespace {

// A file another process holds, or one that cannot even be asked (a broken
// link), is not for the log.
bool IsBusy(const GPathName& path)
{
    try {
        return GFileSystem::FileInUse(path);
    } catch (const GException&) {
        return true;
    }
}

GOutStream* OpenOutputFile(const GPathName& path)
{
    // Never through a link: whatever lies at the name is opened itself.
    const int mode = PUNIXFileImp::cOpenWrite | PUNIXFileImp::cOpenCreate | PUNIXFileImp::cOpenTruncate
        | PUNIXFileImp::cOpenNoFollow;
    GAutoPtr<GFileOutStream::FileType, GDeletePtr> file(new GFileOutStream::FileType(path, false));
    // Opened here with the no-follow mode unless the file is already open after construction.
    if (!file->GetIsOpen())
        file->OpenFile(mode);
    return new GFileOutStream(file);
}

} // namespace

GOutStream* GTrace::OpenOutput()
{
    // The folder may lie in the shared temporary folder: only one of our
    // own that nobody else can write to will do.
    GFileSystem::CreateFolder(fFolder);
    if (!PUNIXFileSystemImp::IsPrivateFolder(fFolder))
        throw GSimpleException(PMacFileSystemImp::cAccessDeniedExceptionID);

    GPathName path = GetOutputPath();
    int attempt = 0;
    bool openFailed = false;
    for (;;) {
        // The plain name is used unless it exists and an open has failed, a new file is always
        // wanted, or it is busy. Then numbered names "<name> (0).tra", "<name> (1).tra" and so on
        // are tried, stepping past busy ones.
        while (GFileSystem::FileExists(path) && (openFailed || fAlwaysUseNewFile || IsBusy(path))) {
            path = fFolder;
            path.Append(fName + GString(" (") + GString(attempt) + GString(").tra"));
            // An existing numbered file that is not busy is reused and truncated by the open.
            if (GFileSystem::FileExists(path) && IsBusy(path))
                ++attempt;
            else
                break;
        }
        try {
            return OpenOutputFile(path);
        } catch (const GException&) {
            // Each failed open counts one attempt; once the count reaches cMaxOpenAttempts, the
            // last failure is passed on.
            if (attempt >= cMaxOpenAttempts)
                throw;
            openFailed = true;
            ++attempt;
        }
    }
}

// ---- Companions ----

GTraceLock::GTraceLock()
    : fTrace(GTrace::GetInstance())
    , fOutermost(false)
{
    // While a lock lives the entry count stays above zero, so every Trace in its scope writes
    // nothing.
    if (fTrace != nullptr)
        fOutermost = fTrace->Enter();
}

GTraceLock::~GTraceLock()
{
    // Leaves only when the same instance is still current; a replaced instance's count is no
    // longer this lock's to undo.
    if (fTrace != nullptr && fTrace == GTrace::GetInstance())
        fTrace->Leave();
}

GTraceBlock::GTraceBlock(const GBuffer& category, const GBuffer& blockName, const GCodeLocation& location)
    : fCategory(category)
    , fBlockName(blockName)
    , fLocation(location)
{
    if (GTrace* trace = GTrace::GetInstance()) {
        try {
            trace->Trace(fCategory, fLocation, GBuffer("Starting:") + fBlockName);
        } catch (...) {
        }
        // Raised even when the starting line failed, so the destructor's decrement stays paired
        // with it.
        trace->IncrementIndent();
    }
}

GTraceBlock::~GTraceBlock()
{
    if (GTrace* trace = GTrace::GetInstance()) {
        // Lowered before the ending line, so that line lines up with the starting one.
        trace->DecrementIndent();
        try {
            trace->Trace(fCategory, fLocation, GBuffer("Ending:") + fBlockName);
        } catch (...) {
        }
    }
}
