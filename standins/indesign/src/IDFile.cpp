/*
 * Holds a file location as a UTF-8 POSIX path in fPath. Classic colon-separated paths pass through
 * a platform CFURL in both directions: the constructor turns a classic path into POSIX form, and
 * GetClassicPath turns it back. FromPOSIXPath stores its text unchanged. GetFileName reads the
 * last component of fPath directly, without the platform.
 */
#include "IDFile.h"

#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

namespace {

// The platform's URLs map between the classic and the POSIX form, with the
// start-up volume's name of the platform's setting.
PMString UnitsOf(CFStringRef text)
{
    if (!text)
        return PMString();
    // CFStringGetLength counts UTF-16 units, so this buffer is exactly as long as the copy below
    // fills.
    std::u16string units(static_cast<size_t>(CFStringGetLength(text)), u'\0');
    CFStringGetCharacters(text, CFRangeMake(0, CFStringGetLength(text)), reinterpret_cast<UniChar*>(units.data()));
    return PMString(units);
}

PMString CopyPath(CFURLRef url, CFURLPathStyle style)
{
    if (!url)
        return PMString();
    // The copied string follows the platform's Copy rule: the caller owns it, so it is released
    // once its units are taken.
    CFStringRef path = CFURLCopyFileSystemPath(url, style);
    PMString text = UnitsOf(path);
    if (path)
        CFRelease(path);
    return text;
}

} // namespace

IDFile::IDFile(const PMString& classicPath)
{
    // An empty classic path leaves fPath empty, which IsEmpty-style checks elsewhere treat as no
    // file.
    if (classicPath.IsEmpty())
        return;
    CFStringRef text = CFStringCreateWithCharacters(nullptr,
        reinterpret_cast<const UniChar*>(classicPath.GetUTF16Buffer()), classicPath.UTF16Length());
    // The last argument marks the path as not a directory. If the text cannot be converted, url is
    // null, CopyPath returns an empty string, and fPath ends up empty.
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLHFSPathStyle, false);
    if (text)
        CFRelease(text);
    fPath = CopyPath(url, kCFURLPOSIXPathStyle).GetUTF8String();
    if (url)
        CFRelease(url);
}

IDFile IDFile::FromPOSIXPath(const std::string& path)
{
    IDFile file;
    file.fPath = path;
    return file;
}

PMString IDFile::GetClassicPath() const
{
    if (fPath.empty())
        return PMString();
    // fPath's raw bytes are used as the file-system representation, with no directory flag.
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(fPath.data()), static_cast<CFIndex>(fPath.size()), false);
    PMString path = CopyPath(url, kCFURLHFSPathStyle);
    if (url)
        CFRelease(url);
    return path;
}

PMString IDFile::GetFileName() const
{
    size_t end = fPath.size();
    // Trailing slashes are dropped, but a lone "/" keeps its single character. For example,
    // "/a/b/" gives end 4, rfind from index 3 finds the slash at 2, and the leaf is "b".
    while (end > 1 && fPath[end - 1] == '/')
        --end;
    // When end is 0 (empty path), rfind from 0 finds nothing, so start is 0 and the leaf is empty.
    // For "/", the slash at 0 gives start 1 = end, so the leaf is also empty.
    const size_t slash = fPath.rfind('/', end == 0 ? 0 : end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string leaf = end > start ? fPath.substr(start, end - start) : std::string();
    return PMString(leaf.data(), static_cast<int32>(leaf.size()), PMString::kEncodingUTF8);
}
