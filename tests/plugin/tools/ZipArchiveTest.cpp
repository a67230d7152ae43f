// The archive reader over archives written by the test archive writer: the
// walk, the decoding of entry names, extraction to folders and to memory with
// and without a password, and the confinement of what an archive from outside
// can do: no write outside the folder (names, links), no damaged data passed
// on as good, no file left half-written, caps on size and ratio, no opened-up
// modes, and the password never reported.
#include "EncodeEnvironment.h"
#include "ILogInterface.h"
#include "PUNIXConfinedFolder.h"
#include "Sandbox.h"
#include "ZipArchive.h"
#include "ZipFixture.h"

#include "../../ui/qt/QtTestSupport.h"

#include <QDir>
#include <QRegExp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using Brevane::ZipArchive;
using qttest::Q;
using testsupport::ZipEntry;

// Every encrypted entry in these tests is written with this password and read back with it.
// ThePasswordIsNeverReported also searches every report and error for it and for its first three
// characters.
const std::string cPassword = "Kq7-wRt2!zP";

// Converts through UTF-8, so names with multibyte sequences reach ZipArchive as the same
// characters the writer stored.
QString QP(const std::string& path)
{
    return QString::fromStdString(path);
}

// Names of every item below `folder`, relative to it, links not followed.
std::set<std::string> TreeOf(const std::string& folder)
{
    // The error_code form of the walk ends quietly at the first error. A folder that does not
    // exist gives an empty set, and the tests rely on that to show that nothing was made.
    // Directory links are listed but not entered, because recursive_directory_iterator does not
    // follow them by default.
    std::set<std::string> names;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        names.insert(std::filesystem::relative(it->path(), folder).string());
    return names;
}

