/*
 * Google Test cases that pin down how GPathName behaves: how it normalises portable paths, refuses
 * malformed text, splits paths into parts and edits them. They also cover conversion to Win32,
 * classic colon, device-independent and file URL forms, case-insensitive equality and hashing, and
 * checks on names from outside. The helpers U, S and Units carry text between std::string or
 * char16_t literals and GString, so every expectation compares plain UTF-8 strings. Each fixture
 * gets its own sandbox and sets a fixed start-up volume name in it before any test runs. Most
 * tests walk a table of cases under SCOPED_TRACE so a failure names its row.
 */
#include "PathProbes.h"
#include "GASCIIEncoding.h"
#include "GDict.h"
#include "GException.h"
#include "GPathName.h"
#include "GPlatformEncodingFactory.h"
#include "GRelocatable.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PMacPlatformEncodingFactory.h"
#include "Sandbox.h"
#include "EncodingsEnvironment.h"
#include "UnicodeCasePairs.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

// Checked at compile time, so the build stops if GPathName loses the relocatable trait that GDict
// and other tables rely on.
static_assert(GIsRelocatableV<GPathName>, "paths live in tables and dictionaries");

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Decodes the literal as UTF-8, so non-ASCII bytes reach GPathName as characters. Plain
// GString(const char*) is kept for ASCII-only text, and the malformed cases show a high byte is
// refused there.
GString U(const std::string& utf8)
{
    return GString(reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()),
        GUTF8Encoding::GetInstance());
}

