#include "ZipArchive.h"

#include "EncodeEnvironment.h"
#include "GBQCEncode.h"
#include "ILogInterface.h"
#include "PUNIXArchiveFile.h"
#include "PUNIXConfinedFolder.h"
#include "ZipEntryReader.h"
#include "ZipFileFunctions.h"
#include "ZipSupport.h"

#include <quazip/unzip.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Brevane {

namespace {

constexpr uLong cMaxNameOrExtraLength = 65536;
// Data goes from the library to the file or memory in blocks of this size:
// a big entry then costs few writes.
constexpr int cBlockSize = 64 * 1024;
// Folders of a walk held open at most, besides the top one.
constexpr size_t cFoldersKeptOpen = 32;
constexpr uLong cFlagEncrypted = 0x1;
constexpr uLong cFlagDataDescriptor = 0x8;
constexpr unsigned cNameRecordId = 0xD7D3;
constexpr unsigned long cDosFolderFlag = 0x10;
// What the archive may add: never write for group or others, never execute
// to a data file.
constexpr unsigned cFileModeFromArchive = 0644;
constexpr unsigned cFolderModeFromArchive = 0755;

unzFile Handle(void* handle)
{
    return static_cast<unzFile>(handle);
}

unsigned ModeOf(unsigned long attributes, int extraAttributes)
{
    return static_cast<unsigned>(
        ZipSupport::GetMacOSExternalFileAttributesFromPermissions(ZipSupport::GetPermissions(attributes, extraAttributes))
        >> 16);
}

std::string Native(const QString& path)
{
    return GBQCEncode::toLocalFilepath(path).toStdString();
}

// The native components of an entry name that stays inside any folder it is
// joined to. Refused: absolute names, a drive letter, ".." anywhere, and
// names without a component. "." and empty components drop out. The name is
// split as bytes: "/" is itself in UTF-8 and in no other character.
bool InsideComponents(const QByteArray& name, std::vector<std::string>& components)
{
    components.clear();
    if (name.startsWith('/'))
        return false;
    const char* part = name.constData();
    const char* const end = part + name.size();
    for (;;) {
        const char* slash = static_cast<const char*>(std::memchr(part, '/', static_cast<size_t>(end - part)));
        if (slash == nullptr)
            slash = end;
        const size_t length = static_cast<size_t>(slash - part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (length != 0 && !(length == 1 && part[0] == '.'))
            components.emplace_back(part, length);
        if (slash == end)
            break;
        part = slash + 1;
    }
    if (components.empty())
        return false;
    const std::string& first = components.front();
    const unsigned char letter = static_cast<unsigned char>(first[0]);
    const bool driveLetter = first.size() >= 2 && first[1] == ':'
        && ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'));
    return !driveLetter;
}

// The name's components joined again, without "." and empty ones.
QString CleanName(const QString& name)
{
    QStringList kept;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("."))
            kept << part;
    }
    return kept.join(QLatin1Char('/'));
}

// ASCII reads alike in every encoding a stored name is tried in.
bool IsAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Wipes a copy of the password once the library has taken it.
class Latin1Secret {
public:
    explicit Latin1Secret(const QString& text)
        : fBytes(GBQCEncode::toLatin1(text))
    {
    }
    ~Latin1Secret() { fBytes.fill('\0'); }
    Latin1Secret(const Latin1Secret&) = delete;
    Latin1Secret& operator=(const Latin1Secret&) = delete;
    const char* Get() const { return fBytes.constData(); }

private:
    QByteArray fBytes;
};

// Only an end-of-archive record, naming no entry, and its comment.
bool IsArchiveWithoutEntries(const QString& path)
{
    constexpr int cEndRecordSize = 22;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(cEndRecordSize);
    if (head.size() != cEndRecordSize || !head.startsWith(QByteArrayLiteral("PK\x05\x06")))
        return false;
    const auto at = [&head](int offset) {
        return static_cast<unsigned>(static_cast<unsigned char>(head[offset]))
            | (static_cast<unsigned>(static_cast<unsigned char>(head[offset + 1])) << 8);
    };
    return at(8) == 0 && at(10) == 0 && file.size() == cEndRecordSize + static_cast<qint64>(at(20));
}

} // namespace

