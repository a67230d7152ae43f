/*
 * Converts between portable POSIX-style path strings, platform file references (FSRef), classic
 * colon paths and the device-independent form, and caches one reference per path value. The cache
 * is kept only while a use count is open: TryGetFSRef rebuilds the reference from the portable
 * string whenever the count is 0, and SetFSRef keeps the string and the cached reference in step.
 * A reference is made by finding the mount point with GetVolumePathLength, turning it into a
 * reference with FSPathMakeRef, then looking up the remaining names one by one in
 * BuildFSRefFromVolumeFSRef. Text is split, joined and cut as raw UTF-16 units so that decomposed
 * names keep their form, and UTF-8 passed to system calls goes through GetUTF8 and IsPathUTF8.
 */
#include "PMacPathNameImpBase.h"

#include "GException.h"
#include "GStringSupport.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PMacFileSystemImp.h"
#include "PMacXMainThreadCalls.h"

#include <CarbonCore/Files.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// Separators are compared as single UTF-16 units, not as characters.
const unsigned short cSlashUnit = '/';
const unsigned short cColonUnit = ':';

// A classic path is built by walking up to a volume root; a reference that
// never reaches one must not keep the walk going.
const int cMaxFolderDepth = 4096;

// Well-formed UTF-8 without NUL (which would cut the path short at the
// system): no overlong form (C0 AF would hide a "/"), no surrogate (the
// encoder writes a lone one as three bytes that no file system takes) and
// nothing above U+10FFFF.
bool IsPathUTF8(const unsigned char* bytes, int length)
{
    // One code point per step: the lead byte gives the number of continuation bytes and its
    // payload bits, and each continuation byte adds six more bits. Example: E2 82 AC gives extra 2
    // and value 2, then 0x82, then 0x20AC; that is at least 0x800, so it is accepted and i moves
    // on by 3.
    int i = 0;
    while (i < length) {
        const unsigned lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned value;
        unsigned minimum;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            value = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            value = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            value = lead & 0x07;
            minimum = 0x10000;
        } else {
            // Stray continuation bytes (0x80 to 0xBF) and lead bytes from 0xF8 upward end up here.
            return false;
        }
        // A sequence cut short by the end of the buffer is rejected before any continuation byte
        // is read, so reading never goes past length. Example: lead F0 at i 0 with length 2 leaves
        // 1 byte, fewer than 3.
        if (length - i - 1 < extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            value = value << 6 | (next & 0x3F);
        }
        // The minimum rejects overlong forms: C0 AF decodes to 0x2F, below 0x80.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

GString Text(const char* ascii)
{
    return GString(ascii);
}

} // namespace

// ---- Construction and the cache ----

PMacPathNameImpBase::PMacPathNameImpBase()
    : fFSRefUseCount(0)
    , fFSRef(nullptr)
{
}

// The source's reference is not shared, because each object's destructor deletes its own fFSRef.
PMacPathNameImpBase::PMacPathNameImpBase(const PMacPathNameImpBase&)
    : PMacPathNameImpBase()
{
}

// The count is kept because an FSRefUse on this object may still be open; dropping the reference
// makes the next TryGetFSRef rebuild it from whatever portable path is then stored.
PMacPathNameImpBase& PMacPathNameImpBase::operator=(const PMacPathNameImpBase&)
{
    RemoveFSRef();
    return *this;
}

PMacPathNameImpBase::~PMacPathNameImpBase()
{
    delete fFSRef;
}

bool PMacPathNameImpBase::Equals(const PMacPathNameImpBase& other) const
{
    // Only the portable strings are compared; cached references play no part.
    return GStringSupport::IsEqualIgnoreCase(GetPortablePath(), other.GetPortablePath());
}

void PMacPathNameImpBase::RemoveFSRef() const
{
    delete fFSRef;
    fFSRef = nullptr;
}

// At count 0 the old reference is deleted and a new one is made on every call, although it is
// still stored in fFSRef afterwards. On failure fFSRef stays null and the unique_ptr frees the
// unfinished FSRef.
FSRef* PMacPathNameImpBase::TryGetFSRef(short& error) const
{
    if (fFSRefUseCount > 0 && fFSRef) {
        error = noErr;
        return fFSRef;
    }
    RemoveFSRef();
    std::unique_ptr<FSRef> ref(new FSRef);
    error = MakeFSRefFromMachOPath(GetPortablePath(), *ref);
    if (error != noErr)
        return nullptr;
    fFSRef = ref.release();
    return fFSRef;
}

FSRef* PMacPathNameImpBase::GetFSRef() const
{
    short error = noErr;
    FSRef* ref = TryGetFSRef(error);
    PMacFileSystemImp::CheckForErrors(error);
    return ref;
}

