/*
 * Holds a path as portable text with "/" separators and converts it to and from Win32,
 * colon-separated CFM and other forms; the UNIX and Mach-O forms are the portable text unchanged.
 * The form setters and Append turn their input into portable text and store it through
 * SetCrossPlatformString. That method folds "." and ".." components and trailing slashes with
 * Normalize over UTF-8 pieces, and calls RemoveFSRef before the text changes. Leaf, extension,
 * branch and component queries work on the stored text, using positions from GetLeafStartPosition
 * and the root-length methods. The safe-name checks refuse empty, "." and ".." components before
 * text from outside is appended.
 */
#include "GPathName.h"

#include "GException.h"
#include "GStringSupport.h"

#include <climits>

namespace {

const unsigned short cSlashUnit = '/';
const unsigned short cBackslashUnit = '\\';
const unsigned short cColonUnit = ':';
const unsigned short cPointUnit = '.';

// One component of a path's UTF-8 bytes.
struct Piece {
    // Offsets into the UTF-8 buffer the pieces were split from, so they are read only against that
    // buffer; a length of 0 is an empty component.
    int fStart;
    int fLength;
};

bool IsPoint(const unsigned char* bytes, const Piece& piece)
{
    return piece.fLength == 1 && bytes[piece.fStart] == '.';
}

bool IsPointPoint(const unsigned char* bytes, const Piece& piece)
{
    return piece.fLength == 2 && bytes[piece.fStart] == '.' && bytes[piece.fStart + 1] == '.';
}

// Splits UTF-8 bytes at every "/", empty pieces kept.
void SplitBytes(const GBuffer& utf8, GTable<Piece>& pieces)
{
    const unsigned char* bytes = utf8.GetBytes();
    const int length = utf8.GetLength();
    int start = 0;
    // The loop runs to length inclusive, so the text after the last slash also becomes a piece:
    // "/a/" gives "", "a" and "", and "" gives one empty piece.
    for (int i = 0; i <= length; ++i) {
        if (i == length || bytes[i] == '/') {
            pieces.AddItem(Piece {start, i - start});
            start = i + 1;
        }
    }
}

} // namespace

const GPathName GPathName::cEmptyPathName;

// ---- Construction ----

GPathName::GPathName() = default;

GPathName::GPathName(const GString& path)
{
    SetCrossPlatformString(path);
    // Run on the stored copy: on the argument it would compose its text.
    CheckCrossPlatformString(fPath);
}

GPathName::GPathName(const char* path)
    : GPathName(GString(path))
{
}

GPathName::GPathName(const GPathName& other)
    : PMachOPathNameImp(other)
    , fPath(other.fPath)
{
}

GPathName& GPathName::operator=(const GPathName& other)
{
    PMachOPathNameImp::operator=(other);
    fPath = other.fPath;
    return *this;
}

GPathName::~GPathName() = default;

// ---- Storage and conversions ----

const GString& GPathName::GetPortablePath() const
{
    return fPath;
}

// Stores the text with no check or normalisation; the callers in this file that change the path
// call RemoveFSRef just before it.
void GPathName::SetPortablePath(const GString& path) const
{
    fPath = path;
}

void GPathName::SetCrossPlatformString(const GString& path)
{
    // Checked and normalised first, so that a refused text changes nothing.
    GString normalized;
    // False both for empty text and for text with nothing to fold, so in either case the given
    // text is kept.
    const bool changed = Normalize(path, normalized);
    if (!changed) {
        // Kept as given, only brought to UTF-16 without composing: the
        // names on disk are matched unit for unit.
        normalized = path;
        normalized.Normalize(false);
    }
    RemoveFSRef();
    SetPortablePath(normalized);
}

// Mach-O text is converted as UNIX text, and both are the portable text unchanged.
void GPathName::ConvertPortableToMachO(const GString& in, GString& out) const
{
    ConvertPortableToUNIX(in, out);
}

void GPathName::ConvertMachOToPortable(const GString& in, GString& out) const
{
    ConvertUNIXToPortable(in, out);
}

const GString& GPathName::GetCrossPlatformString() const
{
    return fPath;
}

