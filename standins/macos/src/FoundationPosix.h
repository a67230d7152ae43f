// The system calls beneath the Foundation stand-in, each passing through the
// fault-injection hook first (NSFileManagerFaults.h). Each returns what the
// system call returns and leaves the error in errno.
#pragma once

#include <Foundation/NSFileManagerFaults.h>

#include <cstdint>
#include <ios>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace nsposix {

// True, with errno set, when a fault of that kind is due.
bool FaultDue(NSFileSystemCall call);

int Open(const std::string& path, int flags, mode_t mode = 0);
int Mkdir(const std::string& path, mode_t mode);
int Unlink(const std::string& path);
int Rmdir(const std::string& path);
int UnlinkAt(int folder, const char* name, int flags);
// Never replaces the destination.
int RenameNoReplace(const std::string& from, const std::string& to);
// Replaces the destination.
int RenameReplacing(const std::string& from, const std::string& to);
int Symlink(const std::string& target, const std::string& path);
int Chmod(const std::string& path, mode_t mode);
int Chown(const std::string& path, uid_t owner, gid_t group);
// Of the item itself.
int SetTimes(const std::string& path, const struct timespec times[2]);
int Access(const std::string& path, int mode);
DIR* OpenFolder(const std::string& path);
// Opens a folder to walk it without following a link in its place.
int OpenFolderNoFollow(int parent, const char* name);

// The link text; false with errno set on failure.
bool ReadLink(const std::string& path, std::string& text);

// User extended attributes of the item itself. Reading: 1 with the value,
// 0 when absent (also where the file system or the item kind has none), -1
// with errno on failure. Writing and removing: 0 when done or not
// supported, -1 with errno on failure.
int GetAttribute(const std::string& path, const char* name, std::string& value);
int SetAttribute(const std::string& path, const char* name, const std::string& value);
int RemoveAttribute(const std::string& path, const char* name);
// The names of the item's user attributes; empty when unsupported. -1 on failure.
int ListUserAttributes(const std::string& path, std::vector<std::string>& names);

// Whether the lock flag is set; false when it cannot be read.
bool IsLocked(const std::string& path);

// Whether a folder, or a link to one, is at the path.
bool IsFolder(const std::string& path);
// The file's bytes; false when it cannot be read, holds more than `limit`
// or is no regular file (a FIFO or a device is never opened to wait).
bool ReadSmallFile(const std::string& path, std::streamsize limit, std::string& data);

// The system's text for an error number (thread-safe).
std::string ErrorText(int error);

// "/a/b" gives "/a", "/a" gives "/".
std::string ParentOf(const std::string& path);
std::string LeafOf(const std::string& path);
// The folder, a "/" unless it ends with one, and the name.
std::string Join(const std::string& folder, const std::string& name);
// An absolute form: a relative path is taken from the current folder; one
// trailing "/" (but for the root) goes. Empty when the current folder cannot
// be read.
std::string MakeAbsolute(const std::string& path);
// The folders of `path` resolved through links, the last item not; empty
// with errno when a folder is missing.
std::string ResolveFolders(const std::string& path);

// ---- Volumes ----

struct Volume {
    std::string fMountPoint; // "/" or "/Volumes/<folder>"
    std::string fName; // classic name
};

// The start-up volume, then the folders under /Volumes by name.
std::vector<Volume> MountedVolumes();
// The volume an absolute path lies on (longest mount point prefix).
Volume VolumeOf(const std::string& path);

} // namespace nsposix