short PMacPathNameImpBase::MakeFSRef(FSRef& ref) const
{
    return MakeFSRefFromMachOPath(GetPortablePath(), ref);
}

void PMacPathNameImpBase::SetFSRef(const FSRef& ref, bool updatePath) const
{
    // With no use open the reference decides, so the path is rewritten from it. During a use the
    // path is kept unless updatePath asks for it to change.
    if (fFSRefUseCount == 0 || updatePath) {
        // A reference that cannot be read back leaves the path as it was
        // rather than emptying it.
        GString path;
        if (MakeMachOPathFromFSRef(&ref, path) == noErr)
            SetPortablePath(path);
    }
    // The reference is stored only while a use is open; at count 0, TryGetFSRef would discard it
    // anyway.
    if (fFSRefUseCount > 0) {
        if (fFSRef)
            *fFSRef = ref;
        else
            fFSRef = new FSRef(ref);
    }
}

short PMacPathNameImpBase::MakePathFromFSRef(const FSRef* ref) const
{
    GString path;
    // On failure `path` is still empty here, so a reference that cannot be read empties the stored
    // path, unlike SetFSRef.
    const short error = MakeMachOPathFromFSRef(ref, path);
    SetPortablePath(path);
    return error;
}

void PMacPathNameImpBase::IncrementFSRefUseCount() const
{
    // The first use discards a reference cached before it, which may no longer match the path.
    // Nested uses then share the one made inside.
    if (fFSRefUseCount == 0)
        RemoveFSRef();
    ++fFSRefUseCount;
}

void PMacPathNameImpBase::DecrementFSRefUseCount() const
{
    // Extra decrements are ignored, so the count never goes below 0.
    if (fFSRefUseCount > 0)
        --fFSRefUseCount;
}

// ---- Volumes ----

int PMacPathNameImpBase::GetCFMRootNameLength() const
{
    return GetVolumePathLength(GetPortablePath());
}

GString PMacPathNameImpBase::GetVolumeName() const
{
    const GString& path = GetPortablePath();
    return GetCFMVolumeName(Substring(path, 0, GetVolumePathLength(path)));
}

int PMacPathNameImpBase::GetVolumePathLength(const GString& path)
{
    if (!StartsWithUnit(path, cSlashUnit))
        return 0;
    const int length = UnitCount(path);
    // Example: "/Volumes/" has 9 units and counts as the start-up volume (1), as does "/Users/a".
    if (length < 10)
        return 1;
    if (Substring(path, 0, 9) != Text("/Volumes/"))
        return 1;
    // Example: "/Volumes/Data/x" finds the slash at 13, giving "/Volumes/Data"; "/Volumes/Data"
    // finds none and returns its whole length, 13.
    const int next = path.FindFirst(cSlashUnit, 9);
    return next < 0 ? length : next;
}

GString PMacPathNameImpBase::GetCFMVolumeName(const GString& volumeRoot)
{
    if (volumeRoot.IsEmpty())
        return GString();
    FSRef ref;
    // A mount point that cannot be turned into a reference is named from its last piece, so
    // "/Volumes/A:B" gives "A/B".
    if (MakeFSRefFromMachOPath(volumeRoot, ref) != noErr) {
        GTable<GString> pieces;
        Split(volumeRoot, cSlashUnit, true, pieces);
        GString name = pieces.GetLastItem();
        name.Replace(0, cColonUnit, cSlashUnit);
        return name;
    }
    GString classic;
    if (MakeCFMPathFromFSRef(ref, classic) != noErr)
        throw GSimpleException(cFSRefInvalidExceptionID);
    // For a volume root the classic walk stops at its first step, so `classic` is the bare name
    // and usually has no colon.
    const int colon = classic.FindLast(cColonUnit, INT_MAX);
    return colon < 0 ? classic : Substring(classic, colon + 1);
}

GString PMacPathNameImpBase::GetMachOVolumeName(const GString& volumeName)
{
    if (volumeName.IsEmpty())
        return GString();
    FSRef ref;
    // GetVolumeRootFolderFSRef returns an error both when no volume has this name and when
    // enumeration fails; both take this fallback.
    if (GetVolumeRootFolderFSRef(volumeName, ref) != noErr) {
        GString name(volumeName);
        name.Replace(0, cSlashUnit, cColonUnit);
        return Text("/Volumes/") + name;
    }
    GString path;
    if (MakeMachOPathFromFSRef(&ref, path) != noErr)
        throw GSimpleException(cFSRefInvalidExceptionID);
    return path;
}

