/*
 * Gathers platform queries behind static PSystem calls. Initialize sets the path punctuation in
 * sPathSeparators; before it runs, all three separators are 0. Carbon calls for Gestalt and the
 * machine and user names run through SafeMPRemoteCall wrappers, which carry the function, its
 * arguments and a result slot. CoreFoundation objects created here pass through PMacCFHolder or
 * IOHolder so each is released once at scope end. Objects returned to callers follow the
 * CoreFoundation Create rule, so callers release them. Language choice reads the AppleLanguages
 * preference, and running a tool as root goes through the Authorization services.
 */
#include "PSystem.h"

#include "PMacCFHolder.h"
#include "PMacFileSystemImp.h"
#include "PMacXMainThreadCalls.h"

#include "GASCIIEncoding.h"
#include "GEncoding.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GPathName.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

#include <CarbonCore/Gestalt.h>
#include <CarbonCore/Multiprocessing.h>
#include <CarbonCore/UserAndMachineNames.h>
#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOKitLib.h>
#include <IOKit/network/IOEthernetController.h>
#include <IOKit/network/IOEthernetInterface.h>
#include <Security/Security.h>
#include <sys/sysctl.h>

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <vector>

// Volume, extension and path separator, in that order; all 0 until Initialize.
unsigned short PSystem::sPathSeparators[3] = {0, 0, 0};
// Holds whatever SetASCIIBundleIdentifier last stored; empty until then.
GBuffer PSystem::sASCIIBundleIdentifier;

namespace {

// Gestalt answers on the main thread.
OSErr MainThreadGestalt(OSType selector, SInt32* response)
{
    // fResult starts as gestaltUnknownErr and is what this function returns. The response pointer
    // is written by Gestalt on the main thread, so it must stay valid until the call returns.
    MPFunc2Wrapper<OSErr, OSType, SInt32*> call
        = {static_cast<OSErr>(gestaltUnknownErr), &Gestalt, selector, response};
    SafeMPRemoteCall(&MPFunc2Wrapper<OSErr, OSType, SInt32*>::MPCallWrapper, &call);
    return call.fResult;
}

// Releases an I/O registry object when the scope ends.
class IOHolder {
public:
    IOHolder() = default;
    explicit IOHolder(io_object_t object)
        : fObject(object)
    {
    }
    ~IOHolder()
    {
        if (fObject != IO_OBJECT_NULL)
            IOObjectRelease(fObject);
    }
    // Copying is disabled so that each registry object is released exactly once.
    IOHolder(const IOHolder&) = delete;
    IOHolder& operator=(const IOHolder&) = delete;

