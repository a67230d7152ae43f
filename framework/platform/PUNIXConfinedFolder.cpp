#include "PUNIXConfinedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr unsigned cPermissionBits = 0777;

void CloseFd(int& fd) noexcept
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int AddModeToFd(int fd, unsigned addMode)
{
    if ((addMode & cPermissionBits) == 0)
        return 0;
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return errno;
    const mode_t present = info.st_mode & 07777;
    const mode_t wanted = present | (addMode & cPermissionBits);
    if (wanted != present && ::fchmod(fd, wanted) != 0)
        return errno;
    return 0;
}

// A name no archive entry is likely to clash with, and unguessable, so that
// nobody can plant something under it beforehand.
std::string TempNameFor(const std::string& name)
{
    static std::atomic<unsigned> sCounter {0};
    unsigned long long random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
        random = static_cast<unsigned long long>(::getpid()) << 20;
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%llx.%u.part", random, sCounter.fetch_add(1));
    // Keeps the temporary name within the usual 255-byte limit.
    const std::string stem = name.size() > 150 ? name.substr(0, 150) : name;
    return "." + stem + suffix;
}

// One folder on the way down a tree being removed: the folders below it
// that are still to go.
struct RemovalLevel {
    std::string fName;
    dev_t fDevice = 0;
    ino_t fInode = 0;
    std::vector<std::string> fFolders;
};

void KeepFirst(int& first, int error)
{
    if (first == 0)
        first = error;
}

// Reads the folder once: removes every item but folders, which it lists.
int EmptyOfFiles(int folderFd, RemovalLevel& level)
{
    const int readFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (readFd < 0)
        return errno;
    DIR* stream = ::fdopendir(readFd);
    if (stream == nullptr) {
        const int error = errno;
        ::close(readFd);
        return error;
    }
    int first = 0;
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(stream);
        if (item == nullptr) {
            if (errno != 0)
                KeepFirst(first, errno);
            break;
        }
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool folder = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN) {
            struct stat info;
            folder = ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (!folder && ::unlinkat(folderFd, name, 0) == 0)
            continue;
        if (folder || errno == EISDIR)
            level.fFolders.emplace_back(name);
        else if (errno != ENOENT)
            KeepFirst(first, errno);
    }
    ::closedir(stream);
    return first;
}

int OpenLevel(int parentFd, const std::string& name, RemovalLevel& level, int& fd)
{
    fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        CloseFd(fd);
        return error;
    }
    level.fName = name;
    level.fDevice = info.st_dev;
    level.fInode = info.st_ino;
    return 0;
}

int RemoveItemIn(int parentFd, const std::string& name)
{
    if (::unlinkat(parentFd, name.c_str(), 0) == 0)
        return 0;
    if (errno != EISDIR)
        return errno;

    int first = 0;
    std::vector<RemovalLevel> levels(1);
    int fd = -1;
    if (const int error = OpenLevel(parentFd, name, levels.back(), fd))
        return error;
    KeepFirst(first, EmptyOfFiles(fd, levels.back()));
    while (!levels.empty()) {
        RemovalLevel& level = levels.back();
        if (!level.fFolders.empty()) {
            const std::string child = std::move(level.fFolders.back());
            level.fFolders.pop_back();
            RemovalLevel below;
            int childFd = -1;
            const int error = OpenLevel(fd, child, below, childFd);
            if (error == ENOTDIR || error == ELOOP) {
                // Not a folder any more: removed as itself.
                if (::unlinkat(fd, child.c_str(), 0) != 0 && errno != ENOENT)
                    KeepFirst(first, errno);
                continue;
            }
            if (error != 0) {
                if (error != ENOENT)
                    KeepFirst(first, error);
                continue;
            }
            CloseFd(fd);
            fd = childFd;
            levels.push_back(std::move(below));
            KeepFirst(first, EmptyOfFiles(fd, levels.back()));
            continue;
        }
        if (levels.size() == 1) {
            CloseFd(fd);
            if (::unlinkat(parentFd, level.fName.c_str(), AT_REMOVEDIR) != 0)
                KeepFirst(first, errno);
            levels.pop_back();
            break;
        }
        // Back up through "..", which must be the folder we came down from.
        const RemovalLevel& above = levels[levels.size() - 2];
        const int upFd = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat info;
        if (upFd < 0 || ::fstat(upFd, &info) != 0 || info.st_dev != above.fDevice || info.st_ino != above.fInode) {
            KeepFirst(first, upFd < 0 ? errno : EXDEV);
            if (upFd >= 0)
                ::close(upFd);
            CloseFd(fd);
            return first;
        }
        CloseFd(fd);
        fd = upFd;
        if (::unlinkat(fd, level.fName.c_str(), AT_REMOVEDIR) != 0)
            KeepFirst(first, errno);
        levels.pop_back();
    }
    CloseFd(fd);
    return first;
}

} // namespace