// ---- Other forms ----

void PMacPathNameImpBase::ConvertPortableToDISpec(const GString& portable, GString& di)
{
    if (portable.IsEmpty()) {
        di = Text("./");
        return;
    }
    if (portable == Text("..")) {
        di = Text("../");
        return;
    }
    if (!StartsWithUnit(portable, cSlashUnit)) {
        di = portable;
    } else {
        GTable<GString> pieces;
        Split(portable, cSlashUnit, true, pieces);
        // Example: "/Volumes/Data/a/b" splits into "", "Volumes", "Data", "a", "b". The mount
        // point is "/Volumes/Data", and removing index 1 twice leaves "", "a", "b", which joins to
        // "/a/b". The result is "/" plus the volume's classic name plus "/a/b". A path on the
        // start-up volume keeps all its pieces.
        const int volumeLength = GetVolumePathLength(portable);
        GString mountPoint = Text("/");
        if (volumeLength >= 2) {
            mountPoint = Substring(portable, 0, volumeLength);
            // "Volumes" and the volume's folder; the leading empty piece stays.
            pieces.RemoveItemAt(1);
            pieces.RemoveItemAt(1);
        }
        di = Text("/") + GetCFMVolumeName(mountPoint) + Join(pieces, cSlashUnit);
    }
    di.Replace(0, Text(":"), Text("\\/"));
}

void PMacPathNameImpBase::ConvertDISpecToPortable(const GString& di, GString& portable)
{
    GString text(di);
    // This runs first so that the slash inside the backslash-slash pair is not taken for a
    // separator below.
    text.Replace(0, Text("\\/"), Text(":"));
    portable.Clear();
    if (text.IsEmpty())
        return;
    if (!StartsWithUnit(text, cSlashUnit)) {
        portable = text;
        return;
    }
    // Example: "/Data/a/b" has its second slash at 5, so the volume is "Data" and its mount point
    // gets "/a/b" appended. For the start-up volume the mount point is "/", so the rest is added
    // from after the slash to avoid "//".
    const int second = text.FindFirst(cSlashUnit, 1);
    const GString volume = second < 0 ? Substring(text, 1) : Substring(text, 1, second - 1);
    portable = GetMachOVolumeName(volume);
    if (second < 0)
        return;
    if (portable == Text("/"))
        portable += Substring(text, second + 1);
    else
        portable += Substring(text, second);
}

void PMacPathNameImpBase::ConvertPortableToUNCSpec(const GString& in, GString& out)
{
    out = in;
}

void PMacPathNameImpBase::ConvertUNCSpecToPortable(const GString& in, GString& out)
{
    out = in;
}

// ---- Paths and references ----

short PMacPathNameImpBase::GetVolumeRootFolderFSRef(const GString& volumeName, FSRef& ref)
{
    // Indexes are tried from 1 upward until FSGetVolumeInfo fails, and that failure is also how a
    // missing name is reported.
    for (ItemCount index = 1;; ++index) {
        HFSUniStr255 name;
        FSRef root;
        const OSErr error
            = FSGetVolumeInfo(kFSInvalidVolumeRefNum, index, nullptr, kFSVolInfoNone, nullptr, &name, &root);
        if (error != noErr)
            return error;
        // The name length counts UTF-16 units, hence 2 bytes each.
        const GString text(reinterpret_cast<const unsigned char*>(name.unicode), name.length * 2,
            GUnicodeEncoding::GetInstance(), true);
        if (text == volumeName) {
            ref = root;
            return noErr;
        }
    }
}

short PMacPathNameImpBase::MakeFSRefFromMachOPath(const GString& path, FSRef& ref)
{
    if (path.IsEmpty())
        return GetCurrentFolderReference(ref);
    GTable<GString> pieces;
    Split(path, cSlashUnit, true, pieces);
    FSRef start;
    // An empty first piece means an absolute path. Three pieces are dropped for
    // "/Volumes/<folder>", one for "/"; for example, "/Volumes/Data/a" leaves just "a" under the
    // reference of "/Volumes/Data".
    if (pieces.GetCount() >= 2 && pieces[0].IsEmpty()) {
        const int volumeLength = GetVolumePathLength(path);
        const int taken = volumeLength >= 2 ? 3 : 1;
        for (int i = 0; i < taken && !pieces.IsEmpty(); ++i)
            pieces.RemoveItemAt(0);
        GBuffer mountPoint;
        GetUTF8(Substring(path, 0, volumeLength), mountPoint);
        const OSStatus error = FSPathMakeRef(mountPoint.GetPtr(), &start, nullptr);
        if (error != noErr)
            return static_cast<short>(error);
    } else {
        const short error = GetCurrentFolderReference(start);
        if (error != noErr)
            return error;
    }
    return BuildFSRefFromVolumeFSRef(start, pieces, ref);
}

