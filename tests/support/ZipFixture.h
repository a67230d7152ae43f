// Test archives written with minizip's zip interface (QuaZip's build): a
// list of entries in, one archive file out.
//
// Each entry gives its stored name as raw bytes (any encoding, hostile names
// too), its data, and optionally a Unix mode (type and permission bits, kept
// in the high 16 bits of the external attributes), a password (traditional
// encryption), a name record 0xD7D3 in the extra field and further raw extra
// bytes. Encryption (traditional) is done here, with the check byte that
// standard tools test (the checksum's high byte, or the DOS time's high
// byte when the entry has a data descriptor) and header bytes that follow
// from the entry alone, so that an archive is the same from run to run and
// whether a wrong password passes the check byte is known (see
// ZipPasswordPassesCheck). For example a context archive:
//
//   testsupport::WriteZipArchive(path, {
//       testsupport::ZipEntry::File("PrinterFiles/Press.joboptions", options, 0644, password),
//       testsupport::ZipEntry::File("Project/Project.prefs", prefs, 0644, password),
//   });
//
// Nothing here depends on the code under test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ZipEntry {
    // The stored name, byte for byte.
    std::string fName;
    std::string fData;
    // Unix mode with type bits (0100644, 040755, 0120777); none: the
    // external attributes carry no Unix mode.
    std::optional<unsigned> fMode;
    // Empty: not encrypted.
    std::string fPassword;
    // A name record 0xD7D3 (EF BB BF and these UTF-8 bytes) in the extra
    // field, before fExtra.
    std::optional<std::string> fNameRecord;
    // Further extra-field bytes, as they are, in both headers.
    std::string fExtra;
    // The MS-DOS attributes in the low byte (0x10: folder).
    unsigned fDosAttributes = 0;
    bool fDeflate = true;
    // A damaged entry: written unencrypted with this checksum or this data
    // size in the headers in place of the true one.
    // (With a password, the entry is encrypted all the same, its check byte
    // made from the checksum in the headers.)
    std::optional<uint32_t> fForcedCrc;
    std::optional<uint32_t> fForcedSize;
    // Flag bit 3, sizes and checksum after the data. None: set for deflated
    // entries and not for stored ones, as the library does.
    std::optional<bool> fDataDescriptor;

    // A regular file (the type bits are added to `mode`).
    static ZipEntry File(std::string name, std::string data, std::optional<unsigned> permissions = 0644,
                         std::string password = std::string());
    // A folder entry: the name should end with "/".
    static ZipEntry Folder(std::string name, unsigned permissions = 0755);
    // A symbolic link entry: its data is the link's target.
    static ZipEntry Symlink(std::string name, std::string target);
};

// Writes the entries in order to a new archive at `path` (replacing a file
// there). False on any failure of the library.
bool WriteZipArchive(const std::string& path, const std::vector<ZipEntry>& entries);

// For each encrypted entry of the archive at `path`, in the order of its
// directory: whether `password` passes the entry's check byte (read here
// from the local headers, by the standard algorithm: the checksum's high
// byte, and with flag bit 3 the DOS time's high byte too). Empty when the
// archive cannot be read or has no encrypted entry.
std::vector<bool> ZipPasswordCheckResults(const std::string& path, const std::string& password);
// Whether `password` passes the check byte of every encrypted entry (and
// there is one).
bool ZipPasswordPassesCheck(const std::string& path, const std::string& password);

// Runs a standard tool (`program` is an absolute path) with `args` in the
// folder `folder`; its standard output goes to `output` when given. The
// exit status, or -1 when it could not be started or had not ended after a
// minute (it is then killed).
int RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
            std::string* output = nullptr);

// An archive at `archive` made by Info-ZIP zip in `folder` with `args`
// (options and names, for example {"-r", "-P", password, "Project",
// "PrinterFiles"}); true when zip succeeded.
bool InfoZip(const std::string& folder, const std::string& archive, const std::vector<std::string>& args);

// An archive at `archive` made by Python's zipfile from the items of
// `folder`, in the order given: a name ending in "/" is a folder entry, any
// other the file of that relative path, deflated. True when it succeeded.
bool PythonZip(const std::string& folder, const std::string& archive, const std::vector<std::string>& names);

// An archive at `archive` written through minizip's zip API (QuaZip's
// build) from the files of `folder` named relative to it, in the order
// given, as a Qt-based writer does: each file deflated by
// zipOpenNewFileInZip3 with `password` and the file's checksum for the
// encryption header, the library's default flags kept (sizes and checksum
// after the data). True when the library succeeded.
bool MinizipZipWithChecksum(const std::string& folder, const std::string& archive,
                            const std::vector<std::string>& names, const std::string& password);

// Damages the archive at `path` in place: the extra field of the last
// central-directory entry is made to run past the end of the file (its
// length becomes 65535). False when there is no such entry.
bool RunLastExtraFieldPastTheEnd(const std::string& path);

// Whether Info-ZIP unzip ("-t", and "-P" when a password is given) and
// Python's zipfile (reading every entry, with the password) both read the
// archive whole.
bool StandardToolsReadWhole(const std::string& archive, const std::string& password);

// The bytes of one name record: ID D3 D7, the big-endian 4-byte length, the
// mark EF BB BF (when `withMark`) and the name. `declaredLength`, when
// given, is written in place of the true length.
std::string ZipNameRecord(const std::string& utf8Name, bool withMark = true,
                          std::optional<uint32_t> declaredLength = std::nullopt);

// The entries of an Ostrelet context archive, every one encrypted with
// `password`: job options files under "PrinterFiles/" (names relative to
// it) and, when `projectPrefs` is given, "Project/Project.prefs".
std::vector<ZipEntry> ContextArchiveEntries(const std::string& password,
                                            const std::vector<std::pair<std::string, std::string>>& jobOptions,
                                            const std::optional<std::string>& projectPrefs);

} // namespace testsupport