// What one walk keeps between entries: the file functions' state, buffers
// for an entry's name and extra field, and the folders written into, held
// open so that the next entry in the same folder costs no lookup.
struct ZipArchive::WalkState {
    ZipFileFunctions::State fIo;
    // The largest name and extra field the format can hold, and the zero.
    std::vector<char> fName = std::vector<char>(cMaxNameOrExtraLength + 1);
    std::vector<char> fExtra = std::vector<char>(cMaxNameOrExtraLength + 1);
    std::vector<char> fBlock = std::vector<char>(cBlockSize);
    // The folder last given to extract into, whether it was absolute, its
    // clean absolute path with a slash at the end, and that path's length in
    // bytes.
    QString fFolderGiven;
    bool fFolderAbsolute = false;
    QString fFolderClean;
    QString fFolderPrefix;
    size_t fFolderPrefixBytes = 0;
    QString fRootPath;
    PUNIXConfinedFolder fRoot;
    // Whether the top folder was private when it was opened.
    bool fRootPrivate = false;
    // Folders of recent files, by their native components joined with "/",
    // the one used last at the back.
    std::vector<std::pair<std::string, PUNIXConfinedFolder>> fParents;
    // The open entry's data, when read here rather than by the library, and
    // the keys of its encryption.
    ZipEntryReader fEntry;
    std::optional<TraditionalCipher> fCipher;
    bool fEntryReadHere = false;

    void ForgetFolders()
    {
        fRootPath.clear();
        fRoot = PUNIXConfinedFolder();
        fRootPrivate = false;
        fParents.clear();
    }
};

ZipArchive::ZipArchive(const QString& path)
    : fPath(QDir::toNativeSeparators(path))
    , fCurrentInfo(new unz_file_info64 {})
    , fWalk(new WalkState)
    , fLastError(tr("No last error, the user should not get this message."))
{
}

ZipArchive::~ZipArchive()
{
    CloseArchive();
}

int ZipArchive::CloseArchive()
{
    fWalk->ForgetFolders();
    fWalk->fEntry.Finish();
    fWalk->fCipher.reset();
    fWalk->fEntryReadHere = false;
    fHasCurrent = false;
    int result = UNZ_OK;
    if (fHandle != nullptr) {
        result = unzClose(Handle(fHandle));
        fHandle = nullptr;
    }
    return result;
}

bool ZipArchive::OpenArchive() const
{
    if (fHandle != nullptr)
        return true;
    const QByteArray native = GBQCEncode::normalizeFilepathForLocalToUtf8(fPath);
    zlib_filefunc64_def functions;
    ZipFileFunctions::Fill(functions, &fWalk->fIo);
    fWalk->fIo.fOpenError = 0;
    fHandle = unzOpen2_64(const_cast<char*>(native.constData()), &functions);
    if (fHandle == nullptr) {
        log_assert(QStringLiteral("Can't open zip archive: ") + fPath, QStringLiteral("OpenArchive"));
        const int openError = fWalk->fIo.fOpenError;
        if (openError == ENOENT || openError == ENOTDIR)
            return Fail(Failure::cArchiveMissing);
        // The library takes an end record at the very start for none at
        // all: an archive without entries is no damage.
        return Fail(IsArchiveWithoutEntries(fPath) ? Failure::cNone : Failure::cNotAnArchive);
    }
    return true;
}

int ZipArchive::StartIterate() const
{
    fCurrentIndex = 0;
    fCount = 0;
    fHasCurrent = false;
    fBytesThisWalk = 0;
    fLastFailure = Failure::cNone;
    fWalk->ForgetFolders();
    if (!OpenArchive())
        return 0;
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(Handle(fHandle), &global) != UNZ_OK) {
        log_assert(QStringLiteral("Error with zipfile in unzGetGlobalInfo"), QStringLiteral("StartIterate"));
        Fail(Failure::cNotAnArchive);
        return 0;
    }
    fCount = global.number_entry > static_cast<ZPOS64_T>(INT_MAX) ? INT_MAX : static_cast<int>(global.number_entry);
    if (fCount <= 0)
        return fCount;
    const bool atFirst = unzGoToFirstFile(Handle(fHandle)) == UNZ_OK;
    if (!atFirst)
        log_assert(QStringLiteral("Error with zipfile in unzGoToFirstFile"), QStringLiteral("StartIterate"));
    UpdateCurrentInfo();
    if (!atFirst)
        Fail(Failure::cNotAnArchive);
    return fCount;
}