short PMacPathNameImpBase::BuildFSRefFromVolumeFSRef(
    const FSRef& start, const GTable<GString>& names, FSRef& ref)
{
    if (names.IsEmpty()) {
        ref = start;
        return noErr;
    }
    // Two heap references swap places each step, so `current` always holds the folder reached so
    // far. It is resolved in place before each lookup, which leaves the item reached by the last
    // name unresolved.
    std::unique_ptr<FSRef> current(new FSRef(start));
    std::unique_ptr<FSRef> next(new FSRef);
    for (const GString& portableName : names) {
        // The portable form writes the classic "/" of a name as ":".
        GString name(portableName);
        name.Replace(0, cColonUnit, cSlashUnit);
        name.EnsureUnicode();
        const GBuffer& units = name.GetEncodedBuffer();
        Boolean isFolder = false;
        Boolean wasAliased = false;
        // Alias resolution runs on the main thread.
        using ResolveCall = MPFunc4Wrapper<OSErr, FSRef*, Boolean, Boolean*, Boolean*>;
        ResolveCall resolve = {
            static_cast<OSErr>(paramErr), &FSResolveAliasFile, current.get(), true, &isFolder, &wasAliased};
        SafeMPRemoteCall(&ResolveCall::MPCallWrapper, &resolve);
        OSErr error = resolve.fResult;
        if (error != noErr)
            return error;
        // The unit count is the byte length halved, because the name was made UTF-16 above.
        error = FSMakeFSRefUnicode(current.get(), static_cast<UniCharCount>(units.GetLength() / 2),
            reinterpret_cast<const UniChar*>(units.GetBytes()), kTextEncodingUnknown, next.get());
        if (error != noErr)
            return error;
        current.swap(next);
    }
    ref = *current;
    return noErr;
}

// The recursion ends at once: GetCurrentFolderPath returns only paths beginning with "/", which
// MakeFSRefFromMachOPath treats as absolute.
short PMacPathNameImpBase::GetCurrentFolderReference(FSRef& ref)
{
    return MakeFSRefFromMachOPath(GetCurrentFolderPath(), ref);
}

GString PMacPathNameImpBase::GetCurrentFolderPath()
{
    char buffer[PATH_MAX];
    // A folder that is no longer reachable may come back without the leading
    // "/"; it must not be taken for a relative path.
    if (!::getcwd(buffer, sizeof(buffer)) || buffer[0] != '/')
        throw GSimpleException(cUNIXSystemErrorExceptionID);
    return FromUTF8(GBuffer(buffer));
}

short PMacPathNameImpBase::MakeMachOPathFromFSRef(const FSRef* ref, GString& path)
{
    if (!ref)
        return fnfErr;
    std::unique_ptr<UInt8[]> buffer(new UInt8[kFSRefPathCapacity]);
    if (FSRefMakePath(ref, buffer.get(), kFSRefPathCapacity) != noErr)
        return fnfErr;
    const GBuffer utf8(reinterpret_cast<const char*>(buffer.get()));
    GBuffer utf16;
    // Every failure, including a decode that is not exact, is reported as fnfErr.
    if (GUTF8Encoding::Decode(utf8.GetBytes(), utf8.GetLength(), utf16) != GEncoding::cConversionExact)
        return fnfErr;
    path = GString(utf16, GUnicodeEncoding::GetInstance(), false);
    return noErr;
}

short PMacPathNameImpBase::MakeCFMPathFromFSRef(const FSRef& ref, GString& path)
{
    path.Clear();
    std::unique_ptr<FSRef> current(new FSRef(ref));
    std::unique_ptr<FSRef> parent(new FSRef);
    // Names are prepended on the way up. For file "b" in folder "a" on volume "V", path becomes
    // "b", then "a:b", then "V:a:b", and the walk stops when the parent is the root's parent ID.
    // cMaxFolderDepth bounds the number of steps.
    for (int depth = 0; depth < cMaxFolderDepth; ++depth) {
        FSCatalogInfo info;
        HFSUniStr255 name;
        const OSErr error
            = FSGetCatalogInfo(current.get(), kFSCatInfoParentDirID, &info, &name, nullptr, parent.get());
        if (error != noErr)
            return error;
        const GString text(reinterpret_cast<const unsigned char*>(name.unicode), name.length * 2,
            GUnicodeEncoding::GetInstance(), true);
        path = path.IsEmpty() ? text : text + Text(":") + path;
        if (info.parentDirID == fsRtParID)
            return noErr;
        current.swap(parent);
    }
    // The partial path is cleared so a caller never gets a truncated name.
    path.Clear();
    return fnfErr;
}

