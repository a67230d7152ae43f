// What is stored about an item rather than its contents: dates, the hidden
// and lock flags, permissions and ownership, Mac file types.
#include "PMacFileSystemImp.h"

#include "GException.h"
#include "GExceptionLocation.h"
#include "GFileType.h"
#include "GPathName.h"
#include "PMacFileSystemImpCocoa.h"
#include "PUNIXFileSystemImp.h"

#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Cocoa = PMacFileSystemImpCocoa;
using FSRefUse = PMacPathNameImpBase::FSRefUse;
using Imp = PMacFileSystemImp;

const unsigned int cTextCreator = 0x4C4D414E; // 'LMAN'
const unsigned int cTextType = 0x54455854; // 'TEXT'
const unsigned int cBusyType = 0x62726F6B; // 'brok'
const unsigned int cBusyPrefix = 0x627A7920; // 'bzy ': 'bzy' and any of 0x20-0x3F
// Clearing the low five bits lets IsBeingCopied compare a type code with cBusyPrefix while
// ignoring those bits.
const unsigned int cBusyPrefixMask = ~0x1Fu;


// Gets the status of the item the path names through stat, which follows a symbolic link to its
// target. errno is cleared first so CheckErrno judges only this call, and a failing stat hands
// false to CheckErrno.
struct stat StatItem(const GPathName& path)
{
    const GBuffer native = PUNIXFileSystemImp::GetNativePath(path);
    struct stat info;
    errno = 0;
    PUNIXFileSystemImp::CheckErrno(::stat(reinterpret_cast<const char*>(native.GetPtr()), &info) == 0);
    return info;
}

// True when the group is one of the process's supplementary groups. The first getgroups call only
// counts them to size the buffer, and with none the answer is false without a second call. The
// loop then uses the count the second call returned, not the first.
bool InSupplementaryGroup(gid_t group)
{
    errno = 0;
    const int count = ::getgroups(0, nullptr);
    PUNIXFileSystemImp::CheckErrno(count >= 0);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    errno = 0;
    const int read = ::getgroups(count, groups.data());
    PUNIXFileSystemImp::CheckErrno(read >= 0);
    for (int i = 0; i < read; ++i) {
        if (groups[static_cast<size_t>(i)] == group)
            return true;
    }
    return false;
}

// The current user's bit replaced by the one class the process falls into
// for the item.
int GetCurrentUserEffectiveType(int type, const struct stat& info)
{
    // Bits other than cCurrentUser pass through untouched.
    if (!(type & Imp::cCurrentUser))
        return type;
    type &= ~Imp::cCurrentUser;
    // Owner is tested before group, and group before others, so exactly one class wins: a user who
    // owns the item and is also in its group gets cOwner. Example: an euid of 501 matching st_uid
    // 501 turns cCurrentUser into cOwner.
    if (::geteuid() == info.st_uid)
        return type | Imp::cOwner;
    if (::getegid() == info.st_gid || InSupplementaryGroup(info.st_gid))
        return type | Imp::cGroup;
    return type | Imp::cOthers;
}

// The item's own lock is tested first, so an item that is locked and also sits on a read-only
// volume reports cObjectLocked, not cVolumeLocked.
int LockState(const GPathName& path)
{
    if (Cocoa::GetFileLockStatus(path))
        return Imp::cObjectLocked;
    if (Cocoa::GetVolumeLockStatusByFilePath(path))
        return Imp::cVolumeLocked;
    return Imp::cNotLocked;
}

} // namespace

// ---- Dates ----

void PMacFileSystemImp::GetCreationDateTime(const GPathName& path, GDateTime& value)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // GetFileSystemDateTime resolves aliases along the path itself, so this reads the target's
    // date; a path with a bad name throws there.
    Cocoa::GetFileSystemDateTime(Cocoa::cCreationDate, path, value);
}

void PMacFileSystemImp::GetModificationDateTime(const GPathName& path, GDateTime& value)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    Cocoa::GetFileSystemDateTime(Cocoa::cModificationDate, path, value);
}

void PMacFileSystemImp::SetCreationDateTime(const GPathName& path, const GDateTime& value)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // Resolution also happens inside the setter: the target's date changes, and a broken alias
    // throws instead of touching the alias file.
    Cocoa::SetFileSystemDateTime(Cocoa::cCreationDate, path, value);
}

void PMacFileSystemImp::SetModificationDateTime(const GPathName& path, const GDateTime& value)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    Cocoa::SetFileSystemDateTime(Cocoa::cModificationDate, path, value);
}

// ---- Visibility ----

bool PMacFileSystemImp::IsHidden(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // A leaf that starts with a dot and is longer than one character is hidden by its name alone,
    // without asking the platform: ".profile" and ".." both return true here.
    const GString leaf = path.GetLeaf();
    // "." alone is no hidden name: the flag decides.
    if (leaf.FindFirst('.') == 0 && !leaf.GetSubstring(1).IsEmpty())
        return true;
    return Cocoa::IsHidden(path);
}