bool ZipArchive::Next() const
{
    fLastFailure = Failure::cNone;
    ++fCurrentIndex;
    if (fCurrentIndex >= fCount) {
        fCurrentIndex = fCount;
        return false;
    }
    if (fHandle == nullptr || unzGoToNextFile(Handle(fHandle)) != UNZ_OK) {
        log_assert(QStringLiteral("Error with zipfile in unzGoToNextFile"), QStringLiteral("Next"));
        // No entry is current now: nothing may be extracted under the old name.
        fCurrentName.clear();
        *fCurrentInfo = unz_file_info64 {};
        fHasCurrent = false;
        return Fail(Failure::cNotAnArchive);
    }
    return UpdateCurrentInfo();
}

bool ZipArchive::AtEnd() const
{
    return !(fCurrentIndex < fCount);
}

void ZipArchive::SetAtEnd()
{
    fCurrentIndex = fCount;
}

int ZipArchive::GetCurrentIndex() const
{
    return fCurrentIndex;
}

QString ZipArchive::GetCurrentFileName() const
{
    return fCurrentName;
}

bool ZipArchive::UpdateCurrentInfo() const
{
    unz_file_info64 info {};
    const auto fail = [this] {
        fCurrentName.clear();
        *fCurrentInfo = unz_file_info64 {};
        fHasCurrent = false;
        return Fail(Failure::cNotAnArchive);
    };
    // One reading of the header: the buffers hold the largest name and
    // extra field there can be, the name arriving zero-terminated.
    std::vector<char>& name = fWalk->fName;
    std::vector<char>& extra = fWalk->fExtra;
    name[0] = '\0';
    if (fHandle == nullptr
        || unzGetCurrentFileInfo64(Handle(fHandle), &info, name.data(), static_cast<uLong>(name.size()), extra.data(),
                                   static_cast<uLong>(extra.size()), nullptr, 0)
            != UNZ_OK
        || info.size_filename > cMaxNameOrExtraLength || info.size_file_extra > cMaxNameOrExtraLength)
        return fail();
    *fCurrentInfo = info;
    fHasCurrent = true;
    name[info.size_filename] = '\0';

    const char* const storedBytes = name.data();
    const size_t storedSize = std::strlen(storedBytes);
    QString recordName;
    const bool hasRecord = ParseExtraField(extra.data(), static_cast<int>(info.size_file_extra), recordName);
    // Printable ASCII is itself in every encoding tried below and in every
    // normalisation form, with nothing to replace.
    if (!hasRecord && std::all_of(storedBytes, storedBytes + storedSize, [](char c) { return c >= 0x20 && c < 0x7F; })) {
        fCurrentName = QString::fromLatin1(storedBytes, static_cast<int>(storedSize));
        fLastFailure = Failure::cNone;
        return true;
    }
    const QByteArray stored(storedBytes, static_cast<int>(storedSize));
    QString decoded;
    if (hasRecord)
        decoded = recordName.isEmpty() ? GBQCEncode::fromUtf8(stored) : recordName;
    else if (IsAscii(stored))
        decoded = QString::fromLatin1(stored);
    else if (GBQCEncode::isValidUtf8(stored))
        decoded = GBQCEncode::fromUtf8(stored);
    else if (EncodeEnvironment::runningInJapaneseEnvironment())
        decoded = GBQCEncode::fromShiftJis(stored);
    else
        decoded = GBQCEncode::fromMacRoman(stored);
    fCurrentName = GBQCEncode::normalizeFilepathForLocal(decoded);
    fLastFailure = Failure::cNone;
    return true;
}

