/*
 * Builds ZIP archives for tests and checks them from outside. WriteZipArchive opens a minizip
 * writer over a QFile and hands each ZipEntry to WriteEntry, which in raw mode compresses and
 * encrypts the data itself so checksums, sizes and check bytes can be set freely.
 * ZipPasswordCheckResults parses the end record, central directory and local headers by hand and
 * replays the decryption of each encryption header. RunTool runs an outside program with a
 * one-minute limit, and the Info-ZIP and Python helpers build on it.
 */
#include "ZipFixture.h"

#include <quazip/zip.h>

#include <QFile>
#include <QString>

#include <zlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace testsupport {

namespace {

constexpr unsigned cTypeFile = 0100000;
constexpr unsigned cTypeFolder = 0040000;
constexpr unsigned cTypeLink = 0120000;
// "Version made by": Unix, ZIP 2.0; the mode bits are read only from Unix.
constexpr uLong cMadeByUnix = (3u << 8) | 20u;
constexpr uLong cMadeByDos = 20u;

// Most significant byte first: 0x00000104 becomes 00 00 01 04.
void PutBigEndian32(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>((value >> 24) & 0xFF));
    out.push_back(static_cast<char>((value >> 16) & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

// A raw deflate stream (no zlib header), as ZIP stores it.
bool RawDeflate(const std::string& data, std::string& out)
{
    z_stream stream {};
    // Negative window bits make zlib write raw deflate data; deflateBound sizes the output so one
    // Z_FINISH call can finish, and anything short of Z_STREAM_END counts as failure.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

// Traditional ZIP encryption, by the published algorithm.
class CryptKeys {
public:
    explicit CryptKeys(const std::string& password)
    {
        // The password bytes go through Update from the fixed starting keys, so equal passwords
        // give equal key states.
        for (char c : password)
            Update(static_cast<uint8_t>(c));
    }
    uint8_t Encrypt(uint8_t plain)
    {
        const uint8_t out = plain ^ StreamByte();
        Update(plain);
        return out;
    }
    // Both directions feed the plain byte to Update, which is why Decrypt undoes Encrypt when
    // started from the same password.
    uint8_t Decrypt(uint8_t cipher)
    {
        const uint8_t plain = cipher ^ StreamByte();
        Update(plain);
        return plain;
    }

private:
    static uint32_t Crc(uint32_t crc, uint8_t byte) { return get_crc_table()[(crc ^ byte) & 0xFF] ^ (crc >> 8); }
    void Update(uint8_t byte)
    {
        fKeys[0] = Crc(fKeys[0], byte);
        fKeys[1] = (fKeys[1] + (fKeys[0] & 0xFF)) * 134775813u + 1;
        fKeys[2] = Crc(fKeys[2], static_cast<uint8_t>(fKeys[1] >> 24));
    }
    uint8_t StreamByte() const
    {
        const uint32_t t = (fKeys[2] & 0xFFFF) | 2;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
    uint32_t fKeys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

constexpr size_t cCryptHeaderSize = 12;
// 12:00:00 in MS-DOS form, the time every entry gets (see WriteEntry).
constexpr uint16_t cDosTime = 12u << 11;

// The encryption header and the data, encrypted; the header's first eleven
// bytes follow from the entry, the last is the check byte.
std::string Encrypt(const ZipEntry& entry, const std::string& stored, uint8_t checkByte)
{
    // Folds every byte of name, password and data into a 64-bit seed, with 0xFF after each part so
    // that name "ab" with password "c" differs from "a" with "bc"; equal entries give equal
    // headers.
    uint64_t seed = 1469598103934665603ull;
    for (const std::string* part : {&entry.fName, &entry.fPassword, &entry.fData}) {
        for (char c : *part)
            seed = (seed ^ static_cast<uint8_t>(c)) * 1099511628211ull;
        seed = (seed ^ 0xFF) * 1099511628211ull;
    }
    CryptKeys keys(entry.fPassword);
    std::string out;
    out.reserve(cCryptHeaderSize + stored.size());
    // Eleven xorshift steps, each giving bits 24 to 31 of the seed as one header byte.
    for (size_t i = 0; i + 1 < cCryptHeaderSize; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        out.push_back(static_cast<char>(keys.Encrypt(static_cast<uint8_t>(seed >> 24))));
    }
    // The check byte goes last and is encrypted like data, so a reader decrypting the twelve bytes
    // ends on it.
    out.push_back(static_cast<char>(keys.Encrypt(checkByte)));
    for (char c : stored)
        out.push_back(static_cast<char>(keys.Encrypt(static_cast<uint8_t>(c))));
    return out;
}

// Little-endian read of `size` bytes with no bounds check, so callers check ranges first. Example:
// bytes 34 12 with size 2 give 0x1234.
uint32_t Le(const std::string& bytes, size_t offset, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return value;
}

bool WriteEntry(zipFile archive, const ZipEntry& entry)
{
    zip_fileinfo info {};
    // A fixed date keeps archives byte-identical from run to run.
    info.tmz_date.tm_year = 2023;
    info.tmz_date.tm_mon = 5;
    info.tmz_date.tm_mday = 1;
    info.tmz_date.tm_hour = 12;
    // The Unix mode fills the high 16 bits, the DOS attributes the low byte: mode 040755 with
    // attributes 0x10 gives 0x41ED0010.
    info.external_fa = (static_cast<uLong>(entry.fMode.value_or(0)) << 16) | (entry.fDosAttributes & 0xFF);

    std::string extra;
    if (entry.fNameRecord)
        extra = ZipNameRecord(*entry.fNameRecord);
    extra += entry.fExtra;

    // False headers and encryption need the library's raw mode: the data
    // goes in as it is to be stored, compressed and encrypted here.
    const bool encrypted = !entry.fPassword.empty();
    const bool raw = encrypted || entry.fForcedCrc.has_value() || entry.fForcedSize.has_value();
    const int method = entry.fDeflate ? Z_DEFLATED : 0;
    const int level = method == 0 ? 0 : Z_DEFAULT_COMPRESSION;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.fData.data()), static_cast<uInt>(entry.fData.size()));
    const uint32_t declaredCrc = entry.fForcedCrc.value_or(static_cast<uint32_t>(crc));
    std::string stored = entry.fData;
    // In raw mode the library writes the bytes as given, so deflated entries are compressed here;
    // stored ones keep fData.
    if (raw && method == Z_DEFLATED && !RawDeflate(entry.fData, stored))
        return false;
    // The library adds a data descriptor to deflated entries unless told
    // not to; the flags say so for the rest.
    const bool descriptor = entry.fDataDescriptor.value_or(entry.fDeflate);
    if (descriptor)
        zipSetFlags(archive, ZIP_WRITE_DATA_DESCRIPTOR);
    else
        zipClearFlags(archive, ZIP_WRITE_DATA_DESCRIPTOR);
    // Bit 3 (value 8) is put into the header flags by hand only in raw mode.
    int flags = descriptor && raw ? 8 : 0;
    if (encrypted) {
        // Bit 0 marks encryption. The check byte is the DOS time's high byte with a descriptor
        // (0x6000 gives 0x60), otherwise the declared checksum's high byte (0xCBF43926 gives
        // 0xCB), as ZipPasswordCheckResults tests.
        flags |= 1;
        stored = Encrypt(entry, stored, descriptor ? static_cast<uint8_t>(cDosTime >> 8)
                                                   : static_cast<uint8_t>(declaredCrc >> 24));
    }
    const void* extraBytes = extra.empty() ? nullptr : extra.data();
    // The password is null and crcForCrypting 0 because any encryption is already done; the
    // made-by host follows whether fMode is set.
    if (zipOpenNewFileInZip4_64(archive, entry.fName.c_str(), &info, extraBytes, static_cast<uInt>(extra.size()),
                                extraBytes, static_cast<uInt>(extra.size()), nullptr, method, level, raw ? 1 : 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                entry.fMode ? cMadeByUnix : cMadeByDos, static_cast<uLong>(flags), 0)
        != ZIP_OK)
        return false;

    const char* data = stored.data();
    size_t left = stored.size();
    while (left > 0) {
        // At most 1 MiB per call: 2.5 MiB of data goes in as 1 MiB, 1 MiB and 0.5 MiB.
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(left, 1u << 20));
        if (zipWriteInFileInZip(archive, data, chunk) != ZIP_OK) {
            zipCloseFileInZip(archive);
            return false;
        }
        data += chunk;
        left -= chunk;
    }
    // The raw close declares fForcedSize or the length of fData (not of the compressed, encrypted
    // bytes) and declaredCrc.
    if (raw)
        return zipCloseFileInZipRaw(archive, entry.fForcedSize.value_or(static_cast<uint32_t>(entry.fData.size())),
                                    declaredCrc)
            == ZIP_OK;
    return zipCloseFileInZip(archive) == ZIP_OK;
}

} // namespace

// Permissions are cut to the low twelve bits before the regular-file type is added; with none,
// fMode stays unset and the entry is marked as made by DOS.
ZipEntry ZipEntry::File(std::string name, std::string data, std::optional<unsigned> permissions, std::string password)
{
    ZipEntry entry;
    entry.fName = std::move(name);
    entry.fData = std::move(data);
    if (permissions)
        entry.fMode = cTypeFile | (*permissions & 07777);
    entry.fPassword = std::move(password);
    return entry;
}

// Attribute 0x10 marks a folder for DOS readers too; the entry is stored, not deflated, with empty
// data.
ZipEntry ZipEntry::Folder(std::string name, unsigned permissions)
{
    ZipEntry entry;
    entry.fName = std::move(name);
    entry.fMode = cTypeFolder | (permissions & 07777);
    entry.fDosAttributes = 0x10;
    entry.fDeflate = false;
    return entry;
}

// Stored uncompressed with mode 0120777, so the target bytes lie in the archive as they are.
ZipEntry ZipEntry::Symlink(std::string name, std::string target)
{
    ZipEntry entry;
    entry.fName = std::move(name);
    entry.fData = std::move(target);
    entry.fMode = cTypeLink | 0777;
    entry.fDeflate = false;
    return entry;
}

// Writing stops at the first failing entry, but zipClose still runs so the archive is finished
// either way; any failure gives false.
bool WriteZipArchive(const std::string& path, const std::vector<ZipEntry>& entries)
{
    QFile file(QString::fromStdString(path));
    zlib_filefunc64_def functions;
    fill_qiodevice64_filefunc(&functions);
    zipFile archive = zipOpen2_64(&file, APPEND_STATUS_CREATE, nullptr, &functions);
    if (archive == nullptr)
        return false;
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        if (!WriteEntry(archive, entry)) {
            ok = false;
            break;
        }
    }
    if (zipClose(archive, nullptr) != ZIP_OK)
        ok = false;
    return ok;
}

std::vector<bool> ZipPasswordCheckResults(const std::string& path, const std::string& password)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    const std::string bytes(all.constData(), static_cast<size_t>(all.size()));
    // The last end-record signature is taken; the record is 22 bytes, with the entry count at
    // offset 10 and the directory's offset at 16.
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos || end + 22 > bytes.size())
        return {};
    size_t central = Le(bytes, end + 16, 4);
    const uint32_t count = Le(bytes, end + 10, 2);
    std::vector<bool> results;
    // Each central header is 46 fixed bytes: flags at 8, time at 12, checksum at 16, name, extra
    // and comment lengths at 28, 30 and 32, local offset at 42.
    for (uint32_t i = 0; i < count; ++i) {
        if (central + 46 > bytes.size())
            return {};
        const uint32_t flags = Le(bytes, central + 8, 2);
        const uint32_t time = Le(bytes, central + 12, 2);
        const uint32_t crc = Le(bytes, central + 16, 4);
        const size_t local = Le(bytes, central + 42, 4);
        // Advances before the encryption test so skipped entries still move on to the next header.
        central += 46 + Le(bytes, central + 28, 2) + Le(bytes, central + 30, 2) + Le(bytes, central + 32, 2);
        if ((flags & 1) == 0)
            continue;
        if (local + 30 > bytes.size())
            return {};
        // Local header: 30 fixed bytes, then name and extra with lengths at 26 and 28; the
        // encryption header follows.
        const size_t header = local + 30 + Le(bytes, local + 26, 2) + Le(bytes, local + 28, 2);
        if (header + cCryptHeaderSize > bytes.size())
            return {};
        CryptKeys keys(password);
        uint8_t last = 0;
        // All twelve bytes are decrypted in order to keep the keys in step; only the last, the
        // check byte, is compared.
        for (size_t b = 0; b < cCryptHeaderSize; ++b)
            last = keys.Decrypt(static_cast<uint8_t>(bytes[header + b]));
        // With the sizes after the data, writers put the time's high byte
        // there, or the checksum's when they know it beforehand.
        const bool passes = last == static_cast<uint8_t>(crc >> 24)
            || ((flags & 8) != 0 && last == static_cast<uint8_t>(time >> 8));
        results.push_back(passes);
    }
    return results;
}