// ---- Text helpers ----

int PMacPathNameImpBase::UnitCount(const GString& text)
{
    if (text.IsEmpty())
        return 0;
    // The length is the UTF-16 byte count halved, so a surrogate pair counts as 2.
    text.EnsureUnicode();
    return text.GetEncodedBuffer().GetLength() / 2;
}

unsigned short PMacPathNameImpBase::UnitAt(const GString& text, int index)
{
    text.EnsureUnicode();
    unsigned short unit;
    // memcpy avoids an unaligned 2-byte read; the index is not checked.
    std::memcpy(&unit, text.GetEncodedBuffer().GetBytes() + 2 * index, sizeof(unit));
    return unit;
}

GString PMacPathNameImpBase::Substring(const GString& text, int start, int count)
{
    GString out;
    if (!text.IsEmpty())
        text.GetSubstring(out, start, count);
    return out;
}

GString PMacPathNameImpBase::Uncomposed(const GString& text)
{
    // Checked first: the conversion would quietly replace what it cannot read.
    GBuffer utf8;
    GetUTF8(text, utf8);
    GString out(text);
    out.Normalize(false);
    return out;
}

bool PMacPathNameImpBase::StartsWithUnit(const GString& text, unsigned short unit)
{
    return UnitCount(text) > 0 && UnitAt(text, 0) == unit;
}

bool PMacPathNameImpBase::EndsWithUnit(const GString& text, unsigned short unit)
{
    const int length = UnitCount(text);
    return length > 0 && UnitAt(text, length - 1) == unit;
}

void PMacPathNameImpBase::Split(
    const GString& text, unsigned short separator, bool keepEmpty, GTable<GString>& pieces)
{
    pieces.RemoveAll();
    // Example: "/a//b" with keepEmpty gives "", "a", "", "b"; without it, "a" and "b". An empty
    // text with keepEmpty gives one empty piece.
    const int length = UnitCount(text);
    if (length == 0) {
        if (keepEmpty)
            pieces.AddItem(GString());
        return;
    }
    // UnitCount has just made the text UTF-16, so the buffer holds 2-byte units.
    const unsigned char* bytes = text.GetEncodedBuffer().GetBytes();
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    int start = 0;
    for (int i = 0; i <= length; ++i) {
        if (i < length) {
            unsigned short unit;
            std::memcpy(&unit, bytes + 2 * i, sizeof(unit));
            if (unit != separator)
                continue;
        }
        // The end of the text (i == length) closes the last piece, so a trailing separator yields
        // one more empty piece when empty pieces are kept.
        if (keepEmpty || i > start)
            pieces.AddItem(
                i > start ? GString(bytes + 2 * start, 2 * (i - start), unicode, false) : GString());
        start = i + 1;
    }
}

GString PMacPathNameImpBase::Join(const GTable<GString>& pieces, unsigned short separator, int first)
{
    GBuffer units;
    for (int i = first; i < pieces.GetCount(); ++i) {
        // The separator comes before every piece after `first`, empty or not, so "", "a", "b"
        // joins to "/a/b" and empty pieces keep their slots.
        if (i > first)
            units += separator;
        if (pieces[i].IsEmpty())
            continue;
        pieces[i].EnsureUnicode();
        units += pieces[i].GetEncodedBuffer();
    }
    // When nothing was written, an empty GString is returned instead of one built from an empty
    // buffer.
    return units.IsEmpty() ? GString() : GString(units, GUnicodeEncoding::GetInstance(), false);
}

void PMacPathNameImpBase::GetUTF8(const GString& text, GBuffer& utf8)
{
    // Text kept in UTF-8 is handed over as it is stored, so the bytes are
    // checked, not only the conversion.
    if (text.GetBuffer(utf8, GUTF8Encoding::GetInstance()) != GEncoding::cConversionExact
        || !IsPathUTF8(utf8.GetBytes(), utf8.GetLength()))
        throw GSimpleException(cInvalidPathExceptionID);
}

GString PMacPathNameImpBase::FromUTF8(const GBuffer& utf8)
{
    GBuffer utf16;
    if (GUTF8Encoding::Decode(utf8.GetBytes(), utf8.GetLength(), utf16) != GEncoding::cConversionExact)
        throw GSimpleException(cInvalidPathExceptionID);
    // An empty input decodes to nothing and gives an empty GString.
    return utf16.IsEmpty() ? GString() : GString(utf16, GUnicodeEncoding::GetInstance(), false);
}
