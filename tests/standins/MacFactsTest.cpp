// The stand-ins behind the platform facts: Gestalt's release setting, the
// preferred-language list, user and machine names, the I/O registry of
// network interfaces, sysctl, Multiprocessing's main thread, the refusing
// Authorization Services, and file URLs in the POSIX and HFS styles.
#include "PMacCFHolder.h"
#include "FakeNetInterfaces.h"
#include "Sandbox.h"

#include <CarbonCore/Gestalt.h>
#include <CarbonCore/Multiprocessing.h>
#include <CarbonCore/UserAndMachineNames.h>
#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOKitLib.h>
#include <IOKit/network/IOEthernetController.h>
#include <IOKit/network/IOEthernetInterface.h>
#include <Security/Security.h>
#include <sys/sysctl.h>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::FakeNetInterfaces;
using Strings = std::vector<std::string>;

// Short alias for the holder; every value put in it comes from a Copy or Create call, and the
// tests never release those values themselves.
template <typename T>
using CFHolder = PMacCFHolder<T>;

// Converts a CF string for comparison: a null string gives "<null>", and a string that cannot be
// converted or does not fit 4096 bytes of UTF-8 with its terminator gives "<unconvertible>", so
// failures show as readable mismatches.
std::string UTF8Of(CFStringRef string)
{
    if (!string)
        return "<null>";
    char buffer[4096];
    if (!CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8))
        return "<unconvertible>";
    return buffer;
}

// Returns a new string the caller owns under the Create rule, which is why each call here is
// wrapped in a CFHolder.
CFStringRef MakeString(const std::string& text)
{
    return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
}

// Unsets a variable for the rest of the sandbox's life; the sandbox puts
// the old value back.
void Unset(testsupport::Sandbox& sandbox, const char* name)
{
    // SetEnv is called only so the sandbox records the name; the empty value it sets is removed at
    // once, because an empty setting and an absent one mean different things (an empty
    // OSTREL_LANGUAGES means no languages, an absent one falls back to the locale).
    sandbox.SetEnv(name, "");
    ::unsetenv(name);
}

