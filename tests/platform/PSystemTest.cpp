// PSystem: the answers macOS gives where formats depend on them, the machine's
// real facts, the OS code table and its cache, the choice of a language, the
// hardware addresses, the conversions to and from CoreFoundation, sleeps that
// neither overflow nor end early, and the refusal to run a tool as root.
#include "EncodingsEnvironment.h"
#include "PSystem.h"
#include "GASCIIEncoding.h"
#include "GException.h"
#include "GPathName.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

#include "ChildProcess.h"
#include "FakeNetInterfaces.h"
#include "Sandbox.h"

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// ---- A nanosleep that records instead of sleeping ----
//
// PSystem's sleeps end in nanosleep; this definition takes the place of the C
// library's in this test program, so that long sleeps can be checked without
// waiting for them.
namespace {

// Set only by PSystemSleepTest; while false, every sleep in this program really waits.
bool gRecordSleeps = false;
// The requests in call order, read back through PSystemSleepTest::Requests.
std::vector<struct timespec> gSleepRequests;
// How many of the next recorded calls end early as if a signal came.
int gInterruptions = 0;

} // namespace

// Outside a sleep test the call forwards to clock_nanosleep, which returns its error number
// instead of setting errno, so the result is turned back into -1 with errno. While recording, the
// request is stored; each pending interruption reports 250 ns left with EINTR, so a caller has to
// ask again for the rest, and with none left the call returns 0 at once.
extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining)
{
    if (!gRecordSleeps) {
        const int error = ::clock_nanosleep(CLOCK_REALTIME, 0, request, remaining);
        if (error != 0) {
            errno = error;
            return -1;
        }
        return 0;
    }
    gSleepRequests.push_back(*request);
    if (gInterruptions > 0) {
        --gInterruptions;
        remaining->tv_sec = 0;
        remaining->tv_nsec = 250;
        errno = EINTR;
        return -1;
    }
    return 0;
}

namespace {

using testsupport::FakeNetInterfaces;

::testing::Environment* const gEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::BasicEncodingsEnvironment);