bool ZipArchive::ParseExtraField(char* data, int length, QString& name) const
{
    if (data == nullptr || length <= 0)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // Unsigned 64-bit arithmetic: no declared length can wrap a bound.
    const quint64 total = static_cast<quint64>(length);
    quint64 position = 0;
    while (position < total) {
        if (total - position < 2)
            return false;
        const unsigned id = bytes[position] | (static_cast<unsigned>(bytes[position + 1]) << 8);
        position += 2;
        if (total - position < 4)
            return false;
        const quint64 size = (static_cast<quint64>(bytes[position]) << 24) | (static_cast<quint64>(bytes[position + 1]) << 16)
            | (static_cast<quint64>(bytes[position + 2]) << 8) | bytes[position + 3];
        position += 4;
        if (size > total - 2 || size > total - position)
            return false;
        const unsigned char* record = bytes + position;
        if (id == cNameRecordId && size >= 3 && record[0] == 0xEF && record[1] == 0xBB && record[2] == 0xBF) {
            name = GBQCEncode::fromUtf8(QByteArray(reinterpret_cast<const char*>(record + 3), static_cast<int>(size - 3)));
            return true;
        }
        position += size;
    }
    return false;
}

QStringList ZipArchive::GetFileList() const
{
    QStringList names;
    StartIterate();
    while (!AtEnd()) {
        names << fCurrentName;
        Next();
    }
    return names;
}

bool ZipArchive::OpenCurrentEntry(const QString& password) const
{
    WalkState& walk = *fWalk;
    walk.fEntryReadHere = false;
    walk.fCipher.reset();
    if (fHandle == nullptr)
        return Fail(Failure::cNotAnArchive);
    const bool encrypted = (fCurrentInfo->flag & cFlagEncrypted) != 0;
    const int method = static_cast<int>(fCurrentInfo->compression_method);
    // Stored and deflated data is read here, raw from the library; other
    // methods the library reads itself.
    const bool readHere = ZipEntryReader::Handles(method);
    // Plain data would be "decrypted" into garbage: the password is only
    // for the entries that are encrypted.
    if (!encrypted) {
        if (!readHere)
            return unzOpenCurrentFile(Handle(fHandle)) == UNZ_OK || Fail(Failure::cEntryDamaged);
        if (unzOpenCurrentFile2(Handle(fHandle), nullptr, nullptr, 1) != UNZ_OK)
            return Fail(Failure::cEntryDamaged);
        const ZPOS64_T dataStart = unzGetCurrentFileZStreamPos64(Handle(fHandle));
        PUNIXArchiveFile* file = walk.fIo.fOpenFile;
        if (file == nullptr
            || !walk.fEntry.Start(*file, static_cast<int64_t>(dataStart), fCurrentInfo->compressed_size,
                                  fCurrentInfo->uncompressed_size, static_cast<uint32_t>(fCurrentInfo->crc), method,
                                  nullptr)) {
            unzCloseCurrentFile(Handle(fHandle));
            return Fail(Failure::cEntryDamaged);
        }
        walk.fEntryReadHere = true;
        return true;
    }
    if (password.isEmpty())
        return Fail(Failure::cWrongPassword);

    const Latin1Secret secret(password);
    const int opened = readHere ? unzOpenCurrentFile2(Handle(fHandle), nullptr, nullptr, 1)
                                : unzOpenCurrentFilePassword(Handle(fHandle), secret.Get());
    if (opened != UNZ_OK)
        return Fail(Failure::cEntryDamaged);
    // The header's last byte tells a wrong password (but for one in 256)
    // before any data is read: the checksum's high byte, or, when the sizes
    // and checksum follow the data, the time's, which is what most writers
    // put there then; a writer that knows the checksum beforehand may put
    // the checksum's all the same, so both pass then. Opened raw, the
    // library stands at the header; opened with the password, right after
    // it.
    const ZPOS64_T position = unzGetCurrentFileZStreamPos64(Handle(fHandle));
    const ZPOS64_T headerStart = readHere ? position : position - TraditionalCipher::cHeaderSize;
    unsigned char header[TraditionalCipher::cHeaderSize];
    PUNIXArchiveFile* file = walk.fIo.fOpenFile;
    if (file == nullptr || (!readHere && position < static_cast<ZPOS64_T>(TraditionalCipher::cHeaderSize))
        || fCurrentInfo->compressed_size < static_cast<ZPOS64_T>(TraditionalCipher::cHeaderSize)
        || file->ReadAt(static_cast<int64_t>(headerStart), header, TraditionalCipher::cHeaderSize)
            != static_cast<size_t>(TraditionalCipher::cHeaderSize)) {
        unzCloseCurrentFile(Handle(fHandle));
        return Fail(Failure::cEntryDamaged);
    }
    const unsigned char crcByte = static_cast<unsigned char>(fCurrentInfo->crc >> 24);
    const unsigned char timeByte = static_cast<unsigned char>(fCurrentInfo->dosDate >> 8);
    const bool sizesFollow = (fCurrentInfo->flag & cFlagDataDescriptor) != 0;
    walk.fCipher.emplace(secret.Get());
    const unsigned char checkByte = walk.fCipher->DecryptHeader(header);
    if (checkByte != crcByte && !(sizesFollow && checkByte == timeByte)) {
        walk.fCipher.reset();
        unzCloseCurrentFile(Handle(fHandle));
        return Fail(Failure::cWrongPassword);
    }
    if (!readHere) {
        walk.fCipher.reset();
        return true;
    }
    // The keys that took the header go on with the data.
    if (!walk.fEntry.Start(*file, static_cast<int64_t>(headerStart) + TraditionalCipher::cHeaderSize,
                           fCurrentInfo->compressed_size - TraditionalCipher::cHeaderSize,
                           fCurrentInfo->uncompressed_size, static_cast<uint32_t>(fCurrentInfo->crc), method,
                           &*walk.fCipher)) {
        walk.fCipher.reset();
        unzCloseCurrentFile(Handle(fHandle));
        return Fail(Failure::cEntryDamaged);
    }
    walk.fEntryReadHere = true;
    return true;
}