// Only separators change: "/a/b" gives "\a\b"; no drive is added.
void GPathName::ConvertPortableToWin32(const GString& in, GString& out) const
{
    out = in;
    if (!out.IsEmpty())
        out.Replace(0, cSlashUnit, cBackslashUnit);
}

void GPathName::ConvertWin32ToPortable(const GString& in, GString& out) const
{
    GString text(in);
    // The "\\?\" prefix is dropped, and for "\\?\UNC\" seven units go, so "\\?\UNC\srv\share"
    // becomes "\srv\share" and then "/srv/share"; "\\?\C:\x" becomes "C:/x".
    if (Substring(text, 0, 4) == GString("\\\\?\\")) {
        const bool unc = Substring(text, 4, 4) == GString("UNC\\");
        text.Remove(0, unc ? 7 : 4);
    }
    text.Replace(0, cBackslashUnit, cSlashUnit);
    out = text;
}

void GPathName::ConvertPortableToCFM(const GString& in, GString& out) const
{
    out.Clear();
    if (in.IsEmpty())
        return;
    const GString pointPoint("..");
    GTable<GString> components;
    Split(in, cSlashUnit, true, components);
    int first = 0;
    if (!components[0].IsEmpty()) {
        // Relative: a leading ":" unless it is a single plain name.
        if (components.GetCount() >= 2 || components[0] == pointPoint)
            components.InsertItemAt(0, GString());
    } else {
        GString volumeRoot("/");
        // Under "/Volumes" the first two components name the volume: "/Volumes/Disk/x" loses
        // "Volumes" and "Disk" and starts with the CFM name for "/Volumes/Disk". Any other
        // absolute path takes the name for "/".
        if (components.GetCount() >= 3 && components[1] == GString("Volumes")) {
            volumeRoot = GString("/Volumes/") + components[2];
            components.RemoveItemAt(1);
            components.RemoveItemAt(1);
        }
        components[0] = GetCFMVolumeName(volumeRoot);
        // A volume alone is written "Volume:".
        if (components.GetCount() == 1)
            components.AddItem(GString());
        first = 1;
    }
    if (components.GetLastItem() == pointPoint)
        components.AddItem(GString());
    // The volume name is skipped. In the rest, ".." becomes an empty name and colons inside names
    // become slashes; "a/../b" gives ":a::b". A trailing ".." gains one more empty name, so ".."
    // gives "::".
    for (int i = first; i < components.GetCount(); ++i) {
        if (components[i] == pointPoint)
            components[i].Clear();
        else
            components[i].Replace(0, cColonUnit, cSlashUnit);
    }
    out = Join(components, cColonUnit);
}

void GPathName::ConvertCFMToPortable(const GString& in, GString& out) const
{
    out.Clear();
    if (in.IsEmpty())
        return;
    GTable<GString> components;
    Split(in, cColonUnit, true, components);
    bool hasVolume = false;
    GString volumeRoot;
    // A leading colon marks a relative path. Otherwise a first name followed by more components is
    // a volume, and a lone name stays relative: ":a:b" gives "a/b", "V:x" gives V's root plus "x",
    // and "a" stays "a".
    if (components[0].IsEmpty()) {
        components.RemoveItemAt(0);
    } else if (components.GetCount() >= 2) {
        volumeRoot = GetMachOVolumeName(components[0]);
        hasVolume = true;
        components.RemoveItemAt(0);
    }
    // One trailing empty name is dropped, then each remaining empty name is a step up: "::"
    // becomes ".." and ":a::b" becomes "a/../b".
    if (!components.IsEmpty() && components.GetLastItem().IsEmpty())
        components.RemoveLastItem();
    for (GString& component : components) {
        if (component.IsEmpty())
            component = GString("..");
        else
            component.Replace(0, cSlashUnit, cColonUnit);
    }
    const GString joined = Join(components, cSlashUnit);
    if (!hasVolume) {
        out = joined;
        return;
    }
    out = volumeRoot;
    if (!EndsWithUnit(out, cSlashUnit))
        out += GString("/");
    out += joined;
}

void GPathName::ConvertPortableToUNIX(const GString& in, GString& out) const
{
    out = in;
}

void GPathName::ConvertUNIXToPortable(const GString& in, GString& out) const
{
    out = in;
}

GString GPathName::GetNormalizedPortablePathFrom(const GString& path) const
{
    GString normalized;
    return Normalize(path, normalized) ? normalized : path;
}

