#include "ZipFixture.h"

#include <quazip/zip.h>

#include <QFile>
#include <QString>

#include <zlib.h>

#include <algorithm>

namespace testsupport {

namespace {

constexpr unsigned cTypeFile = 0100000;
constexpr unsigned cTypeFolder = 0040000;
constexpr unsigned cTypeLink = 0120000;
// "Version made by": Unix, ZIP 2.0; the mode bits are read only from Unix.
constexpr uLong cMadeByUnix = (3u << 8) | 20u;
constexpr uLong cMadeByDos = 20u;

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

bool WriteEntry(zipFile archive, const ZipEntry& entry)
{
    zip_fileinfo info {};
    // A fixed date keeps archives byte-identical from run to run.
    info.tmz_date.tm_year = 2023;
    info.tmz_date.tm_mon = 5;
    info.tmz_date.tm_mday = 1;
    info.tmz_date.tm_hour = 12;
    info.external_fa = (static_cast<uLong>(entry.fMode.value_or(0)) << 16) | (entry.fDosAttributes & 0xFF);

    std::string extra;
    if (entry.fNameRecord)
        extra = ZipNameRecord(*entry.fNameRecord);
    extra += entry.fExtra;

    // False headers need the library's raw mode: the data goes in as it is
    // to be stored, compressed here.
    const bool raw = entry.fForcedCrc.has_value() || entry.fForcedSize.has_value();
    const int method = entry.fDeflate ? Z_DEFLATED : 0;
    const int level = method == 0 ? 0 : Z_DEFAULT_COMPRESSION;
    const char* password = (entry.fPassword.empty() || raw) ? nullptr : entry.fPassword.c_str();
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.fData.data()), static_cast<uInt>(entry.fData.size()));
    std::string stored = entry.fData;
    if (raw && method == Z_DEFLATED && !RawDeflate(entry.fData, stored))
        return false;
    const void* extraBytes = extra.empty() ? nullptr : extra.data();
    if (zipOpenNewFileInZip4_64(archive, entry.fName.c_str(), &info, extraBytes, static_cast<uInt>(extra.size()),
                                extraBytes, static_cast<uInt>(extra.size()), nullptr, method, level, raw ? 1 : 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, password, crc,
                                entry.fMode ? cMadeByUnix : cMadeByDos, 0, 0)
        != ZIP_OK)
        return false;

    const char* data = stored.data();
    size_t left = stored.size();
    while (left > 0) {
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(left, 1u << 20));
        if (zipWriteInFileInZip(archive, data, chunk) != ZIP_OK) {
            zipCloseFileInZip(archive);
            return false;
        }
        data += chunk;
        left -= chunk;
    }
    if (raw)
        return zipCloseFileInZipRaw(archive, entry.fForcedSize.value_or(static_cast<uint32_t>(entry.fData.size())),
                                    entry.fForcedCrc.value_or(static_cast<uint32_t>(crc)))
            == ZIP_OK;
    return zipCloseFileInZip(archive) == ZIP_OK;
}

} // namespace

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

ZipEntry ZipEntry::Folder(std::string name, unsigned permissions)
{
    ZipEntry entry;
    entry.fName = std::move(name);
    entry.fMode = cTypeFolder | (permissions & 07777);
    entry.fDosAttributes = 0x10;
    entry.fDeflate = false;
    return entry;
}

ZipEntry ZipEntry::Symlink(std::string name, std::string target)
{
    ZipEntry entry;
    entry.fName = std::move(name);
    entry.fData = std::move(target);
    entry.fMode = cTypeLink | 0777;
    entry.fDeflate = false;
    return entry;
}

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

std::string ZipNameRecord(const std::string& utf8Name, bool withMark, std::optional<uint32_t> declaredLength)
{
    std::string data;
    if (withMark)
        data = "\xEF\xBB\xBF";
    data += utf8Name;
    std::string record = "\xD3\xD7";
    PutBigEndian32(record, declaredLength.value_or(static_cast<uint32_t>(data.size())));
    return record + data;
}

std::vector<ZipEntry> ContextArchiveEntries(const std::string& password,
                                            const std::vector<std::pair<std::string, std::string>>& jobOptions,
                                            const std::optional<std::string>& projectPrefs)
{
    std::vector<ZipEntry> entries;
    for (const auto& [name, data] : jobOptions)
        entries.push_back(ZipEntry::File("PrinterFiles/" + name, data, 0644, password));
    if (projectPrefs)
        entries.push_back(ZipEntry::File("Project/Project.prefs", *projectPrefs, 0644, password));
    return entries;
}

} // namespace testsupport