int ZipArchive::ReadCurrentEntry(char* to, int capacity) const
{
    if (fWalk->fEntryReadHere)
        return fWalk->fEntry.Read(to, capacity);
    return unzReadCurrentFile(Handle(fHandle), to, static_cast<unsigned>(capacity));
}

int ZipArchive::CloseCurrentEntry() const
{
    WalkState& walk = *fWalk;
    const int closed = unzCloseCurrentFile(Handle(fHandle));
    if (!walk.fEntryReadHere)
        return closed;
    // Opened raw, the library compares no checksum: it is compared here.
    const bool checked = walk.fEntry.ReadWholeAndChecked();
    walk.fEntry.Finish();
    walk.fCipher.reset();
    walk.fEntryReadHere = false;
    if (closed != UNZ_OK)
        return closed;
    return checked ? UNZ_OK : UNZ_CRCERROR;
}

bool ZipArchive::EntryWithinLimits(qint64 maxEntryBytes) const
{
    const quint64 size = fCurrentInfo->uncompressed_size;
    const quint64 stored = fCurrentInfo->compressed_size;
    if (size > static_cast<quint64>(qMax<qint64>(maxEntryBytes, 0)))
        return false;
    if (static_cast<quint64>(fBytesThisWalk) + size > static_cast<quint64>(qMax<qint64>(fLimits.fMaxBytesPerWalk, 0)))
        return false;
    if (size > static_cast<quint64>(qMax<qint64>(fLimits.fRatioCheckedAbove, 0))
        && (stored == 0 || size / stored > static_cast<quint64>(qMax<qint64>(fLimits.fMaxCompressionRatio, 0))))
        return false;
    return true;
}

bool ZipArchive::IsCurrentFolder() const
{
    return fCurrentName.endsWith(QLatin1Char('/')) || fCurrentName.endsWith(QLatin1Char('\\'))
        || (fCurrentInfo->external_fa & cDosFolderFlag) != 0;
}