    io_object_t Get() const { return fObject; }
    // Hands the slot to a registry call that fills it. The shown code uses it only on fresh
    // holders, so nothing is overwritten.
    io_object_t* Out() { return &fObject; }

private:
    io_object_t fObject = IO_OBJECT_NULL;
};

// The language list "AppleLanguages" of the current application, or of the
// user for all applications.
CFTypeRef CopyLanguageList(bool currentApplication)
{
    // The application's own value, or the value for the current user across applications and
    // hosts. Either copy is owned by the caller.
    if (currentApplication)
        return CFPreferencesCopyAppValue(CFSTR("AppleLanguages"), kCFPreferencesCurrentApplication);
    return CFPreferencesCopyValue(CFSTR("AppleLanguages"), kCFPreferencesAnyApplication,
        kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
}

CFIndex LanguageCount(CFTypeRef list)
{
    // A missing list or a value that is not an array counts as empty, so callers check only the
    // count.
    if (!list || CFGetTypeID(list) != CFArrayGetTypeID())
        return 0;
    return CFArrayGetCount(static_cast<CFArrayRef>(list));
}

// An entry of a language list; null when it is missing or not a string.
CFStringRef LanguageAt(CFTypeRef list, CFIndex index)
{
    // The index must be below LanguageCount of the same list.
    const void* value = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(list), index);
    if (!value || CFGetTypeID(value) != CFStringGetTypeID())
        return nullptr;
    return static_cast<CFStringRef>(value);
}

// A language entry lower-cased and in ASCII, as the choice of a language
// compares it.
GBuffer LowerASCII(CFStringRef entry)
{
    // For example, "zh-Hans" becomes the bytes "zh-hans", the form Matches compares against.
    GString text = PSystem::GetGStringFromCFStringRef(entry);
    text.ToLower();
    GBuffer ascii;
    text.GetBuffer(ascii, GASCIIEncoding::GetInstance());
    return ascii;
}

bool StartsWith(const GBuffer& bytes, const char* prefix)
{
    const unsigned char* data = bytes.GetBytes();
    int i = 0;
    // The buffer need not be NUL-terminated: a prefix longer than the buffer gives false.
    for (; prefix[i] != '\0'; ++i) {
        if (i >= bytes.GetLength() || data[i] != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

bool FirstTwoEqual(const GBuffer& a, const GBuffer& b)
{
    return a.GetLength() >= 2 && b.GetLength() >= 2 && a.GetBytes()[0] == b.GetBytes()[0]
        && a.GetBytes()[1] == b.GetBytes()[1];
}

bool Matches(const GBuffer& entry, const GBuffer& candidate)
{
    // The two Chinese script entries map to region codes. All other entries match on their first
    // two bytes, so "en-gb" matches the candidate "enUS". Candidates are compared byte for byte as
    // given.
    if (entry == GBuffer("zh-hans") && candidate == GBuffer("zhCN"))
        return true;
    if (entry == GBuffer("zh-hant") && candidate == GBuffer("zhTW"))
        return true;
    return FirstTwoEqual(entry, candidate);
}

// 64-bit arithmetic throughout: a count of milliseconds times 1,000,000 does
// not fit into 32 bits.
void SleepNanoseconds(int64_t nanoseconds)
{
    // Zero or negative durations return at once.
    if (nanoseconds <= 0)
        return;
    struct timespec remaining;
    remaining.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    remaining.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    // nanosleep writes the unslept time into remaining, so after a signal only the rest is slept
    // again.
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) { }
}

// A path of a CoreFoundation URL in the given style, read back into the
// buffer the conversions have always used; empty when it does not fit.
GString PathOfURL(CFURLRef url, CFURLPathStyle style)
{
    if (!url)
        return GString();
    PMacCFHolder<CFStringRef> path(CFURLCopyFileSystemPath(url, style));
    char buffer[1024];
    // The buffer holds 1023 bytes plus the terminator; a longer path gives an empty string.
    if (!path || !CFStringGetCString(path.Get(), buffer, sizeof buffer, kCFStringEncodingUTF8))
        return GString();
    return GString(buffer, GUTF8Encoding::GetInstance());
}

// The text as NUL-terminated ASCII, when every character converts exactly: a
// lossy conversion would name another file, or another argument, than the
// caller's.
bool ExactASCII(const GString& text, GBuffer& out)
{
    if (text.GetBuffer(out, GASCIIEncoding::GetInstance()) != GEncoding::cConversionExact)
        return false;
    // An embedded NUL would cut the C string short, so text containing one is refused.
    return out.FindFirstOccurrence(static_cast<unsigned char>(0)) < 0;
}

// Starts the tool with an authorization that holds the administrator right.
bool ExecuteWithPrivileges(
    AuthorizationRef authorization, const GPathName& tool, const GTable<GString>& arguments)
{
    GBuffer path;
    // An empty tool path is refused too.
    if (!ExactASCII(tool.GetNativePathString(), path) || path.IsEmpty())
        return false;
    std::vector<GBuffer> texts(static_cast<size_t>(arguments.GetCount()));
    for (int i = 0; i < arguments.GetCount(); ++i) {
        if (!ExactASCII(arguments[i], texts[static_cast<size_t>(i)]))
            return false;
    }
    // The argv pointers point into texts, which lives until the function returns, past the call
    // that reads them.
    std::vector<char*> argv;
    for (GBuffer& text : texts)
        argv.push_back(reinterpret_cast<char*>(text.GetWritePtr()));
    // The argument list must end with a null pointer.
    argv.push_back(nullptr);
    return AuthorizationExecuteWithPrivileges(authorization, reinterpret_cast<const char*>(path.GetPtr()),
               kAuthorizationFlagDefaults, argv.data(), nullptr)
        == errAuthorizationSuccess;
}

} // namespace

// ---- Start and stop ----

bool PSystem::Initialize()
{
    // The volume and path separators are both ':' and the extension separator is '.'.
    sPathSeparators[0] = ':';
    sPathSeparators[1] = '.';
    sPathSeparators[2] = ':';
    return true;
}

void PSystem::Finalize()
{
}

// ---- Punctuation and byte order ----

void PSystem::GetLineEndingConventions(bool& needsCR, bool& needsLF)
{
    needsCR = GetLineEndingNeedsCR();
    needsLF = GetLineEndingNeedsLF();
}

// Lines end in CR alone.
bool PSystem::GetLineEndingNeedsCR()
{
    return true;
}

bool PSystem::GetLineEndingNeedsLF()
{
    return false;
}

int PSystem::GetPlatformCode()
{
    return cPlatformMacOS;
}

// Decided at compile time from the compiler's byte-order macros; without them, little-endian is
// assumed.
int PSystem::GetMachineByteOrder()
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return cBigEndian;
#else
    return cLittleEndian;
#endif
}

unsigned short PSystem::GetVolumeSeparator()
{
    return sPathSeparators[0];
}

unsigned short PSystem::GetExtensionSeparator()
{
    return sPathSeparators[1];
}

unsigned short PSystem::GetPathSeparator()
{
    return sPathSeparators[2];
}

int PSystem::IsPathSeparator(unsigned short c)
{
    // The volume separator is checked first, so while it equals the path separator, ':' gives 1
    // and 2 is never returned. Before Initialize, a 0 unit gives 1.
    if (c == sPathSeparators[0])
        return 1;
    if (c == sPathSeparators[2])
        return 2;
    return 0;
}

// ---- Release, processors, sleeps ----

int32_t PSystem::GetOSCodeForRelease(int32_t major, int32_t minor)
{
    // 10.2 to 10.16; 6001 and 6002 never occur.
    static const int32_t cTenCodes[15]
        = {6003, 6004, 6005, 6006, 6007, 6008, 6009, 6010, 6011, 6012, 6013, 6014, 6015, 6016, 7001};
    // For 10.x with x from 2 to 16, the value is table entry x-2: 10.2 gives 6003, 10.14 gives
    // 6015 and 10.16 gives 7001. Any other 10.x gives 6000. Release 11.0 gives 7001 and any other
    // 11.x gives 7000. Every other major gives 0.
    if (major == 10) {
        if (minor >= 2 && minor <= 16)
            return cTenCodes[minor - 2];
        return 6000;
    }
    if (major == 11)
        return minor == 0 ? 7001 : 7000;
    return 0;
}

int32_t PSystem::GetOSCode()
{
    // One value for all threads; concurrent first calls compute the same one.
    static std::atomic<int32_t> sOSCode {0};
    // Relaxed ordering is enough: the cache is one integer, and threads that race store the same
    // value.
    int32_t code = sOSCode.load(std::memory_order_relaxed);
    if (code != 0)
        return code;
    SInt32 major = 0;
    SInt32 minor = 0;
    if (MainThreadGestalt(gestaltSystemVersionMajor, &major) != noErr)
        return 0;
    // The minor number is asked only where the mapping uses it; for other majors it stays 0.
    if ((major == 10 || major == 11) && MainThreadGestalt(gestaltSystemVersionMinor, &minor) != noErr)
        return 0;
    // For example, major 12 maps to 0, which is not cached, so every call asks Gestalt again.
    code = GetOSCodeForRelease(major, minor);
    // 0 is not kept: a later call asks again.
    if (code != 0)
        sOSCode.store(code, std::memory_order_relaxed);
    return code;
}

int PSystem::GetNumberOfProcessors()
{
    const ItemCount count = MPProcessors();
    // Clamped so a count above INT_MAX still fits the int result.
    return count > static_cast<ItemCount>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

GString PSystem::GetProcessorName()
{
    char brand[256] = {};
    size_t size = sizeof brand;
    if (sysctlbyname("machdep.cpu.brand_string", brand, &size, nullptr, 0) != 0)
        return GString();
    // Forces a terminator in case the name filled the whole buffer.
    brand[sizeof brand - 1] = '\0';
    // The bytes as they are, read as ASCII.
    return GString(brand);
}

void PSystem::Sleep(int seconds)
{
    // Three seconds are 3000000000 ns, beyond 32 bits, so the product is taken in 64 bits.
    SleepNanoseconds(int64_t(seconds) * 1000000000);
}

void PSystem::MilliSleep(int milliseconds)
{
    SleepNanoseconds(int64_t(milliseconds) * 1000000);
}

// ---- Hardware addresses ----

bool PSystem::GetEtherAddress(GTable<GBuffer>& out)
{
    // Cleared first, so any early failure leaves the table empty.
    out.RemoveAll();
    mach_port_t mainPort = MACH_PORT_NULL;
    if (IOMasterPort(MACH_PORT_NULL, &mainPort) != KERN_SUCCESS)
        return false;
    CFMutableDictionaryRef matching = IOServiceMatching(kIOEthernetInterfaceClass);
    if (!matching)
        return false;
    // Takes over the matching dictionary.
    IOHolder interfaces;
    if (IOServiceGetMatchingServices(mainPort, matching, interfaces.Out()) != KERN_SUCCESS)
        return false;
    for (;;) {
        // The holders are declared inside the loop, so each object is released at the end of its
        // iteration, including on continue.
        IOHolder interface(IOIteratorNext(interfaces.Get()));
        if (interface.Get() == IO_OBJECT_NULL)
            break;
        IOHolder controller;
        // Two steps up the service plane: interface to controller, then controller to device. The
        // MAC address is read from the controller and the built-in flag from the device.
        if (IORegistryEntryGetParentEntry(interface.Get(), kIOServicePlane, controller.Out()) != KERN_SUCCESS)
            continue;
        IOHolder device;
        if (IORegistryEntryGetParentEntry(controller.Get(), kIOServicePlane, device.Out()) != KERN_SUCCESS)
            continue;
        PMacCFHolder<CFTypeRef> builtIn(
            IORegistryEntryCreateCFProperty(device.Get(), CFSTR("built-in"), nullptr, 0));
        // Only the presence of "built-in" is tested, not its value, so external adapters are
        // skipped.
        if (!builtIn)
            continue;
        PMacCFHolder<CFTypeRef> address(
            IORegistryEntryCreateCFProperty(controller.Get(), CFSTR(kIOMACAddress), nullptr, 0));
        if (!address || CFGetTypeID(address.Get()) != CFDataGetTypeID())
            continue;
        CFDataRef data = static_cast<CFDataRef>(address.Get());
        // Data shorter than an Ethernet address is skipped; longer data is cut to its first six
        // bytes.
        if (CFDataGetLength(data) < kIOEthernetAddressSize)
            continue;
        out.AddItem(GBuffer(CFDataGetBytePtr(data), kIOEthernetAddressSize));
    }
    // True only when at least one built-in address was found.
    return out.GetCount() > 0;
}

bool PSystem::GetEtherAddress(GTable<GString>& out)
{
    out.RemoveAll();
    GTable<GBuffer> addresses;
    const bool found = GetEtherAddress(addresses);
    for (const GBuffer& address : addresses) {
        const unsigned char* b = address.GetBytes();
        char text[32];
        // Each six-byte address is written as six two-digit lowercase hex fields separated by
        // colons, followed by the literal character N.
        std::snprintf(
            text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02xN", b[0], b[1], b[2], b[3], b[4], b[5]);
        out.AddItem(GString(text));
    }
    // Mirrors the buffer overload's result; out holds one string per address found.
    return found;
}

// ---- Names of the machine and the user ----

bool PSystem::GetNetworkName(GString& out)
{
    // The names are read on the main thread.
    MPFunc0Wrapper<CFStringRef> call = {nullptr, &CSCopyMachineName};
    SafeMPRemoteCall(&MPFunc0Wrapper<CFStringRef>::MPCallWrapper, &call);
    // The holder takes over the copied name and releases it.
    PMacCFHolder<CFStringRef> name(call.fResult);
    if (!name)
        return false;
    out = GetGStringFromCFStringRef(name.Get());
    return true;
}

bool PSystem::GetLogonName(GString& out)
{
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1 when it has no suggestion; 1024 bytes are used then.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    struct passwd record;
    struct passwd* found = nullptr;
    for (;;) {
        // Judged by the result alone, never by errno: a lookup that succeeds
        // may leave errno set (probing the name services).
        const int error = ::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer was too small. It is doubled (1024, 2048, …) until it reaches 1
        // MiB, after which ERANGE is treated as failure.
        if (error == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A null result with no error means the user id has no password entry.
        if (error != 0 || !found || !found->pw_name)
            return false;
        break;
    }
    out = GString(found->pw_name, GUTF8Encoding::GetInstance());
    return true;
}

bool PSystem::GetDisplayName(GString& out)
{
    MPFunc1Wrapper<CFStringRef, Boolean> call = {nullptr, &CSCopyUserName, false};
    SafeMPRemoteCall(&MPFunc1Wrapper<CFStringRef, Boolean>::MPCallWrapper, &call);
    PMacCFHolder<CFStringRef> name(call.fResult);
    // An empty name counts as failure, the same as no name at all.
    if (!name || CFStringGetLength(name.Get()) == 0)
        return false;
    out = GetGStringFromCFStringRef(name.Get());
    return true;
}

// ---- Bundle identifier and CoreFoundation conversions ----

void PSystem::SetASCIIBundleIdentifier(const GBuffer& identifier)
{
    sASCIIBundleIdentifier = identifier;
}

void PSystem::GetASCIIBundleIdentifier(GBuffer& out)
{
    out = sASCIIBundleIdentifier;
}

GString PSystem::GetGStringFromCFStringRef(CFStringRef string)
{
    if (!string)
        return GString();
    const CFIndex length = CFStringGetLength(string);
    if (length <= 0)
        return GString();
    // Guards the byte count below: two bytes per UTF-16 unit must fit an int, so any length above
    // INT_MAX/2-2 throws.
    if (length > INT_MAX / 2 - 2)
        throw GMemoryException();
    const int byteCount = static_cast<int>(length * 2);
    // CoreFoundation gives a direct pointer only when it stores the text as UTF-16; otherwise the
    // units are copied into a local vector.
    if (const UniChar* units = CFStringGetCharactersPtr(string))
        return GString(
            reinterpret_cast<const unsigned char*>(units), byteCount, GUnicodeEncoding::GetInstance());
    std::vector<UniChar> units(static_cast<size_t>(length));
    CFStringGetCharacters(string, CFRangeMake(0, length), units.data());
    return GString(
        reinterpret_cast<const unsigned char*>(units.data()), byteCount, GUnicodeEncoding::GetInstance());
}

CFStringRef PSystem::CreateCFStringRefFromGString(const GString& text)
{
    // Text without an exact UTF-8 form (a lone surrogate) makes no string
    // rather than another one.
    GBuffer utf8;
    // Inexact conversion returns null, so callers must check for it.
    if (text.GetBuffer(utf8, GUTF8Encoding::GetInstance()) != GEncoding::cConversionExact)
        return nullptr;
    // The result follows the Create rule: the caller releases it.
    return CFStringCreateWithCString(
        nullptr, reinterpret_cast<const char*>(utf8.GetPtr()), kCFStringEncodingUTF8);
}

CFURLRef PSystem::CreateURLRefFromGString(GString path, bool isDirectory)
{
    PMacCFHolder<CFStringRef> string(CreateCFStringRefFromGString(path));
    if (!string)
        return nullptr;
    // The GString is read as an HFS path (colon-separated). The caller owns the URL.
    return CFURLCreateWithFileSystemPath(nullptr, string.Get(), kCFURLHFSPathStyle, isDirectory);
}

GString PSystem::CreateGStringFromURLRef(CFURLRef url)
{
    if (!url)
        return GString();
    // The HFS form of the URL's path; a null path from CoreFoundation gives an empty string.
    PMacCFHolder<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLHFSPathStyle));
    return GetGStringFromCFStringRef(path.Get());
}

GString PSystem::CreateGStringFromBundleRef(CFBundleRef bundle)
{
    if (!bundle)
        return GString();
    PMacCFHolder<CFURLRef> url(CFBundleCopyBundleURL(bundle));
    return CreateGStringFromURLRef(url.Get());
}

GString PSystem::GetPosixFromMacPath(const GString& hfsPath)
{
    PMacCFHolder<CFURLRef> url(CreateURLRefFromGString(hfsPath, false));
    // HFS to POSIX by way of a URL; a failure in either step gives an empty string.
    return PathOfURL(url.Get(), kCFURLPOSIXPathStyle);
}

GString PSystem::GetMacFromPosixPath(const GString& posixPath)
{
    PMacCFHolder<CFStringRef> string(CreateCFStringRefFromGString(posixPath));
    if (!string)
        return GString();
    PMacCFHolder<CFURLRef> url(CFURLCreateWithFileSystemPath(nullptr, string.Get(), kCFURLPOSIXPathStyle, false));
    // POSIX to HFS, the reverse route; an unconvertible path gives an empty string.
    return PathOfURL(url.Get(), kCFURLHFSPathStyle);
}

CFBundleRef PSystem::GetBundleFromID(const GBuffer& identifier)
{
    CFBundleRef bundle = nullptr;
    if (identifier.IsEmpty()) {
        // An empty identifier means the main bundle, which is not retained here (the Get rule).
        bundle = CFBundleGetMainBundle();
    } else {
        // The identifier bytes are read as a NUL-terminated ASCII C string.
        PMacCFHolder<CFStringRef> name(CFStringCreateWithCString(
            nullptr, reinterpret_cast<const char*>(identifier.GetPtr()), kCFStringEncodingASCII));
        if (name)
            bundle = CFBundleGetBundleWithIdentifier(name.Get());
    }
    if (!bundle)
        return nullptr;
    GPathName folder;
    folder.SetCFMPathString(CreateGStringFromBundleRef(bundle));
    // The code may lie deeper inside a package or a framework than the
    // bundle's own folder; the enclosing one is the bundle meant.
    GPathName root;
    try {
        // The package root is tried first. Only its not-found exception falls through to the
        // framework search; every other exception reaches the caller.
        GFileSystem::FindMacPackageRoot(folder, root);
    } catch (const GException& e) {
        if (e.GetExceptionID() != PMacFileSystemImp::cPackageRootNotFoundExceptionID)
            throw;
        try {
            GFileSystem::FindMacFrameworkRoot(folder, root);
        } catch (const GException& inner) {
            if (inner.GetExceptionID() != PMacFileSystemImp::cFrameworkRootNotFoundExceptionID)
                throw;
            // Retained, so that the caller owns every result alike.
            return static_cast<CFBundleRef>(const_cast<void*>(CFRetain(bundle)));
        }
    }
    // The root folder as a directory URL. The new bundle is created from it and owned by the
    // caller, like the retained bundle above.
    PMacCFHolder<CFURLRef> url(CreateURLRefFromGString(root.GetCFMPathString(), true));
    if (!url)
        return nullptr;
    return CFBundleCreate(nullptr, url.Get());
}

// ---- Languages ----

bool PSystem::IsJapaneseUIEnabled()
{
    try {
        PMacCFHolder<CFTypeRef> list(CopyLanguageList(true));
        // A missing or empty list means not Japanese.
        if (LanguageCount(list.Get()) == 0)
            return false;
        CFStringRef first = LanguageAt(list.Get(), 0);
        if (!first || CFStringGetLength(first) < 2)
            return false;
        // Both "ja" and "ja-JP" count.
        return StartsWith(LowerASCII(first), "ja");
    } catch (...) {
        return false;
    }
}

void PSystem::GetPreferredLanguage(const GTable<GBuffer>& candidates, GBuffer& out)
{
    try {
        PMacCFHolder<CFTypeRef> list(CopyLanguageList(false));
        const CFIndex count = LanguageCount(list.Get());
        // The user's list is in priority order, and each entry tries the candidates in their given
        // order. With the list "fr-CA", "en" and the candidates "enUS", "frFR", the result is
        // "frFR".
        for (CFIndex i = 0; i < count; ++i) {
            CFStringRef language = LanguageAt(list.Get(), i);
            if (!language)
                continue;
            const GBuffer entry = LowerASCII(language);
            // Entries shorter than two characters cannot be matched and are skipped.
            if (entry.GetLength() < 2)
                continue;
            for (const GBuffer& candidate : candidates) {
                if (Matches(entry, candidate)) {
                    out = candidate;
                    return;
                }
            }
        }
        // No entry matched any candidate. If an exception occurs earlier, out is left as it was.
        out = "enUS";
    } catch (...) {
    }
}

void PSystem::GetUserLanguage(GString& out)
{
    try {
        // Cleared first, so a missing list or a first entry that is not a string leaves out empty.
        out.Clear();
        PMacCFHolder<CFTypeRef> list(CopyLanguageList(false));
        if (LanguageCount(list.Get()) == 0)
            return;
        if (CFStringRef first = LanguageAt(list.Get(), 0))
            out = GetGStringFromCFStringRef(first);
    } catch (...) {
    }
}

// ---- Administrator rights ----

bool PSystem::TryToRunAsRoot(const GPathName& tool, const GTable<GString>& arguments, const GString& prompt)
{
    // An exception while the prompt is formed goes to the caller.
    GBuffer promptText;
    // Without a prompt, the item has no value and the system's own prompt is shown.
    AuthorizationItem promptItem = {kAuthorizationEnvironmentPrompt, 0, nullptr, 0};
    if (!prompt.IsEmpty()) {
        prompt.GetBuffer(promptText, GUTF8Encoding::GetInstance());
        // Two line breaks are appended after the caller's text.
        promptText += "\n\n";
        promptItem.valueLength = static_cast<size_t>(promptText.GetLength());
        // The item points into promptText, which stays alive until the function returns and so
        // outlives both calls that use the environment.
        promptItem.value = promptText.GetWritePtr();
    }
    AuthorizationEnvironment environment = {1, &promptItem};

    AuthorizationRef authorization = nullptr;
    // Where no authorization can be made at all, the answer is the same as
    // for a refusal: the tool did not start.
    if (AuthorizationCreate(nullptr, &environment, kAuthorizationFlagDefaults, &authorization)
        != errAuthorizationSuccess)
        return false;

    bool started = false;
    try {
        AuthorizationItem right = {kAuthorizationRightExecute, 0, nullptr, 0};
        AuthorizationRights rights = {1, &right};
        // Interaction lets the system ask for an administrator's password. Extending and
        // pre-authorizing make the rights check itself decide whether the tool may start.
        const AuthorizationFlags flags = kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights
            | kAuthorizationFlagPreAuthorize;
        // A refusal or a cancelled dialog leaves started false, and the tool is never run.
        if (AuthorizationCopyRights(authorization, &rights, &environment, flags, nullptr)
            == errAuthorizationSuccess)
            started = ExecuteWithPrivileges(authorization, tool, arguments);
    } catch (...) {
        started = false;
    }
    // Reached on every path after a successful AuthorizationCreate, because the catch above keeps
    // exceptions in.
    AuthorizationFree(authorization, kAuthorizationFlagDefaults);
    return started;
}