// ---- NewFile ----

PUNIXConfinedFolder::NewFile::~NewFile()
{
    Discard();
}

PUNIXConfinedFolder::NewFile::NewFile(NewFile&& other) noexcept
    : fFolderFd(std::exchange(other.fFolderFd, -1))
    , fOwnsFolderFd(std::exchange(other.fOwnsFolderFd, false))
    , fInPlace(std::exchange(other.fInPlace, false))
    , fFd(std::exchange(other.fFd, -1))
    , fCreatedMode(std::exchange(other.fCreatedMode, -1))
    , fTempName(std::move(other.fTempName))
    , fName(std::move(other.fName))
{
}

PUNIXConfinedFolder::NewFile& PUNIXConfinedFolder::NewFile::operator=(NewFile&& other) noexcept
{
    if (this != &other) {
        Discard();
        fFolderFd = std::exchange(other.fFolderFd, -1);
        fOwnsFolderFd = std::exchange(other.fOwnsFolderFd, false);
        fInPlace = std::exchange(other.fInPlace, false);
        fFd = std::exchange(other.fFd, -1);
        fCreatedMode = std::exchange(other.fCreatedMode, -1);
        fTempName = std::move(other.fTempName);
        fName = std::move(other.fName);
    }
    return *this;
}

int PUNIXConfinedFolder::NewFile::Write(const void* data, size_t size)
{
    if (fFd < 0)
        return EBADF;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fFd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

int PUNIXConfinedFolder::NewFile::Commit(unsigned addMode)
{
    if (fFd < 0)
        return EBADF;
    int error = 0;
    if (fInPlace && fCreatedMode >= 0) {
        // Made by this file: its mode is known without a stat.
        const mode_t present = static_cast<mode_t>(fCreatedMode);
        const mode_t wanted = present | (addMode & cPermissionBits);
        if (wanted != present && ::fchmod(fFd, wanted) != 0)
            error = errno;
    } else {
        error = AddModeToFd(fFd, addMode);
    }
    // A failing close can be a lost write: the file is then not whole.
    if (::close(fFd) != 0 && error == 0)
        error = errno;
    fFd = -1;
    if (error == 0 && !fInPlace && ::renameat(fFolderFd, fTempName.c_str(), fFolderFd, fName.c_str()) != 0)
        error = errno;
    if (error != 0) {
        Discard();
        return error;
    }
    fTempName.clear();
    fInPlace = false;
    fCreatedMode = -1;
    ReleaseFolder();
    return 0;
}

void PUNIXConfinedFolder::NewFile::Discard() noexcept
{
    CloseFd(fFd);
    if (fFolderFd >= 0 && !fTempName.empty())
        ::unlinkat(fFolderFd, fTempName.c_str(), 0);
    // Written in place: the name was free when the file took it, and nobody
    // else can reach the folder, so the name is still this file's.
    if (fFolderFd >= 0 && fInPlace)
        ::unlinkat(fFolderFd, fName.c_str(), 0);
    fTempName.clear();
    fInPlace = false;
    fCreatedMode = -1;
    ReleaseFolder();
}

void PUNIXConfinedFolder::NewFile::ReleaseFolder() noexcept
{
    if (fOwnsFolderFd)
        CloseFd(fFolderFd);
    fFolderFd = -1;
    fOwnsFolderFd = false;
}

// ---- PUNIXConfinedFolder ----

PUNIXConfinedFolder::~PUNIXConfinedFolder()
{
    Close();
}

PUNIXConfinedFolder::PUNIXConfinedFolder(PUNIXConfinedFolder&& other) noexcept
    : fFd(std::exchange(other.fFd, -1))
    , fNewFileMode(std::exchange(other.fNewFileMode, -1))
{
}

PUNIXConfinedFolder& PUNIXConfinedFolder::operator=(PUNIXConfinedFolder&& other) noexcept
{
    if (this != &other) {
        Close();
        fFd = std::exchange(other.fFd, -1);
        fNewFileMode = std::exchange(other.fNewFileMode, -1);
    }
    return *this;
}

void PUNIXConfinedFolder::Close() noexcept
{
    CloseFd(fFd);
    fNewFileMode = -1;
}

int PUNIXConfinedFolder::Open(const std::string& path)
{
    Close();
    if (path.empty() || path.find('\0') != std::string::npos)
        return EINVAL;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    fFd = fd;
    return 0;
}

bool PUNIXConfinedFolder::IsPlainComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

int PUNIXConfinedFolder::MakeFolders(const std::vector<std::string>& components, PUNIXConfinedFolder& into,
                                     bool& lastMade) const
{
    lastMade = false;
    if (fFd < 0)
        return EBADF;
    for (const std::string& component : components) {
        if (!IsPlainComponent(component))
            return EINVAL;
    }
    int current = ::fcntl(fFd, F_DUPFD_CLOEXEC, 0);
    if (current < 0)
        return errno;
    for (const std::string& component : components) {
        // Umask decides the mode; an existing item is taken only when it is
        // a real folder (O_NOFOLLOW refuses a link in its place).
        bool made = false;
        if (::mkdirat(current, component.c_str(), 0777) == 0)
            made = true;
        else if (errno != EEXIST) {
            const int error = errno;
            CloseFd(current);
            return error;
        }
        const int next = ::openat(current, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        CloseFd(current);
        if (next < 0)
            return error;
        current = next;
        lastMade = made;
    }
    into.Close();
    into.fFd = current;
    return 0;
}

int PUNIXConfinedFolder::AddMode(unsigned addMode) const
{
    if (fFd < 0)
        return EBADF;
    return AddModeToFd(fFd, addMode);
}

int PUNIXConfinedFolder::CreateFile(const std::string& name, NewFile& file) const
{
    file.Discard();
    if (fFd < 0)
        return EBADF;
    if (!IsPlainComponent(name))
        return EINVAL;
    const int folderFd = ::fcntl(fFd, F_DUPFD_CLOEXEC, 0);
    if (folderFd < 0)
        return errno;
    // The final name may be a folder: a rename could never replace it, so
    // that is known before any byte is read.
    struct stat info;
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
        ::close(folderFd);
        return EISDIR;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string tempName = TempNameFor(name);
        const int fd = ::openat(folderFd, tempName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fFolderFd = folderFd;
            file.fOwnsFolderFd = true;
            file.fFd = fd;
            file.fTempName = tempName;
            file.fName = name;
            return 0;
        }
        if (errno != EEXIST) {
            const int error = errno;
            ::close(folderFd);
            return error;
        }
    }
    ::close(folderFd);
    return EEXIST;
}

int PUNIXConfinedFolder::CreateFileInPlace(const std::string& name, NewFile& file) const
{
    file.Discard();
    if (fFd < 0)
        return EBADF;
    if (!IsPlainComponent(name))
        return EINVAL;
    // Whatever stands under the name (a file, a folder, a link) makes this
    // fail with EEXIST and is never opened.
    const int fd = ::openat(fFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // The first file shows the mode the umask gives; the next ones take
        // it from here.
        struct stat info;
        if (fNewFileMode < 0 && ::fstat(fd, &info) == 0)
            fNewFileMode = static_cast<int>(info.st_mode & cPermissionBits);
        file.fFolderFd = fFd;
        file.fOwnsFolderFd = false;
        file.fInPlace = true;
        file.fCreatedMode = fNewFileMode;
        file.fFd = fd;
        file.fName = name;
        return 0;
    }
    if (errno != EEXIST)
        return errno;
    return CreateFile(name, file);
}

bool PUNIXConfinedFolder::IsPrivate() const
{
    struct stat info;
    return fFd >= 0 && ::fstat(fFd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0;
}

size_t PUNIXConfinedFolder::MaxPathBytes()
{
    // PATH_MAX counts the terminating zero.
    return PATH_MAX - 1;
}

size_t PUNIXConfinedFolder::MaxNameBytes()
{
    return NAME_MAX;
}

int PUNIXConfinedFolder::RemoveTree(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return EINVAL;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (!IsPlainComponent(name))
        return EINVAL;
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return errno;
    const int result = RemoveItemIn(parentFd, name);
    ::close(parentFd);
    return result;
}
