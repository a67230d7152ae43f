/*
 * Implements the framework's exception classes and holds their English message table. Each
 * exception stores a message id and, when a GExceptionLocation is active on the constructing
 * thread, a heap copy of the innermost location's description. Copies duplicate that text or drop
 * it, but never throw for it. While a location is captured, a process-wide new handler is swapped
 * in under a mutex and counted per thread, so running out of memory aborts only the capture. An
 * exception made during a capture skips capturing. Descriptions are built on demand from the id;
 * the full form puts the location and ": " in front.
 */
#include "GException.h"

#include "GExceptionLocation.h"
#include "GLngString.h"
#include "GString.h"
#include "GStringPoolSupport.h"

#include <atomic>
#include <mutex>

namespace {

// Ends a location capture that runs out of memory.
struct CaptureFailed { };

// Captures running on this thread.
thread_local int tCaptureDepth = 0;

// The new handler is process-wide: it is installed by the first of the
// captures running at the same time and put back by the last, and an
// allocation failing on a thread that is not capturing gets the handler that
// was in place before.
std::mutex sHandlerMutex;
// Number of captures running on all threads, guarded by sHandlerMutex: the step from 0 to 1
// installs CaptureNewHandler and the step from 1 to 0 restores the saved handler.
int sCaptureCount = 0;
// Atomic because CaptureNewHandler reads it from any thread, without the mutex, while an
// allocation is failing; it is written only under the mutex.
std::atomic<std::new_handler> sOuterHandler {nullptr};

// Called by operator new each time an allocation fails while this handler is installed. On a
// capturing thread it throws CaptureFailed, which the catch in CaptureLocation swallows. On other
// threads it defers to the handler saved at install time; with none saved it throws
// std::bad_alloc, as operator new would with no handler. If the outer handler returns, operator
// new retries the allocation and may call this again.
void CaptureNewHandler()
{
    // The depth is thread-local, so a capture on one thread does not change how allocations on
    // other threads fail.
    if (tCaptureDepth > 0)
        throw CaptureFailed();
    const std::new_handler outer = sOuterHandler.load();
    if (outer == nullptr)
        throw std::bad_alloc();
    outer();
}

// Scoped guard for one capture; it is not copyable, so each increment of both counters is undone
// exactly once.
class CaptureScope {
public:
    CaptureScope()
    {
        std::lock_guard<std::mutex> lock(sHandlerMutex);
        // Example: captures start on threads A then B. A takes the count from 0 to 1, installs the
        // handler and saves the old one. B takes it from 1 to 2 and installs nothing. Only the
        // destructor that brings the count back to 0 restores the saved handler.
        if (sCaptureCount++ == 0)
            sOuterHandler.store(std::set_new_handler(&CaptureNewHandler));
        // Raised only after the lock succeeds, so a throwing lock leaves both counters untouched
        // and the destructor never runs.
        ++tCaptureDepth;
    }
    ~CaptureScope()
    {
        // Dropped before taking the lock, so the thread stops counting as capturing even if
        // locking fails.
        --tCaptureDepth;
        // Locking may throw std::system_error, and a destructor must not throw; on such a failure
        // the handler stays installed.
        try {
            std::lock_guard<std::mutex> lock(sHandlerMutex);
            // A handler installed meanwhile by someone else stays.
            if (--sCaptureCount == 0 && std::get_new_handler() == &CaptureNewHandler)
                std::set_new_handler(sOuterHandler.load());
        } catch (...) {
        }
    }
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;
};

// The messages of the framework's failures, in English.
const GStringPoolDataStruct cMessages[] = {
    {2450, "General Exception"},
    {2451, "Out of memory"},
    {2452, "Invalid data to decode"},
    {2453, "Unexpected end of data"},
    {2454, "Could not read data from file"},
    {2455, "Problem using the ZLib compression library"},
    {2456, "A critical failure occurred in the JPEG library"},
    {2457, "Wrong or unknown PNG filter tag during decoding of an image"},
    {2458, "A critical failure occurred in the TIFF library"},
    {2459, "Action has been canceled"},
    {2460, "Could not open file to stream to"},
    {2461, "A critical failure occurred in the Jasper library"},
    {2462, "Invalid data to encode"},
    {2463, "Incorrect key length for AES encryption or decryption"},
    {2464, "Could not write data to file"},
    {40000, "File directory full"},
    {40001, "Disk or volume full"},
    {40002, "Volume not found"},
    {40003, "I/O error"},
    {40004, "Bad file name or volume name"},
    {40005, "File not open"},
    {40006, "Logical end-of-file reached"},
    {40007, "Attempt to position mark before the start of the file"},
    {40008, "Memory full (open) or file won't fit (load)"},
    {40009, "Too many files open"},
    {40010, "File or directory not found or incomplete path name"},
    {40011, "Volume is locked through hardware"},
    {40012, "File is locked"},
    {40013, "Volume is locked through software"},
    {40014, "Directory is not empty (or: One or more files are open or File is busy )"},
    {40015,
        "Duplicate file name and version / Destination file already exists / File found "
        "instead of folder"},
    {40016, "File already open for writing"},
    {40017, "Invalid value passed a parameter"},
    {40018, "Invalid reference number"},
    {40019, "Volume is offline"},
    {40020, "Attempt to open locked file for writing, permissions error"},
    {40021, "No such drive"},
    {40022, "Not a Macintosh disk"},
    {40023, "Problem during rename"},
    {40024, "read/write permission doesn't allow writing"},
    {40025, "Directory not found or incomplete pathname"},
    {40026, "Attempt to move"},
    {40027, "Volume does not support Desktop manager. Not an HFS volume."},
    {40028, "non-hardware internal file system error"},
    {40029, "The disk driver's hardware is no longer attached"},
    {40030, "File ID not Found"},
    {40031, "File ID already exists"},
    {40032, "Specified file is a directory"},
    {40033, "Files on different volumes"},
    {40034, "Catalog has changed and catalog position may be invalid"},
    {40035, "can't exchange file with itself"},
    {40036, "File's EOF, offset, mark or size is too large"},
    {40037, "File or volume is too large for system"},
    {40038, "An FSRef parameter was invalid"},
    {40039, "A supplied fork name was invalid (i.e., was syntactically illegal for the given volume)"},
    {40040, "A non-optional buffer pointer was NULL"},
    {40041,
        "A file reference number does not correspond to a fork opened with the FSOpenFork, "
        "PBOpenForkSync , or PBOpenForkAsync functions"},
    {40042, "A FSCatalogInfoBitmap or FSVolumeInfoBitmap has one or more reserved or undefined bits set"},
    {40043, "A FSCatalogInfo pointer is NULL"},
    {40044,
        "A parameter was expected to identify a folder, but it identified some other kind of "
        "object (e.g. a file) instead."},
    {40045,
        "An attempt to specify a fork of a given file or directory, but that particular fork "
        "does not exist"},
    {40046, "A file or fork name was too long"},
    {40047,
        "A required file or fork name parameter was a NULL pointer, or the length of a "
        "filename was zero"},
    {40048, "An attempt to create a fork, but that fork already exists"},
    {40049, "The flags passed to FSOpenIterator are invalid"},
    {40050, "The value of an FSIterator parameter does not correspond to any currently open iterator"},
    {40051, "The iterator flags or container of an FSIterator are not supported by that call"},
    {40052, "An unknown error has occurred"},
    {40053, "The item to be registered is not an application"},
    {40054, "Data of the desired type is not available"},
    {40055, "No application in the Launch Services database matches the input criteria"},
    {40056, "Data is structured improperly"},
    {40057, "A launch of the application is already in progress"},
    {40058,
        "There is a problem communicating with the server process that maintains the Launch "
        "Services database"},
    {40059, "The filename extension to be hidden cannot be hidden"},
    {40060, "Application version not found"},
    {40061, "Package root not found"},
    {40062, "Framework root not found"},
    {40063, "Unique file or folder can't be created"},
    {40064, "User does not have the correct access to the file"},
    {40065, "Destination file already exists"},
    {40066, "Path is not relative"},
    {40067, "Path is not absolute"},
    {40068, "Invalid path"},
    {40069, "Application root not found"},
    {40070, "Bundle reference not found"},
    {40071, "A Win32 Hresult Error has occurred"},
    {40072, "A Win32 Shell Error has occurred"},
    {40073, "A Win32 System Error has occurred"},
    {40074, "A UNIX System Error has occurred"},
    {40075, "Moving %1 to %2"},
    {40076, "Copying %1 to %2"},
    {40077, "Copying permissions from %1 to %2"},
    {40078, "Creating Alias %1 to %2"},
    {40079, "Opening %1 in the application %2"},
    {40090, "URLs are not supported as path names"},
    {40091,
        "Internal error. Files are not locked. Please contact Brevane Support "
        "(https://support.brevane.example)."},
    {40092, "Internal error. Could not lock."},
    {40093, "Internal error. The lock file is still in use."},
    {40094,
        "The application could not open %1 because the file was created by another user. "
        "Please ask your Administrator to change the permissions for this file."},
    {40100, "Application %1 is not opened"},
    {40101, "Could not determine process number for %1"},
    {40102, "Could not build AppleEvent, error code: %1"},
    {40103, "Could not send AppleEvent, error code: %1"},
    {40104, "Could not launch %1, error code: %2"},
    {40105, "Application returned error code: %1"},
    {40106, "Application failed to execute the command"},
    {40150, "Target application was not listening"},
    {40151, "Not all listening applications have received the broadcast"},
    {40152, "Target application was not running"},
    {40153, "The message you tried to send was too large"},
    {40154, "Unknown IPC version"},
    {40155, "The message does not contain any data"},
    {40160, "Not enough space left for the specified write operation"},
    {40161, "Not enough data left to read an object of the specified type"},
    {40162, "The specified shared memory identifier contains invalid characters"},
    {40163, "Unknown error while reading from the shared memory"},
    {40164, "Unknown error while writing to the shared memory"},
    {40165, "Could not open the specified shared memory"},
    {40166, "Could not create the specified shared memory"},
    {40167, "Could not map the specified shared memory"},
    {40168, "The specified shared memory was already created with another file size"},
    {40169, "Could not initialize the shared memory layer"},
    {40170, "Could not resize the shared memory"},
    {40171, "Too many instances to the same shared memory object opened"},
    {40200, "The specified mutex could not be created"},
    {40201, "The specified mutex identifier contains invalid characters"},
    {40202, "Could not lock the mutex"},
    {40203, "Could not unlock the mutex"},
    {40204, "Could not create the mutex (common resources lock)"},
    {40205, "Could not create event"},
    {40206, "Could not set event"},
    {40207, "Could not release event"},
    {40250, "Could not load the specified framework bundle"},
    {40251, "Could not load the specified method"},
    {40252, "Could not load the specified variable"},
    {40253,
        "System error, contact your System Administrator: \"The system lacked the necessary "
        "resources to create another thread, or the system-imposed limit on the total number "
        "of threads in a process would be exceeded.\""},
    {40254,
        "System error, contact your System Administrator: \"Error creating thread: the value "
        "specified by attr is invalid.\""},
    {40255, "System error, contact your System Administrator: \"Error creating thread: permission denied\""},
    {40256, "System error, contact your System Administrator: \"Error creating thread\""},
    {40270, "Random generator already initialised"},
    {40275, "Internal Cocoa file system error"},
    {40276, "Invalid search domain: Only user and local domains are supported"},
    {40277, "Invalid folder type: Cannot determine the path for the specified special folder."},
    {40278, "File does not exist: Failed to query date/time"},
    {40279, "Cannot read file attributes: Permissions not available"},
    {40280,
        "Cannot create the file: Unable to write to location or operation cannot overwrite "
        "existing item"},
    {40281, "Cannot find the file: Read permissions unavailable or the file may not exist"},
};

// Derived from the table itself, so GetMessageTable and Initialize always pass the real row count.
constexpr int cMessageCount = static_cast<int>(sizeof cMessages / sizeof cMessages[0]);
// Stops the build when rows are added or removed without updating this number.
static_assert(cMessageCount == 148, "the framework registers 148 messages");

} // namespace