// Encodes back to UTF-8 and copies the bytes into a std::string, so EXPECT_EQ can compare with
// literals and print readable values.
std::string S(const GString& text)
{
    const GBuffer bytes = text.GetBuffer(GUTF8Encoding::GetInstance());
    return std::string(
        reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

// Every path expectation in these tables is written in the cross-platform form.
std::string S(const GPathName& path)
{
    return S(path.GetCrossPlatformString());
}

// Each char16_t is two bytes, hence the length of units*2. Building from raw units lets a test
// carry lone surrogates and embedded NULs, which a UTF-8 literal could not.
GString Units(std::initializer_list<char16_t> units)
{
    return GString(reinterpret_cast<const unsigned char*>(units.begin()), static_cast<int>(units.size() * 2),
        GUnicodeEncoding::GetInstance());
}

using testsupport::ThrownID;

// Every test sees the same start-up volume name and a sandbox of its own.
class PathNameTest : public testsupport::SandboxTest {
protected:
    // The classic colon and device-independent forms name "/" after this setting, so the expected
    // strings depend on it; StartUpVolumeNameIsASetting overrides it.
    PathNameTest() { fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Macintosh HD"); }
};

// ---- Normalising ----

TEST_F(PathNameTest, NormalisesDotsAndTrailingSlash)
{
    // For example, "a/../../b": "a" and the first ".." cancel and leave "../b". A leading "/.." or
    // a ".." after an empty component is kept, and "." alone becomes the empty path.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/./b/", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"a/../..", ".."},
        {"/../a", "/../a"}, // never resolved against the root
        {"a//../b", "a//../b"}, // nor against an empty component
        {"./a", "a"},
        {".", ""},
        {"/", "/"},
        {"//", "/"},
        {"a/", "a"},
        {"a//", "a"}, // every trailing "/" goes
        {"/x/job//", "/x/job"},
        {"/x/job///", "/x/job"},
        {"///", "/"},
        {"a/.//", "a"},
        {"a/b/..//", "a"},
        {"x//", "x"},
        {"/a/../..", "/.."},
        {"a/../../b", "../b"},
        {"a/./../b", "b"},
        {"a/..", ""},
        {"a/../", ""},
        {"/a/..", "/"}, // an absolute path stays absolute
        {"/.", "/"},
        {"/./", "/"},
        {"", ""},
        {"/Users/joe/f.txt", "/Users/joe/f.txt"},
    };
    // The constructor, GetNormalizedPortablePathFrom and SetNativePathString must all give the
    // same normal form for each input.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(S(GPathName(U(c.in))), c.out);
        EXPECT_EQ(S(GPathName().GetNormalizedPortablePathFrom(U(c.in))), c.out);
        // One pass gives the normal form: a second one changes nothing.
        GPathName twice;
        twice.SetNativePathString(U(c.in));
        EXPECT_EQ(S(twice), c.out);
        // Feeding the result back in must not change it, so normalising is idempotent.
        twice.SetNativePathString(twice.GetNativePathString());
        EXPECT_EQ(S(twice), c.out);
        // The expected output is itself a normal form.
        EXPECT_EQ(S(GPathName().GetNormalizedPortablePathFrom(U(c.out))), c.out);
    }
}

TEST_F(PathNameTest, NamesKeepTheirCharacters)
{
    // Non-ASCII text survives the round trip through UTF-8 when rebuilt.
    EXPECT_EQ(S(GPathName(U("/caf\xC3\xA9/./\xE6\x97\xA5"))), "/caf\xC3\xA9/\xE6\x97\xA5");
    // A decomposed name stays decomposed, whether the path is rebuilt or
    // not: the name on disk is the decomposed one.
    for (const GString& text : {Units({u'/', u'e', 0x301}), Units({u'/', u'.', u'/', u'e', 0x301})}) {
        const GPathName path(text);
        // The leaf's encoded length is pinned for both inputs, including the one rebuilt because
        // of "./", so a change that merges the base letter and its combining mark into one
        // character fails here.
        EXPECT_EQ(path.GetLeaf().GetEncodedBuffer().GetLength(), 4);
        EXPECT_EQ(S(path), "/e\xCC\x81");
    }
}

TEST_F(PathNameTest, MalformedTextIsRefusedAndChangesNothing)
{
    // The two middle bytes encode the slash in an overlong form; a decoder that accepted them
    // would slip a separator into "a/b".
    const unsigned char overlongSlash[] = {'a', 0xC0, 0xAF, 'b'};
    const struct {
        const char* name;
        GString text;
    } cases[] = {
        {"Latin-1 byte in ASCII text", GString("/caf\xE9")},
        {"overlong UTF-8", GString(overlongSlash, 4, GUTF8Encoding::GetInstance(), true)},
        {"lone high surrogate", Units({u'/', u'a', 0xD800, u'b'})},
        {"lone low surrogate", Units({u'x', 0xDC00})},
        {"NUL inside", Units({u'/', u'a', 0, u'/', u'.', u'.'})},
    };
    // Each entry point must throw cInvalidPathID. Because the same path object is reused, the
    // check after the throws also proves that no partial change is left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GPathName path("/keep");
        EXPECT_EQ(ThrownID([&] { path.SetCrossPlatformString(c.text); }), GPathName::cInvalidPathID);
        EXPECT_EQ(ThrownID([&] { path.Append(c.text); }), GPathName::cInvalidPathID);
        EXPECT_EQ(ThrownID([&] { path.ReplaceLeaf(c.text); }), GPathName::cInvalidPathID);
        EXPECT_EQ(ThrownID([&] { GPathName made(c.text); }), GPathName::cInvalidPathID);
        EXPECT_EQ(S(path), "/keep");
    }
    // A surrogate pair is a character, not malformed.
    EXPECT_EQ(S(GPathName(Units({u'/', 0xD83D, 0xDE00}))), "/\xF0\x9F\x98\x80");
}

// ---- Parts of the path ----