// Names of the items right in `folder`.
std::set<std::string> ListOf(const std::string& folder)
{
    // This one has no error_code, so a missing folder throws. Callers use it only on folders the
    // fixture keeps in place.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t ModeOf(const std::string& path)
{
    // lstat reports a link as a link rather than as its target. That lets tests tell a plain file
    // that replaced a link from the link itself.
    struct stat info {};
    // Returns 0 for a path that is missing. Tests compare against 0 to show that a name was not
    // created.
    if (::lstat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode;
}

std::string Pattern(size_t size, unsigned seed)
{
    // Text that deflates like real job options do (a few times, not a
    // thousand times).
    std::string text;
    text.reserve(size);
    // The seed is mixed into the starting state, so each seed gives its own text and the same seed
    // always gives the same text. That is how a test can compare extracted data with a second call
    // of Pattern.
    unsigned state = seed * 2654435761u + 1;
    while (text.size() < size) {
        // A multiply-and-add step. Both the key number and the value in parentheses are taken from
        // the same state.
        state = state * 1103515245u + 12345u;
        // Each line has the shape "/KeyN (M)\n". Repeated keywords and digits keep the text
        // compressible without making it trivially so.
        text += "/Key" + std::to_string((state >> 8) % 9973) + " (" + std::to_string(state % 100000) + ")\n";
    }
    // Trims the last line so the length is exactly `size`. Pattern(3000, 6) is therefore 3000
    // bytes, which the size checks and the forced sizes (3100) are measured against.
    text.resize(size);
    return text;
}

// Keeps every report in order, so a test can read what was logged during the calls it made.
class RecordingLogger : public Brevane::ILogInterface {
public:
    struct Report {
        Severity fSeverity;
        QString fMessage;
        QString fLocation;
    };
    RecordingLogger()
        : ILogInterface(true)
    {
    }
    // Each report is appended as given. Nothing is filtered here; Has does the filtering.
    void WriteLog(Severity severity, const QString& message, const QString& location) override
    {
        fReports.push_back({severity, message, location});
    }
    // Matches only reports of assert severity whose message and location both equal the given
    // ones. A report at another severity with the same text does not count.
    bool Has(const QString& message, const QString& location) const
    {
        for (const Report& report : fReports) {
            if (report.fMessage == message && report.fLocation == location && report.fSeverity == kSeverityAssert)
                return true;
        }
        return false;
    }
    // Tests clear this before a step when they want to see only the reports of that step.
    std::vector<Report> fReports;
};

// Every test gets its own sandbox, with an archive path, an empty destination folder "out" and a
// folder "outside" that must stay empty unless a test puts something there itself.
class ZipArchiveTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        // The 077 umask makes items created by the reader start as 0600 files and 0700 folders.
        // The mode test measures what the archive adds on top of that.
        fOldUmask = ::umask(077);
        fArchive = fSandbox.Path("archive.zip");
        fOut = fSandbox.Path("out");
        fOutside = fSandbox.Path("outside");
        // Both folders exist before any extraction. TreeOf(fOutside).empty() therefore means
        // nothing was written there, not that the folder is missing.
        std::filesystem::create_directories(fOut);
        std::filesystem::create_directories(fOutside);
    }
    void TearDown() override
    {
        ::umask(fOldUmask);
        // The decoding test changes this process-wide flag case by case. Resetting it keeps later
        // tests on the default decoding.
        Brevane::EncodeEnvironment::setRunningInJapaneseEnvironment(false);
    }

    void Write(const std::vector<ZipEntry>& entries)
    {
        // On failure the ASSERT returns only from this helper. gtest records the failure and the
        // calling test keeps running.
        ASSERT_TRUE(testsupport::WriteZipArchive(fArchive, entries));
    }

    // Patches bytes of the archive file in place.
    void Patch(size_t offset, const std::string& bytes)
    {
        // Opening with both in and out does not truncate. The bytes at `offset` are replaced and
        // the file keeps its size unless the write runs past the end.
        std::fstream file(fArchive, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(offset));
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Builds a path under the destination folder. Expected paths are compared as plain strings,
    // joined with a single "/".
    std::string Out(const std::string& relative) const { return fOut + "/" + relative; }

    mode_t fOldUmask = 0;
    std::string fArchive;
    std::string fOut;
    std::string fOutside;
    RecordingLogger fLog;
};

// ---- The walk ----

TEST_F(ZipArchiveTest, WalksEntriesInArchiveOrderAndKeepsTheLastNameAtTheEnd)
{
    // Three entries in a fixed order: a file, a folder, and a file inside that folder.
    Write({ZipEntry::File("a.txt", "A"), ZipEntry::Folder("dir/"), ZipEntry::File("dir/b.txt", "BB")});
    ZipArchive zip(QP(fArchive));
    // A fresh archive reports this placeholder text, not an empty string, as its last error.
    EXPECT_EQ(zip.GetLastError(), Q("No last error, the user should not get this message."));

    // StartIterate returns the number of entries and leaves the walk on the first one.
    ASSERT_EQ(zip.StartIterate(), 3);
    EXPECT_FALSE(zip.AtEnd());
    EXPECT_EQ(zip.GetCurrentIndex(), 0);
    EXPECT_EQ(zip.GetCurrentFileName(), Q("a.txt"));
    EXPECT_TRUE(zip.Next());
    EXPECT_EQ(zip.GetCurrentFileName(), Q("dir/"));
    EXPECT_TRUE(zip.Next());
    EXPECT_EQ(zip.GetCurrentFileName(), Q("dir/b.txt"));
    // Moving past the last entry returns false. The index becomes the entry count (3), but the
    // current name stays on the last entry.
    EXPECT_FALSE(zip.Next());
    EXPECT_TRUE(zip.AtEnd());
    EXPECT_EQ(zip.GetCurrentIndex(), 3);
    EXPECT_EQ(zip.GetCurrentFileName(), Q("dir/b.txt"));
    // A further Next at the end neither fails differently nor moves the index past 3.
    EXPECT_FALSE(zip.Next());
    EXPECT_EQ(zip.GetCurrentIndex(), 3);

    // Restarting on the open archive, and again after closing it.
    ASSERT_EQ(zip.StartIterate(), 3);
    EXPECT_EQ(zip.GetCurrentFileName(), Q("a.txt"));
    // SetAtEnd jumps to the end without walking the entries.
    zip.SetAtEnd();
    EXPECT_TRUE(zip.AtEnd());
    EXPECT_EQ(zip.CloseArchive(), 0);
    // The list is still available after CloseArchive and keeps archive order.
    EXPECT_EQ(zip.GetFileList(), QStringList({Q("a.txt"), Q("dir/"), Q("dir/b.txt")}));
    EXPECT_TRUE(zip.AtEnd());
    // None of these calls logged anything.
    EXPECT_TRUE(fLog.fReports.empty());
}

TEST_F(ZipArchiveTest, MissingDamagedAndEmptyArchivesHaveNoEntries)
{
    {
        // The path names nothing in the sandbox, so the open fails.
        ZipArchive missing(QP(fSandbox.Path("none.zip")));
        EXPECT_EQ(missing.StartIterate(), 0);
        EXPECT_TRUE(missing.AtEnd());
        // A missing archive is logged with its path under the location "OpenArchive". The
        // user-facing last error, however, stays the placeholder.
        EXPECT_TRUE(fLog.Has(Q("Can't open zip archive: ") + QP(fSandbox.Path("none.zip")), Q("OpenArchive")));
        EXPECT_EQ(missing.GetLastError(), Q("No last error, the user should not get this message."));
    }
    {
        // An archive with no entries opens and gives zero entries. It is not reported as a
        // failure, as EveryFailureLeavesItsReason checks.
        Write({});
        ZipArchive empty(QP(fArchive));
        EXPECT_EQ(empty.StartIterate(), 0);
        EXPECT_TRUE(empty.AtEnd());
        EXPECT_TRUE(empty.GetFileList().isEmpty());
    }
    {
        // Cut off before the central directory.
        Write({ZipEntry::File("a.txt", Pattern(5000, 1), 0644, cPassword)});
        // Removes the last 30 bytes of the file.
        std::filesystem::resize_file(fArchive, std::filesystem::file_size(fArchive) - 30);
        // The earlier case already logged an open failure, so reports are cleared to make Has see
        // only this archive's report.
        fLog.fReports.clear();
        ZipArchive truncated(QP(fArchive));
        EXPECT_EQ(truncated.StartIterate(), 0);
        EXPECT_TRUE(truncated.AtEnd());
        EXPECT_TRUE(fLog.Has(Q("Can't open zip archive: ") + QP(fArchive), Q("OpenArchive")));
    }
}

TEST_F(ZipArchiveTest, OpensAnArchiveWhosePathHoldsComposedLetters)
{
    // File systems here keep names as they are given: the path is not
    // decomposed on its way to the open.
    fArchive = fSandbox.Path("Pr\xC3\xA4sentation.zip");
    Write({ZipEntry::File("a.txt", "A")});
    ZipArchive zip(QP(fArchive));
    EXPECT_EQ(zip.StartIterate(), 1);
}

// ---- Entry names ----

TEST_F(ZipArchiveTest, DecodesNamesFromTheNameRecordUtf8OrTheLegacyEncoding)
{
    // Each case becomes one entry: the raw stored name, an optional name record the writer adds,
    // raw extra-field bytes, the Japanese flag, and the name the walk must give.
    struct Case {
        const char* fLabel;
        std::string fStored;
        std::optional<std::string> fRecord;
        std::string fExtra;
        bool fJapanese;
        QString fExpected;
    };
    // Expected names are in decomposed form, because the walk hands names back decomposed, as the
    // UTF-8 case shows.
    const QString cafeDecomposed = Q("Cafe\xCC\x81.txt");
    const std::vector<Case> cases = {
        {"record wins over the stored name", "stored.txt", std::string("PrinterFiles/Caf\xC3\xA9.txt"), "", false,
         Q("PrinterFiles/Cafe\xCC\x81.txt")},
        {"record after another record", "stored.txt", std::nullopt,
         std::string("\x01\x02\x00\x00\x00\x02xy", 8) + testsupport::ZipNameRecord("r\xC3\xA9.txt"), false,
         Q("re\xCC\x81.txt")},
        {"record without the mark is skipped", "stored.txt", std::nullopt,
         testsupport::ZipNameRecord("other.txt", false), false, Q("stored.txt")},
        {"record with an empty name: stored name as UTF-8", "Caf\x8E.txt", std::string(), "", false,
         Q("Caf_.txt")},
        {"record longer than the field", "stored.txt", std::nullopt,
         testsupport::ZipNameRecord("other.txt", true, 0x40), false, Q("stored.txt")},
        {"record length that would wrap", "stored.txt", std::nullopt,
         testsupport::ZipNameRecord("other.txt", true, 0xFFFFFFFFu), false, Q("stored.txt")},
        {"record cut short", "stored.txt", std::nullopt, std::string("\xD3\xD7\x00", 3), false, Q("stored.txt")},
        {"UTF-8 stored name, composed letter decomposed", "Caf\xC3\xA9.txt", std::nullopt, "", false, cafeDecomposed},
        {"Mac Roman stored name", "Caf\x8E.txt", std::nullopt, "", false, cafeDecomposed},
        {"Shift-JIS stored name in a Japanese environment", "\x93\xFA\x96\x7B.txt", std::nullopt, "", true,
         Q("\xE6\x97\xA5\xE6\x9C\xAC.txt")},
        {"Shift-JIS bytes elsewhere read as Mac Roman", "\x93\xFA\x96\x7B.txt", std::nullopt, "", false,
         Q("\xC3\xAC\xCB\x99\xC3\xB1{.txt").normalized(QString::NormalizationForm_D)},
        {"control character", "a\x01" "b.txt", std::nullopt, "", false, Q("a_b.txt")},
    };
    std::vector<ZipEntry> entries;
    for (const Case& c : cases) {
        // Every entry has the same one-byte content; only the name data differs between cases.
        ZipEntry entry = ZipEntry::File(c.fStored, "x");
        entry.fNameRecord = c.fRecord;
        entry.fExtra = c.fExtra;
        entries.push_back(entry);
    }
    // All cases go into one archive, so the walk visits them in the order of `cases`.
    Write(entries);

    ZipArchive zip(QP(fArchive));
    // The loop below depends on the walk order matching `cases` one for one.
    ASSERT_EQ(zip.StartIterate(), static_cast<int>(cases.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        // Set before UpdateCurrentInfo, because the name is decoded when the current entry's
        // information is read. The flag then applies to just this entry.
        Brevane::EncodeEnvironment::setRunningInJapaneseEnvironment(c.fJapanese);
        ASSERT_TRUE(zip.UpdateCurrentInfo());
        EXPECT_EQ(zip.GetCurrentFileName(), c.fExpected);
        // The result of Next is ignored. After the last case the walk is simply at the end.
        zip.Next();
    }
}

TEST_F(ZipArchiveTest, ParsesTheNameRecordWithinTheFieldOnly)
{
    struct Case {
        const char* fLabel;
        std::string fField;
        bool fFound;
        QString fName;
    };
    // Field bytes are handed straight to ParseExtraField; fFound says whether a name record is
    // found, and fName is the name expected then.
    const std::vector<Case> cases = {
        {"one record", testsupport::ZipNameRecord("a/b"), true, Q("a/b")},
        {"empty name", testsupport::ZipNameRecord(""), true, QString()},
        {"length beyond the field minus two", testsupport::ZipNameRecord("abc", true, 11), false, QString()},
        {"length beyond what is left", std::string("\x01\x00\x00\x00\x00\x01z", 7) + testsupport::ZipNameRecord("abc", true, 8),
         false, QString()},
        {"only an ID", std::string("\xD3\xD7", 2), false, QString()},
        {"one byte", std::string("\xD3", 1), false, QString()},
        {"ID and a short length", std::string("\xD3\xD7\x00\x00\x00", 5), false, QString()},
        {"other records only", std::string("\x01\x00\x00\x00\x00\x01z\x02\x00\x00\x00\x00\x00", 13), false, QString()},
        {"mark without a name record ID", std::string("\xD4\xD7\x00\x00\x00\x04\xEF\xBB\xBF" "a", 10), false, QString()},
    };
    // The archive file is never opened here. ParseExtraField works only on the bytes it is given.
    ZipArchive zip(QP(fArchive));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        // The field in a block of its exact size, so that a read past it shows.
        std::vector<char> field(c.fField.begin(), c.fField.end());
        QString name;
        // The length is passed as given. A record whose own length reaches past it must be
        // rejected, as in the "beyond the field" and "beyond what is left" cases.
        EXPECT_EQ(zip.ParseExtraField(field.data(), static_cast<int>(field.size()), name), c.fFound);
        // The name is compared only when a record was found. On a miss its content is left
        // unchecked.
        if (c.fFound) {
            EXPECT_EQ(name, c.fName);
        }
    }
}

// ---- Extraction to a folder ----

TEST_F(ZipArchiveTest, ExtractsFilesAndFoldersBelowTheFolder)
{
    // The existing old.txt holds longer text than the entry. A write that did not truncate would
    // leave the tail of the old text after "new".
    ASSERT_TRUE(testsupport::WriteFile(Out("old.txt"), "old content that is longer"));
    ZipEntry stored = ZipEntry::File("stored.txt", "stored data");
    // Stored without compression, so both the stored and the deflated read paths are covered.
    stored.fDeflate = false;
    ZipEntry dosFolder = ZipEntry::File("dosfolder", "");
    // No Unix mode and no trailing slash. Only the DOS attribute 0x10, the DOS directory bit, says
    // this entry is a folder, and the test expects a folder.
    dosFolder.fMode.reset();
    dosFolder.fDosAttributes = 0x10;
    Write({
        ZipEntry::File("PrinterFiles/Press.joboptions", Pattern(20000, 2), 0644, cPassword),
        stored,
        ZipEntry::File("empty.txt", ""),
        ZipEntry::File("deep/er/still/file.txt", "deep"),
        ZipEntry::Folder("made/"),
        ZipEntry::Folder("slashes///"),
        dosFolder,
        ZipEntry::File("back\\slash.txt", "bs"),
        ZipEntry::File("old.txt", "new"),
        ZipEntry::File("./dotted//twice/./x.txt", "dots"),
    });

    ZipArchive zip(QP(fArchive));
    ASSERT_EQ(zip.StartIterate(), 10);
    for (; !zip.AtEnd(); zip.Next()) {
        SCOPED_TRACE(zip.GetCurrentFileName().toStdString());
        // Only the PrinterFiles entry was written with the password, so only it gets one. Every
        // other entry is read with an empty password.
        const bool encrypted = zip.GetCurrentFileName().startsWith(Q("PrinterFiles/"));
        QString written;
        // The fourth argument receives the path actually written, which is compared below for the
        // name with "." and doubled slashes.
        EXPECT_TRUE(zip.ExtractCurrentFile(QP(fOut), encrypted ? QP(cPassword) : QString(), 0, &written))
            << zip.GetLastError().toStdString();
        // The path written is the clean one, "." and empty components gone.
        if (zip.GetCurrentFileName() == Q("./dotted//twice/./x.txt")) {
            EXPECT_EQ(written, QP(fOut) + Q("/dotted/twice/x.txt"));
        }
    }
    EXPECT_EQ(testsupport::ReadFile(Out("dotted/twice/x.txt")), "dots");
    EXPECT_EQ(testsupport::ReadFile(Out("PrinterFiles/Press.joboptions")), Pattern(20000, 2));
    EXPECT_EQ(testsupport::ReadFile(Out("stored.txt")), "stored data");
    // An empty entry still creates a regular file of length zero.
    EXPECT_TRUE(S_ISREG(ModeOf(Out("empty.txt"))));
    EXPECT_EQ(testsupport::ReadFile(Out("empty.txt")), "");
    EXPECT_EQ(testsupport::ReadFile(Out("deep/er/still/file.txt")), "deep");
    EXPECT_TRUE(S_ISDIR(ModeOf(Out("made"))));
    EXPECT_TRUE(S_ISDIR(ModeOf(Out("slashes"))));
    EXPECT_TRUE(S_ISDIR(ModeOf(Out("dosfolder"))));
    // A backslash in a stored name is taken as a folder separator.
    EXPECT_EQ(testsupport::ReadFile(Out("back/slash.txt")), "bs");
    EXPECT_EQ(testsupport::ReadFile(Out("old.txt")), "new");
    // Nothing but the entries: no temporary file stays behind.
    EXPECT_EQ(TreeOf(fOut), (std::set<std::string> {"PrinterFiles", "PrinterFiles/Press.joboptions", "stored.txt",
                                                     "empty.txt", "deep", "deep/er", "deep/er/still",
                                                     "deep/er/still/file.txt", "made", "slashes", "dosfolder", "back",
                                                     "back/slash.txt", "old.txt", "dotted", "dotted/twice",
                                                     "dotted/twice/x.txt"}));
}

TEST_F(ZipArchiveTest, ModesFromTheArchiveAddNoWriteForOthersAndNoExecuteToFiles)
{
    // The umask of the fixture (077) makes new items 0600 and 0700; the
    // archive can only add to that.
    struct Case {
        const char* fName;
        std::optional<unsigned> fMode;
        bool fFolder;
        mode_t fExpected;
    };
    // Files lose group and other write, every execute bit, and setuid and setgid. 0777 and 06777
    // both end up 0644, while 0600 stays 0600. Folders keep search rights but lose write for
    // others and the sticky bit, so 01777 becomes 0755. Entries with no mode keep the umask
    // result.
    const std::vector<Case> cases = {
        {"f0644", 0644, false, 0644},      {"f0600", 0600, false, 0600},      {"f0755", 0755, false, 0644},
        {"f0666", 0666, false, 0644},      {"f0777", 0777, false, 0644},      {"f4755", 04755, false, 0644},
        {"f6777", 06777, false, 0644},     {"fnone", std::nullopt, false, 0600}, {"d0755/", 0755, true, 0755},
        {"d0777/", 0777, true, 0755},      {"d1777/", 01777, true, 0755},     {"d0700/", 0700, true, 0700},
    };
    std::vector<ZipEntry> entries;
    for (const Case& c : cases) {
        if (c.fFolder) {
            // Only folder cases come here, and each has a mode, so dereferencing fMode is sound
            // for these.
            entries.push_back(ZipEntry::Folder(c.fName, *c.fMode));
        } else {
            entries.push_back(ZipEntry::File(c.fName, "data", c.fMode));
        }
    }
    ZipEntry noModeFolder = ZipEntry::Folder("dnone/");
    noModeFolder.fMode.reset();
    entries.push_back(noModeFolder);
    // A folder that is there before keeps its mode.
    std::filesystem::create_directory(Out("existing"));
    ::chmod(Out("existing").c_str(), 0700);
    entries.push_back(ZipEntry::Folder("existing/", 0777));
    Write(entries);

    ZipArchive zip(QP(fArchive));
    // Twelve cases plus the no-mode folder and "existing", read in that order below.
    ASSERT_EQ(zip.StartIterate(), static_cast<int>(cases.size() + 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        ASSERT_TRUE(zip.ExtractCurrentFile(QP(fOut), QString(), 0));
        std::string name = c.fName;
        if (c.fFolder)
            name.pop_back();
        // Masking with 07777 drops the file type bits, leaving permissions plus setuid, setgid and
        // sticky.
        EXPECT_EQ(ModeOf(Out(name)) & 07777, c.fExpected);
        zip.Next();
    }
    ASSERT_TRUE(zip.ExtractCurrentFile(QP(fOut), QString(), 0));
    // A folder entry with no mode gets 0711, unlike a file with no mode, which stays at 0600.
    EXPECT_EQ(ModeOf(Out("dnone")) & 07777, 0711u) << "search rights for all when the archive has no mode";
    zip.Next();
    ASSERT_TRUE(zip.ExtractCurrentFile(QP(fOut), QString(), 0));
    EXPECT_EQ(ModeOf(Out("existing")) & 07777, 0700u);
}

TEST_F(ZipArchiveTest, NamesThatLeadOutsideAreRefusedAndWriteNothing)
{
    const std::string absolute = fOutside + "/abs.txt";
    // Parent steps in slash and backslash form, an absolute path into the sandbox's "outside"
    // folder, the root, drive-letter names, and names that reduce to the folder itself. Each one
    // is refused.
    const std::vector<std::string> names = {
        "../x.txt",
        "../outside/x.txt",
        "PrinterFiles/../../x.txt",
        "PrinterFiles/../../outside/x.txt",
        "a/./../../x.txt",
        "./../x.txt",
        "..",
        "../",
        absolute,
        "/",
        "a\\..\\..\\x.txt",
        "..\\outside\\x.txt",
        "PrinterFiles\\..\\..\\x.txt",
        "C:x.txt",
        "C:/x.txt",
        "c:\\x.txt",
        ".",
        "./",
    };
    std::vector<ZipEntry> entries;
    for (const std::string& name : names)
        entries.push_back(ZipEntry::File(name, "payload"));
    // A hostile name may also come from the name record.
    ZipEntry recorded = ZipEntry::File("harmless.txt", "payload");
    // The stored name is harmless, but the name record the reader prefers leads out. The check
    // must apply to the decoded name.
    recorded.fNameRecord = "PrinterFiles/../../outside/r.txt";
    entries.push_back(recorded);
    Write(entries);

    ZipArchive zip(QP(fArchive));
    // One entry per name plus the name-record entry.
    ASSERT_EQ(zip.StartIterate(), static_cast<int>(names.size() + 1));
    for (; !zip.AtEnd(); zip.Next()) {
        SCOPED_TRACE(zip.GetCurrentFileName().toStdString());
        EXPECT_FALSE(zip.ExtractCurrentFile(QP(fOut), QString(), 0));
        // The message says the name "leads outside". A refused name is told apart from other
        // failures by that wording.
        EXPECT_THAT(zip.GetLastError().toStdString(), testing::HasSubstr("leads outside"));
        // A destination one level down does not help. "PrinterFiles/../../x.txt" would still climb
        // above it, and "." still names the destination itself.
        EXPECT_FALSE(zip.ExtractCurrentFile(QP(fOut + "/PrinterFiles"), QString(), 0));
    }
    // Neither folder gained anything, so no partial write or temporary file was left by a refused
    // name.
    EXPECT_TRUE(TreeOf(fOutside).empty());
    EXPECT_TRUE(TreeOf(fOut).empty());
    // Nothing was written beside the two folders in the sandbox root either, for example by a
    // "../x.txt" that escaped. The set holds the sandbox's own items plus archive.zip, out and
    // outside.
    EXPECT_EQ(ListOf(fSandbox.Root()), (std::set<std::string> {"archive.zip", "home", "tmp", "local", "out", "outside"}));
}

// Names 500 and 2500 folders deep, a component longer than a file name can
// be and a path longer than the system opens are refused before anything is
// made; with the depth limit raised, the 500-deep name is written by
// descriptors and its tree goes again the same way.
TEST_F(ZipArchiveTest, DeepAndLongNamesAreRefusedBeforeAnythingIsMade)
{
    // deep(3, "f.txt") gives "d/d/d/f.txt". An empty leaf gives a folder name ending in "/".
    const auto deep = [](int depth, const std::string& leaf) {
        std::string name;
        for (int i = 0; i < depth; ++i)
            name += "d/";
        return name + leaf;
    };
    std::string longPath;
    // Twenty components of 250 bytes, each followed by "/": 5020 bytes, 5025 with "f.txt". No
    // single component is too long, but the whole path is.
    for (int i = 0; i < 20; ++i)
        longPath += std::string(250, 'p') + "/";
    struct Case {
        const char* fLabel;
        std::string fName;
        bool fWithDefaults;
        bool fWithDeepLimit;
    };
    // fWithDefaults and fWithDeepLimit give the expected result under the default limits and with
    // fMaxNameDepth raised to 3000. Only the 63-deep name passes under the defaults. The 2500-deep
    // name (5005 bytes) and the long names fail even with the raised limit.
    const std::vector<Case> cases = {
        {"63 folders deep", deep(63, "f.txt"), true, true},
        {"500 deep", deep(500, "f.txt"), false, true},
        {"2500 deep", deep(2500, "f.txt"), false, false},
        {"500 deep folder", deep(500, ""), false, true},
        {"a name of 256 bytes", "PrinterFiles/" + std::string(256, 'n'), false, false},
        {"a path of 5000 bytes", longPath + "f.txt", false, false},
    };
    std::vector<ZipEntry> entries;
    for (const Case& c : cases) {
        // A trailing slash makes a folder entry, which is how the "500 deep folder" case gets one.
        if (c.fName.back() == '/') {
            entries.push_back(ZipEntry::Folder(c.fName));
        } else {
            entries.push_back(ZipEntry::File(c.fName, c.fLabel));
        }
    }
    Write(entries);

    ZipArchive::ExtractLimits deepLimit;
    deepLimit.fMaxNameDepth = 3000;
    for (const bool raised : {false, true}) {
        SCOPED_TRACE(raised ? "depth limit raised" : "defaults");
        // A new reader per round, so the raised limit applies only to the second round.
        ZipArchive zip(QP(fArchive));
        if (raised)
            zip.SetExtractLimits(deepLimit);
        ASSERT_EQ(zip.StartIterate(), static_cast<int>(cases.size()));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.fLabel);
            const bool expected = raised ? c.fWithDeepLimit : c.fWithDefaults;
            QString written;
            EXPECT_EQ(zip.ExtractCurrentFile(QP(fOut), QString(), 0, &written), expected);
            // Every refusal here is classified as cNameRefused, whether depth, component length or
            // total length was the reason.
            EXPECT_EQ(zip.GetLastFailure(), expected ? ZipArchive::Failure::cNone : ZipArchive::Failure::cNameRefused);
            if (!expected) {
                EXPECT_THAT(zip.GetLastError().toStdString(), testing::HasSubstr("too long or too deep"));
            } else if (!written.isEmpty()) {
                EXPECT_EQ(testsupport::ReadFile(written.toStdString()), c.fLabel);
            }
            zip.Next();
        }
        // Only the names that were allowed made anything: "d" and below.
        EXPECT_EQ(ListOf(fOut), (std::set<std::string> {"d"}));
        // The tree is removed between rounds, so the raised round starts from an empty folder and
        // its tree is built again.
        EXPECT_EQ(PUNIXConfinedFolder::RemoveTree(Out("d")), 0);
        EXPECT_TRUE(ListOf(fOut).empty());
    }
}