bool GPathName::Normalize(const GString& path, GString& normalized)
{
    if (path.IsEmpty())
        return false;
    // Works on UTF-8 bytes, so "." and ".." are matched byte for byte. A GException from GetUTF8
    // leaves the method before anything is stored.
    GBuffer utf8;
    GetUTF8(path, utf8);
    const unsigned char* bytes = utf8.GetBytes();
    GTable<Piece> pieces;
    SplitBytes(utf8, pieces);

    bool removed = false;
    int i = 0;
    // Example "a/b/../../c": at i=2 ".." folds "b" and i goes back to 1, where the next ".." folds
    // "a"; only "c" is left. "/.." stays as it is, since the piece before ".." is the empty root.
    while (i < pieces.GetCount()) {
        // ".." folds a real name before it, never the root or another "..".
        if (i >= 1 && IsPointPoint(bytes, pieces[i]) && !IsPointPoint(bytes, pieces[i - 1])
            && pieces[i - 1].fLength > 0) {
            pieces.RemoveItemAt(i);
            pieces.RemoveItemAt(i - 1);
            --i;
            removed = true;
        } else if (IsPoint(bytes, pieces[i])) {
            pieces.RemoveItemAt(i);
            removed = true;
        } else {
            ++i;
        }
    }
    // Every trailing "/" goes, so that one pass gives the normal form; the
    // root "/" stays.
    while (pieces.GetCount() >= 2 && pieces[pieces.GetCount() - 1].fLength == 0
        && !(pieces.GetCount() == 2 && pieces[0].fLength == 0)) {
        pieces.RemoveLastItem();
        removed = true;
    }
    if (!removed)
        return false;
    // An absolute path folded down to nothing ("/a/..", "/.") is the root,
    // not the empty path, which would mean the current folder.
    if (bytes[0] == '/' && pieces.GetCount() == 1 && pieces[0].fLength == 0)
        pieces.AddItem(Piece {0, 0});

    // A relative path folded away entirely, such as "a/..", joins to empty text.
    GBuffer joined;
    for (int k = 0; k < pieces.GetCount(); ++k) {
        if (k > 0)
            joined += static_cast<unsigned char>('/');
        joined.AppendByteArray(bytes + pieces[k].fStart, pieces[k].fLength);
    }
    normalized = FromUTF8(joined);
    return true;
}

void GPathName::Clear()
{
    fPath.Clear();
    RemoveFSRef();
}

int GPathName::CheckCrossPlatformString(const GString& path) const
{
    return path.FindFirst(cColonUnit);
}

// ---- Forms of the path ----

GString GPathName::GetNativePathString() const
{
    GString out;
    ConvertPortableToNative(fPath, out);
    return out;
}

// Each form setter converts to portable text first and then stores through SetCrossPlatformString,
// so all forms are normalised alike.
void GPathName::SetNativePathString(const GString& path)
{
    GString portable;
    ConvertNativeToPortable(path, portable);
    SetCrossPlatformString(portable);
}

GString GPathName::GetMachOPathString() const
{
    GString out;
    ConvertPortableToMachO(fPath, out);
    return out;
}

void GPathName::SetMachOPathString(const GString& path)
{
    GString portable;
    ConvertMachOToPortable(path, portable);
    SetCrossPlatformString(portable);
}

GString GPathName::GetCFMPathString() const
{
    GString out;
    ConvertPortableToCFM(fPath, out);
    return out;
}

void GPathName::SetCFMPathString(const GString& path)
{
    GString portable;
    ConvertCFMToPortable(path, portable);
    SetCrossPlatformString(portable);
}

GString GPathName::GetWin32PathString() const
{
    GString out;
    ConvertPortableToWin32(fPath, out);
    return out;
}

void GPathName::SetWin32PathString(const GString& path)
{
    GString portable;
    ConvertWin32ToPortable(path, portable);
    SetCrossPlatformString(portable);
}

GString GPathName::GetUNCPathString() const
{
    GString out;
    ConvertPortableToUNCSpec(fPath, out);
    return out;
}

void GPathName::SetUNCPathString(const GString& path)
{
    GString portable;
    ConvertUNCSpecToPortable(path, portable);
    SetCrossPlatformString(portable);
}

