/*
 * File URLs are kept as a POSIX path in UTF-16 plus a directory flag, with conversion to and from
 * the colon-separated HFS style. An HFS path is turned into POSIX when the URL is made, and back
 * again when a path is copied out in HFS style. The startup volume's name from MacFacts decides
 * whether the first HFS name maps to "/" or to a folder under /Volumes. Names move between the
 * styles with "/" and ":" exchanged, since each style uses one of them as its separator. Only the
 * POSIX and HFS styles are handled; any other style yields null.
 */
#include "CFStringPrivate.h"
#include "MacFacts.h"

#include <CoreFoundation/CFURL.h>

#include <string>
#include <vector>

// Equality is by path units and directory flag alone, so two spellings of the same item, such as
// "/a" and "/a/", differ.
struct __CFURL final : __CFObject {
    static CFTypeID TypeID()
    {
        // Made once on first use, so every URL shares one type id.
        static const CFTypeID sTypeID = NewTypeID();
        return sTypeID;
    }

    CFTypeID GetTypeID() const override { return TypeID(); }

    bool Equals(const __CFObject& other) const override
    {
        const auto& url = static_cast<const __CFURL&>(other);
        return url.fPath == fPath && url.fIsDirectory == fIsDirectory;
    }

    // The POSIX path, as UTF-16 units.
    std::u16string fPath;
    bool fIsDirectory = false;
};

namespace {

std::u16string UnitsOf(CFStringRef string)
{
    const UniChar* units = CFStringGetCharactersPtr(string);
    return std::u16string(
        reinterpret_cast<const char16_t*>(units), static_cast<size_t>(CFStringGetLength(string)));
}

CFStringRef StringOf(const std::u16string& units)
{
    return CFStringCreateWithCharacters(
        nullptr, reinterpret_cast<const UniChar*>(units.data()), static_cast<CFIndex>(units.size()));
}

// Empty when the bytes are not valid UTF-8, because CFStringCreateWithBytes then gives null.
std::u16string UnitsOfUTF8(const std::string& text)
{
    CFStringRef string = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
        static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
    if (!string)
        return std::u16string();
    std::u16string units = UnitsOf(string);
    CFRelease(string);
    return units;
}

// Always gives at least one part. Separators at the ends or side by side give empty parts, e.g.
// ":a::b" splits to "", "a", "", "b".
std::vector<std::u16string> Split(const std::u16string& text, char16_t separator)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            return parts;
        start = end + 1;
    }
}

// A name moves between the styles with its "/" and ":" traded.
std::u16string SwapSeparators(std::u16string name)
{
    for (char16_t& unit : name) {
        if (unit == u'/')
            unit = u':';
        else if (unit == u':')
            unit = u'/';
    }
    return name;
}

// Empty names are skipped, so doubled or trailing separators add nothing: the names "", "a", "",
// "b" joined from index 0 with "/" give "a/b".
std::u16string Join(const std::vector<std::u16string>& names, size_t first, char16_t separator)
{
    std::u16string joined;
    for (size_t i = first; i < names.size(); ++i) {
        if (names[i].empty())
            continue;
        if (!joined.empty())
            joined += separator;
        joined += SwapSeparators(names[i]);
    }
    return joined;
}

// Examples with a startup volume named Disk: "Disk:Users:me" gives "/Users/me", "Data:x" gives
// "/Volumes/Data/x", ":a:b" gives "a/b", ":" gives ".", and "a/b" (one name, no colon) gives
// "a:b".
std::u16string PosixFromHFS(const std::u16string& hfs)
{
    const size_t colon = hfs.find(u':');
    if (colon == std::u16string::npos)
        return SwapSeparators(hfs);
    const std::vector<std::u16string> names = Split(hfs, u':');
    // A leading colon marks a path relative to the current folder.
    if (colon == 0) {
        const std::u16string relative = Join(names, 1, u'/');
        return relative.empty() ? u"." : relative;
    }
    std::u16string posix;
    // The first name is a volume. Any volume but the startup one lives under /Volumes, and the
    // startup volume's root is "/".
    if (names[0] != UnitsOfUTF8(macfacts::GetStartupVolumeName()))
        posix = u"/Volumes/" + SwapSeparators(names[0]);
    const std::u16string rest = Join(names, 1, u'/');
    if (!rest.empty())
        posix += u"/" + rest;
    // "Disk:" alone leaves the path empty, which becomes "/".
    return posix.empty() ? u"/" : posix;
}