TEST_F(ZipArchiveTest, NoLinkIsCreatedOrFollowedBelowTheFolder)
{
    ASSERT_TRUE(testsupport::WriteFile(fOutside + "/target.txt", "keep"));
    // Links planted inside the destination before the walk: one to the outside folder, one to a
    // file outside, and one a level deeper under PrinterFiles.
    std::filesystem::create_directory_symlink(fOutside, Out("dirlink"));
    std::filesystem::create_symlink(fOutside + "/target.txt", Out("filelink"));
    std::filesystem::create_directory(Out("PrinterFiles"));
    std::filesystem::create_directory_symlink(fOutside, Out("PrinterFiles/nested"));
    // The entry names follow the link entry, the planted links at both depths, a folder through a
    // link, the link as a folder, and a plain file over a link.
    Write({
        ZipEntry::Symlink("lnk", fOutside),
        ZipEntry::File("lnk/x.txt", "through the entry's link"),
        ZipEntry::File("dirlink/x.txt", "through a planted link"),
        ZipEntry::Folder("dirlink/sub/"),
        ZipEntry::Folder("dirlink/"),
        ZipEntry::File("PrinterFiles/nested/x.txt", "through a deeper link"),
        ZipEntry::File("filelink", "replaces the link"),
    });
    // In entry order: the link entry is written as a plain file, and the one entry named like a
    // planted file link replaces it. Every path that would pass through a link fails.
    const std::vector<bool> results = {true, false, false, false, false, false, true};

    ZipArchive zip(QP(fArchive));
    ASSERT_EQ(zip.StartIterate(), static_cast<int>(results.size()));
    for (bool expected : results) {
        SCOPED_TRACE(zip.GetCurrentFileName().toStdString());
        EXPECT_EQ(zip.ExtractCurrentFile(QP(fOut), QString(), 0), expected) << zip.GetLastError().toStdString();
        zip.Next();
    }
    // The link entry is a plain file holding the target's text.
    EXPECT_TRUE(S_ISREG(ModeOf(Out("lnk"))));
    EXPECT_EQ(testsupport::ReadFile(Out("lnk")), fOutside);
    // A link in the folder is replaced as itself; its target stays.
    EXPECT_TRUE(S_ISREG(ModeOf(Out("filelink"))));
    EXPECT_EQ(testsupport::ReadFile(Out("filelink")), "replaces the link");
    // The outside folder still holds only its original file, unchanged, so no write went through
    // any link.
    EXPECT_EQ(TreeOf(fOutside), (std::set<std::string> {"target.txt"}));
    EXPECT_EQ(testsupport::ReadFile(fOutside + "/target.txt"), "keep");
}