GString GPathName::GetDIPathString() const
{
    GString out;
    ConvertPortableToDISpec(fPath, out);
    return out;
}

void GPathName::SetDIPathString(const GString& path)
{
    if (Substring(path, 0, 7) == GString("http://") || Substring(path, 0, 6) == GString("ftp://"))
        throw GSimpleException(cURLNotSupportedID);
    GString portable;
    ConvertDISpecToPortable(path, portable);
    SetCrossPlatformString(portable);
}

GString GPathName::GetURLPathString() const
{
    GString text;
    if (IsRelative()) {
        // The current folder here stands in for the file-system facade's.
        GPathName full(GetCurrentFolderPath());
        full /= *this;
        text = full.fPath;
    } else {
        text = fPath;
    }
    text.Replace(0, GString(" "), GString("%20"));
    text.Replace(0, GString("&"), GString("&amp;"));
    GString url("file://");
    if (!text.IsEmpty() && !StartsWithUnit(text, cSlashUnit))
        url += GString("/");
    url += text;
    return url;
}

// ---- Parts of the path ----

bool GPathName::HasRootPath() const
{
    return HasRootName() || HasRootDirectory();
}

GPathName GPathName::GetRootPath() const
{
    return HasRootDirectory() ? GPathName("/") : GPathName();
}

GPathName GPathName::GetRelativePath() const
{
    return GPathName(Substring(fPath, GetStartPositionRelativePath()));
}

bool GPathName::HasLeaf() const
{
    return GetLeafStartPosition() != -1;
}

GString GPathName::GetLeaf() const
{
    const int leafStart = GetLeafStartPosition();
    return leafStart == -1 ? GString() : Substring(fPath, leafStart);
}

GString GPathName::GetLeafWithoutExtension() const
{
    const GString leaf = GetLeaf();
    // A point at position 0 starts the name and is no extension: ".profile" is kept whole, and
    // "a.b.c" gives "a.b".
    const int point = leaf.FindLast(cPointUnit, INT_MAX);
    return point <= 0 ? leaf : Substring(leaf, 0, point);
}

GString GPathName::GetExtension() const
{
    const GString leaf = GetLeaf();
    const int point = leaf.FindLast(cPointUnit, INT_MAX);
    // A trailing point yields an empty extension: "a." gives empty text, while HasExtension counts
    // any point after the first unit.
    if (point <= 0 || point == UnitCount(leaf) - 1)
        return GString();
    return Substring(leaf, point + 1);
}

bool GPathName::HasExtension() const
{
    const GString leaf = GetLeaf();
    return !leaf.IsEmpty() && leaf.FindLast(cPointUnit, INT_MAX) > 0;
}

bool GPathName::HasBranch() const
{
    const int leafStart = GetLeafStartPosition();
    return leafStart != -1 ? leafStart >= 1 : HasRootDirectory();
}

GPathName GPathName::GetBranch() const
{
    return GetPartialPath(GetLeafStartPosition());
}

GPathName GPathName::GetMachOBranch() const
{
    const int length = UnitCount(fPath);
    int leafStart = -1;
    if (length > 0) {
        // The leaf start here is the unit after the last slash, or -1 when the text is empty or
        // ends in a slash; in that case GetPartialPath returns the whole path.
        const int slash = fPath.FindLast(cSlashUnit, INT_MAX);
        leafStart = slash == length - 1 ? -1 : slash + 1;
    }
    return GetPartialPath(leafStart);
}

GPathName GPathName::GetPartialPath(int position) const
{
    // Position 1 keeps only the first unit, and -1 (no leaf) keeps everything. Other positions cut
    // the separating slash before them, unless the position equals the root's length, which keeps
    // the root whole.
    if (position == 1)
        return GPathName(Substring(fPath, 0, 1));
    if (position == -1)
        return *this;
    if (position < 2)
        return GPathName();
    const int rootLength = GetRootNameLength() + GetRootDirectoryLength();
    return GPathName(Substring(fPath, 0, rootLength == position ? position : position - 1));
}