TEST_F(PathNameTest, DecomposesPaths)
{
    // Component counts show that "/Volumes/<name>" counts as a volume root: "/Volumes/Data/x" has
    // 1 component and "/Volumes" has 0. The match is case-sensitive, so "/volumes/Data/x" has 3. A
    // trailing dot gives HasExtension with an empty extension, a leading dot alone is no
    // extension, and only the last dot counts.
    const struct {
        const char* path;
        const char* leaf;
        const char* branch;
        const char* extension;
        const char* leafWithoutExtension;
        bool hasExtension;
        bool hasBranch;
        int components;
        const char* root;
        const char* relative;
        bool isRelative;
    } cases[] = {
        {"", "", "", "", "", false, false, 0, "", "", true},
        {"/", "", "/", "", "", false, true, 0, "/", "", false},
        {"a", "a", "", "", "a", false, false, 1, "", "a", true},
        {"/a", "a", "/", "", "a", false, true, 1, "/", "a", false},
        {"a/b", "b", "a", "", "b", false, true, 2, "", "a/b", true},
        {"/a/b.c", "b.c", "/a", "c", "b", true, true, 2, "/", "a/b.c", false},
        {"/a/b/c", "c", "/a/b", "", "c", false, true, 3, "/", "a/b/c", false},
        {"name.", "name.", "", "", "name", true, false, 1, "", "name.", true},
        {".profile", ".profile", "", "", ".profile", false, false, 1, "", ".profile", true},
        {"a.tar.gz", "a.tar.gz", "", "gz", "a.tar", true, false, 1, "", "a.tar.gz", true},
        {"/Users/joe/file", "file", "/Users/joe", "", "file", false, true, 3, "/", "Users/joe/file", false},
        {"/Volumes/Data/x", "x", "/Volumes/Data", "", "x", false, true, 1, "/", "Volumes/Data/x", false},
        {"/Volumes", "Volumes", "/", "", "Volumes", false, true, 0, "/", "Volumes", false},
        {"/volumes/Data/x", "x", "/volumes/Data", "", "x", false, true, 3, "/", "volumes/Data/x", false},
    };
    // HasLeaf and HasRootPath are checked against whether the expected string is non-empty, so
    // they must agree with the getters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const GPathName path(c.path);
        EXPECT_EQ(S(path.GetLeaf()), c.leaf);
        EXPECT_EQ(path.HasLeaf(), *c.leaf != 0);
        EXPECT_EQ(S(path.GetBranch()), c.branch);
        // The Mach-O branch is expected to equal the portable branch for every row.
        EXPECT_EQ(S(path.GetMachOBranch()), c.branch);
        EXPECT_EQ(S(path.GetExtension()), c.extension);
        EXPECT_EQ(S(path.GetLeafWithoutExtension()), c.leafWithoutExtension);
        EXPECT_EQ(path.HasExtension(), c.hasExtension);
        EXPECT_EQ(path.HasBranch(), c.hasBranch);
        EXPECT_EQ(path.GetNumberOfComponents(), c.components);
        EXPECT_EQ(S(path.GetRootPath()), c.root);
        EXPECT_EQ(path.HasRootPath(), *c.root != 0);
        EXPECT_EQ(S(path.GetRelativePath()), c.relative);
        EXPECT_EQ(path.IsRelative(), c.isRelative);
        EXPECT_EQ(path.IsEmpty(), *c.path == 0);
    }
}

// The argument counts characters of "/ab/cd/ef", which has 9. A count of 7 takes "/ab/cd/" and
// drops the trailing "/". Zero or less than -1 gives "", -1 gives the whole path, and counts past
// the end are clamped.
TEST_F(PathNameTest, PartialPaths)
{
    const GPathName path("/ab/cd/ef");
    EXPECT_EQ(S(path.GetPartialPath(1)), "/");
    EXPECT_EQ(S(path.GetPartialPath(-1)), "/ab/cd/ef");
    EXPECT_EQ(S(path.GetPartialPath(0)), "");
    EXPECT_EQ(S(path.GetPartialPath(-5)), "");
    EXPECT_EQ(S(path.GetPartialPath(7)), "/ab/cd"); // the leaf start: its "/" goes
    EXPECT_EQ(S(path.GetPartialPath(100)), "/ab/cd/ef");
    EXPECT_EQ(S(GPathName("ab/cd").GetPartialPath(3)), "ab");
}

// ReplaceLeaf stores its argument unnormalised, so "y/" keeps its slash, yet counting still ends
// there and gives 1.
TEST_F(PathNameTest, CountingComponentsEndsOnATrailingSlash)
{
    // Trailing "/"s are normalised away.
    EXPECT_EQ(GPathName("a//").GetNumberOfComponents(), 1);
    EXPECT_EQ(GPathName("/a/b//").GetNumberOfComponents(), 2);
    // ReplaceLeaf may leave such a path too.
    GPathName path("x");
    path.ReplaceLeaf(GString("y/"));
    EXPECT_EQ(S(path), "y/");
    EXPECT_EQ(path.GetNumberOfComponents(), 1);
}