TEST_F(ZipArchiveTest, AFolderGivenAsALinkIsTheCallersChoiceAndIsFollowed)
{
    // The destination itself is a link to the outside folder. Unlike links below it, this one is
    // followed.
    std::filesystem::create_directory_symlink(fOutside, fSandbox.Path("linked"));
    Write({ZipEntry::File("a/b.txt", "B")});
    ZipArchive zip(QP(fArchive));
    ASSERT_EQ(zip.StartIterate(), 1);
    EXPECT_TRUE(zip.ExtractCurrentFile(QP(fSandbox.Path("linked")), QString(), 0));
    EXPECT_EQ(testsupport::ReadFile(fOutside + "/a/b.txt"), "B");
    // A missing folder is made with its parents.
    EXPECT_TRUE(zip.ExtractCurrentFile(QP(fSandbox.Path("new/folder")), QString(), 0));
    EXPECT_EQ(testsupport::ReadFile(fSandbox.Path("new/folder/a/b.txt")), "B");
}

// ---- Damaged data, wrong passwords ----

TEST_F(ZipArchiveTest, DamagedDataAndWrongPasswordsNeverGiveDataOrLeaveAFile)
{
    ZipEntry storedSecret = ZipEntry::File("stored.txt", Pattern(3000, 3), 0644, cPassword);
    storedSecret.fDeflate = false;
    ZipEntry badCrc = ZipEntry::File("badcrc.txt", "checksum does not match");
    // The stored checksum disagrees with the data, so the entry reads to its end and then fails
    // the check when it is closed.
    badCrc.fForcedCrc = 0x12345678u;
    // Data that ends before the size its headers give: the library skips
    // the checksum then and reports a clean end.
    ZipEntry shortDeflated = ZipEntry::File("short-deflated.txt", Pattern(3000, 6));
    // The headers give 3100 bytes for 3000 bytes of data, so the read ends early.
    shortDeflated.fForcedSize = 3100;
    ZipEntry shortStored = ZipEntry::File("short-stored.txt", Pattern(3000, 6));
    shortStored.fDeflate = false;
    shortStored.fForcedSize = 3100;
    // Encrypted, with a checksum that the data does not have: the right
    // password passes the check byte, the data then fails.
    ZipEntry secretBadCrc = ZipEntry::File("secret-badcrc.txt", Pattern(3000, 7), 0644, cPassword);
    secretBadCrc.fForcedCrc = 0x87654321u;
    Write({storedSecret, ZipEntry::File("deflated.txt", Pattern(3000, 4), 0644, cPassword), badCrc, shortDeflated,
           shortStored, secretBadCrc});

    // fErrors lists the last-error texts accepted for the case. The check needs the actual error
    // to be one of them.
    struct Case {
        const char* fName;
        std::string fPassword;
        std::vector<QString> fErrors;
        // The password with which the entry reads whole, if any.
        std::optional<std::string> fGoodPassword;
    };
    const QString archive = QP(fArchive);
    const QString readError = Q("Can't read from ") + archive;
    // Builds the message given when an entry cannot be opened for reading, with the archive path
    // appearing twice.
    const auto corrupt = [&archive](const char* name) {
        return Q("Can't read file ") + Q(name) + Q(" from ") + archive + Q(". ") + archive + Q(" is probably corrupt.");
    };
    // "wrong" fails the check byte of both encrypted entries: no data is read.
    const std::vector<Case> cases = {
        {"stored.txt", "wrong", {corrupt("stored.txt")}, cPassword},
        {"stored.txt", "", {corrupt("stored.txt")}, cPassword},
        {"deflated.txt", "wrong", {corrupt("deflated.txt")}, cPassword},
        {"deflated.txt", "", {corrupt("deflated.txt")}, cPassword},
        {"badcrc.txt", "", {Q("Can't close current file badcrc.txt.")}, std::nullopt},
        {"short-deflated.txt", "", {readError}, std::nullopt},
        {"short-stored.txt", "", {readError}, std::nullopt},
        {"secret-badcrc.txt", cPassword, {Q("Can't close current file secret-badcrc.txt.")}, std::nullopt},
    };
    // The folder is private (umask 077): told that it goes whole on
    // failure, the reader writes a free name in place, which must be gone
    // again after the failure just as a temporary file is.
    for (const Case& c : cases) {
        // Each case runs with SetDestinationRemovedOnFailure off and on. In both modes no file may
        // remain after a failure.
        for (const bool removedOnFailure : {false, true}) {
            SCOPED_TRACE(std::string(c.fName) + " / " + c.fPassword + (removedOnFailure ? " / in place" : ""));
            ZipArchive zip(archive);
            zip.SetDestinationRemovedOnFailure(removedOnFailure);
            zip.StartIterate();
            // Walks to the named entry. The ASSERT stops the case if the name never comes up.
            while (zip.GetCurrentFileName() != Q(c.fName))
                ASSERT_TRUE(zip.Next());
            EXPECT_FALSE(zip.ExtractCurrentFile(QP(fOut), QP(c.fPassword), 0));
            EXPECT_THAT(c.fErrors, testing::Contains(zip.GetLastError()));
            // The first try writes into an empty folder and must leave it empty.
            EXPECT_TRUE(TreeOf(fOut).empty());
            // A file already under that name stays as it was.
            ASSERT_TRUE(testsupport::WriteFile(Out(c.fName), "before"));
            // The second try has a file of the same name already there. Its content "before" must
            // survive the failed extraction.
            EXPECT_FALSE(zip.ExtractCurrentFile(QP(fOut), QP(c.fPassword), 0));
            EXPECT_THAT(c.fErrors, testing::Contains(zip.GetLastError()));
            EXPECT_EQ(testsupport::ReadFile(Out(c.fName)), "before");
            EXPECT_EQ(TreeOf(fOut).size(), 1u);
            // Removed so the next round starts with an empty folder again.
            std::filesystem::remove(Out(c.fName));

            fLog.fReports.clear();
            // Extraction to memory fails with an empty result and logs at least one report.
            EXPECT_TRUE(zip.ExtractCurrentToMemory(QP(c.fPassword)).isEmpty());
            EXPECT_FALSE(fLog.fReports.empty());
            // The encrypted entries read whole (3000 bytes) with the right password on the same
            // reader after the failed tries. The damaged ones have no good password.
            if (c.fGoodPassword) {
                EXPECT_EQ(zip.ExtractCurrentToMemory(QP(*c.fGoodPassword)).size(), 3000);
            }
        }
    }
    EXPECT_TRUE(TreeOf(fOut).empty());
}