int GPathName::GetNumberOfComponents() const
{
    int count = 0;
    GPathName rest(*this);
    // Each pass takes one leaf off through GetBranch and counts it, until no more than the root is
    // left.
    for (;;) {
        const int length = UnitCount(rest.fPath);
        if (length <= rest.GetRootNameLength() + rest.GetRootDirectoryLength())
            break;
        GPathName branch = rest.GetBranch();
        if (UnitCount(branch.fPath) >= length) {
            // A trailing "/" ("a//" keeps one) has no leaf to take away: drop
            // it rather than stepping in place for ever.
            rest.fPath = Substring(rest.fPath, 0, length - 1);
            continue;
        }
        rest = branch;
        ++count;
    }
    // Under "/Volumes", "Volumes" and the volume name are not counted, and fewer than three
    // components count as 0.
    if (Substring(fPath, 0, 8) == GString("/Volumes"))
        count = count > 2 ? count - 2 : 0;
    return count;
}

bool GPathName::StartsWith(const GPathName& prefix) const
{
    const int m = UnitCount(prefix.fPath);
    const int n = UnitCount(fPath);
    // The unit right after the prefix must be a slash, so "/ab" does not start with "/a" while
    // "/a/b" does. An empty prefix matches only a path of equal length that Equals it.
    if (m >= 1 && m < n) {
        const int boundary = EndsWithUnit(prefix.fPath, cSlashUnit) ? m - 1 : m;
        if (UnitAt(fPath, boundary) != cSlashUnit)
            return false;
        return GPathName(Substring(fPath, 0, m)) == prefix;
    }
    return m == n && *this == prefix;
}

GPathName GPathName::GetRelativePathFrom(const GPathName& base) const
{
    if ((!HasRootDirectory() && !HasRootName()) || (!base.HasRootDirectory() && !base.HasRootName()))
        throw GSimpleException(cPathNotAbsoluteID);
    // Both root names are empty on this platform: always the same volume.
    GTable<GString> mine;
    GTable<GString> theirs;
    Split(fPath, cSlashUnit, false, mine);
    Split(base.fPath, cSlashUnit, false, theirs);
    // Leading components are matched ignoring case. Each base component left over becomes "..",
    // and the rest of this path follows: "/a/b/c" from "/a/x" gives "../b/c". Identical paths give
    // an empty path.
    int common = 0;
    while (common < mine.GetCount() && common < theirs.GetCount()
        && GStringSupport::IsEqualIgnoreCase(mine[common], theirs[common]))
        ++common;
    GTable<GString> steps;
    for (int i = common; i < theirs.GetCount(); ++i)
        steps.AddItem(GString(".."));
    for (int i = common; i < mine.GetCount(); ++i)
        steps.AddItem(mine[i]);
    return GPathName(Join(steps, cSlashUnit));
}

// ---- Changing the path ----

void GPathName::Append(const GString& relative)
{
    if (relative.IsEmpty())
        return;
    if (fPath.IsEmpty()) {
        SetCrossPlatformString(relative);
        return;
    }
    GString joined(fPath);
    // One slash joins the parts and the result is normalised again: "/" plus "a" gives "/a", and
    // "x" plus "../y" gives "y".
    if (!EndsWithUnit(joined, cSlashUnit))
        joined += GString("/");
    joined += Uncomposed(relative);
    SetCrossPlatformString(joined);
}

GPathName& GPathName::AppendChecked(const GPathName& right)
{
    if (!right.IsRelative())
        throw GSimpleException(cPathNotRelativeID);
    Append(right.fPath);
    return *this;
}

GPathName& GPathName::operator/=(const GPathName& right)
{
    return AppendChecked(right);
}

void GPathName::ReplaceLeaf(const GString& leaf)
{
    const int leafStart = GetLeafStartPosition();
    if (leafStart == -1) {
        Append(leaf);
        return;
    }
    // The slash before the leaf is cut unless the leaf starts at 0 or 1, where the kept text is
    // empty or the single root unit. For a leaf at 4 in "dir/old", kept is "dir".
    const GString kept = Substring(fPath, 0, leafStart <= 1 ? leafStart : leafStart - 1);
    if (kept.IsEmpty()) {
        // Stored as given, though checked like every other path text.
        const GString text = Uncomposed(leaf);
        RemoveFSRef();
        SetPortablePath(text);
        return;
    }
    GPathName result(kept);
    result.Append(leaf);
    // The result's text was already normalised by its constructor or by Append, so it is stored
    // directly.
    RemoveFSRef();
    SetPortablePath(result.fPath);
}