bool ZipArchive::ExtractCurrentFile(const QString& folder, const QString& password, int extraAttributes,
                                    QString* writtenPath) const
{
    fLastFailure = Failure::cNone;
    if (writtenPath != nullptr)
        writtenPath->clear();
    // An entry whose header could not be read has no name and no data; the
    // library may still stand on it.
    if (!fHasCurrent) {
        fLastError = tr("Can't read from %1").arg(fPath);
        log_assert(QStringLiteral("No current entry"), QStringLiteral("ExtractCurrentFile"));
        return Fail(Failure::cNotAnArchive);
    }
    const bool encrypted = (fCurrentInfo->flag & cFlagEncrypted) != 0;
    // What a failing read or checksum means depends on whether a password
    // was in play.
    const Failure damaged = encrypted ? Failure::cWrongPasswordOrDamaged : Failure::cEntryDamaged;
    QString entryName = fCurrentName;
    entryName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool isFolder = IsCurrentFolder();

    // The name is checked alone, then the path it makes once joined.
    // A walk extracts into one folder: its clean path is worked out once
    // (a relative one each time, as the working folder may change).
    WalkState& walk = *fWalk;
    if (walk.fFolderClean.isEmpty() || !walk.fFolderAbsolute || walk.fFolderGiven != folder) {
        walk.fFolderClean = QDir::cleanPath(QDir(folder).absolutePath());
        walk.fFolderPrefix = walk.fFolderClean.endsWith(QLatin1Char('/')) ? walk.fFolderClean
                                                                          : walk.fFolderClean + QLatin1Char('/');
        walk.fFolderPrefixBytes = static_cast<size_t>(GBQCEncode::toLocalFilepath(walk.fFolderPrefix).size());
        walk.fFolderGiven = folder;
        walk.fFolderAbsolute = QDir::isAbsolutePath(folder);
    }
    const QString root = walk.fFolderClean;
    const QString& prefix = walk.fFolderPrefix;
    const QByteArray nameBytes = GBQCEncode::toLocalFilepath(entryName);
    std::vector<std::string> natives;
    const bool inside = InsideComponents(nameBytes, natives);
    // Components without "/", ".", ".." or empty ones join into a clean
    // path; when none dropped out, that is the name itself.
    size_t nameBytesKept = natives.empty() ? 0 : natives.size() - 1;
    for (const std::string& native : natives)
        nameBytesKept += native.size();
    const QString joined = !inside ? QString()
        : nameBytesKept == static_cast<size_t>(nameBytes.size())
        ? prefix + entryName
        : prefix + CleanName(entryName);
    if (!inside || !joined.startsWith(prefix) || joined.size() <= prefix.size()) {
        fLastError = tr("Can't extract %1: its name leads outside %2.").arg(entryName, root);
        log_assert(QStringLiteral("Entry name leads outside the destination folder: ") + entryName,
                   QStringLiteral("ExtractCurrentFile"));
        return Fail(Failure::cNameRefused);
    }
    // A name deeper than the limit, or one that the file system could not
    // open by its path afterwards, makes nothing.
    bool fits = natives.size() <= static_cast<size_t>(qMax(fLimits.fMaxNameDepth, 0));
    const size_t joinedBytes = walk.fFolderPrefixBytes + nameBytesKept;
    for (size_t i = 0; fits && i < natives.size(); ++i)
        fits = natives[i].size() <= PUNIXConfinedFolder::MaxNameBytes();
    if (!fits || joinedBytes > PUNIXConfinedFolder::MaxPathBytes()) {
        fLastError = tr("Can't extract %1: its name is too long or too deep.").arg(entryName);
        log_assert(QStringLiteral("Entry name too long or too deep: ") + entryName.left(256),
                   QStringLiteral("ExtractCurrentFile"));
        return Fail(Failure::cNameRefused);
    }

    if (isFolder) {
        const PUNIXConfinedFolder* top = RootFolder(root);
        if (top == nullptr) {
            fLastError = tr("Can't create folder %1.").arg(root);
            return Fail(Failure::cWriteFailed);
        }
        PUNIXConfinedFolder made;
        bool lastMade = false;
        if (top->MakeFolders(natives, made, lastMade) != 0) {
            fLastError = tr("Can't create folder %1.").arg(joined);
            return Fail(Failure::cWriteFailed);
        }
        // A folder that was there before keeps its mode.
        if (lastMade)
            made.AddMode(ModeOf(fCurrentInfo->external_fa, extraAttributes) & cFolderModeFromArchive);
        return true;
    }

    // Nothing is made for an entry that will not be written: the limits
    // and the password come first.
    if (!EntryWithinLimits(fLimits.fMaxEntryBytesOnDisk)) {
        fLastError = tr("Can't extract %1: it is larger than allowed.").arg(entryName);
        log_assert(QStringLiteral("Entry exceeds the extraction limits: ") + entryName,
                   QStringLiteral("ExtractCurrentFile"));
        return Fail(Failure::cEntryTooLarge);
    }
    if (!OpenCurrentEntry(password)) {
        fLastError = tr("Can't read file %1 from %2. %2 is probably corrupt.").arg(entryName, fPath);
        return false;
    }

    const std::string leafName = std::move(natives.back());
    natives.pop_back();
    const PUNIXConfinedFolder* top = RootFolder(root);
    if (top == nullptr) {
        fLastError = tr("Can't create folder %1.").arg(root);
        CloseCurrentEntry();
        return Fail(Failure::cWriteFailed);
    }
    // The folders of the last few files stay open: archives hold their
    // files folder by folder, or a few folders by turns.
    std::vector<std::pair<std::string, PUNIXConfinedFolder>>& parents = fWalk->fParents;
    std::string parentKey;
    for (const std::string& native : natives) {
        parentKey += native;
        parentKey += '/';
    }
    auto known = std::find_if(parents.begin(), parents.end(),
                              [&parentKey](const auto& item) { return item.first == parentKey; });
    if (known == parents.end()) {
        PUNIXConfinedFolder made;
        bool parentMade = false;
        if (top->MakeFolders(natives, made, parentMade) != 0) {
            fLastError = tr("Can't create folder %1.").arg(QFileInfo(joined).absolutePath());
            CloseCurrentEntry();
            return Fail(Failure::cWriteFailed);
        }
        if (parents.size() >= cFoldersKeptOpen)
            parents.erase(parents.begin());
        parents.emplace_back(std::move(parentKey), std::move(made));
    } else if (known + 1 != parents.end()) {
        std::rotate(known, known + 1, parents.end());
    }
    const PUNIXConfinedFolder& parent = parents.back().second;

    // In the caller's private folder that goes whole on failure, a free
    // name is written in place; a discard below removes the file again.
    PUNIXConfinedFolder::NewFile target;
    const bool inPlace = fDestinationRemovedOnFailure && fWalk->fRootPrivate;
    if ((inPlace ? parent.CreateFileInPlace(leafName, target) : parent.CreateFile(leafName, target)) != 0) {
        fLastError = tr("Can't write in %1.").arg(joined);
        CloseCurrentEntry();
        return Fail(Failure::cWriteFailed);
    }

    const qint64 entryCap = qMin(fLimits.fMaxEntryBytesOnDisk, fLimits.fMaxBytesPerWalk - fBytesThisWalk);
    qint64 total = 0;
    bool copied = true;
    char* const block = fWalk->fBlock.data();
    for (;;) {
        const int got = ReadCurrentEntry(block, cBlockSize);
        if (got < 0) {
            fLastError = tr("Can't read from %1").arg(fPath);
            Fail(damaged);
            copied = false;
            break;
        }
        if (got == 0)
            break;
        total += got;
        if (total > entryCap) {
            fLastError = tr("Can't extract %1: it is larger than allowed.").arg(entryName);
            Fail(Failure::cEntryTooLarge);
            copied = false;
            break;
        }
        if (target.Write(block, static_cast<size_t>(got)) != 0) {
            fLastError = tr("Can't write to %1.").arg(joined);
            Fail(Failure::cWriteFailed);
            copied = false;
            break;
        }
    }

    // Data that ends short of its size is not whole, although the library
    // then skips the checksum and reports a clean end.
    if (copied && static_cast<quint64>(total) != fCurrentInfo->uncompressed_size) {
        fLastError = tr("Can't read from %1").arg(fPath);
        Fail(damaged);
        copied = false;
    }
    if (!copied) {
        target.Discard();
        CloseCurrentEntry();
        return false;
    }
    // The checksum is compared here: a damaged entry or a wrong password.
    if (CloseCurrentEntry() != UNZ_OK) {
        fLastError = tr("Can't close current file %1.").arg(entryName);
        target.Discard();
        return Fail(damaged);
    }
    if (target.Commit(ModeOf(fCurrentInfo->external_fa, extraAttributes) & cFileModeFromArchive) != 0) {
        fLastError = tr("Can't write to %1.").arg(joined);
        return Fail(Failure::cWriteFailed);
    }
    if (writtenPath != nullptr)
        *writtenPath = joined;
    fBytesThisWalk += total;
    return true;
}