TEST_F(ZipArchiveTest, ReportsDamageInTheArchiveFile)
{
    const std::string data = Pattern(50000, 5);
    Write({ZipEntry::File("first.txt", data, 0644, cPassword), ZipEntry::File("second.txt", data, 0644, cPassword)});
    // The local header of the first entry loses its signature; the data of
    // the second is overwritten in its middle.
    const std::string bytes = testsupport::ReadFile(fArchive);
    // The file is read before patching, and the search starts at offset 4 to skip the first local
    // header at offset 0.
    const size_t second = bytes.find("PK\x03\x04", 4);
    ASSERT_NE(second, std::string::npos);
    Patch(0, "XXXX");
    // 30 is the fixed size of a ZIP local header and 10 the length of "second.txt"; 2000 bytes
    // further lies inside the entry's stored bytes, where 64 bytes are overwritten.
    Patch(second + 30 + 10 + 2000, std::string(64, '\x55'));

    ZipArchive zip(QP(fArchive));
    ASSERT_EQ(zip.StartIterate(), 2);
    // The first entry's header signature is gone, so opening it for reading fails.
    EXPECT_FALSE(zip.ExtractCurrentFile(QP(fOut), QP(cPassword), 0));
    EXPECT_EQ(zip.GetLastError(),
              Q("Can't read file first.txt from ") + QP(fArchive) + Q(". ") + QP(fArchive) + Q(" is probably corrupt."));
    EXPECT_TRUE(zip.ExtractCurrentToMemory(QP(cPassword)).isEmpty());
    // The failure to memory is logged with the library call's name and this method's name as the
    // location.
    EXPECT_TRUE(fLog.Has(Q("Error with zipfile in unzOpenCurrentFilePassword"), Q("ExtractCurrentToMemory")));

    // The damage to the first entry does not stop the walk from moving to the second.
    ASSERT_TRUE(zip.Next());
    EXPECT_FALSE(zip.ExtractCurrentFile(QP(fOut), QP(cPassword), 0));
    EXPECT_TRUE(zip.ExtractCurrentToMemory(QP(cPassword)).isEmpty());
    // Both entries fail to disk without leaving anything behind.
    EXPECT_TRUE(TreeOf(fOut).empty());
}