// Each case gets a fresh fSandbox from SandboxTest, whose settings the helpers below change.
class MacFactsTest : public testsupport::SandboxTest {
protected:
    // The language list as CFPreferences gives it; empty for none.
    Strings Languages(bool application = false)
    {
        // application selects the per-application lookup; otherwise the any-application,
        // current-user, any-host domain is read.
        CFHolder<CFTypeRef> value(application
                ? CFPreferencesCopyAppValue(CFSTR("AppleLanguages"), kCFPreferencesCurrentApplication)
                : CFPreferencesCopyValue(CFSTR("AppleLanguages"), kCFPreferencesAnyApplication,
                    kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
        Strings list;
        if (!value.Get())
            return list;
        // The stored value must be an array of strings; each element goes through UTF8Of.
        EXPECT_EQ(CFGetTypeID(value.Get()), CFArrayGetTypeID());
        CFArrayRef array = static_cast<CFArrayRef>(value.Get());
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
            list.push_back(UTF8Of(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
        // Together with the null check, this makes "no languages" mean an absent key and never an
        // empty array.
        EXPECT_FALSE(list.empty()) << "an empty list must read as none";
        return list;
    }

    // The locale settings cleared, so that each case sets what it needs.
    void ClearLocale()
    {
        // OSTREL_LANGUAGES overrides the locale, and the locale variables are consulted in the
        // order the cases below show, so all are removed before each case sets only its own.
        for (const char* name : {"OSTREL_LANGUAGES", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            Unset(fSandbox, name);
    }
};

// ---- Gestalt ----

TEST_F(MacFactsTest, GestaltReportsTheReleaseSettingAndDefaultsTo13)
{
    // One row per setting of OSTREL_MACOS_RELEASE with the three components Gestalt must return.
    struct Case {
        const char* setting; // null: unset
        SInt32 major, minor, bugFix;
    };
    // Missing components read as 0 ("11.2" gives bug-fix 0, "12" gives 12.0.0), surrounding spaces
    // are ignored, and an unset variable gives 13.0.0.
    const Case cases[] = {
        {nullptr, 13, 0, 0},
        {"10.15.7", 10, 15, 7},
        {"11.2", 11, 2, 0},
        {"12", 12, 0, 0},
        {" 14.1 ", 14, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        if (c.setting)
            fSandbox.SetEnv("OSTREL_MACOS_RELEASE", c.setting);
        else
            Unset(fSandbox, "OSTREL_MACOS_RELEASE");
        // Starting at -1 shows that Gestalt really wrote each answer.
        SInt32 major = -1, minor = -1, bugFix = -1;
        EXPECT_EQ(Gestalt(gestaltSystemVersionMajor, &major), noErr);
        EXPECT_EQ(Gestalt(gestaltSystemVersionMinor, &minor), noErr);
        EXPECT_EQ(Gestalt(gestaltSystemVersionBugFix, &bugFix), noErr);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(bugFix, c.bugFix);
    }
}

TEST_F(MacFactsTest, GestaltRefusesAMalformedReleaseAndUnknownSelectors)
{
    // Each setting must be refused whole: empty, not numeric, a non-numeric component, four
    // components, a sign, an empty component, and a major number that is too large.
    for (const char* setting : {"", "abc", "10.x", "1.2.3.4", "-1", "10..2", "99999.0"}) {
        SCOPED_TRACE(setting);
        fSandbox.SetEnv("OSTREL_MACOS_RELEASE", setting);
        // 77 is a sentinel: a refused call must leave the response untouched.
        SInt32 response = 77;
        EXPECT_EQ(Gestalt(gestaltSystemVersionMajor, &response), gestaltUnknownErr);
        EXPECT_EQ(response, 77);
    }
    // With a valid release set, a selector other than the three version selectors gives
    // gestaltUndefSelectorErr instead, and again writes nothing.
    fSandbox.SetEnv("OSTREL_MACOS_RELEASE", "13.0");
    SInt32 response = 77;
    EXPECT_EQ(Gestalt(0x73797376 /* 'sysv' */, &response), gestaltUndefSelectorErr);
    EXPECT_EQ(response, 77);
}

// ---- Preferred languages ----

TEST_F(MacFactsTest, LanguageSettingIsACommaListAndEmptyMeansNone)
{
    ClearLocale();
    // LANG is set so the result shows that OSTREL_LANGUAGES takes precedence over the locale.
    fSandbox.SetEnv("LANG", "de_DE.UTF-8");
    // Entries are trimmed and empty entries skipped: " ja-JP, en ,,fr" yields ja-JP, en, fr in
    // that order.
    fSandbox.SetEnv("OSTREL_LANGUAGES", " ja-JP, en ,,fr");
    EXPECT_EQ(Languages(), (Strings {"ja-JP", "en", "fr"}));
    // The per-application lookup must return the same list as the any-application one.
    EXPECT_EQ(Languages(true), Languages());

    // An empty setting means no languages even though LANG is still set; the locale is not
    // consulted.
    fSandbox.SetEnv("OSTREL_LANGUAGES", "");
    EXPECT_EQ(Languages(), Strings {});
    // Read directly rather than through Languages, to check that the value is absent rather than
    // an empty array.
    CFHolder<CFTypeRef> none(CFPreferencesCopyValue(CFSTR("AppleLanguages"), kCFPreferencesAnyApplication,
        kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
    EXPECT_EQ(none.Get(), nullptr);
}

TEST_F(MacFactsTest, LanguagesDefaultToTheUsersLocale)
{
    // Each row sets only its non-null variables; expected is the resulting language list.
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Strings expected;
    };
    // Locale names become tags: "_" becomes "-", and the encoding after "." and the modifier after
    // "@" are dropped. LANGUAGE is a colon list with duplicates dropped ("fr_CA:de:fr_CA" gives
    // fr-CA, de), and an empty LANGUAGE falls through. LC_ALL wins over LC_MESSAGES, which wins
    // over LANG. CN and SG map to zh-Hans, TW and HK to zh-Hant, and plain zh stays zh. C, POSIX
    // and no variable at all give no languages, and a POSIX LC_ALL hides LANG.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", {"de-DE"}},
        {"fr_CA:de:fr_CA", nullptr, nullptr, "de_DE.UTF-8", {"fr-CA", "de"}},
        {"", nullptr, nullptr, "sv_SE", {"sv-SE"}},
        {nullptr, "it_IT.UTF-8", "nl_NL", "de_DE", {"it-IT"}},
        {nullptr, nullptr, "nl_NL.UTF-8", "de_DE", {"nl-NL"}},
        {nullptr, nullptr, nullptr, "sr_RS@latin", {"sr-RS"}},
        {nullptr, nullptr, nullptr, "zh_CN.GB18030", {"zh-Hans"}},
        {nullptr, nullptr, nullptr, "zh_SG", {"zh-Hans"}},
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", {"zh-Hant"}},
        {nullptr, nullptr, nullptr, "zh_HK", {"zh-Hant"}},
        {nullptr, nullptr, nullptr, "zh", {"zh"}},
        {nullptr, nullptr, nullptr, "C.UTF-8", {}},
        {nullptr, "POSIX", nullptr, "de_DE", {}},
        {nullptr, nullptr, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        // The trace lists the four settings in order, with "-" for unset, so a failing row can be
        // identified.
        SCOPED_TRACE(std::string(c.language ? c.language : "-") + " " + (c.lcAll ? c.lcAll : "-") + " "
            + (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-"));
        // Cleared inside the loop so that no variable from the previous row leaks into this one.
        ClearLocale();
        const std::pair<const char*, const char*> settings[] = {
            {"LANGUAGE", c.language}, {"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
        for (const auto& setting : settings) {
            if (setting.second)
                fSandbox.SetEnv(setting.first, setting.second);
        }
        EXPECT_EQ(Languages(), c.expected);
    }
}

TEST_F(MacFactsTest, PreferencesKnowNoOtherKey)
{
    // Even with languages set, AppleLanguages is the only key answered, so AppleLocale reads as
    // absent.
    fSandbox.SetEnv("OSTREL_LANGUAGES", "en");
    CFHolder<CFTypeRef> value(
        CFPreferencesCopyAppValue(CFSTR("AppleLocale"), kCFPreferencesCurrentApplication));
    EXPECT_EQ(value.Get(), nullptr);
}

// ---- Names ----

TEST_F(MacFactsTest, UserAndMachineNamesAreTheSystemsOwn)
{
    // Zero-filled and passed one byte short, so the name stays terminated even if gethostname
    // truncates it.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    CFHolder<CFStringRef> machine(CSCopyMachineName());
    EXPECT_EQ(UTF8Of(machine.Get()), host);

    // The expected user names come from the password entry of the real user ID.
    const struct passwd* record = ::getpwuid(::getuid());
    if (!record)
        GTEST_SKIP() << "the user has no entry in the password database";
    const std::string login = record->pw_name;
    std::string gecos = record->pw_gecos ? record->pw_gecos : "";
    // The long name is the first comma-separated field of GECOS; for example "Full Name,Room 4,,"
    // becomes "Full Name".
    gecos = gecos.substr(0, gecos.find(','));
    // true asks for the short login name and false for the long name.
    CFHolder<CFStringRef> shortName(CSCopyUserName(true));
    CFHolder<CFStringRef> longName(CSCopyUserName(false));
    EXPECT_EQ(UTF8Of(shortName.Get()), login);
    // An empty GECOS name makes the long name fall back to the login name.
    EXPECT_EQ(UTF8Of(longName.Get()), gecos.empty() ? login : gecos);
}

// ---- The I/O registry of network interfaces ----

class RegistryTest : public MacFactsTest {
protected:
    // fNet needs fSandbox, which is part of the base class and is therefore constructed before it.
    RegistryTest()
        : fNet(fSandbox)
    {
    }

    // One interface as Walk reads it: the BSD name from the interface, the address from its
    // controller, and builtIn from the device above that.
    struct Entry {
        std::string bsdName;
        std::string address; // hex, no separators
        bool builtIn;
    };

    static std::string Hex(CFTypeRef value)
    {
        if (!value || CFGetTypeID(value) != CFDataGetTypeID())
            return "<none>";
        CFDataRef data = static_cast<CFDataRef>(value);
        std::string hex;
        // Two digits plus the terminator.
        char pair[3];
        for (CFIndex i = 0; i < CFDataGetLength(data); ++i) {
            std::snprintf(pair, sizeof pair, "%02x", CFDataGetBytePtr(data)[i]);
            hex += pair;
        }
        return hex;
    }

    // Every interface the registry lists, walked the way the hardware
    // addresses are read.
    std::vector<Entry> Walk()
    {
        std::vector<Entry> entries;
        mach_port_t port = MACH_PORT_NULL;
        EXPECT_EQ(IOMasterPort(MACH_PORT_NULL, &port), KERN_SUCCESS);
        io_iterator_t iterator = IO_OBJECT_NULL;
        // Matches every ethernet interface; the iterator is released after the loop.
        EXPECT_EQ(IOServiceGetMatchingServices(port, IOServiceMatching(kIOEthernetInterfaceClass), &iterator),
            KERN_SUCCESS);
        // IOIteratorNext returns IO_OBJECT_NULL after the last entry, which ends the loop.
        while (io_object_t interface = IOIteratorNext(iterator)) {
            io_registry_entry_t controller = IO_OBJECT_NULL;
            io_registry_entry_t device = IO_OBJECT_NULL;
            // Two steps up the service plane: from the interface to its controller, then from the
            // controller to its device.
            EXPECT_EQ(IORegistryEntryGetParentEntry(interface, kIOServicePlane, &controller), KERN_SUCCESS);
            EXPECT_EQ(IORegistryEntryGetParentEntry(controller, kIOServicePlane, &device), KERN_SUCCESS);
            CFHolder<CFTypeRef> name(
                IORegistryEntryCreateCFProperty(interface, CFSTR(kIOBSDNameKey), nullptr, 0));
            CFHolder<CFTypeRef> address(
                IORegistryEntryCreateCFProperty(controller, CFSTR(kIOMACAddress), nullptr, 0));
            CFHolder<CFTypeRef> builtIn(
                IORegistryEntryCreateCFProperty(device, CFSTR("built-in"), nullptr, 0));
            // builtIn is true whenever the device has a "built-in" property at all; its value is
            // not read.
            entries.push_back(
                {UTF8Of(static_cast<CFStringRef>(name.Get())), Hex(address.Get()), builtIn.Get() != nullptr});
            // Each object obtained in this pass is released, in the reverse order of lookup.
            EXPECT_EQ(IOObjectRelease(device), KERN_SUCCESS);
            EXPECT_EQ(IOObjectRelease(controller), KERN_SUCCESS);
            EXPECT_EQ(IOObjectRelease(interface), KERN_SUCCESS);
        }
        EXPECT_EQ(IOObjectRelease(iterator), KERN_SUCCESS);
        return entries;
    }

    FakeNetInterfaces fNet;
};

TEST_F(RegistryTest, ListsPhysicalEthernetInterfacesByIndexAndMarksBuiltInOnes)
{
    using Bus = FakeNetInterfaces::Bus;
    // lo, br0, null0, ib0 and odd0 are expected to be left out: they have no bus, an all-zero
    // address, an explicit fifth argument, or an address of five bytes.
    fNet.Add("lo", 1, "00:00:00:00:00:00", Bus::kNone, 772);
    fNet.Add("wlan0", 4, "3C:07:54:0A:0B:0C", Bus::kPCI);
    fNet.Add("eth0", 2, "00:1b:63:a0:0f:2c", Bus::kPCI);
    fNet.Add("br0", 3, "02:42:ac:11:00:01", Bus::kNone);
    fNet.Add("usb0", 5, "00:e0:4c:68:00:01", Bus::kUSB);
    fNet.Add("null0", 6, "00:00:00:00:00:00", Bus::kPCI);
    fNet.Add("ib0", 7, "00:1b:63:a0:0f:2d", Bus::kPCI, 32);
    fNet.Add("odd0", 8, "00:1b:63:a0:0f", Bus::kPCI);

    const std::vector<Entry> entries = Walk();
    ASSERT_EQ(entries.size(), 3u);
    // Entries come in the order of the second argument (2, 4, 5), not the order they were added;
    // the PCI interfaces are built-in and the USB one is not.
    EXPECT_EQ(entries[0].bsdName, "eth0");
    EXPECT_EQ(entries[0].address, "001b63a00f2c");
    EXPECT_TRUE(entries[0].builtIn);
    EXPECT_EQ(entries[1].bsdName, "wlan0");
    EXPECT_EQ(entries[1].address, "3c07540a0b0c");
    EXPECT_TRUE(entries[1].builtIn);
    EXPECT_EQ(entries[2].bsdName, "usb0");
    EXPECT_FALSE(entries[2].builtIn);
}

TEST_F(RegistryTest, ObjectsAreCountedHandlesAndTheServicePlaneEndsAtTheDevice)
{
    fNet.Add("eth0", 2, "00:1b:63:a0:0f:2c", FakeNetInterfaces::Bus::kPCI);
    io_iterator_t iterator = IO_OBJECT_NULL;
    ASSERT_EQ(IOServiceGetMatchingServices(
                  kIOMasterPortDefault, IOServiceMatching(kIOEthernetInterfaceClass), &iterator),
        KERN_SUCCESS);
    io_object_t interface = IOIteratorNext(iterator);
    ASSERT_NE(interface, IO_OBJECT_NULL);
    // With a single interface, the second call already returns null.
    EXPECT_EQ(IOIteratorNext(iterator), IO_OBJECT_NULL);

    io_registry_entry_t parent = IO_OBJECT_NULL;
    // Only the service plane is supported; naming another plane is a bad argument.
    EXPECT_EQ(IORegistryEntryGetParentEntry(interface, "IODeviceTree", &parent), kIOReturnBadArgument);
    io_registry_entry_t controller = IO_OBJECT_NULL;
    io_registry_entry_t device = IO_OBJECT_NULL;
    ASSERT_EQ(IORegistryEntryGetParentEntry(interface, kIOServicePlane, &controller), KERN_SUCCESS);
    ASSERT_EQ(IORegistryEntryGetParentEntry(controller, kIOServicePlane, &device), KERN_SUCCESS);
    // The device has no parent, so the walk from an interface is exactly two levels deep.
    EXPECT_EQ(IORegistryEntryGetParentEntry(device, kIOServicePlane, &parent), kIOReturnNoDevice);
    // Properties belong to their own level.
    CFHolder<CFTypeRef> onInterface(
        IORegistryEntryCreateCFProperty(interface, CFSTR(kIOMACAddress), nullptr, 0));
    // The address lives on the controller, so the interface has no such property.
    EXPECT_EQ(onInterface.Get(), nullptr);

    // Releasing each handle once succeeds; after that the interface handle is dead, so a second
    // release reports a bad argument and property reads return null.
    for (io_object_t object : {device, controller, interface, iterator})
        EXPECT_EQ(IOObjectRelease(object), KERN_SUCCESS);
    EXPECT_EQ(IOObjectRelease(interface), kIOReturnBadArgument);
    EXPECT_EQ(IORegistryEntryCreateCFProperty(interface, CFSTR(kIOBSDNameKey), nullptr, 0), nullptr);
}

TEST_F(RegistryTest, MatchingTakesOverTheDictionaryAndOtherClassesMatchNothing)
{
    fNet.Add("eth0", 2, "00:1b:63:a0:0f:2c", FakeNetInterfaces::Bus::kPCI);
    // IOServiceMatching returns one reference, which IOServiceGetMatchingServices consumes; the
    // extra CFRetain lets the test observe the count afterwards.
    CFMutableDictionaryRef matching = IOServiceMatching("IOUSBDevice");
    CFRetain(matching);
    io_iterator_t iterator = IO_OBJECT_NULL;
    ASSERT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, matching, &iterator), KERN_SUCCESS);
    // A count of 1 means the call gave up exactly the one reference it was handed.
    EXPECT_EQ(CFGetRetainCount(matching), 1);
    CFRelease(matching);
    // An IOUSBDevice query yields an empty iterator even though eth0 is present.
    EXPECT_EQ(IOIteratorNext(iterator), IO_OBJECT_NULL);
    IOObjectRelease(iterator);
}

TEST_F(RegistryTest, AMissingFolderListsNothing)
{
    // Pointing the interface folder at a path that does not exist gives an empty walk rather than
    // an error.
    fSandbox.SetEnv("OSTREL_NET_CLASS_DIR", fSandbox.Path("no-such-folder"));
    EXPECT_TRUE(Walk().empty());
}

TEST_F(MacFactsTest, RealInterfacesAreWellFormed)
{
    // With the folder setting removed, the system's real interfaces are read; the checks apply to
    // whatever interfaces exist.
    Unset(fSandbox, "OSTREL_NET_CLASS_DIR");
    mach_port_t port = MACH_PORT_NULL;
    ASSERT_EQ(IOMasterPort(MACH_PORT_NULL, &port), KERN_SUCCESS);
    io_iterator_t iterator = IO_OBJECT_NULL;
    ASSERT_EQ(IOServiceGetMatchingServices(port, IOServiceMatching(kIOEthernetInterfaceClass), &iterator),
        KERN_SUCCESS);
    // A container may have none.
    while (io_object_t interface = IOIteratorNext(iterator)) {
        io_registry_entry_t controller = IO_OBJECT_NULL;
        ASSERT_EQ(IORegistryEntryGetParentEntry(interface, kIOServicePlane, &controller), KERN_SUCCESS);
        CFHolder<CFTypeRef> address(
            IORegistryEntryCreateCFProperty(controller, CFSTR(kIOMACAddress), nullptr, 0));
        ASSERT_NE(address.Get(), nullptr);
        // Each real controller must carry a six-byte address.
        EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(address.Get())), 6);
        IOObjectRelease(controller);
        IOObjectRelease(interface);
    }
    IOObjectRelease(iterator);
}

// ---- sysctl ----

TEST(SysctlTest, AnswersSizesAndRefusesWhatItCannotDo)
{
    int count = 0;
    // size is in and out: the buffer size going in, the bytes written coming back.
    size_t size = sizeof count;
    ASSERT_EQ(sysctlbyname("hw.ncpu", &count, &size, nullptr, 0), 0);
    // hw.ncpu must equal the count of online processors.
    EXPECT_EQ(count, ::sysconf(_SC_NPROCESSORS_ONLN));

    errno = 0;
    size = 0;
    // Unknown names fail with ENOENT.
    EXPECT_EQ(sysctlbyname("kern.no.such.name", nullptr, &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    // Passing a new value in the last two arguments is refused with EPERM.
    EXPECT_EQ(sysctlbyname("hw.ncpu", nullptr, nullptr, &count, sizeof count), -1);
    EXPECT_EQ(errno, EPERM);

    // A null buffer asks only for the length needed, including the terminator that the last check
    // relies on.
    size = 0;
    if (sysctlbyname("machdep.cpu.brand_string", nullptr, &size, nullptr, 0) != 0)
        GTEST_SKIP() << "this processor has no model name";
    ASSERT_GT(size, 0u);
    std::vector<char> brand(size);
    // One byte short of the reported size must fail with ENOMEM rather than truncate.
    size_t small = size - 1;
    errno = 0;
    EXPECT_EQ(sysctlbyname("machdep.cpu.brand_string", brand.data(), &small, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOMEM);
    ASSERT_EQ(sysctlbyname("machdep.cpu.brand_string", brand.data(), &size, nullptr, 0), 0);
    // The string fills exactly size bytes, ending with its NUL.
    EXPECT_EQ(brand[size - 1], '\0');
}

// ---- Multiprocessing ----

TEST(MultiprocessingTest, OnlyTheInitialThreadIsTheMainThread)
{
    // The test depends on running on the thread whose ID equals the process ID.
    ASSERT_EQ(static_cast<pid_t>(::gettid()), ::getpid()) << "tests run on the initial thread";
    // The initial thread is reported as not preemptive, and any other thread as preemptive.
    EXPECT_FALSE(MPTaskIsPreemptive(MPCurrentTaskID()));
    bool preemptive = false;
    // preemptive is written by the other thread and read only after join, so no further
    // synchronisation is needed.
    std::thread other([&preemptive] { preemptive = MPTaskIsPreemptive(MPCurrentTaskID()); });
    other.join();
    EXPECT_TRUE(preemptive);
    // MPProcessors counts online processors.
    EXPECT_EQ(MPProcessors(), static_cast<ItemCount>(::sysconf(_SC_NPROCESSORS_ONLN)));
}

// ---- Authorization ----

TEST(AuthorizationTest, EveryCallRefusesAndNothingIsMade)
{
    // The outputs are preset to non-null values so the checks show that each refused call writes
    // null into them.
    AuthorizationRef authorization = reinterpret_cast<AuthorizationRef>(1);
    EXPECT_EQ(AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &authorization),
        errSecUnimplemented);
    EXPECT_EQ(authorization, nullptr);
    AuthorizationRights* granted = reinterpret_cast<AuthorizationRights*>(1);
    EXPECT_EQ(
        AuthorizationCopyRights(nullptr, nullptr, nullptr, kAuthorizationFlagInteractionAllowed, &granted),
        errSecUnimplemented);
    EXPECT_EQ(granted, nullptr);
    // An argument list holding only its terminator.
    char* const arguments[] = {nullptr};
    FILE* pipe = reinterpret_cast<FILE*>(1);
    EXPECT_EQ(AuthorizationExecuteWithPrivileges(
                  nullptr, "/bin/true", kAuthorizationFlagDefaults, arguments, &pipe),
        errSecUnimplemented);
    EXPECT_EQ(pipe, nullptr);
}

// ---- File URLs ----

class FileURLTest : public MacFactsTest {
protected:
    // Builds a URL from path in the from style, then reads it back in the to style; "<no url>"
    // marks a refused path, and directory marks the URL as a folder.
    std::string Convert(
        const std::string& path, CFURLPathStyle from, CFURLPathStyle to, bool directory = false)
    {
        CFHolder<CFStringRef> string(MakeString(path));
        CFHolder<CFURLRef> url(CFURLCreateWithFileSystemPath(nullptr, string.Get(), from, directory));
        if (!url.Get())
            return "<no url>";
        CFHolder<CFStringRef> converted(CFURLCopyFileSystemPath(url.Get(), to));
        return UTF8Of(converted.Get());
    }
};

TEST_F(FileURLTest, HFSAndPOSIXPathsConvertBothWays)
{
    // With no startup volume setting, the startup volume is named "Macintosh HD".
    Unset(fSandbox, "OSTREL_STARTUP_VOLUME");
    struct Case {
        const char* hfs;
        const char* posix;
    };
    // Each row must convert both ways. The startup volume maps to "/" and other volumes to
    // /Volumes/<name>; ":" and "/" swap inside names; a leading ":" gives a relative path;
    // non-ASCII names pass through unchanged.
    const Case cases[] = {
        {"Macintosh HD:Users:me:notes.txt", "/Users/me/notes.txt"},
        {"Macintosh HD:", "/"},
        {"Macintosh HD:Volumes", "/Volumes"},
        {"Data:Projects", "/Volumes/Data/Projects"},
        {"Data:", "/Volumes/Data"},
        {"Macintosh HD:a/b:c", "/a:b/c"},
        {"Back/Up:x", "/Volumes/Back:Up/x"},
        {":folder:file", "folder/file"},
        {"Grüße:Übung", "/Volumes/Grüße/Übung"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hfs);
        EXPECT_EQ(Convert(c.hfs, kCFURLHFSPathStyle, kCFURLPOSIXPathStyle), c.posix);
        EXPECT_EQ(Convert(c.posix, kCFURLPOSIXPathStyle, kCFURLHFSPathStyle), c.hfs);
    }
    // Other spellings of the same paths.
    EXPECT_EQ(Convert("Macintosh HD:Users:", kCFURLHFSPathStyle, kCFURLPOSIXPathStyle, true), "/Users");
    EXPECT_EQ(Convert("/Users/me/", kCFURLPOSIXPathStyle, kCFURLHFSPathStyle, true), "Macintosh HD:Users:me");
    // A single name with no separators is relative in both styles and comes back unchanged.
    EXPECT_EQ(Convert("notes.txt", kCFURLHFSPathStyle, kCFURLPOSIXPathStyle), "notes.txt");
}

TEST_F(FileURLTest, TheStartUpVolumeIsASetting)
{
    // OSTREL_STARTUP_VOLUME names the volume that maps to "/", and "Macintosh HD" then becomes an
    // ordinary volume under /Volumes.
    fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Boot");
    EXPECT_EQ(Convert("Boot:etc", kCFURLHFSPathStyle, kCFURLPOSIXPathStyle), "/etc");
    EXPECT_EQ(
        Convert("Macintosh HD:etc", kCFURLHFSPathStyle, kCFURLPOSIXPathStyle), "/Volumes/Macintosh HD/etc");
    EXPECT_EQ(Convert("/", kCFURLPOSIXPathStyle, kCFURLHFSPathStyle), "Boot:");
}

TEST_F(FileURLTest, RefusesWhatIsNoPathAndReportsWhatDoesNotFit)
{
    // Null, empty and Windows-style paths, and bytes that are not valid UTF-8, give no URL.
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, nullptr, kCFURLPOSIXPathStyle, false), nullptr);
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, CFSTR(""), kCFURLPOSIXPathStyle, false), nullptr);
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, CFSTR("C:\\x"), kCFURLWindowsPathStyle, false), nullptr);
    const UInt8 malformed[] = {'/', 0xC0, 0xAF};
    EXPECT_EQ(CFURLCreateFromFileSystemRepresentation(nullptr, malformed, sizeof malformed, false), nullptr);

    CFHolder<CFURLRef> url(
        CFURLCreateWithFileSystemPath(nullptr, CFSTR("/tmp/x"), kCFURLPOSIXPathStyle, true));
    // Passing true for directory makes this a folder URL.
    EXPECT_TRUE(CFURLHasDirectoryPath(url.Get()));
    UInt8 small[6];
    // "/tmp/x" needs seven bytes with its terminator, so six is refused and seven works; the
    // trailing separator is not written.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url.Get(), true, small, sizeof small));
    UInt8 enough[7];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url.Get(), true, enough, sizeof enough));
    EXPECT_STREQ(reinterpret_cast<const char*>(enough), "/tmp/x");
}

TEST_F(MacFactsTest, BundlesAreFoldersAndTheMainOneHoldsTheExecutable)
{
    char executable[PATH_MAX] = {};
    // The executable's own path, read through /proc; the buffer keeps a byte for the terminator,
    // which readlink does not write.
    ASSERT_GT(::readlink("/proc/self/exe", executable, sizeof executable - 1), 0);
    std::string folder = executable;
    // Cut at the last "/" to keep the executable's folder.
    folder.erase(folder.find_last_of('/'));

    CFBundleRef main = CFBundleGetMainBundle();
    ASSERT_NE(main, nullptr);
    CFHolder<CFURLRef> url(CFBundleCopyBundleURL(main));
    CFHolder<CFStringRef> path(CFURLCopyFileSystemPath(url.Get(), kCFURLPOSIXPathStyle));
    EXPECT_EQ(UTF8Of(path.Get()), folder);
    EXPECT_TRUE(CFURLHasDirectoryPath(url.Get()));

    // No bundle is found by this identifier, and a path that does not exist gives no bundle.
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.example.tool")), nullptr);
    CFHolder<CFURLRef> missing(
        CFURLCreateWithFileSystemPath(nullptr, CFSTR("/no/such/folder.app"), kCFURLPOSIXPathStyle, true));
    EXPECT_EQ(CFBundleCreate(nullptr, missing.Get()), nullptr);
    // An existing folder, here the sandbox home, opens as a bundle even from a URL not marked as a
    // directory, and the bundle's URL is a directory URL.
    CFHolder<CFStringRef> home(MakeString(fSandbox.Home()));
    CFHolder<CFURLRef> homeURL(
        CFURLCreateWithFileSystemPath(nullptr, home.Get(), kCFURLPOSIXPathStyle, false));
    CFHolder<CFBundleRef> bundle(CFBundleCreate(nullptr, homeURL.Get()));
    ASSERT_NE(bundle.Get(), nullptr);
    CFHolder<CFURLRef> bundleURL(CFBundleCopyBundleURL(bundle.Get()));
    EXPECT_TRUE(CFURLHasDirectoryPath(bundleURL.Get()));
}

// ---- Collections ----

TEST(CFCollectionsTest, ArraysAndDictionariesHoldWhatTheyKeep)
{
    // value starts with one reference, owned by the test.
    CFStringRef value = CFStringCreateWithCString(nullptr, "value", kCFStringEncodingUTF8);
    const void* values[] = {value, nullptr};
    // The type callbacks retain each element, and the null element is stored as it is; so the
    // count is 2 while value's retain count rises only to 2.
    CFArrayRef array = CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks);
    EXPECT_EQ(CFGetRetainCount(value), 2);
    EXPECT_EQ(CFArrayGetCount(array), 2);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 1), nullptr);
    // Index 2 is past the end and still gives null.
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 2), nullptr);

    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The dictionary retains its value, so the count rises to 3.
    CFDictionarySetValue(dict, CFSTR("key"), value);
    EXPECT_EQ(CFGetRetainCount(value), 3);
    // An equal key of another object replaces, and lets the old value go.
    CFStringRef key = CFStringCreateWithCString(nullptr, "key", kCFStringEncodingUTF8);
    // key equals CFSTR("key") by content, so this replaces the entry and releases the old value,
    // bringing its count back to 2.
    CFDictionarySetValue(dict, key, kCFBooleanTrue);
    EXPECT_EQ(CFDictionaryGetCount(dict), 1);
    EXPECT_EQ(CFGetRetainCount(value), 2);
    EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("key")), kCFBooleanTrue);
    EXPECT_TRUE(CFBooleanGetValue(static_cast<CFBooleanRef>(CFDictionaryGetValue(dict, key))));
    // Releasing the dictionary and the array drops their references, leaving only the test's own.
    CFRelease(key);
    CFRelease(dict);
    CFRelease(array);
    EXPECT_EQ(CFGetRetainCount(value), 1);
    CFRelease(value);

    const UInt8 bytes[] = {1, 2, 3};
    CFDataRef data = CFDataCreate(nullptr, bytes, 3);
    UInt8 out[2] = {};
    // The range reaches past the end of the three bytes; the test expects the bytes from index 1
    // on, 2 and 3, in out.
    CFDataGetBytes(data, CFRangeMake(1, 5), out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 3);
    CFRelease(data);
}

} // namespace