// Text as UTF-8 bytes, so expected values can be written as plain string literals.
std::string UTF8(const GString& text)
{
    GBuffer bytes;
    text.GetBuffer(bytes, GUTF8Encoding::GetInstance());
    return std::string(
        reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

GString FromUTF8(const std::string& text)
{
    return GString(text.c_str(), GUTF8Encoding::GetInstance());
}

std::string Text(const GBuffer& bytes)
{
    return std::string(
        reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

// The table keeps the given order, which decides between candidates that match equally well.
GTable<GBuffer> Candidates(std::initializer_list<const char*> codes)
{
    GTable<GBuffer> table;
    for (const char* code : codes)
        table.AddItem(GBuffer(code));
    return table;
}

class PSystemTest : public testsupport::SandboxTest {
protected:
    // OSTREL_LANGUAGES holds a comma-separated list of language entries, first preferred.
    void Languages(const char* list) { fSandbox.SetEnv("OSTREL_LANGUAGES", list); }

    // Goes through the sandbox first and then removes the variable, so it ends unset rather than
    // empty.
    void Unset(const char* name)
    {
        fSandbox.SetEnv(name, "");
        ::unsetenv(name);
    }
};

// ---- Separators, line ends, codes ----

// First in this file: nothing has started PSystem before it.
TEST(PSystemSeparatorsTest, AreZeroUntilInitializeAndColonsAfter)
{
    // Before Initialize every separator reads 0, which holds only while nothing in the program has
    // started PSystem.
    EXPECT_EQ(PSystem::GetVolumeSeparator(), 0);
    EXPECT_EQ(PSystem::GetExtensionSeparator(), 0);
    EXPECT_EQ(PSystem::GetPathSeparator(), 0);

    EXPECT_TRUE(PSystem::Initialize());
    EXPECT_EQ(PSystem::GetVolumeSeparator(), ':');
    EXPECT_EQ(PSystem::GetExtensionSeparator(), '.');
    EXPECT_EQ(PSystem::GetPathSeparator(), ':');
    // The volume separator is tested first.
    EXPECT_EQ(PSystem::IsPathSeparator(':'), 1);
    EXPECT_EQ(PSystem::IsPathSeparator('/'), 0);
    EXPECT_EQ(PSystem::IsPathSeparator('.'), 0);
    EXPECT_EQ(PSystem::IsPathSeparator(0), 0);

    // After Finalize the separators keep their values.
    PSystem::Finalize();
    EXPECT_EQ(PSystem::GetPathSeparator(), ':');
}

TEST(PSystemFormatsTest, AreThoseOfMacOS)
{
    // The flags start opposite to the expected values, so both outputs are shown to be written.
    bool needsCR = false;
    bool needsLF = true;
    PSystem::GetLineEndingConventions(needsCR, needsLF);
    EXPECT_TRUE(needsCR);
    EXPECT_FALSE(needsLF);
    EXPECT_TRUE(PSystem::GetLineEndingNeedsCR());
    EXPECT_FALSE(PSystem::GetLineEndingNeedsLF());
    EXPECT_EQ(PSystem::GetPlatformCode(), PSystem::cPlatformMacOS);
    EXPECT_EQ(PSystem::cPlatformMacOS, 0);

    // The first byte in memory is 0x02 on a little-endian machine, which must give order 0, and
    // 0x01 otherwise, giving 1.
    const uint16_t probe = 0x0102;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    EXPECT_EQ(PSystem::GetMachineByteOrder(), first == 0x02 ? 0 : 1);
}

// ---- OS code ----

TEST(PSystemOSCodeTest, TableOfReleases)
{
    struct Case {
        int32_t major, minor, code;
    };
    // Majors above 11 or below 10 give 0; within 10, minors below 2 and those past the table,
    // including 17, 99 and -1, give 6000; and 10.16 matches 11.0.
    const Case cases[] = {
        {10, 0, 6000},
        {10, 1, 6000},
        {10, 2, 6003},
        {10, 9, 6010},
        {10, 15, 6016},
        {10, 16, 7001},
        {10, 17, 6000},
        {10, 99, 6000},
        {10, -1, 6000},
        {11, 0, 7001},
        {11, 2, 7000},
        {11, 7, 7000},
        {12, 0, 0},
        {13, 0, 0},
        {9, 2, 0},
        {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PSystem::GetOSCodeForRelease(c.major, c.minor), c.code) << c.major << "." << c.minor;
}

// The only test here that asks for the OS code: once a code is kept, it is
// kept for the process.
TEST_F(PSystemTest, OSCodeFollowsTheReleaseSettingAndKeepsOnlyNonZeroCodes)
{
    // Zero codes are not kept, so 13.0, 12.0 and an unreadable release leave later settings free
    // to count; 10.9.5 gives 6010 with its third part ignored, and that code then stays, so 11.0
    // still gives 6010.
    Unset("OSTREL_MACOS_RELEASE");
    EXPECT_EQ(PSystem::GetOSCode(), 0) << "the default release is 13.0";
    fSandbox.SetEnv("OSTREL_MACOS_RELEASE", "12.0");
    EXPECT_EQ(PSystem::GetOSCode(), 0);
    fSandbox.SetEnv("OSTREL_MACOS_RELEASE", "not a release");
    EXPECT_EQ(PSystem::GetOSCode(), 0);
    fSandbox.SetEnv("OSTREL_MACOS_RELEASE", "10.9.5");
    EXPECT_EQ(PSystem::GetOSCode(), 6010);
    fSandbox.SetEnv("OSTREL_MACOS_RELEASE", "11.0");
    EXPECT_EQ(PSystem::GetOSCode(), 6010);
}

// ---- Languages ----

TEST_F(PSystemTest, PreferredLanguageTable)
{
    struct Case {
        const char* list;
        std::initializer_list<const char*> candidates;
        const char* expected;
    };
    // Entries are tried in list order, case-insensitively: an exact match wins, or else a
    // candidate sharing the language, with the first such candidate winning for zh whatever the
    // script. An entry with no candidate, such as "it" or "e", is skipped, and when nothing
    // matches, or the table is empty, the result is enUS.
    const Case cases[] = {
        {"de-DE,en-US", {"enUS", "deDE"}, "deDE"},
        {"pt-BR", {"enUS", "deDE"}, "enUS"},
        {"", {"enUS", "deDE"}, "enUS"},
        {"fr-CA", {"enUS", "frFR"}, "frFR"},
        {"zh-Hant", {"zhTW", "zhCN"}, "zhTW"},
        {"zh-Hans", {"zhTW", "zhCN"}, "zhTW"},
        {"zh-Hans", {"zhCN", "zhTW"}, "zhCN"},
        {"ZH-HANT", {"jaJP", "zhTW"}, "zhTW"},
        {"DE-de", {"enUS", "deDE"}, "deDE"},
        {"e,de-DE", {"enUS", "deDE"}, "deDE"},
        {"ja,de", {}, "enUS"},
        {"ja,de", {"d", "deDE"}, "deDE"},
        {"it,ja-JP,de", {"deDE", "jaJP"}, "jaJP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " -> " + c.expected);
        Languages(c.list);
        // Starting as "untouched" shows that the output is replaced even when the fallback is
        // given.
        GBuffer out("untouched");
        PSystem::GetPreferredLanguage(Candidates(c.candidates), out);
        EXPECT_EQ(Text(out), c.expected);
    }
}

TEST_F(PSystemTest, LanguagesDefaultToTheLocale)
{
    // With these cleared, LANG decides: "de_AT.UTF-8" gives the user language "de-AT", with the
    // encoding dropped and the underscore turned into a hyphen, and it matches deDE by its
    // language.
    for (const char* name : {"OSTREL_LANGUAGES", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        Unset(name);
    fSandbox.SetEnv("LANG", "de_AT.UTF-8");
    GBuffer out;
    PSystem::GetPreferredLanguage(Candidates({"enUS", "deDE"}), out);
    EXPECT_EQ(Text(out), "deDE");
    GString language;
    PSystem::GetUserLanguage(language);
    EXPECT_EQ(UTF8(language), "de-AT");

    fSandbox.SetEnv("LANG", "zh_CN.UTF-8");
    PSystem::GetPreferredLanguage(Candidates({"enUS", "zhCN", "zhTW"}), out);
    EXPECT_EQ(Text(out), "zhCN");
}

TEST_F(PSystemTest, UserLanguageIsTheFirstEntryAsItStands)
{
    // The first entry comes back unchanged; an empty list empties the argument instead of leaving
    // "old".
    Languages("pt-BR,en");
    GString language("old");
    PSystem::GetUserLanguage(language);
    EXPECT_EQ(UTF8(language), "pt-BR");

    Languages("");
    PSystem::GetUserLanguage(language);
    EXPECT_TRUE(language.IsEmpty());
}

TEST_F(PSystemTest, JapaneseUIFollowsTheFirstLanguage)
{
    struct Case {
        const char* list;
        bool expected;
    };
    // Only the first entry counts, compared without case: "ja" and "ja-JP" qualify, while "j",
    // "jv-ID" and "en,ja" do not.
    const Case cases[] = {{"ja-JP", true}, {"JA", true}, {"ja", true}, {"j", false}, {"en,ja", false},
        {"", false}, {"jv-ID", false}};
    for (const Case& c : cases) {
        Languages(c.list);
        EXPECT_EQ(PSystem::IsJapaneseUIEnabled(), c.expected) << c.list;
    }
}

// ---- Names ----

TEST_F(PSystemTest, LogonNameIsTheUsersEvenWithALeftoverErrno)
{
    const struct passwd* record = ::getpwuid(::geteuid());
    if (!record)
        GTEST_SKIP() << "the user has no entry in the password database";
    const std::string expected = record->pw_name;
    for (int leftover : {0, ENOENT, EINVAL}) {
        GString name;
        // A leftover errno must not be taken for a failed lookup, so each value is set just before
        // the call.
        errno = leftover;
        EXPECT_TRUE(PSystem::GetLogonName(name)) << "errno " << leftover << " before the call";
        EXPECT_EQ(UTF8(name), expected);
    }
}

TEST_F(PSystemTest, LogonNameOfAUserWithoutEntryLeavesTheArgumentAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to take on a user id without entry";
    // The first id at or above 3999999 with no database entry.
    uid_t unknown = 3999999;
    while (::getpwuid(unknown))
        ++unknown;
    // setuid runs in a child so the test process keeps its own ids, and the exit code reports the
    // outcome.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setuid(unknown) != 0)
            ::_exit(3);
        GString name("kept");
        const bool found = PSystem::GetLogonName(name);
        ::_exit(found ? 1 : UTF8(name) == "kept" ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: found a name, 2: changed the argument, 3: setuid failed";
}

TEST_F(PSystemTest, NetworkAndDisplayNamesAreTheSystems)
{
    char host[256] = {};
    // Passing one less than the buffer size keeps a terminator even for a name that fills it.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    GString name;
    EXPECT_TRUE(PSystem::GetNetworkName(name));
    EXPECT_EQ(UTF8(name), host);

    const struct passwd* record = ::getpwuid(::getuid());
    if (!record)
        GTEST_SKIP() << "the user has no entry in the password database";
    std::string full = record->pw_gecos ? record->pw_gecos : "";
    // The display name is the GECOS field up to its first comma, or the user name when that part
    // is empty.
    full = full.substr(0, full.find(','));
    GString display;
    EXPECT_TRUE(PSystem::GetDisplayName(display));
    EXPECT_EQ(UTF8(display), full.empty() ? std::string(record->pw_name) : full);
}

// ---- Processors ----

TEST(PSystemProcessorTest, CountAndNameAreTheMachines)
{
    EXPECT_EQ(PSystem::GetNumberOfProcessors(), ::sysconf(_SC_NPROCESSORS_ONLN));
    std::string model;
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        // Takes the first "model name" line and the text after its colon, with leading blanks and
        // tabs skipped.
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos) {
            model = line.substr(line.find_first_not_of(" \t", line.find(':') + 1));
            break;
        }
    }
    EXPECT_EQ(UTF8(PSystem::GetProcessorName()), model);
}

// ---- Hardware addresses ----

class PSystemEtherTest : public PSystemTest {
protected:
    PSystemEtherTest()
        : fNet(fSandbox)
    {
    }

    FakeNetInterfaces fNet;
};

TEST_F(PSystemEtherTest, BuiltInAddressesInOrderAsBytesAndText)
{
    using Bus = FakeNetInterfaces::Bus;
    // Added out of index order: only the two PCI interfaces count, ordered by index, so eth0 at 2
    // comes before eth1 at 3; loopback, virtual and USB interfaces are left out.
    fNet.Add("eth1", 3, "00:1b:63:a0:0f:2c", Bus::kPCI);
    fNet.Add("eth0", 2, "3C:07:54:01:02:03", Bus::kPCI);
    fNet.Add("lo", 1, "00:00:00:00:00:00", Bus::kNone, 772);
    fNet.Add("docker0", 4, "02:42:ac:11:00:01", Bus::kNone);
    fNet.Add("usb0", 5, "00:e0:4c:68:00:01", Bus::kUSB);

    GTable<GBuffer> bytes;
    // A stale entry shows the table is emptied before it is filled.
    bytes.AddItem(GBuffer("stale"));
    ASSERT_TRUE(PSystem::GetEtherAddress(bytes));
    ASSERT_EQ(bytes.GetCount(), 2);
    EXPECT_EQ(bytes[0], GBuffer(reinterpret_cast<const unsigned char*>("\x3c\x07\x54\x01\x02\x03"), 6));
    EXPECT_EQ(bytes[1], GBuffer(reinterpret_cast<const unsigned char*>("\x00\x1b\x63\xa0\x0f\x2c"), 6));

    GTable<GString> text;
    text.AddItem(GString("stale"));
    ASSERT_TRUE(PSystem::GetEtherAddress(text));
    ASSERT_EQ(text.GetCount(), 2);
    // The text form is lowercase with colons and ends in "N".
    EXPECT_EQ(UTF8(text[0]), "3c:07:54:01:02:03N");
    EXPECT_EQ(UTF8(text[1]), "00:1b:63:a0:0f:2cN");
}

TEST_F(PSystemEtherTest, OnlyExternalOrNoInterfacesGiveFalseAndAnEmptyTable)
{
    fNet.Add("usb0", 2, "00:e0:4c:68:00:01", FakeNetInterfaces::Bus::kUSB);
    fNet.Add("veth0", 3, "02:42:ac:11:00:02", FakeNetInterfaces::Bus::kNone);
    GTable<GBuffer> bytes;
    bytes.AddItem(GBuffer("stale"));
    EXPECT_FALSE(PSystem::GetEtherAddress(bytes));
    EXPECT_EQ(bytes.GetCount(), 0);

    // Pointing the interface folder at a missing path must give the same false and empty result.
    fSandbox.SetEnv("OSTREL_NET_CLASS_DIR", fSandbox.Path("nothing-here"));
    GTable<GString> text;
    text.AddItem(GString("stale"));
    EXPECT_FALSE(PSystem::GetEtherAddress(text));
    EXPECT_EQ(text.GetCount(), 0);
}

TEST_F(PSystemTest, RealAddressesAreWellFormed)
{
    Unset("OSTREL_NET_CLASS_DIR");
    GTable<GBuffer> bytes;
    GTable<GString> text;
    const bool found = PSystem::GetEtherAddress(bytes);
    EXPECT_EQ(PSystem::GetEtherAddress(text), found);
    EXPECT_EQ(found, bytes.GetCount() > 0) << "a container may have none";
    ASSERT_EQ(text.GetCount(), bytes.GetCount());
    for (int i = 0; i < bytes.GetCount(); ++i) {
        EXPECT_EQ(bytes[i].GetLength(), 6);
        const std::string address = UTF8(text[i]);
        // Eighteen characters: six hex pairs joined by colons at positions 2, 5, 8, 11 and 14,
        // then the trailing N.
        ASSERT_EQ(address.size(), 18u) << address;
        for (size_t at = 0; at < 17; ++at) {
            if (at % 3 == 2)
                EXPECT_EQ(address[at], ':') << address;
            else
                EXPECT_TRUE(std::strchr("0123456789abcdef", address[at])) << address;
        }
        EXPECT_EQ(address[17], 'N');
    }
}

// ---- Sleeps ----

class PSystemSleepTest : public ::testing::Test {
protected:
    PSystemSleepTest()
    {
        // Everything is reset here and recording is switched off again in the destructor, so other
        // tests really sleep.
        gSleepRequests.clear();
        gInterruptions = 0;
        gRecordSleeps = true;
    }
    ~PSystemSleepTest() override { gRecordSleeps = false; }

    static std::vector<std::pair<long long, long>> Requests()
    {
        std::vector<std::pair<long long, long>> requests;
        for (const struct timespec& t : gSleepRequests)
            requests.emplace_back(static_cast<long long>(t.tv_sec), t.tv_nsec);
        return requests;
    }
};

TEST_F(PSystemSleepTest, LongSleepsAreAskedForInFull)
{
    using Requests_t = std::vector<std::pair<long long, long>>;
    struct Case {
        bool milliseconds;
        int amount;
        Requests_t expected;
    };
    // Each sleep is a single request: INT_MAX ms is 2147483 s plus 647 ms, that is 647000000 ns,
    // and 2147484 ms is 2147 s and 484000000 ns; whole seconds pass straight through.
    const Case cases[] = {
        {true, INT_MAX, {{2147483, 647000000}}},
        {true, 2147484, {{2147, 484000000}}},
        {true, 1500, {{1, 500000000}}},
        {true, 1, {{0, 1000000}}},
        {false, INT_MAX, {{2147483647, 0}}},
        {false, 3, {{3, 0}}},
        // Nothing to sleep: no call at all, and no arithmetic that overflows.
        {true, 0, {}},
        {true, -1, {}},
        {true, INT_MIN, {}},
        {false, -1, {}},
        {false, INT_MIN, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.milliseconds ? "MilliSleep " : "Sleep ") + std::to_string(c.amount));
        gSleepRequests.clear();
        if (c.milliseconds)
            PSystem::MilliSleep(c.amount);
        else
            PSystem::Sleep(c.amount);
        EXPECT_EQ(Requests(), c.expected);
    }
}

TEST_F(PSystemSleepTest, ASignalDoesNotCutTheSleepShort)
{
    gInterruptions = 2;
    PSystem::MilliSleep(20);
    // 20 ms is asked for as 20000000 ns; each of the two interruptions leaves 250 ns, which is
    // asked for again, giving three requests.
    const std::vector<std::pair<long long, long>> expected = {{0, 20000000}, {0, 250}, {0, 250}};
    EXPECT_EQ(Requests(), expected);
}

// ---- CoreFoundation conversions ----

TEST_F(PSystemTest, StringsConvertToAndFromCoreFoundation)
{
    // Both null and an empty CF string give an empty GString.
    EXPECT_TRUE(PSystem::GetGStringFromCFStringRef(nullptr).IsEmpty());
    EXPECT_TRUE(PSystem::GetGStringFromCFStringRef(CFSTR("")).IsEmpty());

    const std::string text = "Grüße, 日本語 \xF0\x9F\x98\x80";
    CFStringRef string = PSystem::CreateCFStringRefFromGString(FromUTF8(text));
    ASSERT_NE(string, nullptr);
    // Thirteen UTF-16 units: seven for "Grüße, ", three ideographs, one space, and a surrogate
    // pair for the emoji.
    EXPECT_EQ(CFStringGetLength(string), 13);
    EXPECT_EQ(UTF8(PSystem::GetGStringFromCFStringRef(string)), text);
    CFRelease(string);

    // A lone surrogate has no UTF-8 form that CoreFoundation accepts.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(PSystem::CreateCFStringRefFromGString(GString(lone)), nullptr);
}

TEST_F(PSystemTest, MacAndPosixPathsConvertThroughURLs)
{
    // With no startup volume set, the expected paths take the startup volume to be "Macintosh HD".
    Unset("OSTREL_STARTUP_VOLUME");
    struct Case {
        const char* hfs;
        const char* posix;
    };
    // The startup volume maps to "/", any other volume lies under /Volumes, and within a name a
    // slash and a colon trade places between the two forms.
    const Case cases[] = {
        {"Macintosh HD:Users:me:Größe.txt", "/Users/me/Größe.txt"},
        {"Macintosh HD:", "/"},
        {"Data:Projects:a/b", "/Volumes/Data/Projects/a:b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hfs);
        EXPECT_EQ(UTF8(PSystem::GetPosixFromMacPath(FromUTF8(c.hfs))), c.posix);
        EXPECT_EQ(UTF8(PSystem::GetMacFromPosixPath(FromUTF8(c.posix))), c.hfs);

        // True asks for a directory URL, and converting the URL back gives the HFS path again.
        CFURLRef url = PSystem::CreateURLRefFromGString(FromUTF8(c.hfs), true);
        ASSERT_NE(url, nullptr);
        EXPECT_TRUE(CFURLHasDirectoryPath(url));
        EXPECT_EQ(UTF8(PSystem::CreateGStringFromURLRef(url)), c.hfs);
        CFRelease(url);
    }
    EXPECT_TRUE(PSystem::CreateGStringFromURLRef(nullptr).IsEmpty());
    EXPECT_TRUE(PSystem::GetPosixFromMacPath(GString()).IsEmpty());

    // 1,023 bytes and the terminator fit; one more does not.
    const std::string fits = "/" + std::string(1022, 'x');
    // "Macintosh HD:" becomes "/", so the 1022 x's give a 1023-byte POSIX path.
    EXPECT_EQ(UTF8(PSystem::GetPosixFromMacPath(FromUTF8("Macintosh HD:" + fits.substr(1)))), fits);
    EXPECT_TRUE(PSystem::GetPosixFromMacPath(FromUTF8("Macintosh HD:" + fits.substr(1) + "y")).IsEmpty());
}

TEST_F(PSystemTest, BundlesAndTheirIdentifier)
{
    EXPECT_TRUE(PSystem::CreateGStringFromBundleRef(nullptr).IsEmpty());

    char executable[PATH_MAX] = {};
    // Reading one byte less than the buffer keeps the path terminated; the folder is everything
    // before the last slash.
    ASSERT_GT(::readlink("/proc/self/exe", executable, sizeof executable - 1), 0);
    std::string folder = executable;
    folder.erase(folder.find_last_of('/'));

    // An empty identifier gives the main bundle, which the caller releases; an unknown identifier
    // gives null.
    CFBundleRef main = PSystem::GetBundleFromID(GBuffer());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(UTF8(PSystem::GetPosixFromMacPath(PSystem::CreateGStringFromBundleRef(main))), folder);
    CFRelease(main);
    EXPECT_EQ(PSystem::GetBundleFromID(GBuffer("com.example.nothing")), nullptr);

    GBuffer identifier;
    PSystem::GetASCIIBundleIdentifier(identifier);
    // The identifier stays empty until it is set, and it is cleared again at the end for the tests
    // that follow.
    EXPECT_TRUE(identifier.IsEmpty());
    PSystem::SetASCIIBundleIdentifier(GBuffer("com.example.plugin"));
    PSystem::GetASCIIBundleIdentifier(identifier);
    EXPECT_EQ(Text(identifier), "com.example.plugin");
    PSystem::SetASCIIBundleIdentifier(GBuffer());
}

// The main bundle is the folder of the running program, so the program is
// copied to where each case needs its bundle to lie.
TEST_F(PSystemTest, BundleIsTheEnclosingPackageElseFrameworkElseItself)
{
    // The helper prints its own bundle's path; folders are listed parents first so each mkdir
    // succeeds.
    const std::string program = testsupport::HelperPath("BundleFromIDHelper");
    for (const char* folder : {"Tool.app", "Tool.app/Contents", "Tool.app/Contents/MacOS",
             "Tool.app/Contents/Frameworks", "Tool.app/Contents/Frameworks/Lib.framework",
             "Tool.app/Contents/Frameworks/Lib.framework/Versions",
             "Tool.app/Contents/Frameworks/Lib.framework/Versions/A", "Lib.framework",
             "Lib.framework/Versions", "Lib.framework/Versions/A", "Plain", "Plain/bin"})
        ASSERT_EQ(::mkdir(fSandbox.Path(folder).c_str(), 0700), 0) << folder;

    struct Case {
        const char* folder; // of the program
        const char* bundle; // expected
    };
    const Case cases[] = {
        {"Tool.app/Contents/MacOS", "Tool.app"},
        // The package is looked for first, however near a framework is.
        {"Tool.app/Contents/Frameworks/Lib.framework/Versions/A", "Tool.app"},
        {"Lib.framework/Versions/A", "Lib.framework"},
        {"Plain/bin", "Plain/bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // A link where the file system allows one; the program is large.
        const std::string copy = fSandbox.Path(std::string(c.folder) + "/helper");
        // A hard link avoids copying; where linking fails, a copy is made and marked executable.
        if (::link(program.c_str(), copy.c_str()) != 0) {
            ASSERT_TRUE(testsupport::WriteFile(copy, testsupport::ReadFile(program)));
            ASSERT_EQ(::chmod(copy.c_str(), 0700), 0);
        }
        char expected[PATH_MAX] = {};
        // Real paths on both sides, since the sandbox path may pass through links.
        ASSERT_NE(::realpath(fSandbox.Path(c.bundle).c_str(), expected), nullptr);

        // The child prints one line and must exit with 0.
        testsupport::ChildProcess child(copy);
        std::string line;
        ASSERT_TRUE(child.ReadLine(line));
        EXPECT_EQ(line, expected);
        EXPECT_EQ(child.Wait(), 0);
    }
}

// ---- Administrator rights ----

TEST_F(PSystemTest, RunningAsRootIsRefusedAndStartsNothing)
{
    // The tool creates this marker if it ever runs, which the last check rules out.
    const std::string marker = fSandbox.Path("started");
    const std::string tool = fSandbox.Path("tool.sh");
    ASSERT_TRUE(testsupport::WriteFile(tool, "#!/bin/sh\ntouch '" + marker + "'\n"));
    ASSERT_EQ(::chmod(tool.c_str(), 0700), 0);
    GTable<GString> arguments;
    arguments.AddItem(GString("--now"));

    // No way to the rights is an answer like a refusal, not a failure.
    for (const char* prompt : {"Install the helper?", ""}) {
        SCOPED_TRACE(prompt);
        // Seeded true, so false shows the result was written.
        bool started = true;
        EXPECT_NO_THROW(
            started = PSystem::TryToRunAsRoot(GPathName(FromUTF8(tool)), arguments, GString(prompt)));
        EXPECT_FALSE(started);
    }
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
}

} // namespace
