// PSystem: what the framework asks about the machine and the operating system.
//
// Portable code asks PSystem and never the system itself. This is the macOS
// PSystem: where a file format or a peer depends on an answer, it gives the
// answer macOS gives (platform code 0, text lines ending in CR alone, ':' as
// path and volume separator), also where the system underneath is another.
// Facts about the machine and the user (names, hardware addresses,
// processors, preferred languages) are the real ones.
//
// A static class: no instances. Initialize runs first of all at start-up and
// sets the separators, which are 0 until then.
#pragma once

#include "GBuffer.h"
#include "GString.h"
#include "GTable.h"

#include <cstdint>

class GPathName;

// The CoreFoundation types of the conversions, declared as CoreFoundation
// declares them, so that portable code including this header does not
// include CoreFoundation.
typedef const struct __CFString* CFStringRef;
typedef const struct __CFURL* CFURLRef;
typedef struct __CFBundle* CFBundleRef;

class PSystem {
public:
    PSystem() = delete;

    // Platform codes; portable callers test for any of them.
    enum : int {
        cPlatformMacOS = 0,
        cPlatformLinux = 1,
        cPlatformWindows = 2,
    };

    // Byte orders.
    enum : int {
        cLittleEndian = 0,
        cBigEndian = 1,
    };

    // ---- Start and stop ----

    // Sets the separators; always true.
    static bool Initialize();
    // Leaves every value in place.
    static void Finalize();

    // ---- Punctuation and byte order ----

    // A platform text line ends with CR alone.
    static void GetLineEndingConventions(bool& needsCR, bool& needsLF);
    static bool GetLineEndingNeedsCR();
    static bool GetLineEndingNeedsLF();
    static int GetPlatformCode();
    // The byte order of this machine.
    static int GetMachineByteOrder();
    static unsigned short GetVolumeSeparator();
    static unsigned short GetExtensionSeparator();
    static unsigned short GetPathSeparator();
    // 1 for the volume separator, else 2 for the path separator, else 0 (so
    // ':' gives 1).
    static int IsPathSeparator(unsigned short c);

    // ---- Release, processors, sleeps ----

    // The code of the macOS release: 6000 for 10.0 and 10.1, 6001 + minor for
    // 10.2 to 10.15, 7001 for 10.16 and 11.0, 7000 for 11.1 and later 11.x,
    // 6000 for any later 10.x, 0 for every other release (12 on) and when the
    // release cannot be read. A code other than 0 is kept for the life of the
    // process.
    static int32_t GetOSCode();
    // The code of one release, as above.
    static int32_t GetOSCodeForRelease(int32_t major, int32_t minor);
    static int GetNumberOfProcessors();
    // The processor's brand text; empty when the system gives none.
    static GString GetProcessorName();
    // Block the calling thread; nothing for 0 or less. Signals do not cut the
    // sleep short.
    static void Sleep(int seconds);
    static void MilliSleep(int milliseconds);

    // ---- Hardware addresses ----

    // Empties `out`, then adds the 6-byte address of every built-in Ethernet
    // interface in the system's order; true when there was at least one.
    static bool GetEtherAddress(GTable<GBuffer>& out);
    // The same as ASCII text: six lower-case hex bytes joined by colons and
    // followed by "N" ("00:1b:63:a0:0f:2cN").
    static bool GetEtherAddress(GTable<GString>& out);

    // ---- Names of the machine and the user ----

    // The machine's name; false, and `out` as it was, when it has none.
    static bool GetNetworkName(GString& out);
    // The login name of the process's user; false, and `out` as it was, when
    // the password database has no entry for the user.
    static bool GetLogonName(GString& out);
    // The user's full name; false, and `out` as it was, when there is none.
    static bool GetDisplayName(GString& out);

    // ---- Bundle identifier and CoreFoundation conversions ----
    //
    // An HFS path is the classic colon-separated form of a path ("Macintosh
    // HD:Users:me"); a POSIX path the "/"-separated one.

    // No lock: set it before other threads read it.
    static void SetASCIIBundleIdentifier(const GBuffer& identifier);
    static void GetASCIIBundleIdentifier(GBuffer& out);
    // Empty for null and for an empty string.
    static GString GetGStringFromCFStringRef(CFStringRef string);
    // From the text's UTF-8 bytes, up to a NUL; null when CoreFoundation
    // refuses them. The caller releases it.
    static CFStringRef CreateCFStringRefFromGString(const GString& text);
    // A file URL of an HFS path; null when it cannot be made. The caller
    // releases it.
    static CFURLRef CreateURLRefFromGString(GString path, bool isDirectory);
    // The URL's HFS path; empty for null.
    static GString CreateGStringFromURLRef(CFURLRef url);
    // The HFS path of the bundle's folder; empty for null or a bundle
    // without a folder.
    static GString CreateGStringFromBundleRef(CFBundleRef bundle);
    // Empty when the path cannot be converted or the result takes 1,024
    // bytes or more as UTF-8.
    static GString GetPosixFromMacPath(const GString& hfsPath);
    static GString GetMacFromPosixPath(const GString& posixPath);
    // The main bundle for an empty identifier, else the bundle with that
    // identifier; then the package or framework enclosing its folder when
    // there is one. Null when there is no bundle. The caller always owns the
    // result and releases it.
    static CFBundleRef GetBundleFromID(const GBuffer& identifier);

    // ---- Languages ----

    // Whether the application's first preferred language is Japanese.
    // False on any failure.
    static bool IsJapaneseUIEnabled();
    // One of the language codes in `candidates` ("enUS", "zhCN", ...) for the
    // user: the first candidate that matches the user's first preferred
    // language that matches any ("fr-CA" matches "frFR"), else "enUS". On a
    // failure `out` stays as it was at that moment; nothing is thrown.
    static void GetPreferredLanguage(const GTable<GBuffer>& candidates, GBuffer& out);
    // The user's first preferred language as the system names it ("de-DE");
    // empty when there is none. Nothing is thrown.
    static void GetUserLanguage(GString& out);

    // ---- Administrator rights ----

    // Asks the user for administrator rights and starts the tool with them,
    // without waiting for it; true when it was started. False when the user
    // refuses or cancels, where the system offers no way to gain the rights,
    // and when the tool's path or an argument is not plain ASCII (so that no
    // other file than the one named is started).
    static bool TryToRunAsRoot(
        const GPathName& tool, const GTable<GString>& arguments, const GString& prompt);

private:
    // Volume, extension and path separator.
    static unsigned short sPathSeparators[3];
    static GBuffer sASCIIBundleIdentifier;
};