QByteArray ZipArchive::ExtractCurrentToMemory(const QString& password) const
{
    const QString location = QStringLiteral("ExtractCurrentToMemory");
    fLastFailure = Failure::cNone;
    if (!fHasCurrent) {
        log_assert(QStringLiteral("No current entry"), location);
        Fail(Failure::cNotAnArchive);
        return QByteArray();
    }
    // A folder holds no data.
    if (IsCurrentFolder())
        return QByteArray();
    const Failure damaged = (fCurrentInfo->flag & cFlagEncrypted) != 0 ? Failure::cWrongPasswordOrDamaged : Failure::cEntryDamaged;
    if (!OpenCurrentEntry(password)) {
        log_assert(QStringLiteral("Error with zipfile in unzOpenCurrentFilePassword"), location);
        return QByteArray();
    }
    if (!EntryWithinLimits(fLimits.fMaxEntryBytesInMemory)) {
        log_assert(QStringLiteral("Entry exceeds the extraction limits: ") + fCurrentName, location);
        CloseCurrentEntry();
        Fail(Failure::cEntryTooLarge);
        return QByteArray();
    }

    const qint64 entryCap = qMin(fLimits.fMaxEntryBytesInMemory, fLimits.fMaxBytesPerWalk - fBytesThisWalk);
    QByteArray data;
    data.reserve(static_cast<int>(qMin<quint64>(fCurrentInfo->uncompressed_size, static_cast<quint64>(entryCap))));
    char* const block = fWalk->fBlock.data();
    for (;;) {
        const int got = ReadCurrentEntry(block, cBlockSize);
        if (got < 0) {
            log_assert(QStringLiteral("Error with zipfile in unzReadCurrentFile"), location);
            CloseCurrentEntry();
            Fail(damaged);
            return QByteArray();
        }
        if (got == 0)
            break;
        if (data.size() + static_cast<qint64>(got) > entryCap) {
            log_assert(QStringLiteral("Entry exceeds the extraction limits: ") + fCurrentName, location);
            CloseCurrentEntry();
            Fail(Failure::cEntryTooLarge);
            return QByteArray();
        }
        data.append(block, got);
    }
    if (static_cast<quint64>(data.size()) != fCurrentInfo->uncompressed_size) {
        log_assert(QStringLiteral("Error with zipfile in unzReadCurrentFile"), location);
        CloseCurrentEntry();
        Fail(damaged);
        return QByteArray();
    }
    // Bytes whose checksum does not match are no data.
    if (CloseCurrentEntry() != UNZ_OK) {
        log_assert(QStringLiteral("Error with zipfile in unzCloseCurrentFile"), location);
        Fail(damaged);
        return QByteArray();
    }
    fBytesThisWalk += data.size();
    return data;
}