void PMacFileSystemImp::SetHidden(const GPathName& path, bool hidden)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    Cocoa::SetHidden(path, hidden);
}

// ---- Locks ----

int PMacFileSystemImp::GetAliasObjectLocked(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // Unlike GetObjectLocked, no alias is resolved: the lock state is that of the path as given.
    return LockState(path);
}

int PMacFileSystemImp::GetObjectLocked(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    return LockState(Imp::GetResolvedPath(path));
}

void PMacFileSystemImp::SetAliasObjectLocked(const GPathName& path, bool locked)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // Sets the lock on the path as given; SetObjectLocked below passes the resolved path to the
    // same call.
    Cocoa::SetAliasObjectLocked(path, locked);
}

void PMacFileSystemImp::SetObjectLocked(const GPathName& path, bool locked)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    Cocoa::SetAliasObjectLocked(Imp::GetResolvedPath(path), locked);
}

bool PMacFileSystemImp::IsWritable(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // A locked item counts as not writable whatever its permission bits say.
    if (GetObjectLocked(path) == cObjectLocked)
        return false;
    bool write = false;
    // cCurrentUser makes GetAliasPermissions use the platform's access check rather than read one
    // class's bits, and GetPermissions asks about the alias's target.
    GetPermissions(path, cCurrentUser, nullptr, &write, nullptr);
    return write;
}

void PMacFileSystemImp::SetWritable(const GPathName& path, bool writable)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    bool read = false;
    bool write = false;
    bool execute = false;
    // Making writable: unlock first. Then, only if the current user still cannot write, owner
    // write is added, keeping the read and execute answers just read for the current user.
    if (writable) {
        if (GetObjectLocked(path) == cObjectLocked)
            SetObjectLocked(path, false);
        GetPermissions(path, cCurrentUser, &read, &write, &execute);
        if (!write)
            SetPermissions(path, cOwner, read, true, execute);
        return;
    }
    // Making read-only: when the current user can write, the item is unlocked before the
    // permission change. SetAliasPermissions maps cCurrentUser to the single class the process
    // falls into, so only that class loses write while its read and execute are kept.
    GetPermissions(path, cCurrentUser, &read, &write, &execute);
    if (write) {
        SetObjectLocked(path, false);
        SetPermissions(path, cCurrentUser, read, false, execute);
    }
    // The lock is set last, after any permission change, and only when it is not already set.
    if (GetObjectLocked(path) != cObjectLocked)
        SetObjectLocked(path, true);
}

// ---- Permissions and ownership ----

void PMacFileSystemImp::SetPermissions(
    const GPathName& path, UserType type, bool read, bool write, bool execute)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // Permissions apply to the alias's target, not to the alias file.
    SetAliasPermissions(Imp::GetResolvedPath(path), type, read, write, execute);
}

void PMacFileSystemImp::SetAliasPermissions(
    const GPathName& path, UserType type, bool read, bool write, bool execute)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // cCurrentUser is swapped for owner, group or others, using the stat of this path, before any
    // bits are built.
    if (type & cCurrentUser)
        type = GetCurrentUserEffectiveType(type, StatItem(path));
    // Cast through unsigned short so that a negative short does not spread sign bits into the mask
    // arithmetic.
    const int current
        = static_cast<unsigned short>(Cocoa::GetAliasPermissions(path, false, nullptr, nullptr, nullptr));
    // Worked example: cGroup with read and execute gives triplet 5, bits 050 and mask 070, so a
    // current mode of 0644 becomes (0644 & ~070) | 050 = 0654. Bits outside the chosen classes,
    // including any above 0777, are kept.
    const int triplet = (read ? 4 : 0) | (write ? 2 : 0) | (execute ? 1 : 0);
    int bits = 0;
    int mask = 0;
    if (type & cOwner) {
        bits |= triplet << 6;
        mask |= 0700;
    }
    if (type & cGroup) {
        bits |= triplet << 3;
        mask |= 070;
    }
    if (type & cOthers) {
        bits |= triplet;
        mask |= 07;
    }
    Cocoa::SetAliasPermissions(path, static_cast<short>((current & ~mask) | (bits & mask)));
}

void PMacFileSystemImp::GetPermissions(
    const GPathName& path, UserType type, bool* read, bool* write, bool* execute)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    GetAliasPermissions(Imp::GetResolvedPath(path), type, read, write, execute);
}

void PMacFileSystemImp::GetAliasPermissions(
    const GPathName& path, UserType type, bool* read, bool* write, bool* execute)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // Only cCurrentUser on its own takes the platform's access check; combined with other bits it
    // falls through to the shift test below.
    if (type == cCurrentUser) {
        Cocoa::GetAliasPermissions(path, true, read, write, execute);
        return;
    }
    // A single class picks its three bits: mode 0754 with cGroup shifts by 3 to 075, masks to 5,
    // and reports read and execute but not write.
    int shift = -1;
    if (type == cOwner)
        shift = 6;
    else if (type == cGroup)
        shift = 3;
    else if (type == cOthers)
        shift = 0;
    int bits = 0;
    if (shift >= 0)
        bits
            = (static_cast<unsigned short>(Cocoa::GetAliasPermissions(path, false, nullptr, nullptr, nullptr))
                  >> shift)
            & 07;
    // Several classes at once have no single answer: all false.
    if (read)
        *read = (bits & 4) != 0;
    if (write)
        *write = (bits & 2) != 0;
    if (execute)
        *execute = (bits & 1) != 0;
}

