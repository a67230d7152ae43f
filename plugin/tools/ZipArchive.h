// Brevane::ZipArchive: reads a ZIP archive through minizip's unzip interface.
// The library finds each entry and checks its local header; data stored or
// deflated is then read, decrypted and inflated by ZipEntryReader straight
// from the archive file, other methods by the library.
//
// It walks the entries one by one, keeping the current one with its decoded
// name, and extracts the current entry into a folder or into memory, with or
// without a password (traditional encryption, the password taken as
// Latin-1). Entry names come from a name record in the extra field (ID
// 0xD7D3, a big-endian 4-byte length, then EF BB BF and UTF-8), else from the
// stored name as UTF-8, else as Mac Roman or, in a Japanese environment,
// Shift-JIS; they are then normalised for the local file system.
//
// Archives come from outside, so extraction is confined:
// - an entry is written only below the folder given: absolute names, drive
//   letters, ".." components (also when spelt with backslashes) and any name
//   whose joined path leaves the folder are refused, and no symbolic link
//   below the folder is followed on the way;
// - a file is written under a temporary name and takes its own name only
//   when it was read whole and its checksum matched; on any failure it is
//   removed and a file already there stays as it was. A caller whose
//   folder is its own private one, removed whole when the walk fails or the
//   process dies (SetDestinationRemovedOnFailure), has a file whose name is
//   free created exclusively under that name instead, and removed on any
//   failure: no partial file is ever seen by anyone under its name;
// - an entry whose header cannot be read (its extra field running past the
//   end of the file, say) gives no name, no data and no file: the archive
//   is damaged (cNotAnArchive), though the library may still stand on it;
// - data to memory is returned only when it was read whole with a matching
//   checksum; otherwise the result is empty ("whole" is checked against the
//   size the archive gives, as the library skips the checksum for data that
//   ends early);
// - the size of each entry, its compression ratio and the total of one walk
//   are capped, and so is the depth of a name (see ExtractLimits); a name
//   whose path the file system could not open afterwards (too long a path
//   or a component) is refused before anything is made, and folders are
//   made only for a file that is about to be written;
// - the archive's mode bits never add write for group or others, execute to
//   files, or anything to a folder that was there before.
//
// A password is used for the encrypted entries only (flag bit 0); the others
// are read without it. Before any data of an encrypted entry is read, the
// last byte of its decrypted 12-byte header is compared with the check byte
// (the checksum's high byte; when the sizes follow the data, the time's
// high byte or the checksum's, as writers differ there): a mismatch, or no
// password, is a wrong password and the entry does not open. A wrong password that passes this one-byte check (one in
// 256) fails on the data: that is "wrong password or damaged", never data.
//
// During a walk (from StartIterate until the next one or CloseArchive) the
// folder written into and the folders of the last files stay open, so the
// next file in one of them costs no lookup.
//
// Opening and walking failures are reported to log_assert only; extraction
// to a folder also keeps a translatable last-error text. Every call that
// opens, walks or extracts also leaves its reason (GetLastFailure): cNone
// when it succeeded. The password is never reported anywhere. Nothing here
// throws. One reader belongs to one caller on one thread.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QRegExp>
#include <QString>
#include <QStringList>

#include <memory>

struct unz_file_info64_s;
class PUNIXConfinedFolder;

namespace Brevane {

class ZipArchive : public QObject {
    Q_OBJECT

public:
    // Bounds of what one archive can make the reader hold or write.
    struct ExtractLimits {
        // Largest entry read into memory.
        qint64 fMaxEntryBytesInMemory = 16ll << 20;
        // Largest entry written to a file.
        qint64 fMaxEntryBytesOnDisk = 256ll << 20;
        // Total of all entries extracted in one walk (from StartIterate on).
        qint64 fMaxBytesPerWalk = 1ll << 30;
        // Largest ratio of data size to stored size ...
        qint64 fMaxCompressionRatio = 100;
        // ... for entries larger than this.
        qint64 fRatioCheckedAbove = 1ll << 20;
        // Most folders an entry name may hold (the file's name counts as one).
        int fMaxNameDepth = 64;
    };