// Whole components are matched and case is ignored, so "/ab" does not start with "/a". An empty
// prefix matches only an empty path, and a relative path never starts with an absolute one.
TEST_F(PathNameTest, StartsWithWholeComponentsIgnoringCase)
{
    const struct {
        const char* path;
        const char* prefix;
        bool starts;
    } cases[] = {
        {"/a/b", "/a", true},
        {"/a/b", "/A", true},
        {"/a/b", "/", true},
        {"/a/b", "/a/b", true},
        {"/a/b", "/A/B", true},
        {"/ab", "/a", false},
        {"/a", "/a/b", false},
        {"/a/b", "", false},
        {"", "", true},
        {"a/b", "a", true},
        {"a/b", "/a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " <- " + c.prefix);
        EXPECT_EQ(GPathName(c.path).StartsWith(GPathName(c.prefix)), c.starts);
    }
}

// For example, "/a/b/c" from "/a/d": the shared part is "/a", one ".." leaves "d", then "b/c"
// follows, giving "../b/c". Paths equal except for case give "".
TEST_F(PathNameTest, RelativePathBetweenTwoPaths)
{
    const struct {
        const char* path;
        const char* base;
        const char* relative;
    } cases[] = {
        {"/a/b/c", "/a/d", "../b/c"},
        {"/a", "/a/b/c", "../.."},
        {"/a/b", "/A/B", ""},
        {"/Volumes/X/f", "/Users", "../Volumes/X/f"},
        {"/a/b", "/", "a/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " from " + c.base);
        EXPECT_EQ(S(GPathName(c.path).GetRelativePathFrom(GPathName(c.base))), c.relative);
    }
    // Both the path and the base must be absolute; an empty base counts as not absolute.
    EXPECT_EQ(ThrownID([] { GPathName("a/b").GetRelativePathFrom(GPathName("/a")); }),
        GPathName::cPathNotAbsoluteID);
    EXPECT_EQ(ThrownID([] { GPathName("/a/b").GetRelativePathFrom(GPathName("a")); }),
        GPathName::cPathNotAbsoluteID);
    EXPECT_EQ(
        ThrownID([] { GPathName("/a").GetRelativePathFrom(GPathName()); }), GPathName::cPathNotAbsoluteID);
}

// ---- Changing the path ----

TEST_F(PathNameTest, AppendsAndJoins)
{
    // Append keeps a doubled slash from the joined text but normalises the rest: "/a/b" plus
    // "../c" gives "/a/c".
    const struct {
        const char* left;
        const char* right;
        const char* joined;
    } cases[] = {
        {"a/", "b", "a/b"},
        {"a", "/b", "a//b"}, // Append keeps the double slash
        {"", "b/./c", "b/c"},
        {"/a", "", "/a"},
        {"/", "b", "/b"},
        {"/a/b", "../c", "/a/c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " + " + c.right);
        GPathName path(c.left);
        path.Append(GString(c.right));
        EXPECT_EQ(S(path), c.joined);
    }
    EXPECT_EQ(S(GPathName("/a") / GPathName("b/c")), "/a/b/c");
    GPathName left("/a");
    left /= GPathName("b");
    EXPECT_EQ(S(left), "/a/b");
}

// Both the compound and the plain operator must throw, and the left-hand path must keep its value.
TEST_F(PathNameTest, JoiningAnAbsolutePathIsRefused)
{
    GPathName left("/a/b");
    EXPECT_EQ(ThrownID([&] { left /= GPathName("/etc"); }), GPathName::cPathNotRelativeID);
    EXPECT_EQ(ThrownID([&] { (void)(left / GPathName("/etc")); }), GPathName::cPathNotRelativeID);
    EXPECT_EQ(S(left), "/a/b");
}

// A leaf of "./x/" on a path with no branch is stored as given. Where there is a branch, the
// result is normalised: "/a/b" with "../x" becomes "/a/../x" and then "/x".
TEST_F(PathNameTest, ReplacesLeafAndExtension)
{
    const struct {
        const char* path;
        const char* leaf;
        const char* result;
    } leaves[] = {
        {"/a/b", "x", "/a/x"},
        {"/b", "x", "/x"},
        {"b", "x", "x"},
        {"/", "x", "/x"},
        {"", "x", "x"},
        {"b", "./x/", "./x/"}, // left empty: stored as given
        {"/a/b", "../x", "/x"},
    };
    for (const auto& c : leaves) {
        SCOPED_TRACE(std::string(c.path) + " leaf " + c.leaf);
        GPathName path(c.path);
        path.ReplaceLeaf(GString(c.leaf));
        EXPECT_EQ(S(path), c.result);
    }

    // Only the last extension is replaced, and one is added where none exists. ".rc" counts as a
    // name without an extension, and the root and empty path are left alone.
    const struct {
        const char* path;
        const char* result;
    } extensions[] = {
        {"/a/b.txt", "/a/b.pdf"},
        {"/a/b", "/a/b.pdf"},
        {"/a/b.", "/a/b.pdf"},
        {"/a/.rc", "/a/.rc.pdf"},
        {"/a/x.tar.gz", "/a/x.tar.pdf"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& c : extensions) {
        SCOPED_TRACE(c.path);
        GPathName path(c.path);
        path.ReplaceExtension(GString("pdf"));
        EXPECT_EQ(S(path), c.result);
    }

    GPathName withExtension("/a/old.txt");
    withExtension.ReplaceLeafWithoutExtension(GString("new"));
    EXPECT_EQ(S(withExtension), "/a/new.txt");
    // The empty extension after "old." is dropped rather than kept as a bare dot.
    GPathName withoutExtension("/a/old.");
    withoutExtension.ReplaceLeafWithoutExtension(GString("new"));
    EXPECT_EQ(S(withoutExtension), "/a/new");
}

TEST_F(PathNameTest, MakesValidFileNames)
{
    // Each row lists exactly what its mask changes in the same name. Win32 replaces every listed
    // character, CFM alone replaces only ':', adding Mach-O or UNIX also replaces '/', and 0 or
    // Mach-O alone replace only '/'.
    const struct {
        int mask;
        const char* result;
    } cases[] = {
        {GPathName::cWin32Syntax, "a_b_c_d_e_f_g_h_i_j"},
        {GPathName::cWin32Syntax | GPathName::cCFMSyntax, "a_b_c_d_e_f_g_h_i_j"},
        {GPathName::cCFMSyntax, "a_b/c\\d*e?f\"g<h>i|j"},
        {GPathName::cCFMSyntax | GPathName::cMachOSyntax, "a_b_c\\d*e?f\"g<h>i|j"},
        {GPathName::cCFMSyntax | GPathName::cUNIXSyntax, "a_b_c\\d*e?f\"g<h>i|j"},
        {0, "a:b_c\\d*e?f\"g<h>i|j"},
        {GPathName::cMachOSyntax, "a:b_c\\d*e?f\"g<h>i|j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        GString name("a:b/c\\d*e?f\"g<h>i|j");
        GPathName::CreateValidFileName(name, c.mask, '_');
        EXPECT_EQ(S(name), c.result);
    }
}

// ---- Forms of the path ----

TEST_F(PathNameTest, Win32Form)
{
    const struct {
        const char* portable;
        const char* win32;
    } out[] = {
        {"/Users/joe", "\\Users\\joe"},
        {"", ""},
        {"a/b", "a\\b"},
    };
    for (const auto& c : out) {
        SCOPED_TRACE(c.portable);
        EXPECT_EQ(S(GPathName(c.portable).GetWin32PathString()), c.win32);
    }
    // A "\\?\" prefix is stripped. "\\?\UNC\" turns into a single leading slash, while a plain UNC
    // name keeps "//", and ".." is resolved.
    const struct {
        const char* win32;
        const char* portable;
    } in[] = {
        {"C:\\dir\\f.txt", "C:/dir/f.txt"},
        {"\\\\?\\C:\\dir", "C:/dir"},
        {"\\\\srv\\share", "//srv/share"},
        {"\\\\?\\UNC\\srv\\share", "/srv/share"},
        {"dir\\..\\f", "f"},
        {"", ""},
    };
    for (const auto& c : in) {
        SCOPED_TRACE(c.win32);
        GPathName path;
        path.SetWin32PathString(GString(c.win32));
        EXPECT_EQ(S(path), c.portable);
    }
}

TEST_F(PathNameTest, ClassicColonForm)
{
    // "/" maps to the start-up volume, and "/Volumes/X" maps to "X:". ':' and '/' swap inside
    // names, a relative path starts with ':', and each ".." adds a colon, so "../x" becomes "::x".
    // Each row must also convert back exactly.
    const struct {
        const char* portable;
        const char* cfm;
    } both[] = {
        {"/Users/joe/f.txt", "Macintosh HD:Users:joe:f.txt"},
        {"/", "Macintosh HD:"},
        {"/Volumes/Data/x/y", "Data:x:y"},
        {"/Volumes/Data", "Data:"},
        {"/Volumes/A:B/x", "A/B:x"}, // a volume name with "/" in it
        {"a/b", ":a:b"},
        {"f.txt", "f.txt"},
        {"../x", "::x"},
        {"..", "::"},
        {"a:b", "a/b"},
        {"/Users/a:b", "Macintosh HD:Users:a/b"},
        {"", ""},
    };
    for (const auto& c : both) {
        SCOPED_TRACE(c.portable);
        EXPECT_EQ(S(GPathName(c.portable).GetCFMPathString()), c.cfm);
        GPathName back;
        back.SetCFMPathString(U(c.cfm));
        EXPECT_EQ(S(back), c.portable);
    }
    // These inputs only go one way. ":a::b" steps into "a" and back out, leaving "b", and a
    // trailing colon is dropped.
    const struct {
        const char* cfm;
        const char* portable;
    } in[] = {
        {"Data:x", "/Volumes/Data/x"},
        {":a::b", "b"},
        {"Macintosh HD:Users:", "/Users"},
        {"Other/Disk:f", "/Volumes/Other:Disk/f"},
    };
    for (const auto& c : in) {
        SCOPED_TRACE(c.cfm);
        GPathName path;
        path.SetCFMPathString(U(c.cfm));
        EXPECT_EQ(S(path), c.portable);
    }
    // "/Volumes" is matched with its case; "/volumes/x" lies on the start-up volume.
    EXPECT_EQ(S(GPathName("/volumes/Data/x").GetCFMPathString()), "Macintosh HD:volumes:Data:x");
}

TEST_F(PathNameTest, StartUpVolumeNameIsASetting)
{
    // Changing the setting after the fixture's constructor takes effect for later conversions in
    // both directions.
    fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Boot Disk");
    EXPECT_EQ(S(GPathName("/Users/joe").GetCFMPathString()), "Boot Disk:Users:joe");
    EXPECT_EQ(S(GPathName("/Users/joe").GetDIPathString()), "/Boot Disk/Users/joe");
    GPathName path;
    path.SetCFMPathString(GString("Boot Disk:Users"));
    EXPECT_EQ(S(path), "/Users");
    // The old name is now just another volume.
    path.SetCFMPathString(GString("Macintosh HD:Users"));
    // Once the setting changes, the old name is no longer the start-up volume and is placed under
    // /Volumes.
    EXPECT_EQ(S(path), "/Volumes/Macintosh HD/Users");
}

TEST_F(PathNameTest, DeviceIndependentForm)
{
    // The volume name becomes the first component. A ':' inside a portable name is written as a
    // backslash-escaped '/', and the relative empty path and ".." gain a trailing "./" or "/".
    const struct {
        const char* portable;
        const char* di;
    } both[] = {
        {"/Users/me", "/Macintosh HD/Users/me"},
        {"/Users/a:b", "/Macintosh HD/Users/a\\/b"},
        {"/Volumes/Data/x", "/Data/x"},
        {"/Volumes/Data", "/Data"},
        {"/", "/Macintosh HD/"},
        {"a/b", "a/b"},
        {"", "./"},
        {"..", "../"},
    };
    for (const auto& c : both) {
        SCOPED_TRACE(c.portable);
        EXPECT_EQ(S(GPathName(c.portable).GetDIPathString()), c.di);
        GPathName back;
        back.SetDIPathString(GString(c.di));
        EXPECT_EQ(S(back), c.portable);
    }
    // URL schemes other than plain paths are refused with cURLNotSupportedID, and the path keeps
    // its value.
    for (const char* url : {"http://host/x", "ftp://host/x"}) {
        SCOPED_TRACE(url);
        GPathName path("/keep");
        EXPECT_EQ(ThrownID([&] { path.SetDIPathString(GString(url)); }), GPathName::cURLNotSupportedID);
        EXPECT_EQ(S(path), "/keep");
    }
}

TEST_F(PathNameTest, IdentityForms)
{
    const GPathName path(U("/Users/joe/a:b \xC3\xA9"));
    // The native, Mach-O and UNC getters return the portable string unchanged, including ':' and
    // non-ASCII text.
    for (const GString& form :
        {path.GetNativePathString(), path.GetMachOPathString(), path.GetUNCPathString()})
        EXPECT_EQ(S(form), "/Users/joe/a:b \xC3\xA9");
    GPathName set;
    set.SetNativePathString(GString("/x/./y"));
    EXPECT_EQ(S(set), "/x/y");
    set.SetMachOPathString(GString("/m/../n"));
    EXPECT_EQ(S(set), "/n");
    // The setters normalise, but a leading "//" survives for UNC.
    set.SetUNCPathString(GString("//srv/share/"));
    EXPECT_EQ(S(set), "//srv/share");
}

// The current folder for the relative cases, put back afterwards.
class PathNameURLTest : public PathNameTest {
protected:
    // Relative paths are expanded against the current folder, so the test moves into the sandbox
    // root and builds its expectations from it. If getcwd fails, the saved folder falls back to
    // "/".
    PathNameURLTest()
    {
        char buffer[PATH_MAX];
        fPrevious = ::getcwd(buffer, sizeof(buffer)) ? buffer : "/";
        // realpath resolves symbolic links, so fFolder matches the absolute folder the URL code
        // will report; the buffer it allocates is freed once copied.
        char* real = ::realpath(fSandbox.Root().c_str(), nullptr);
        fFolder = real;
        std::free(real);
        EXPECT_EQ(::chdir(fFolder.c_str()), 0);
    }
    // Restoring the folder keeps later tests from running inside a sandbox that is about to go.
    ~PathNameURLTest() override { EXPECT_EQ(::chdir(fPrevious.c_str()), 0); }

    std::string fPrevious;
    std::string fFolder;
};

TEST_F(PathNameURLTest, FileURLs)
{
    // Only spaces become %20 and "&" becomes "&amp;"; '%', '#', '?' and non-ASCII bytes pass
    // through untouched. A relative path is prefixed with the current folder, and the empty path
    // gives that folder with no trailing slash.
    const struct {
        const char* path;
        std::string url;
    } cases[] = {
        {"/Users/joe/my file&co.pdf", "file:///Users/joe/my%20file&amp;co.pdf"},
        {"/a b/c  d", "file:///a%20b/c%20%20d"},
        // Only spaces and "&" change: the receivers read this exact form.
        {"/100%/#1?x", "file:///100%/#1?x"},
        {"/caf\xC3\xA9", "file:///caf\xC3\xA9"},
        {"/", "file:///"},
        {"sub dir/f", "file://" + fFolder + "/sub%20dir/f"},
        {"", "file://" + fFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(S(GPathName(U(c.path)).GetURLPathString()), c.url);
    }
}

// ---- Equality and hashing ----

TEST_F(PathNameTest, EqualityAndHashIgnoreCase)
{
    const GPathName a("/Users/Joe");
    const GPathName b("/users/joe");
    // Comparing ignores case, and the hashes must agree too, or GDict lookups by a case variant
    // would miss.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_EQ(a.GetHash(), b.GetHash());
    EXPECT_TRUE(a != GPathName("/Users/Joey"));
    // Normalised before comparing.
    EXPECT_TRUE(GPathName("/USERS/./joe/") == a);

    GDict<GPathName, int> dict;
    dict.Put(a, 7);
    // The lookup key differs only in case from the stored one.
    const int* found = dict.GetPtr(GPathName("/USERS/JOE"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, 7);
    // A longer path under the stored one is a different key.
    EXPECT_EQ(dict.GetPtr(GPathName("/Users/Joe/x")), nullptr);
}

// Every upper-case letter of Unicode with a one-character lower-case form,
// in the C locale the process runs in: the path names meet and hash alike.
TEST_F(PathNameTest, EqualityAndHashIgnoreCaseInEveryScript)
{
    // With LC_CTYPE fixed to C, a pass cannot come from a locale's case tables, only from
    // GPathName's own folding.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    const std::vector<testsupport::UnicodeCaseEntry> entries = testsupport::ReadUnicodeCaseEntries();
    // The message names the data file, so a missing or short file is easy to spot.
    ASSERT_GT(entries.size(), 2000u) << testsupport::UnicodeDataPath();
    auto pathOf = [](const std::u16string& leaf) {
        const std::u16string text = u"/Folder/" + leaf;
        return GPathName(GString(reinterpret_cast<const unsigned char*>(text.data()),
            static_cast<int>(text.size() * 2), GUnicodeEncoding::GetInstance()));
    };
    int pairs = 0;
    for (const testsupport::UnicodeCaseEntry& e : entries) {
        // Letters whose lower-case form is themselves have no pair to test.
        if (e.lower == e.codePoint)
            continue;
        ++pairs;
        // Each side also flips an ASCII letter, so both folds are exercised in one name.
        const GPathName upper = pathOf(testsupport::UnitsOf(e.codePoint) + u"x");
        const GPathName lower = pathOf(testsupport::UnitsOf(e.lower) + u"X");
        EXPECT_TRUE(upper == lower) << std::hex << e.codePoint;
        EXPECT_EQ(upper.GetHash(), lower.GetHash()) << std::hex << e.codePoint;
    }
    // The count guards against a data file that parses but yields few pairs.
    EXPECT_GT(pairs, 1000);
    // Named ones, and letters that differ beyond their case.
    EXPECT_TRUE(GPathName(U("/\xC3\x89T\xC3\x89/\xD0\x9C\xD0\x98\xD0\xA0"))
        == GPathName(U("/\xC3\xA9t\xC3\xA9/\xD0\xBC\xD0\xB8\xD1\x80")));
    // Four-byte UTF-8 letters, outside the 16-bit range, must fold too.
    EXPECT_TRUE(GPathName(U("/\xF0\x90\x90\x80")) == GPathName(U("/\xF0\x90\x90\xA8")));
    // Letters that differ beyond their case must stay unequal.
    EXPECT_FALSE(GPathName(U("/\xC3\xA9")) == GPathName(U("/e")));
    EXPECT_FALSE(GPathName(U("/\xD0\x98")) == GPathName(U("/\xD0\x99")));
}

TEST_F(PathNameTest, CopiesAndClear)
{
    GPathName path("/a/b");
    // Copies are independent values: changing the original leaves the copy as it was.
    GPathName copy(path);
    path.Append(GString("c"));
    EXPECT_EQ(S(copy), "/a/b");
    copy = path;
    EXPECT_EQ(S(copy), "/a/b/c");
    copy.Clear();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_TRUE(GPathName::cEmptyPathName.IsEmpty());
    // The result for "ab:c:d" is 2, the position of the first ':', and -1 for text with none.
    EXPECT_EQ(path.CheckCrossPlatformString(GString("ab:c:d")), 2);
    EXPECT_EQ(path.CheckCrossPlatformString(GString("abc")), -1);
}

// ---- Names from outside ----

TEST_F(PathNameTest, SafeNamesRejectEveryWayOut)
{
    // Each of these must fail IsSafeName, and AppendSafeName must throw cInvalidPathID without
    // touching the base.
    const struct {
        const char* name;
        GString text;
    } hostile[] = {
        {"empty", GString()},
        {".", GString(".")},
        {"..", GString("..")},
        {"../x", GString("../x")},
        {"a/../../b", GString("a/../../b")},
        {"/abs", GString("/abs")},
        {"/", GString("/")},
        {"a/b", GString("a/b")},
        {"a/", GString("a/")},
        {"NUL inside", Units({u'a', 0, u'b'})},
        {"lone surrogate", Units({u'a', 0xD800})},
        {"not ASCII in ASCII", GString("caf\xE9")},
    };
    for (const auto& c : hostile) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(GPathName::IsSafeName(c.text));
        GPathName base("/base/folder");
        EXPECT_EQ(ThrownID([&] { base.AppendSafeName(c.text); }), GPathName::cInvalidPathID);
        EXPECT_EQ(S(base), "/base/folder");
    }
    // Only '/' and a whole "." or ".." count as path syntax here; dots inside a name, ':', spaces
    // and backslashes are plain characters. Each appended name must become the leaf and stay under
    // the base.
    for (const char* name :
        {"file.txt", "...", "..x", ".profile", "a:b", "with space", "a\\..\\b", "caf\xC3\xA9"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(GPathName::IsSafeName(U(name)));
        GPathName base("/base/folder");
        base.AppendSafeName(U(name));
        EXPECT_TRUE(base.StartsWith(GPathName("/base/folder")));
        EXPECT_EQ(S(base.GetLeaf()), name);
    }
}

TEST_F(PathNameTest, SafeRelativePaths)
{
    // A safe relative path has no leading or trailing '/', no empty components and no "." or ".."
    // component. Any of these makes the append throw and leave the base as it was.
    for (const char* bad : {"", "/a", "a/", "a//b", "a/./b", "a/../b", "..", "a/..", "./a"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(GPathName::IsSafeRelativePath(GString(bad)));
        GPathName base("/base");
        EXPECT_EQ(ThrownID([&] { base.AppendSafeRelativePath(GString(bad)); }), GPathName::cInvalidPathID);
        EXPECT_EQ(S(base), "/base");
    }
    GPathName base("/base");
    base.AppendSafeRelativePath(GString("dir/sub/file.txt"));
    EXPECT_EQ(S(base), "/base/dir/sub/file.txt");
    // The accepted path must stay under the base, unlike the plain join shown next.
    EXPECT_TRUE(base.StartsWith(GPathName("/base")));
    // What the plain join allows, and why names from outside need the check.
    EXPECT_EQ(S(GPathName("/base") / GPathName("../../etc")), "/../etc");
}

} // namespace