void PMacFileSystemImp::CopyPermissions(const GPathName& from, const GPathName& to)
{
    FSRefUse fromUse(from);
    FSRefUse toUse(to);
    GExceptionLocation location(cCopyPermissionsLocationID, from, to);
    CopyAliasPermissions(Imp::GetResolvedPath(from), Imp::GetResolvedPath(to));
}

void PMacFileSystemImp::CopyAliasPermissions(const GPathName& from, const GPathName& to)
{
    FSRefUse fromUse(from);
    FSRefUse toUse(to);
    GExceptionLocation location(cCopyPermissionsLocationID, from, to);
    // The whole mode word is copied as the platform reports it; owner and group are not.
    Cocoa::SetAliasPermissions(to, Cocoa::GetAliasPermissions(from, false, nullptr, nullptr, nullptr));
}

void PMacFileSystemImp::GetOwnerAndGroup(const GPathName& path, int& owner, int& group)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    Cocoa::GetOwnerAndGroup(Imp::GetResolvedPath(path), owner, group);
}

void PMacFileSystemImp::SetOwnerAndGroup(const GPathName& path, int owner, int group)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    Cocoa::SetOwnerAndGroup(Imp::GetResolvedPath(path), owner, group);
}

bool PMacFileSystemImp::CheckIfOwner(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    return CheckAliasIfOwner(Imp::GetResolvedPath(path));
}

bool PMacFileSystemImp::CheckAliasIfOwner(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // True only when the effective user id owns the item; a group member or any other user maps to
    // a different class.
    return GetCurrentUserEffectiveType(cCurrentUser, StatItem(path)) == cOwner;
}

void PMacFileSystemImp::CopyAttributes(const GPathName& from, const GPathName& to)
{
    FSRefUse fromUse(from);
    FSRefUse toUse(to);
    // No alias is resolved here, and the exception location names only the source.
    GExceptionLocation location(from);
    Cocoa::CopyAttributes(from, to);
}

// ---- File types ----

const GFileType* PMacFileSystemImp::GetFileTypePtr(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    const GString extension = path.GetExtension();
    // An item that does not exist yet is typed by its extension alone.
    if (!FileExists(path) && !FolderExists(path))
        return GFileType::GetFromExtension(extension);
    unsigned int creator = 0;
    unsigned int type = 0;
    // Codes are read from the alias's target, while the extension still comes from the path as
    // given.
    Cocoa::GetMacCreatorAndType(Imp::GetResolvedPath(path), creator, type);
    // No codes, or the generic text codes: the extension says more.
    if ((creator == 0 && type == 0) || (creator == cTextCreator && type == cTextType))
        return GFileType::GetFromExtension(extension);
    return GFileType::GetFromCreatorAndType(creator, type, extension);
}

void PMacFileSystemImp::SetFileType(GPathName& path, const GFileType& type, bool setExtension)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // path is both input and output: an alias is replaced by its target, and the caller then sees
    // the target.
    if (Cocoa::IsAlias(path))
        path = Imp::GetResolvedPath(path);
    // When the extension must change, the file is renamed with the type passed along, and this
    // returns without setting codes here.
    if (setExtension && path.GetExtension() != type.GetExtension()) {
        GPathName renamed = path;
        renamed.ReplaceExtension(type.GetExtension());
        RenameFile(path, renamed.GetLeaf(), &type, true);
        return;
    }
    // Anything that is not a file, such as a folder, throws.
    if (!FileExists(path))
        throw GSimpleException(cIsDirectoryExceptionID);
    Cocoa::SetMacCreatorAndType(path, type.GetMacCreator(), type.GetMacType());
}

bool PMacFileSystemImp::IsBeingCopied(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    // The type may come from the extension alone when codes are absent or are the plain text
    // codes. A null type skips straight to the platform's busy check.
    if (const GFileType* type = GetFileTypePtr(path)) {
        const unsigned int code = type->GetMacType();
        if (code == cBusyType || (code & cBusyPrefixMask) == cBusyPrefix)
            return true;
    }
    // IsFileBusy needs the busy creator and type codes to match exactly, unlike the prefix test
    // above.
    return Cocoa::IsFileBusy(path);
}

bool PMacFileSystemImp::FileInUse(const GPathName& path)
{
    FSRefUse use(path);
    GExceptionLocation location(path);
    const GPathName target = Imp::GetResolvedPath(path);
    // Locks are tested on the resolved target, but the UNIX check below gets the path as given.
    if (Cocoa::GetFileLockStatus(target) || Cocoa::GetVolumeLockStatusByFilePath(target))
        return true;
    return PUNIXFileSystemImp::FileInUse(path);
}