    // Why the last call that opens, walks or extracts failed.
    enum class Failure {
        cNone,
        cArchiveMissing,         // nothing at the archive path
        cNotAnArchive,           // unreadable, truncated, or not a ZIP archive
        cWrongPassword,          // the encryption header's check byte does not match
        cWrongPasswordOrDamaged, // the check byte matched, the data did not
        cEntryDamaged,           // an entry that is not encrypted does not read whole
        cEntryTooLarge,          // beyond the extraction limits
        cNameRefused,            // a name that is unsafe, too deep or too long
        cWriteFailed,            // the folder or the file could not be written
    };

    explicit ZipArchive(const QString& path);
    ~ZipArchive() override;

    // Closes the archive; the next StartIterate opens it again.
    int CloseArchive();
    bool OpenArchive() const;
    // Opens the archive and makes the first entry current; the entry count.
    int StartIterate() const;
    // Makes the next entry current; false at the end (the last entry's name
    // stays) or when the entry could not be read.
    bool Next() const;
    bool AtEnd() const;
    void SetAtEnd();
    int GetCurrentIndex() const;
    QString GetCurrentFileName() const;
    // Reads the current entry's information and decodes its name.
    bool UpdateCurrentInfo() const;
    // Looks for the name record in an extra field; true when found.
    bool ParseExtraField(char* data, int length, QString& name) const;
    // Restarts the walk and lists every decoded name; the walk ends at the end.
    QStringList GetFileList() const;
    // Whether the current entry is a folder (its name ends with a slash or
    // a backslash, or it carries the MS-DOS folder flag).
    bool IsCurrentFolder() const;
    // Writes the current entry below `folder`; see the class comment. For a
    // file entry written, `writtenPath` (when given) is the path of the file
    // as it was written (names decomposed, backslashes made folders); it is
    // empty otherwise, a folder entry included.
    bool ExtractCurrentFile(const QString& folder, const QString& password, int extraAttributes,
                            QString* writtenPath = nullptr) const;
    // The current entry's data; empty on any failure.
    QByteArray ExtractCurrentToMemory(const QString& password) const;
    // Restarts the walk; the data of the first entry whose name matches
    // `pattern` exactly (that entry stays current), else empty.
    QByteArray ExtractToMemory(const QRegExp& pattern, const QString& password) const;
    const QString& GetLastError() const;
    // The reason of the last call that opens, walks or extracts: cNone when
    // it succeeded (an empty entry, the end of the walk and an archive
    // without entries are no failures).
    Failure GetLastFailure() const;

    // The caller's word that the folder it extracts into is made new for
    // this reader and removed whole, by the caller, when a walk fails or the
    // process dies (an export's extraction folder). When that folder is also
    // private (the user's own, nothing for group or others), files whose
    // names are free are written in place rather than under a temporary
    // name; see the class comment. Off by default.
    void SetDestinationRemovedOnFailure(bool removedOnFailure);

    void SetExtractLimits(const ExtractLimits& limits);
    const ExtractLimits& GetExtractLimits() const;

private:
    bool OpenCurrentEntry(const QString& password) const;
    // The open entry's next data (as unzReadCurrentFile), and its end: the
    // library's result, or a checksum error when the data was not whole.
    int ReadCurrentEntry(char* to, int capacity) const;
    int CloseCurrentEntry() const;
    // Whether the current entry's declared sizes are within the limits.
    bool EntryWithinLimits(qint64 maxEntryBytes) const;
    // Records `failure` and gives false.
    bool Fail(Failure failure) const;
    // `root`, made when missing, held open for the rest of the walk; null
    // when it could not be made or opened.
    const PUNIXConfinedFolder* RootFolder(const QString& root) const;

    struct WalkState;

    QString fPath;
    mutable void* fHandle = nullptr;
    mutable int fCurrentIndex = 0;
    mutable int fCount = 0;
    // Whether the current entry's header was read (none before the walk,
    // and none after an entry whose header could not be read).
    mutable bool fHasCurrent = false;
    std::unique_ptr<unz_file_info64_s> fCurrentInfo;
    std::unique_ptr<WalkState> fWalk;
    mutable QString fCurrentName;
    mutable QString fLastError;
    mutable Failure fLastFailure = Failure::cNone;
    ExtractLimits fLimits;
    bool fDestinationRemovedOnFailure = false;
    mutable qint64 fBytesThisWalk = 0;
};

} // namespace Brevane