// Uses the general id and, unlike the id constructor, always tries to capture.
GException::GException()
    : fExceptionID(cGeneralExceptionID)
    , fLocation(nullptr)
{
    CaptureLocation();
}

GException::GException(int32_t id)
    : fExceptionID(id)
    , fLocation(nullptr)
{
    // Out of memory: capturing would allocate.
    if (id != cOutOfMemoryExceptionID)
        CaptureLocation();
}

// Starts with a null location because CopyLocation deletes the current one before storing the
// copy.
GException::GException(const GException& other)
    : fExceptionID(other.fExceptionID)
    , fLocation(nullptr)
{
    CopyLocation(other);
}

GException& GException::operator=(const GException& other)
{
    // A self-assignment would needlessly copy and replace its own location.
    if (this != &other) {
        fExceptionID = other.fExceptionID;
        CopyLocation(other);
    }
    return *this;
}

GException::~GException()
{
    // fLocation is either null or owned by this object; deleting null does nothing.
    delete fLocation;
}

// The innermost location of the calling thread. Making an exception must not
// fail on its own account: whatever goes wrong here leaves the exception
// without location. Memory running out ends the capture (through the private
// handler) instead of setting off the process's low-memory measures, and an
// exception made while a location is described (a path that cannot be
// converted, say) gets no location, so that it cannot recurse.
void GException::CaptureLocation()
{
    // An exception constructed while a location is being described on this thread gets no
    // location, so describing cannot recurse into another capture.
    if (tCaptureDepth > 0)
        return;
    try {
        // The scope sits inside the try block, so its destructor restores the handler before the
        // catch runs, even when CaptureFailed was thrown.
        CaptureScope scope;
        // Empty when the thread has no location scope; an empty description is not stored, so
        // HasLocation stays false.
        GLngString location = GExceptionLocation::GetLngDescription();
        if (!location.IsEmpty())
            fLocation = new GLngString(location);
    } catch (...) {
        // Also covers a failing new GLngString; any exception here, including CaptureFailed,
        // leaves the exception without a location.
        fLocation = nullptr;
    }
}

