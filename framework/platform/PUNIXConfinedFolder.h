// PUNIXConfinedFolder: writing folders and files below one folder and never
// outside it, whatever names an outside source (an archive) hands in.
//
// The folder is held open; every step below it is taken relative to the
// descriptor of the step before (openat, mkdirat), never by a path string,
// and no symbolic link below the folder is followed: a link where a folder is
// expected ends the step with ELOOP or ENOTDIR. Names are single components:
// empty names, ".", ".." and names holding "/" or a zero byte are refused
// (EINVAL).
//
// A new file is written under a temporary name beside its final name and
// takes the final name only when committed, so an interrupted or failed write
// never leaves a partial file under that name. The rename replaces what the
// final name held (a file, or a link itself, whose target stays untouched).
//
// New files and folders get their mode from the umask. Results are 0 or an
// errno value; nothing throws.
#pragma once

#include <string>
#include <vector>

class PUNIXConfinedFolder {
public:
    // A file being written; see the class comment.
    class NewFile {
    public:
        NewFile() = default;
        // Discards an uncommitted file.
        ~NewFile();
        NewFile(NewFile&& other) noexcept;
        NewFile& operator=(NewFile&& other) noexcept;
        NewFile(const NewFile&) = delete;
        NewFile& operator=(const NewFile&) = delete;

        bool IsOpen() const { return fFd >= 0; }
        // Writes all bytes (retrying short writes).
        int Write(const void* data, size_t size);
        // Adds `addMode` (permission bits only) to the file's present mode,
        // closes it and renames it to its final name. On failure the file is
        // discarded.
        int Commit(unsigned addMode);
        // Closes and removes the temporary file; never fails.
        void Discard() noexcept;

    private:
        friend class PUNIXConfinedFolder;
        int fFolderFd = -1;
        int fFd = -1;
        std::string fTempName;
        std::string fName;
    };

    PUNIXConfinedFolder() = default;
    ~PUNIXConfinedFolder();
    PUNIXConfinedFolder(PUNIXConfinedFolder&& other) noexcept;
    PUNIXConfinedFolder& operator=(PUNIXConfinedFolder&& other) noexcept;
    PUNIXConfinedFolder(const PUNIXConfinedFolder&) = delete;
    PUNIXConfinedFolder& operator=(const PUNIXConfinedFolder&) = delete;

    // Opens `path` as the confining folder. It is the caller's own choice,
    // so links in it are followed; it must exist and be a folder.
    int Open(const std::string& path);
    bool IsOpen() const { return fFd >= 0; }

    // Opens the folder reached by `components` below this one into `into`,
    // making missing folders on the way. `lastMade` tells whether the last
    // folder was made by this call. No components gives this folder again.
    int MakeFolders(const std::vector<std::string>& components, PUNIXConfinedFolder& into,
                    bool& lastMade) const;

    // Adds `addMode` (permission bits only) to this folder's present mode.
    int AddMode(unsigned addMode) const;

    // Starts the new file `name` in this folder (see NewFile).
    int CreateFile(const std::string& name, NewFile& file) const;

    // Whether `name` may be used as one component below a folder.
    static bool IsPlainComponent(const std::string& name);

    // Longest path (in bytes) and longest single name the file system opens.
    static size_t MaxPathBytes();
    static size_t MaxNameBytes();

    // Removes the item at `path` and, for a folder, everything below it. The
    // path up to its last component is the caller's choice and is followed;
    // below that no link is followed (a link is removed as itself). The
    // walk goes by descriptors, one folder open at a time and each folder
    // read once, so it costs in proportion to the items, however deep the
    // tree; going back up, each folder is checked to be the one it came
    // from, so a tree moved meanwhile is left alone. 0, or the first error
    // met (the walk goes on past it where it can); ENOENT when nothing is
    // at `path`.
    static int RemoveTree(const std::string& path);

private:
    void Close() noexcept;

    int fFd = -1;
};
