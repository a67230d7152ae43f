#include "PUNIXConfinedFolder.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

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

} // namespace

// ---- NewFile ----

PUNIXConfinedFolder::NewFile::~NewFile()
{
    Discard();
}

PUNIXConfinedFolder::NewFile::NewFile(NewFile&& other) noexcept
    : fFolderFd(std::exchange(other.fFolderFd, -1))
    , fFd(std::exchange(other.fFd, -1))
    , fTempName(std::move(other.fTempName))
    , fName(std::move(other.fName))
{
}

PUNIXConfinedFolder::NewFile& PUNIXConfinedFolder::NewFile::operator=(NewFile&& other) noexcept
{
    if (this != &other) {
        Discard();
        fFolderFd = std::exchange(other.fFolderFd, -1);
        fFd = std::exchange(other.fFd, -1);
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
    int error = AddModeToFd(fFd, addMode);
    // A failing close can be a lost write: the file is then not whole.
    if (::close(fFd) != 0 && error == 0)
        error = errno;
    fFd = -1;
    if (error == 0 && ::renameat(fFolderFd, fTempName.c_str(), fFolderFd, fName.c_str()) != 0)
        error = errno;
    if (error != 0) {
        Discard();
        return error;
    }
    fTempName.clear();
    CloseFd(fFolderFd);
    return 0;
}

void PUNIXConfinedFolder::NewFile::Discard() noexcept
{
    CloseFd(fFd);
    if (fFolderFd >= 0 && !fTempName.empty())
        ::unlinkat(fFolderFd, fTempName.c_str(), 0);
    fTempName.clear();
    CloseFd(fFolderFd);
}

// ---- PUNIXConfinedFolder ----

PUNIXConfinedFolder::~PUNIXConfinedFolder()
{
    Close();
}

PUNIXConfinedFolder::PUNIXConfinedFolder(PUNIXConfinedFolder&& other) noexcept
    : fFd(std::exchange(other.fFd, -1))
{
}

PUNIXConfinedFolder& PUNIXConfinedFolder::operator=(PUNIXConfinedFolder&& other) noexcept
{
    if (this != &other) {
        Close();
        fFd = std::exchange(other.fFd, -1);
    }
    return *this;
}

void PUNIXConfinedFolder::Close() noexcept
{
    CloseFd(fFd);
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