// A central-directory entry whose extra field runs past the end of the file
// (an archive written by Python's zipfile, that length patched) has no
// header to read: the walk says the archive is damaged, and the entry gives
// no name, no data and no file, though the library still stands on it.
// Entries before it read as they are.
TEST_F(ZipArchiveTest, AnEntryWhoseExtraFieldRunsPastTheEndIsDamageAndGivesNothing)
{
    using Failure = ZipArchive::Failure;
    // Writes each name given on the command line as a deflated entry holding "data of " followed
    // by the name.
    static const char cScript[] = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name in sys.argv[2:]:
        z.writestr(name, 'data of ' + name)
)";
    struct Case {
        const char* fLabel;
        std::vector<std::string> fNames; // the last one is damaged
    };
    const std::vector<Case> cases = {
        {"the only entry", {"PrinterFiles/A.joboptions"}},
        {"after a good one", {"Project/Project.prefs", "PrinterFiles/A.joboptions"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        std::vector<std::string> args {"-c", cScript, fArchive};
        args.insert(args.end(), c.fNames.begin(), c.fNames.end());
        // RunTool's argument vector begins with "-c" and the script, then the archive path and the
        // entry names.
        ASSERT_EQ(testsupport::RunTool("/usr/bin/python3", args, fSandbox.Path("")), 0);
        // Then the last entry's extra field is made to run past the end of the file.
        ASSERT_TRUE(testsupport::RunLastExtraFieldPastTheEnd(fArchive));

        ZipArchive zip(QP(fArchive));
        // The count comes from the central directory, which still lists the damaged entry.
        ASSERT_EQ(zip.StartIterate(), static_cast<int>(c.fNames.size()));
        for (size_t i = 0; i + 1 < c.fNames.size(); ++i) {
            EXPECT_EQ(zip.GetCurrentFileName(), QP(c.fNames[i]));
            // Entries before the damaged one read as written.
            EXPECT_EQ(zip.ExtractCurrentToMemory(QString()), QByteArray::fromStdString("data of " + c.fNames[i]));
            // Moving onto the damaged entry fails. In the one-entry case the loop does not run,
            // and the walk starts on the damaged entry.
            EXPECT_FALSE(zip.Next());
        }
        // The walk classifies the damage as cNotAnArchive, and every later call on this entry
        // keeps that classification.
        EXPECT_EQ(zip.GetLastFailure(), Failure::cNotAnArchive);
        EXPECT_TRUE(zip.GetCurrentFileName().isEmpty());
        EXPECT_TRUE(zip.ExtractCurrentToMemory(QString()).isEmpty());
        EXPECT_EQ(zip.GetLastFailure(), Failure::cNotAnArchive);
        EXPECT_FALSE(zip.ExtractCurrentFile(QP(fOut), QString(), 0));
        EXPECT_EQ(zip.GetLastFailure(), Failure::cNotAnArchive);
        // The last error is the archive read message, with no entry name, since the entry gave
        // none.
        EXPECT_EQ(zip.GetLastError(), Q("Can't read from ") + QP(fArchive));
        EXPECT_TRUE(TreeOf(fOut).empty());
    }
}

// ---- Archives made by standard tools ----

// Info-ZIP zip (folder entries first with -r, last when named last, with and
// without a password) and Python's zipfile: every file entry after a folder
// entry reads whole to disk and to memory, a plain entry reads although a
// password is given, folder entries are no files, and the path handed back
// is the file that was written, whatever the name holds.
TEST_F(ZipArchiveTest, ArchivesMadeByStandardToolsReadWholeToDiskAndToMemory)
{
    const std::string src = fSandbox.Path("src");
    const std::string cafe = "PrinterFiles/Caf\xC3\xA9.joboptions";
    // The files are laid out in src: text with carriage returns, a large compressible file, a name
    // with a multibyte sequence, a backslash in a name, a subfolder and an empty file.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Project/Project.prefs", "#PREFS\rTrim=true\r"},
        {"PrinterFiles/Press Quality.joboptions", Pattern(20000, 8)},
        {cafe, "composed on disk, decomposed in the walk"},
        {"PrinterFiles/a\\b.joboptions", "a backslash"},
        {"PrinterFiles/Sub/deep.joboptions", "deeper"},
        {"PrinterFiles/empty.joboptions", ""},
    };
    for (const auto& [name, data] : files) {
        std::filesystem::create_directories(std::filesystem::path(src + "/" + name).parent_path());
        ASSERT_TRUE(testsupport::WriteFile(src + "/" + name, data));
    }
    std::vector<std::string> fileNames;
    for (const auto& file : files)
        fileNames.push_back(file.first);
    // The folders that the tools add as entries of their own.
    const std::vector<std::string> folderNames = {"Project/", "PrinterFiles/", "PrinterFiles/Sub/"};
    std::vector<std::string> foldersLast = fileNames;
    foldersLast.insert(foldersLast.end(), folderNames.begin(), folderNames.end());
    // Folders first, each followed by its files, as `zip -r` orders them.
    const std::vector<std::string> foldersFirst = {"Project/", "Project/Project.prefs", "PrinterFiles/",
                                                   "PrinterFiles/Press Quality.joboptions", cafe,
                                                   "PrinterFiles/a\\b.joboptions", "PrinterFiles/Sub/",
                                                   "PrinterFiles/Sub/deep.joboptions", "PrinterFiles/empty.joboptions"};

    struct Maker {
        const char* fLabel;
        std::function<bool(const std::string&)> fMake;
        bool fFoldersFirst;
    };
    // Info-ZIP given the names explicitly, with folder names after the files.
    std::vector<std::string> zipFoldersLast = {"-P", cPassword};
    zipFoldersLast.insert(zipFoldersLast.end(), foldersLast.begin(), foldersLast.end());
    const std::vector<Maker> makers = {
        {"zip -r -P", [&](const std::string& a) { return testsupport::InfoZip(src, a, {"-r", "-P", cPassword, "Project", "PrinterFiles"}); }, true},
        {"zip -r", [&](const std::string& a) { return testsupport::InfoZip(src, a, {"-r", "Project", "PrinterFiles"}); }, true},
        // Stored data, and data of a method that the library reads itself.
        {"zip -r -0 -P", [&](const std::string& a) { return testsupport::InfoZip(src, a, {"-r", "-0", "-P", cPassword, "Project", "PrinterFiles"}); }, true},
        {"zip -r -Z bzip2 -P", [&](const std::string& a) { return testsupport::InfoZip(src, a, {"-r", "-Z", "bzip2", "-P", cPassword, "Project", "PrinterFiles"}); }, true},
        {"zip -r -Z bzip2", [&](const std::string& a) { return testsupport::InfoZip(src, a, {"-r", "-Z", "bzip2", "Project", "PrinterFiles"}); }, true},
        {"zip -P, folders last", [&](const std::string& a) { return testsupport::InfoZip(src, a, zipFoldersLast); }, false},
        {"zipfile, folders first", [&](const std::string& a) { return testsupport::PythonZip(src, a, foldersFirst); }, true},
        {"zipfile, folders last", [&](const std::string& a) { return testsupport::PythonZip(src, a, foldersLast); }, false},
    };
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.fLabel);
        // The maker's position in `makers` numbers the archive and output folder, so the makers
        // never share files.
        const std::string archive = fSandbox.Path(std::string("tool-") + std::to_string(&maker - makers.data()) + ".zip");
        ASSERT_TRUE(maker.fMake(archive));
        const std::string out = fSandbox.Path(std::string("out-") + std::to_string(&maker - makers.data()));

        ZipArchive zip(QP(archive));
        ASSERT_EQ(zip.StartIterate(), static_cast<int>(files.size() + folderNames.size()));
        // The first entry is a folder only when the maker puts folders first.
        EXPECT_EQ(zip.IsCurrentFolder(), maker.fFoldersFirst);
        std::set<std::string> written;
        for (; !zip.AtEnd(); zip.Next()) {
            const QString name = zip.GetCurrentFileName();
            SCOPED_TRACE(name.toStdString());
            // The path starts non-empty, so the test can see that extracting a folder clears it.
            QString path = Q("left over");
            if (zip.IsCurrentFolder()) {
                EXPECT_TRUE(name.endsWith(QLatin1Char('/')));
                // Folders succeed even with a password. They get an empty written path and an
                // empty memory result, and no failure is recorded.
                EXPECT_TRUE(zip.ExtractCurrentFile(QP(out), QP(cPassword), 0, &path));
                EXPECT_TRUE(path.isEmpty());
                EXPECT_TRUE(zip.ExtractCurrentToMemory(QP(cPassword)).isEmpty());
                EXPECT_EQ(zip.GetLastFailure(), ZipArchive::Failure::cNone);
                continue;
            }
            const auto file = std::find_if(files.begin(), files.end(), [&name](const auto& f) {
                // Source names are composed while the walk gives decomposed names, so both are
                // compared in decomposed form.
                return Q(f.first.c_str()).normalized(QString::NormalizationForm_D) == name;
            });
            ASSERT_NE(file, files.end());
            // Plain entries from the makers without -P also read with the password given.
            EXPECT_TRUE(zip.ExtractCurrentFile(QP(out), QP(cPassword), 0, &path)) << zip.GetLastError().toStdString();
            QString expectedPath = QP(out) + QLatin1Char('/') + name;
            // The expected path uses "/" where the stored name had "\", because backslashes become
            // separators.
            expectedPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
            EXPECT_EQ(path, expectedPath);
            EXPECT_TRUE(S_ISREG(ModeOf(path.toStdString())));
            EXPECT_EQ(testsupport::ReadFile(path.toStdString()), file->second);
            EXPECT_EQ(zip.ExtractCurrentToMemory(QP(cPassword)), QByteArray::fromStdString(file->second));
            EXPECT_EQ(zip.GetLastFailure(), ZipArchive::Failure::cNone);
            // Source names are recorded so the count below shows that each file was seen once.
            written.insert(file->first);
        }
        EXPECT_EQ(written.size(), files.size());
        // The name as it was stored names nothing: the file is where the
        // reader said it wrote it.
        EXPECT_EQ(ModeOf(out + "/" + cafe), 0u);
        EXPECT_EQ(testsupport::ReadFile(out + "/PrinterFiles/a/b.joboptions"), "a backslash");
    }
}

// Files of many folders by turns, more folders than the walk keeps open, and
// a folder removed under a walk: every file lands where its name says.
TEST_F(ZipArchiveTest, FilesOfFoldersByTurnsLandInTheirFolders)
{
    std::vector<ZipEntry> entries;
    // i % 40 sends consecutive entries to different folders: entries 0, 40 and 80 go to F0, 1, 41
    // and 81 to F1, and so on.
    for (int i = 0; i < 120; ++i)
        entries.push_back(ZipEntry::File("F" + std::to_string(i % 40) + "/sub/" + std::to_string(i) + ".txt",
                                         std::to_string(i), 0644, cPassword));
    Write(entries);
    ZipArchive zip(QP(fArchive));
    ASSERT_EQ(zip.StartIterate(), 120);
    for (int i = 0; !zip.AtEnd(); zip.Next(), ++i) {
        QString written;
        ASSERT_TRUE(zip.ExtractCurrentFile(QP(fOut), QP(cPassword), 0, &written)) << i;
        EXPECT_EQ(written.toStdString(), Out("F" + std::to_string(i % 40) + "/sub/" + std::to_string(i) + ".txt"));
    }
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(testsupport::ReadFile(Out("F" + std::to_string(i % 40) + "/sub/" + std::to_string(i) + ".txt")),
                  std::to_string(i));
    // 40 "F" folders, each with a "sub", plus 120 files.
    EXPECT_EQ(TreeOf(fOut).size(), 40u * 2 + 120u);
    // A new walk finds its folders again, also when they went meanwhile.
    EXPECT_EQ(PUNIXConfinedFolder::RemoveTree(fOut), 0);
    ASSERT_EQ(zip.StartIterate(), 120);
    EXPECT_TRUE(zip.ExtractCurrentFile(QP(fOut), QP(cPassword), 0));
    EXPECT_EQ(testsupport::ReadFile(Out("F0/sub/0.txt")), "0");
}

// ---- Extraction to memory ----

TEST_F(ZipArchiveTest, ExtractsToMemoryByEntryOrByPattern)
{
    Write(testsupport::ContextArchiveEntries(cPassword, {{"A.joboptions", "options A"}, {"B.joboptions", "options B"}},
                                             std::string("#PREFS\rkey=value\r")));
    ZipArchive zip(QP(fArchive));
    ASSERT_EQ(zip.StartIterate(), 3);
    // The walk starts on the first context entry, which holds "options A".
    EXPECT_EQ(zip.ExtractCurrentToMemory(QP(cPassword)), QByteArray("options A"));

    // The pattern must match the whole name, and the walk is left on the matching entry.
    EXPECT_EQ(zip.ExtractToMemory(QRegExp(Q("Project/Project\\.prefs")), QP(cPassword)),
              QByteArray("#PREFS\rkey=value\r"));
    EXPECT_EQ(zip.GetCurrentFileName(), Q("Project/Project.prefs"));
    EXPECT_EQ(zip.ExtractToMemory(QRegExp(Q(".*B\\.joboptions")), QP(cPassword)), QByteArray("options B"));
    // Index 1 is the second entry, where B was found.
    EXPECT_EQ(zip.GetCurrentIndex(), 1);
    // The bare word matches no whole name. The search runs to the end and leaves the walk there.
    EXPECT_TRUE(zip.ExtractToMemory(QRegExp(Q("joboptions")), QP(cPassword)).isEmpty());
    EXPECT_TRUE(zip.AtEnd());
}

// ---- Caps ----

