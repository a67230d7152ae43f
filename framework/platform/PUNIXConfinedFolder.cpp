#include "PUNIXConfinedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Directory descriptors of a tree being removed that stay open: those of
// the folders nearest the top, so that going back up to them needs no
// lookup. Below that depth the walk keeps only the folder it is in open and
// goes back up through "..", checked, so a tree of any depth takes a fixed
// number of descriptors.
constexpr size_t cLevelsKeptOpen = 64;
// How often one folder is read again when it is still not empty after its
// items were removed (something came in meanwhile, or the reading missed
// an item), and how many such readings one removal makes at most.
constexpr int cRereadsPerFolder = 4;
constexpr int cRereadsPerRemoval = 1024;

constexpr int cOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

void KeepFirst(int& first, int error)
{
    if (first == 0)
        first = error;
}

// One folder on the way down a tree being removed.
struct RemovalLevel {
    std::string fName;
    dev_t fDevice = 0;
    ino_t fInode = 0;
    // Open while the walk is in this folder, or below it near the top.
    int fFd = -1;
    // How often this folder was read again.
    int fRereads = 0;
    // An item in it could not be removed: it cannot end up empty.
    bool fIncomplete = false;
    // The folders in it still to go, with their inode numbers, the next
    // one at the back.
    std::vector<std::pair<ino_t, std::string>> fFolders;
};

// Removes one item with everything below it: each folder is read once,
// its files removed as they are read and its folders listed, then walked
// one after the other, depth first.
class TreeRemoval {
public:
    explicit TreeRemoval(int parentFd)
        : fParentFd(parentFd)
    {
    }
    ~TreeRemoval()
    {
        for (RemovalLevel& level : fLevels)
            CloseFd(level.fFd);
    }
    TreeRemoval(const TreeRemoval&) = delete;
    TreeRemoval& operator=(const TreeRemoval&) = delete;