QByteArray ZipArchive::ExtractToMemory(const QRegExp& pattern, const QString& password) const
{
    StartIterate();
    while (!AtEnd()) {
        if (pattern.exactMatch(fCurrentName))
            return ExtractCurrentToMemory(password);
        if (!Next() && fLastFailure != Failure::cNone)
            break;
    }
    return QByteArray();
}

const PUNIXConfinedFolder* ZipArchive::RootFolder(const QString& root) const
{
    WalkState& walk = *fWalk;
    if (walk.fRoot.IsOpen() && walk.fRootPath == root)
        return &walk.fRoot;
    walk.ForgetFolders();
    if (!QDir().mkpath(root) || walk.fRoot.Open(Native(root)) != 0) {
        walk.fRoot = PUNIXConfinedFolder();
        return nullptr;
    }
    walk.fRootPath = root;
    walk.fRootPrivate = walk.fRoot.IsPrivate();
    return &walk.fRoot;
}

const QString& ZipArchive::GetLastError() const
{
    return fLastError;
}

ZipArchive::Failure ZipArchive::GetLastFailure() const
{
    return fLastFailure;
}

bool ZipArchive::Fail(Failure failure) const
{
    fLastFailure = failure;
    return false;
}

void ZipArchive::SetDestinationRemovedOnFailure(bool removedOnFailure)
{
    fDestinationRemovedOnFailure = removedOnFailure;
}

void ZipArchive::SetExtractLimits(const ExtractLimits& limits)
{
    fLimits = limits;
}

const ZipArchive::ExtractLimits& ZipArchive::GetExtractLimits() const
{
    return fLimits;
}

} // namespace Brevane