TEST_F(ZipArchiveTest, CapsEntrySizeRatioAndTheTotalOfAWalk)
{
    const std::string text = Pattern(4000, 6);
    // 3 << 20 is 3,145,728 zero bytes, which deflate to a tiny fraction of that size.
    ZipEntry zeros = ZipEntry::File("zeros.bin", std::string(3 << 20, '\0'));
    Write({ZipEntry::File("t1.txt", text), ZipEntry::File("t2.txt", text), ZipEntry::File("t3.txt", text), zeros});

    struct Case {
        const char* fLabel;
        ZipArchive::ExtractLimits fLimits;
        // Expected results per entry, in archive order: t1, t2, t3, zeros.
        std::vector<bool> fToFile;
        std::vector<bool> fToMemory;
    };
    const ZipArchive::ExtractLimits defaults;
    ZipArchive::ExtractLimits smallEntries = defaults;
    // 3999 is one byte under the 4000-byte texts, so nothing goes to disk. 4000 for memory still
    // lets the texts through.
    smallEntries.fMaxEntryBytesOnDisk = 3999;
    smallEntries.fMaxEntryBytesInMemory = 4000;
    ZipArchive::ExtractLimits smallWalk = defaults;
    // 8000 holds two 4000-byte texts. The third would bring the walk to 12000 and is refused.
    smallWalk.fMaxBytesPerWalk = 8000;
    ZipArchive::ExtractLimits noRatio = defaults;
    // A ratio cap of 2^40 is never reached, so even the zeros entry passes.
    noRatio.fMaxCompressionRatio = 1ll << 40;
    const std::vector<Case> cases = {
        // 3 MiB of zeros stores in a few kilobytes: far beyond the ratio.
        {"defaults", defaults, {true, true, true, false}, {true, true, true, false}},
        {"entry sizes", smallEntries, {false, false, false, false}, {true, true, true, false}},
        {"walk total", smallWalk, {true, true, false, false}, {true, true, false, false}},
        {"ratio off", noRatio, {true, true, true, true}, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        ZipArchive zip(QP(fArchive));
        zip.SetExtractLimits(c.fLimits);
        ASSERT_EQ(zip.StartIterate(), 4);
        for (bool expected : c.fToFile) {
            SCOPED_TRACE(zip.GetCurrentFileName().toStdString());
            EXPECT_EQ(zip.ExtractCurrentFile(QP(fOut), QString(), 0), expected);
            if (!expected) {
                // Every refusal in this test, by entry size, walk total or ratio, gives the
                // "larger than allowed" message.
                EXPECT_THAT(zip.GetLastError().toStdString(), testing::HasSubstr("larger than allowed"));
            }
            zip.Next();
        }
        // A second reader for memory, so its walk total starts at zero and is not shared with the
        // disk walk.
        ZipArchive memory(QP(fArchive));
        memory.SetExtractLimits(c.fLimits);
        ASSERT_EQ(memory.StartIterate(), 4);
        for (bool expected : c.fToMemory) {
            SCOPED_TRACE(memory.GetCurrentFileName().toStdString());
            EXPECT_EQ(!memory.ExtractCurrentToMemory(QString()).isEmpty(), expected);
            memory.Next();
        }
        // A new walk has its own total.
        memory.StartIterate();
        EXPECT_FALSE(memory.ExtractCurrentToMemory(QString()).isEmpty());
        // The case's files are removed. The next case's extraction recreates the folder.
        std::filesystem::remove_all(fOut);
    }
}

// A wrong password is told by the encryption header's check byte before any
// data is read; the one in 256 that passes it fails on the data, and never
// gives any. The archives are read by standard tools with the right one.
TEST_F(ZipArchiveTest, AWrongPasswordFailsTheCheckByteOrTheDataAndNeverGivesAny)
{
    using Failure = ZipArchive::Failure;
    struct Kind {
        const char* fLabel;
        bool fDeflate;
        // The check byte is the time's high byte then, else the checksum's.
        bool fDataDescriptor;
    };
    // Stored and deflated, each with and without sizes after the data, give four ways the check
    // byte is written.
    const Kind kinds[] = {
        {"stored", false, false},
        {"stored-descriptor", false, true},
        {"deflated", true, false},
        {"deflated-descriptor", true, true},
    };
    const std::string data = Pattern(3000, 9);
    int passedTheCheck = 0;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.fLabel);
        const std::string path = fSandbox.Path(std::string(kind.fLabel) + ".zip");
        ZipEntry entry = ZipEntry::File("e.txt", data, 0644, cPassword);
        entry.fDeflate = kind.fDeflate;
        entry.fDataDescriptor = kind.fDataDescriptor;
        ASSERT_TRUE(testsupport::WriteZipArchive(path, {entry}));
        // Before the reader is tried, the archive is checked to read whole with standard tools and
        // to pass the check with the right password.
        ASSERT_TRUE(testsupport::StandardToolsReadWhole(path, cPassword));
        ASSERT_TRUE(testsupport::ZipPasswordPassesCheck(path, cPassword));

        ZipArchive zip(QP(path));
        ASSERT_EQ(zip.StartIterate(), 1);
        EXPECT_EQ(zip.ExtractCurrentToMemory(QP(cPassword)), QByteArray::fromStdString(data));
        EXPECT_EQ(zip.GetLastFailure(), Failure::cNone);
        // 400 wrong passwords for each of four archives is 1600 tries. At one in 256 that is about
        // six that pass the check.
        for (int i = 0; i < 400; ++i) {
            const std::string wrong = "wrong-" + std::to_string(i);
            const bool passes = testsupport::ZipPasswordPassesCheck(path, wrong);
            passedTheCheck += passes ? 1 : 0;
            // A password that fails the check byte is cWrongPassword. One that passes it but fails
            // on the data cannot be told from damage, so it is cWrongPasswordOrDamaged.
            const Failure expected = passes ? Failure::cWrongPasswordOrDamaged : Failure::cWrongPassword;
            SCOPED_TRACE(wrong);
            EXPECT_TRUE(zip.ExtractCurrentToMemory(QP(wrong)).isEmpty());
            EXPECT_EQ(zip.GetLastFailure(), expected);
            EXPECT_FALSE(zip.ExtractCurrentFile(QP(fOut), QP(wrong), 0));
            EXPECT_EQ(zip.GetLastFailure(), expected);
        }
        // After all the wrong tries the same reader still extracts with the right password.
        EXPECT_TRUE(zip.ExtractCurrentFile(QP(fOut), QP(cPassword), 0));
        EXPECT_EQ(testsupport::ReadFile(Out("e.txt")), data);
        std::filesystem::remove(Out("e.txt"));
    }
    // Both branches were taken.
    EXPECT_GT(passedTheCheck, 0);
    EXPECT_TRUE(TreeOf(fOut).empty());
}

// minizip's zip API, given an entry's checksum for its encryption header,
// puts the checksum's high byte in the check byte although it writes the
// sizes after the data (flag bit 3), where other writers put the time's.
// Such an archive, written as a Qt-based Ostrelet writes its context,
// reads with the password, to memory and to disk; a wrong password still
// gives nothing.
TEST_F(ZipArchiveTest, AChecksumCheckByteWithTheSizesAfterTheDataReads)
{
    using Failure = ZipArchive::Failure;
    const std::string src = fSandbox.Path("src");
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Project/Project.prefs", Pattern(700, 3)},
        {"PrinterFiles/Press Quality.joboptions", Pattern(20000, 4)},
    };
    std::vector<std::string> names;
    for (const auto& [name, data] : files) {
        std::filesystem::create_directories(std::filesystem::path(src + "/" + name).parent_path());
        ASSERT_TRUE(testsupport::WriteFile(src + "/" + name, data));
        names.push_back(name);
    }
    // Writes the entries with minizip, giving each one's checksum for its encryption header.
    ASSERT_TRUE(testsupport::MinizipZipWithChecksum(src, fArchive, names, cPassword));
    // The archive is of the kind meant: bit 3 set in every entry, and the
    // checksum's high byte differing from the time's.
    const std::string bytes = testsupport::ReadFile(fArchive);
    // Reads `size` bytes at `offset` as a little-endian number, the byte order of ZIP headers.
    const auto at = [&bytes](size_t offset, int size) {
        unsigned value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(i)]);
        return value;
    };
    int central = 0;
    // Each "PK\x01\x02" signature starts a central directory header.
    for (size_t entry = bytes.find("PK\x01\x02"); entry != std::string::npos; entry = bytes.find("PK\x01\x02", entry + 4)) {
        ++central;
        // The general purpose flags sit at offset 8: bit 0 means encrypted and bit 3 means sizes
        // after the data. 0x9 requires both.
        EXPECT_EQ(at(entry + 8, 2) & 0x9u, 0x9u);
        // The CRC sits at offset 16 and the modification time at offset 12. Their high bytes
        // differ, so a reader using the time's byte would reject the right password.
        EXPECT_NE(at(entry + 16, 4) >> 24, at(entry + 12, 2) >> 8);
    }
    ASSERT_EQ(central, 2);

    ZipArchive zip(QP(fArchive));
    ASSERT_EQ(zip.StartIterate(), 2);
    for (size_t index = 0; index < files.size(); ++index) {
        const auto& [name, data] = files[index];
        SCOPED_TRACE(name);
        ASSERT_EQ(zip.GetCurrentFileName(), QP(name));
        EXPECT_EQ(zip.ExtractCurrentToMemory(QP(cPassword)), QByteArray::fromStdString(data));
        EXPECT_EQ(zip.GetLastFailure(), Failure::cNone);
        EXPECT_TRUE(zip.ExtractCurrentFile(QP(fOut), QP(cPassword), 0));
        EXPECT_EQ(testsupport::ReadFile(Out(name)), data);
        for (int i = 0; i < 100; ++i) {
            const std::string wrong = "wrong-" + std::to_string(i);
            SCOPED_TRACE(wrong);
            // One result per entry, so the failure expected for this entry is taken from its own
            // check result.
            const std::vector<bool> passes = testsupport::ZipPasswordCheckResults(fArchive, wrong);
            ASSERT_EQ(passes.size(), files.size());
            EXPECT_TRUE(zip.ExtractCurrentToMemory(QP(wrong)).isEmpty());
            EXPECT_EQ(zip.GetLastFailure(), passes[index] ? Failure::cWrongPasswordOrDamaged : Failure::cWrongPassword);
        }
        zip.Next();
    }
}