void GPathName::ReplaceExtension(const GString& extension)
{
    const GString leaf = GetLeaf();
    if (leaf.IsEmpty())
        return;
    const int point = leaf.FindLast(cPointUnit, INT_MAX);
    const GString suffix = Uncomposed(extension);
    GString newLeaf;
    // "a.txt" with "md" gives "a.md"; "a" and "a." both give "a.md"; ".profile" gives
    // ".profile.md".
    if (point <= 0)
        newLeaf = leaf + GString(".") + suffix;
    else if (point == UnitCount(leaf) - 1)
        newLeaf = leaf + suffix;
    else
        newLeaf = Substring(leaf, 0, point) + GString(".") + suffix;
    ReplaceLeaf(newLeaf);
}

void GPathName::ReplaceLeafWithoutExtension(const GString& name)
{
    const GString extension = GetExtension();
    // With extension "txt", the name "new" turns "old.txt" into "new.txt"; with no extension,
    // "new" replaces the leaf as given.
    ReplaceLeaf(extension.IsEmpty() ? name : Uncomposed(name) + GString(".") + extension);
}

void GPathName::CreateValidFileName(GString& name, int syntaxMask, unsigned short replacement)
{
    static const unsigned short sIllegalCharactersWindows[] = {':', '/', '\\', '*', '?', '"', '<', '>', '|'};
    static const unsigned short sIllegalCharactersUNIXOrMachO[] = {'/'};
    static const unsigned short sIllegalCharactersCFM[] = {':'};
    static const unsigned short sIllegalCharactersMac[] = {'/', ':'};

    const unsigned short* set = sIllegalCharactersUNIXOrMachO;
    int count = 1;
    // Win32 takes precedence over every other bit, and its set also holds ":" and "/". CFM alone
    // replaces only ":" (count stays 1), CFM with Mach-O or UNIX replaces "/" and ":", and
    // anything else replaces only "/".
    if (syntaxMask & cWin32Syntax) {
        set = sIllegalCharactersWindows;
        count = 9;
    } else if (syntaxMask & cCFMSyntax) {
        if (syntaxMask & (cMachOSyntax | cUNIXSyntax)) {
            set = sIllegalCharactersMac;
            count = 2;
        } else {
            set = sIllegalCharactersCFM;
        }
    }
    for (int i = 0; i < count; ++i)
        name.Replace(0, set[i], replacement);
}

// ---- Names from outside ----

bool GPathName::IsSafeName(const GString& name)
{
    return !name.IsEmpty() && IsSafeRelativePath(name) && name.FindFirst(cSlashUnit) < 0;
}

bool GPathName::IsSafeRelativePath(const GString& relative)
{
    // Text whose UTF-8 form cannot be made fails, and so does text with an empty, "." or ".."
    // component: "/a", "a/", "a//b" and "../a" fail, while "a/b" passes.
    if (relative.IsEmpty())
        return false;
    GBuffer utf8;
    try {
        GetUTF8(relative, utf8);
    } catch (const GException&) {
        return false;
    }
    GTable<Piece> pieces;
    SplitBytes(utf8, pieces);
    for (const Piece& piece : pieces) {
        if (piece.fLength == 0 || IsPoint(utf8.GetBytes(), piece) || IsPointPoint(utf8.GetBytes(), piece))
            return false;
    }
    return true;
}

void GPathName::AppendSafeName(const GString& name)
{
    // The text is checked as given, before Append normalises it, so a ".." is refused even where
    // folding would remove it.
    if (!IsSafeName(name))
        throw GSimpleException(cInvalidPathID);
    Append(name);
}

void GPathName::AppendSafeRelativePath(const GString& relative)
{
    if (!IsSafeRelativePath(relative))
        throw GSimpleException(cInvalidPathID);
    Append(relative);
}

// ---- Free functions ----

bool operator==(const GPathName& a, const GPathName& b)
{
    return a.Equals(b);
}

bool operator!=(const GPathName& a, const GPathName& b)
{
    return !a.Equals(b);
}

GPathName operator/(const GPathName& left, const GPathName& right)
{
    GPathName result(left);
    result /= right;
    return result;
}

void CheckCondition(bool)
{
}