bool ZipPasswordPassesCheck(const std::string& path, const std::string& password)
{
    const std::vector<bool> results = ZipPasswordCheckResults(path, password);
    return !results.empty() && std::find(results.begin(), results.end(), false) == results.end();
}

int RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
            std::string* output)
{
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the executed program; dup2 makes a copy without the
    // flag as its standard output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    std::vector<std::string> words {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return -1;
    }
    // The child uses _exit to skip the parent's exit handlers; a failed chdir or execv exits with
    // 126 or 127, which the caller receives as the exit status, not -1.
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent has closed its write end, so read returns 0 once the child and anything it
    // started close the pipe.
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool timedOut = false;
    for (;;) {
        // Each poll waits only for the time left until the single 60-second deadline, so retries
        // after EINTR do not extend it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd poll {pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&poll, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        char block[4096];
        const ssize_t got = ::read(pipeFds[0], block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(block, static_cast<size_t>(got));
    }
    ::close(pipeFds[0]);
    // A killed child is still reaped by waitpid, retried on EINTR.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output != nullptr)
        *output = text;
    if (timedOut || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool InfoZip(const std::string& folder, const std::string& archive, const std::vector<std::string>& args)
{
    // The tool runs in `folder`, so relative names and a relative archive path resolve there.
    std::vector<std::string> all {"-q", archive};
    all.insert(all.end(), args.begin(), args.end());
    return RunTool("/usr/bin/zip", all, folder) == 0;
}

bool PythonZip(const std::string& folder, const std::string& archive, const std::vector<std::string>& names)
{
    // For names ending in "/" the script writes an empty folder entry; others are read from disk
    // and stored under the same name, deflated.
    static const char cScript[] = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name in sys.argv[2:]:
        if name.endswith('/'):
            z.writestr(zipfile.ZipInfo(name), b'')
        else:
            z.write(name, name)
)";
    std::vector<std::string> args {"-c", cScript, archive};
    args.insert(args.end(), names.begin(), names.end());
    return RunTool("/usr/bin/python3", args, folder) == 0;
}

bool MinizipZipWithChecksum(const std::string& folder, const std::string& archive,
                            const std::vector<std::string>& names, const std::string& password)
{
    QFile file(QString::fromStdString(archive));
    zlib_filefunc64_def functions;
    fill_qiodevice64_filefunc(&functions);
    zipFile zip = zipOpen2_64(&file, APPEND_STATUS_CREATE, nullptr, &functions);
    if (zip == nullptr)
        return false;
    bool ok = true;
    for (const std::string& name : names) {
        QFile source(QString::fromStdString(folder + "/" + name));
        if (!source.open(QIODevice::ReadOnly)) {
            ok = false;
            break;
        }
        const QByteArray data = source.readAll();
        // The checksum is computed before the entry is opened because zipOpenNewFileInZip3 takes
        // it with the password for the encryption header.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size()));
        zip_fileinfo info {};
        info.tmz_date.tm_year = 2023;
        info.tmz_date.tm_mon = 5;
        info.tmz_date.tm_mday = 1;
        info.tmz_date.tm_hour = 12;
        if (zipOpenNewFileInZip3(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                 password.c_str(), crc)
            != ZIP_OK) {
            ok = false;
            break;
        }
        // The write result is kept so the entry is closed even when writing failed.
        const bool written = zipWriteInFileInZip(zip, data.constData(), static_cast<unsigned>(data.size())) == ZIP_OK;
        if (zipCloseFileInZip(zip) != ZIP_OK || !written) {
            ok = false;
            break;
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        ok = false;
    return ok;
}

bool RunLastExtraFieldPastTheEnd(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    // The last central header is taken; its extra-field length at offset 30 becomes FF FF, 65535.
    const int entry = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
    if (entry < 0 || entry + 46 > bytes.size())
        return false;
    // readAll has left the position at the end, so seek comes before the two bytes are overwritten
    // in place.
    return file.seek(entry + 30) && file.write("\xFF\xFF", 2) == 2;
}

bool StandardToolsReadWhole(const std::string& archive, const std::string& password)
{
    // An empty password is passed to zipfile as None; a wrong password or checksum raises while
    // reading, giving a nonzero exit.
    static const char cScript[] = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    pwd = sys.argv[2].encode('latin-1') if sys.argv[2] else None
    for info in z.infolist():
        z.read(info, pwd=pwd)
)";
    std::vector<std::string> unzip {"-t", "-qq"};
    if (!password.empty()) {
        unzip.push_back("-P");
        unzip.push_back(password);
    }
    unzip.push_back(archive);
    // Both tools run in "/", so `archive` must be absolute; && runs Python only when unzip passed.
    return RunTool("/usr/bin/unzip", unzip, "/") == 0
        && RunTool("/usr/bin/python3", {"-c", cScript, archive, password}, "/") == 0;
}

std::string ZipNameRecord(const std::string& utf8Name, bool withMark, std::optional<uint32_t> declaredLength)
{
    std::string data;
    if (withMark)
        data = "\xEF\xBB\xBF";
    data += utf8Name;
    // The ID is written as D3 D7, which read little-endian is 0xD7D3. For "a" with the mark: D3 D7
    // 00 00 00 04 EF BB BF 61.
    std::string record = "\xD3\xD7";
    PutBigEndian32(record, declaredLength.value_or(static_cast<uint32_t>(data.size())));
    return record + data;
}

std::vector<ZipEntry> ContextArchiveEntries(const std::string& password,
                                            const std::vector<std::pair<std::string, std::string>>& jobOptions,
                                            const std::optional<std::string>& projectPrefs)
{
    // Job options come first, in the given order, then the project prefs.
    std::vector<ZipEntry> entries;
    for (const auto& [name, data] : jobOptions)
        entries.push_back(ZipEntry::File("PrinterFiles/" + name, data, 0644, password));
    if (projectPrefs)
        entries.push_back(ZipEntry::File("Project/Project.prefs", *projectPrefs, 0644, password));
    return entries;
}

} // namespace testsupport