// A copy that cannot be made leaves the location out rather than throwing
// from a copy, which may be running while an exception is thrown or caught.
void GException::CopyLocation(const GException& other)
{
    // The copy is made before the old location is freed; if copying fails, the result is null, not
    // the old location.
    GLngString* location = nullptr;
    if (other.fLocation != nullptr) {
        try {
            location = new GLngString(*other.fLocation);
        } catch (...) {
            location = nullptr;
        }
    }
    // Deleting null is a no-op, so an object without a location needs no check.
    delete fLocation;
    fLocation = location;
}

int32_t GException::GetExceptionID() const
{
    return fExceptionID;
}

GLngString GException::GetLngDescription() const
{
    // Builds the string from the id alone; the text itself is not fixed here.
    return GLngString(static_cast<int>(fExceptionID));
}

GLngString GException::GetLngFullDescription() const
{
    // Without a location, the full description equals the plain description.
    if (fLocation == nullptr)
        return GetLngDescription();
    // Example: location "C:\data.bin" with id 2454 gives "C:\data.bin: Could not read data from
    // file" in English. GetLngDescription is virtual, so a custom text appears after the ": " in
    // place of the id's text.
    GLngString full(*fLocation);
    full += GLngString(GString(": "));
    full += GetLngDescription();
    return full;
}