// Examples with startup volume Disk: "a/b" gives ":a:b", "/Users/me" gives "Disk:Users:me",
// "/Volumes/Data/x" gives "Data:x", and "/" gives "Disk:". Reads posix[0], so the path must not be
// empty; URLs here are only made from non-empty paths.
std::u16string HFSFromPosix(const std::u16string& posix)
{
    const std::vector<std::u16string> names = Split(posix, u'/');
    if (posix[0] != u'/')
        return u":" + Join(names, 0, u':');
    std::vector<std::u16string> parts;
    for (const std::u16string& name : names) {
        if (!name.empty())
            parts.push_back(name);
    }
    std::u16string volume = UnitsOfUTF8(macfacts::GetStartupVolumeName());
    size_t first = 0;
    // A "/Volumes/<name>" prefix names another volume, while "/Volumes" alone stays a folder of
    // the startup volume.
    if (parts.size() >= 2 && parts[0] == u"Volumes") {
        volume = SwapSeparators(parts[1]);
        first = 2;
    }
    return volume + u":" + Join(parts, first, u':');
}

// Without trailing "/", but for the root.
std::u16string TrimmedPosix(const std::u16string& path)
{
    // E.g. "/a/b//" gives "/a/b", while "/" and "//" both give "/".
    size_t end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    return path.substr(0, end);
}

CFURLRef MakeURL(std::u16string&& posix, bool isDirectory)
{
    auto* url = new __CFURL;
    url->fPath = std::move(posix);
    url->fIsDirectory = isDirectory;
    return url;
}

} // namespace

CFTypeID CFURLGetTypeID(void)
{
    return __CFURL::TypeID();
}

// The allocator is ignored. A POSIX path is stored as given, not made absolute or normalized, and
// an HFS path is converted first. Null or empty paths and other styles yield null.
CFURLRef CFURLCreateWithFileSystemPath(
    CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle, Boolean isDirectory)
{
    if (!filePath || CFStringGetLength(filePath) == 0)
        return nullptr;
    std::u16string path = UnitsOf(filePath);
    if (pathStyle == kCFURLPOSIXPathStyle)
        return MakeURL(std::move(path), isDirectory);
    if (pathStyle == kCFURLHFSPathStyle)
        return MakeURL(PosixFromHFS(path), isDirectory);
    return nullptr;
}

CFURLRef CFURLCreateFromFileSystemRepresentation(
    CFAllocatorRef allocator, const UInt8* buffer, CFIndex bufLen, Boolean isDirectory)
{
    if (!buffer || bufLen <= 0)
        return nullptr;
    // The bytes must be valid UTF-8, or no URL is made.
    CFStringRef path = CFStringCreateWithBytes(nullptr, buffer, bufLen, kCFStringEncodingUTF8, false);
    if (!path)
        return nullptr;
    CFURLRef url = CFURLCreateWithFileSystemPath(allocator, path, kCFURLPOSIXPathStyle, isDirectory);
    CFRelease(path);
    return url;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle)
{
    if (!anURL)
        return nullptr;
    // Trailing slashes are dropped from the copy, so a directory URL "/a/b/" reads back as "/a/b".
    const std::u16string posix = TrimmedPosix(anURL->fPath);
    if (pathStyle == kCFURLPOSIXPathStyle)
        return StringOf(posix);
    if (pathStyle == kCFURLHFSPathStyle)
        return StringOf(HFSFromPosix(posix));
    return nullptr;
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen)
{
    if (!url || !buffer || maxBufLen <= 0)
        return false;
    // The resolve flag is ignored. Unlike CFURLCopyFileSystemPath, the stored path goes out
    // untrimmed. Gives false when the buffer cannot hold the path and its NUL.
    CFStringRef path = StringOf(url->fPath);
    if (!path)
        return false;
    const Boolean fits
        = CFStringGetCString(path, reinterpret_cast<char*>(buffer), maxBufLen, kCFStringEncodingUTF8);
    CFRelease(path);
    return fits;
}

Boolean CFURLHasDirectoryPath(CFURLRef anURL)
{
    return anURL && anURL->fIsDirectory;
}