    int Run(const std::string& name, PUNIXConfinedFolder::TopItem top)
    {
        if (top == PUNIXConfinedFolder::TopItem::cAny) {
            if (::unlinkat(fParentFd, name.c_str(), 0) == 0)
                return 0;
            if (errno != EISDIR)
                return errno;
        }
        if (const int error = Enter(fParentFd, name, nullptr)) {
            // Not entered: nothing was done. A link is no folder to remove.
            struct stat info;
            if (error == ENOTDIR && ::fstatat(fParentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(info.st_mode))
                return ELOOP;
            return error;
        }
        while (!fLevels.empty()) {
            RemovalLevel& level = fLevels.back();
            if (!level.fFolders.empty()) {
                const std::string child = std::move(level.fFolders.back().second);
                level.fFolders.pop_back();
                EnterChild(child);
                continue;
            }
            if (!LeaveEmptied())
                break;
        }
        return fFirst;
    }

private:
    void Failed(int error)
    {
        KeepFirst(fFirst, error);
        if (!fLevels.empty())
            fLevels.back().fIncomplete = true;
    }

    void EnterChild(const std::string& child)
    {
        const int parentFd = fLevels.back().fFd;
        const int error = Enter(parentFd, child, nullptr);
        if (error == ENOTDIR || error == ELOOP) {
            // Not a folder any more: removed as itself.
            if (::unlinkat(parentFd, child.c_str(), 0) != 0 && errno != ENOENT)
                Failed(errno);
        } else if (error != 0 && error != ENOENT) {
            Failed(error);
        }
    }

    // Opens the folder `name` in `parentFd` as a new level and reads it.
    // Read again (`again`, the level it was): it must be that same folder.
    int Enter(int parentFd, const std::string& name, const RemovalLevel* again)
    {
        RemovalLevel level;
        level.fFd = ::openat(parentFd, name.c_str(), cOpenFolderFlags);
        if (level.fFd < 0)
            return errno;
        struct stat info;
        if (::fstat(level.fFd, &info) != 0) {
            const int error = errno;
            CloseFd(level.fFd);
            return error;
        }
        if (again != nullptr && (info.st_dev != again->fDevice || info.st_ino != again->fInode)) {
            CloseFd(level.fFd);
            return EXDEV;
        }
        level.fName = name;
        level.fDevice = info.st_dev;
        level.fInode = info.st_ino;
        level.fRereads = again != nullptr ? again->fRereads + 1 : 0;
        // Deep down, only the folder the walk is in stays open.
        if (fLevels.size() > cLevelsKeptOpen)
            CloseFd(fLevels.back().fFd);
        fLevels.push_back(std::move(level));
        ReadLevel();
        return 0;
    }

    // Reads the folder of the last level once: removes every item but
    // folders, which it lists.
    void ReadLevel()
    {
        RemovalLevel& level = fLevels.back();
        const int readFd = ::fcntl(level.fFd, F_DUPFD_CLOEXEC, 0);
        if (readFd < 0) {
            Failed(errno);
            return;
        }
        DIR* stream = ::fdopendir(readFd);
        if (stream == nullptr) {
            Failed(errno);
            ::close(readFd);
            return;
        }
        for (;;) {
            errno = 0;
            const dirent* item = ::readdir(stream);
            if (item == nullptr) {
                if (errno != 0)
                    Failed(errno);
                break;
            }
            const char* name = item->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            bool folder = item->d_type == DT_DIR;
            if (item->d_type == DT_UNKNOWN) {
                struct stat info;
                folder = ::fstatat(level.fFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
            }
            if (!folder && ::unlinkat(level.fFd, name, 0) == 0)
                continue;
            if (folder || errno == EISDIR)
                level.fFolders.emplace_back(item->d_ino, name);
            else if (errno != ENOENT)
                Failed(errno);
        }
        ::closedir(stream);
        // Folders go in the order of their inode numbers rather than in
        // the order the folder lists them (hashes of their names on some
        // file systems), so that a wide folder's entries are freed in one
        // sweep over the inode table.
        std::sort(level.fFolders.begin(), level.fFolders.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
    }

    // The folder of the last level is emptied: goes up and removes it, or
    // reads it again when something is still in it. False when the way
    // up is not the way the walk came down (the tree was moved meanwhile):
    // the walk then ends, and the rest is left alone.
    bool LeaveEmptied()
    {
        const size_t index = fLevels.size() - 1;
        int aboveFd = fParentFd;
        if (index > 0) {
            RemovalLevel& above = fLevels[index - 1];
            if (above.fFd < 0) {
                const int upFd = ::openat(fLevels[index].fFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                struct stat info;
                if (upFd < 0 || ::fstat(upFd, &info) != 0 || info.st_dev != above.fDevice
                    || info.st_ino != above.fInode) {
                    KeepFirst(fFirst, upFd < 0 ? errno : EXDEV);
                    if (upFd >= 0)
                        ::close(upFd);
                    return false;
                }
                above.fFd = upFd;
            }
            aboveFd = above.fFd;
        }
        RemovalLevel done = std::move(fLevels.back());
        fLevels.pop_back();
        CloseFd(done.fFd);
        if (::unlinkat(aboveFd, done.fName.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            return true;
        const int error = errno;
        if ((error == ENOTEMPTY || error == EEXIST) && !done.fIncomplete && done.fRereads < cRereadsPerFolder
            && fRereadsLeft > 0) {
            --fRereadsLeft;
            const int again = Enter(aboveFd, done.fName, &done);
            if (again == 0 || again == ENOENT)
                return true;
        }
        Failed(error);
        return true;
    }

    const int fParentFd;
    std::vector<RemovalLevel> fLevels;
    int fFirst = 0;
    int fRereadsLeft = cRereadsPerRemoval;
};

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

int PUNIXConfinedFolder::RemoveTree(const std::string& path, TopItem top)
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
    int result = 0;
    {
        TreeRemoval removal(parentFd);
        result = removal.Run(name, top);
    }
    ::close(parentFd);
    return result;
}