GString GException::GetDescription() const
{
    // Both readable forms go through the GLngString versions, so overrides of GetLngDescription
    // also shape GetDescription and GetFullDescription.
    return GetLngDescription().GetReadableString();
}

GString GException::GetFullDescription() const
{
    return GetLngFullDescription().GetReadableString();
}

GLngString GException::GetLngLocation() const
{
    // Returns a copy; the stored location stays owned by the exception.
    return fLocation == nullptr ? GLngString() : *fLocation;
}

void GException::Initialize()
{
    // Registers the whole table under "enUS" with "WinAnsiEncoding".
    GStringPoolSupport::AddStringPoolData(
        GBuffer("enUS"), "WinAnsiEncoding", cMessages, cMessageCount, false);
}

const GStringPoolDataStruct* GException::GetMessageTable(int& count)
{
    // Returns the static table itself; the caller must not free it.
    count = cMessageCount;
    return cMessages;
}

GSimpleException::GSimpleException(int32_t id)
    : GException(id)
{
}

GAbortException::GAbortException()
    : GException(cAbortExceptionID)
{
}

GMemoryException::GMemoryException()
    : GException(cOutOfMemoryExceptionID)
{
}

// A fixed literal, so what() stays noexcept and allocates nothing; it is always the English text,
// whatever the current language.
const char* GMemoryException::what() const noexcept
{
    return "Out of memory";
}

GCustomException::GCustomException(int32_t id)
    : GException(id)
    , fCustomText(nullptr)
{
}

GCustomException::GCustomException(int32_t id, const GString& text)
    : GException(id)
    , fCustomText(new GString(text))
{
}

// As for the location, a text that cannot be copied is left out rather than
// thrown from the copy.
GCustomException::GCustomException(const GCustomException& other)
    : GException(other)
    , fCustomText(nullptr)
{
    // A null source text stays null, so the copy still falls back to the id's text.
    if (other.fCustomText != nullptr) {
        try {
            fCustomText = new GString(*other.fCustomText);
        } catch (...) {
            fCustomText = nullptr;
        }
    }
}

GCustomException& GCustomException::operator=(const GCustomException& other)
{
    if (this == &other)
        return *this;
    // The new text is copied before anything changes. If that copy throws, this object keeps both
    // its old text and its old location.
    GString* text = other.fCustomText == nullptr ? nullptr : new GString(*other.fCustomText);
    GException::operator=(other);
    delete fCustomText;
    fCustomText = text;
    return *this;
}

GCustomException::~GCustomException()
{
    delete fCustomText;
}

GLngString GCustomException::GetLngDescription() const
{
    // Any non-null custom text wins, an empty one included; the id's text is used only when no
    // text was given.
    if (fCustomText != nullptr)
        return GLngString(*fCustomText);
    return GException::GetLngDescription();
}