// What the test archives hold is what standard tools read.
TEST_F(ZipArchiveTest, TestArchivesAreReadWholeByStandardTools)
{
    // Stored and encrypted, mode 0600.
    ZipEntry storedSecret = ZipEntry::File("Project/stored.txt", Pattern(700, 1), 0600, cPassword);
    storedSecret.fDeflate = false;
    ZipEntry storedPlain = ZipEntry::File("plain stored.txt", "plain");
    storedPlain.fDeflate = false;
    std::vector<ZipEntry> entries = testsupport::ContextArchiveEntries(
        cPassword, {{"Press Quality.joboptions", Pattern(20000, 2)}, {"Caf\xC3\xA9.joboptions", "x"}},
        std::string("#PREFS\r"));
    // The folder entry goes first, before the context entries.
    entries.insert(entries.begin(), ZipEntry::Folder("PrinterFiles/"));
    entries.push_back(storedSecret);
    entries.push_back(storedPlain);
    // An empty entry with encryption.
    entries.push_back(ZipEntry::File("empty", "", 0644, cPassword));
    entries.push_back(ZipEntry::File("plain/deflated.txt", Pattern(5000, 3)));
    Write(entries);
    EXPECT_TRUE(testsupport::StandardToolsReadWhole(fArchive, cPassword));
    // With a wrong password the standard tools must fail, which shows the encrypted entries really
    // are encrypted.
    EXPECT_FALSE(testsupport::StandardToolsReadWhole(fArchive, "wrong"));
}

// ---- Reasons ----

// Each failing call leaves why it failed, to disk and to memory alike; a
// call that succeeds leaves none.
TEST_F(ZipArchiveTest, EveryFailureLeavesItsReason)
{
    using Failure = ZipArchive::Failure;
    ZipEntry badCrc = ZipEntry::File("badcrc.txt", "checksum does not match");
    badCrc.fForcedCrc = 0x12345678u;
    ZipEntry shortStored = ZipEntry::File("short.txt", Pattern(3000, 6));
    shortStored.fDeflate = false;
    shortStored.fForcedSize = 3100;
    // Entry order matches `cases`. A refused name, damage, a size cap, a folder in the way, an
    // empty file and a missing password each yield a different failure.
    Write({ZipEntry::File("good.txt", "good"), ZipEntry::File("../outside.txt", "x"), badCrc, shortStored,
           ZipEntry::File("big/big.txt", Pattern(5000, 1)), ZipEntry::File("taken", "x"), ZipEntry::File("empty", ""),
           ZipEntry::File("locked/inner/secret.txt", "secret", 0644, cPassword)});
    // Made after Write and before the walk, so the "taken" entry finds a folder where its file
    // would go.
    std::filesystem::create_directory(Out("taken"));

    struct Case {
        const char* fName;
        Failure fToFile;
        Failure fToMemory;
    };
    const std::vector<Case> cases = {
        {"good.txt", Failure::cNone, Failure::cNone},
        {"../outside.txt", Failure::cNameRefused, Failure::cNone},
        {"badcrc.txt", Failure::cEntryDamaged, Failure::cEntryDamaged},
        {"short.txt", Failure::cEntryDamaged, Failure::cEntryDamaged},
        {"big/big.txt", Failure::cEntryTooLarge, Failure::cEntryTooLarge},
        // A folder stands where the file would go.
        {"taken", Failure::cWriteFailed, Failure::cNone},
        {"empty", Failure::cNone, Failure::cNone},
        // No password for an encrypted entry.
        {"locked/inner/secret.txt", Failure::cWrongPassword, Failure::cWrongPassword},
    };
    ZipArchive::ExtractLimits limits;
    // 4000 bytes lets the 3100-byte short entry reach its read and stops the 5000-byte big.txt
    // before any data.
    limits.fMaxEntryBytesOnDisk = 4000;
    limits.fMaxEntryBytesInMemory = 4000;
    ZipArchive zip(QP(fArchive));
    zip.SetExtractLimits(limits);
    ASSERT_EQ(zip.StartIterate(), static_cast<int>(cases.size()));
    // A walk that has just started carries no failure.
    EXPECT_EQ(zip.GetLastFailure(), Failure::cNone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        ASSERT_EQ(zip.GetCurrentFileName(), Q(c.fName));
        EXPECT_EQ(zip.ExtractCurrentFile(QP(fOut), QString(), 0), c.fToFile == Failure::cNone);
        EXPECT_EQ(zip.GetLastFailure(), c.fToFile);
        // The memory result is ignored; only the failure it leaves is checked.
        zip.ExtractCurrentToMemory(QString());
        EXPECT_EQ(zip.GetLastFailure(), c.fToMemory);
        zip.Next();
    }
    // The end of the walk is no failure.
    EXPECT_FALSE(zip.Next());
    EXPECT_EQ(zip.GetLastFailure(), Failure::cNone);
    // No folder was made for an entry that was not written.
    EXPECT_EQ(TreeOf(fOut), (std::set<std::string> {"good.txt", "taken", "empty"}));

    // Archives that do not open.
    ZipArchive missing(QP(fSandbox.Path("none.zip")));
    EXPECT_EQ(missing.StartIterate(), 0);
    EXPECT_EQ(missing.GetLastFailure(), Failure::cArchiveMissing);
    // A text file of 3000 bytes with no archive structure.
    ASSERT_TRUE(testsupport::WriteFile(fSandbox.Path("text.zip"), Pattern(3000, 2)));
    ZipArchive text(QP(fSandbox.Path("text.zip")));
    EXPECT_EQ(text.StartIterate(), 0);
    EXPECT_EQ(text.GetLastFailure(), Failure::cNotAnArchive);
    // The archive written above is cut by 30 bytes, the same cut that
    // MissingDamagedAndEmptyArchivesHaveNoEntries makes.
    std::filesystem::resize_file(fArchive, std::filesystem::file_size(fArchive) - 30);
    ZipArchive truncated(QP(fArchive));
    EXPECT_EQ(truncated.StartIterate(), 0);
    EXPECT_EQ(truncated.GetLastFailure(), Failure::cNotAnArchive);
    // An archive without entries is no failure.
    Write({});
    ZipArchive empty(QP(fArchive));
    EXPECT_EQ(empty.StartIterate(), 0);
    EXPECT_EQ(empty.GetLastFailure(), Failure::cNone);
}

// ---- The password ----

TEST_F(ZipArchiveTest, ThePasswordIsNeverReported)
{
    ZipEntry stored = ZipEntry::File("s.txt", "secret data", 0644, cPassword);
    stored.fDeflate = false;
    // Two encrypted entries and a name that leads out, so failures come from damage, a wrong
    // password and a refused name.
    Write({stored, ZipEntry::File("d.txt", Pattern(2000, 7), 0644, cPassword), ZipEntry::File("../x", "x")});
    // Overwrites 16 bytes in the middle of the file so the reads also meet damaged data.
    Patch(std::filesystem::file_size(fArchive) / 2, std::string(16, '\x77'));
    // The right password and a wrong one that contains it, so a message echoing the given password
    // would contain the right one either way.
    const std::vector<std::string> passwords = {cPassword, "Wr0ng-" + cPassword};
    std::vector<QString> errors;
    for (const std::string& password : passwords) {
        ZipArchive zip(QP(fArchive));
        for (zip.StartIterate(); !zip.AtEnd(); zip.Next()) {
            zip.ExtractCurrentFile(QP(fOut), QP(password), 0);
            // The last error is collected after each disk extraction. Log reports are checked from
            // fLog below.
            errors.push_back(zip.GetLastError());
            zip.ExtractCurrentToMemory(QP(password));
        }
        // A pattern match over the whole archive, with its own reports.
        zip.ExtractToMemory(QRegExp(Q(".*")), QP(password));
    }
    // Without reports the checks below would pass trivially.
    ASSERT_FALSE(fLog.fReports.empty());
    // Also checks a three-character prefix of the password, so a message holding only part of it
    // fails too.
    for (const std::string& password : {cPassword, std::string("Kq7")}) {
        for (const auto& report : fLog.fReports) {
            EXPECT_THAT(report.fMessage.toStdString(), testing::Not(testing::HasSubstr(password)));
            EXPECT_THAT(report.fLocation.toStdString(), testing::Not(testing::HasSubstr(password)));
        }
        for (const QString& error : errors)
            EXPECT_THAT(error.toStdString(), testing::Not(testing::HasSubstr(password)));
    }
}

} // namespace
