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
// In a folder that nobody else can reach and that its owner removes whole
// when a write fails or the process dies (CreateFileInPlace), a file whose
// name is free is instead created exclusively under that name and removed
// again when it is discarded: the same outcome, without the temporary name
// and the rename.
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
        // closes it and renames it to its final name (a file written in
        // place has it already). On failure the file is discarded.
        int Commit(unsigned addMode);
        // Closes and removes the temporary file (or the file written in
        // place); never fails.
        void Discard() noexcept;

    private:
        friend class PUNIXConfinedFolder;
        void ReleaseFolder() noexcept;
        // The folder's descriptor: a copy of its own, or the folder's own for
        // a file written in place.
        int fFolderFd = -1;
        bool fOwnsFolderFd = false;
        bool fInPlace = false;
        int fFd = -1;
        // For a file written in place: the mode it was created with.
        int fCreatedMode = -1;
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
    // As CreateFile, for a folder that only this user can reach (see
    // IsPrivate, for the folder or one above it) and that the caller removes
    // whole when it fails or dies: when `name` is free, the file is created
    // under it (O_EXCL, no link followed) and a discard removes it again;
    // when it is taken, the file goes the temporary way. Until the file is
    // committed or discarded this folder must stay open.
    int CreateFileInPlace(const std::string& name, NewFile& file) const;

    // Whether the folder belongs to this user and grants nothing to group
    // or others, so that nobody else can reach what lies below it.
    bool IsPrivate() const;

    // Whether `name` may be used as one component below a folder.
    static bool IsPlainComponent(const std::string& name);

    // Longest path (in bytes) and longest single name the file system opens.
    static size_t MaxPathBytes();
    static size_t MaxNameBytes();

    // What RemoveTree takes at the path itself.
    enum class TopItem {
        cAny,        // whatever is there; a link is removed as itself
        cFolderOnly, // a folder only: a link (ELOOP) or a file (ENOTDIR) stays
    };

    // Removes the item at `path` and, for a folder, everything below it. The
    // path up to its last component is the caller's choice and is followed;
    // below that no link is followed (a link is removed as itself). The
    // walk goes by descriptors and reads each folder once, so it costs in
    // proportion to the items, however wide or deep the tree; the folders
    // nearest the top stay open, deeper down only the one the walk is in,
    // and going back up to one that was closed, it is checked to be the one
    // the walk came from, so a tree moved meanwhile is left alone. A folder
    // that is still not empty when its turn comes to go (something came in
    // after it was read) is read again, a few times at most. 0, or the
    // first error met (the walk goes on past it where it can); ENOENT when
    // nothing is at `path`.
    static int RemoveTree(const std::string& path, TopItem top = TopItem::cAny);

private:
    void Close() noexcept;

    int fFd = -1;
    // The mode (permission bits) that a file created in place got from the
    // umask, learnt from the first one so that the next ones need no stat;
    // -1 until then. The umask is taken to stay as it is while the folder
    // is open: a change can only make a later file miss bits that the
    // archive adds, or keep bits that the new umask would deny, and below a
    // private folder nobody else reaches the file either way.
    mutable int fNewFileMode = -1;
};
