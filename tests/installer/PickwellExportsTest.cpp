// The display names and the folder scan that Pickwell exports.
#include "PickwellExports.h"

#include "BundleFixtures.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::AppBundle;
using testsupport::MakeAppBundle;
using testsupport::MakeFolders;

// The names already in use, in order, and the display name getDisplayName should give for them.
struct DisplayNameCase {
    std::vector<std::string> inUse;
    std::string expected;
};

TEST(PickwellDisplayName, IsUniqueAgainstTheNamesInUseIgnoringCase)
{
    // The list is scanned once, and a clash makes the candidate the base name with one past the
    // index of the clashing entry, checked against the entries after it. For the last case,
    // "InDesign CC 2023" clashes at index 0, giving "(1)"; "(1)" then clashes at index 2, giving
    // "(3)".
    const DisplayNameCase cases[] = {
        {{}, "InDesign CC 2023"},
        {{"InDesign CC 2023"}, "InDesign CC 2023 (1)"},
        {{"InDesign CC 2023", "InDesign CC 2023 (1)"}, "InDesign CC 2023 (2)"},
        {{"indesign cc 2023"}, "InDesign CC 2023 (1)"},
        {{"Other"}, "InDesign CC 2023"},
        // One pass: the number is that of the entry where the clash was found.
        {{"Other", "InDesign CC 2023"}, "InDesign CC 2023 (2)"},
        {{"InDesign CC 2023", "Other", "InDesign CC 2023 (1)"}, "InDesign CC 2023 (3)"},
    };
    for (const DisplayNameCase& c : cases) {
        // The names are joined in brackets so that a failure message also shows an empty list or
        // an empty name.
        std::string names;
        for (const std::string& name : c.inUse)
            names += "[" + name + "]";
        EXPECT_EQ(getDisplayName(c.inUse), c.expected) << names;
    }
}

class PickwellScan : public testsupport::SandboxTest {
protected:
    std::string Applications() const { return fSandbox.Path("Disk/Applications"); }
};

struct VersionCase {
    // std::nullopt leaves the version out of the bundle's information.
    std::optional<std::string> version;
    bool accepted;
};

TEST_F(PickwellScan, AcceptsOnlyTheSupportedMajorVersion)
{
    // A version is accepted only when its leading whole number, divided by 1000, is 18: "18500.12"
    // gives 18, while "17999" gives 17 and "18.0" gives 0. Leading blanks are passed over, but a
    // sign or no digits at all is refused.
    const VersionCase cases[] = {
        {"18000", true},
        {"18999", true},
        {"18500.12", true},
        {" 18001", true},
        {"17999", false},
        {"19000", false},
        {"18.0", false},
        {"", false},
        {"abc", false},
        {"-18000", false},
        {std::nullopt, false},
    };
    for (const VersionCase& c : cases) {
        // Each case starts from an empty folder, so a bundle made by an earlier case is never
        // counted.
        testsupport::RemoveTree(Applications());
        MakeFolders(Applications());
        AppBundle app;
        app.version = c.version;
        MakeAppBundle(Applications() + "/Adobe InDesign 2023.app", app);
        std::vector<std::string> names;
        // The result holds the folder containing the accepted .app, here Applications() itself,
        // and the bundle's display name is appended to names.
        const std::vector<std::string> found = getBundles(Applications(), names, cRecursiveDirDepth);
        const std::string label = c.version ? "version '" + *c.version + "'" : "no version";
        if (c.accepted) {
            EXPECT_EQ(found, std::vector<std::string> {Applications()}) << label;
            EXPECT_EQ(names, std::vector<std::string> {"InDesign CC 2023"}) << label;
        } else {
            EXPECT_TRUE(found.empty()) << label;
            EXPECT_TRUE(names.empty()) << label;
        }
    }
}

TEST_F(PickwellScan, NeedsTheHostIdentifierInAnyCaseAndAnApplication)
{
    // Each bundle differs from the default AppBundle in one property and lies in its own folder,
    // so each folder can be scanned alone.
    AppBundle upperCase;
    upperCase.identifier = "COM.ADOBE.INDESIGN";
    MakeAppBundle(Applications() + "/A/A.app", upperCase);
    AppBundle other;
    other.identifier = "com.adobe.InDesignServer";
    MakeAppBundle(Applications() + "/B/B.app", other);
    AppBundle plugIn;
    plugIn.packageType = "BNDL";
    MakeAppBundle(Applications() + "/C/C.app", plugIn);
    AppBundle untyped;
    untyped.packageType.reset();
    MakeAppBundle(Applications() + "/D/D.app", untyped);
    // PkgInfo says 'APPL' where the information says nothing.
    AppBundle typedByFile;
    typedByFile.packageType.reset();
    MakeAppBundle(Applications() + "/E/E.app", typedByFile);
    testsupport::WriteFile(Applications() + "/E/E.app/Contents/PkgInfo", "APPLIDSN");

    std::vector<std::string> names;
    // names is shared across the five scans, so the second accepted bundle, E, is given "(1)".
    for (const char* folder : {"A", "B", "C", "D", "E"}) {
        const std::string path = Applications() + "/" + folder;
        // Depth 0 looks only at the given folder's own entries.
        const std::vector<std::string> found = getBundles(path, names, 0);
        const bool expected = std::string(folder) == "A" || std::string(folder) == "E";
        EXPECT_EQ(found, expected ? std::vector<std::string> {path} : std::vector<std::string> {}) << folder;
    }
    EXPECT_EQ(names, (std::vector<std::string> {"InDesign CC 2023", "InDesign CC 2023 (1)"}));
}

TEST_F(PickwellScan, LooksOneLevelIntoFoldersNamingTheHost)
{
    // The first holds another major version, the second the supported one.
    AppBundle older;
    older.version = "17000";
    MakeAppBundle(Applications() + "/Adobe InDesign 2022/Adobe InDesign 2022.app", older);
    MakeAppBundle(Applications() + "/Adobe InDesign 2023/Adobe InDesign 2023.app");
    // A folder whose name does not name the host is not looked into,
    MakeAppBundle(Applications() + "/Adobe Suite/Adobe InDesign 2023.app");
    // nor is a second level.
    MakeAppBundle(Applications() + "/InDesign Extras/Nested/Adobe InDesign 2023.app");
    // Plain files are no bundles.
    testsupport::WriteFile(Applications() + "/InDesign Notes.txt", "notes");

    // One name is already in use, so the single bundle found is named "(1)".
    std::vector<std::string> names {"InDesign CC 2023"};
    const std::vector<std::string> found = getBundles(Applications(), names, cRecursiveDirDepth);
    EXPECT_EQ(found, std::vector<std::string> {Applications() + "/Adobe InDesign 2023"});
    EXPECT_EQ(names, (std::vector<std::string> {"InDesign CC 2023", "InDesign CC 2023 (1)"}));

    names.clear();
    // At depth 0 nothing is found, because every bundle here lies inside a subfolder.
    EXPECT_TRUE(getBundles(Applications(), names, 0).empty());
}

TEST_F(PickwellScan, TheWholePathDecidesAndTheDepthHoldsForSiblings)
{
    // The word may lie anywhere in the path: here in the scanned folder itself.
    const std::string root = fSandbox.Path("InDesign Disk/Applications");
    MakeAppBundle(root + "/One/One.app");
    MakeAppBundle(root + "/Two/Two.app");
    std::vector<std::string> names;
    // The scanned root holds the folder word, so at depth 1 both subfolders are entered even
    // though their own names lack it.
    EXPECT_EQ(getBundles(root, names, 1), (std::vector<std::string> {root + "/One", root + "/Two"}));
}

TEST_F(PickwellScan, DamagedInformationMakesAPlainFolder)
{
    const std::string app = MakeAppBundle(Applications() + "/Adobe InDesign 2023/Adobe InDesign 2023.app");
    const std::string entries = "<key>CFBundleIdentifier</key><string>com.adobe.InDesign</string>"
                                "<key>CFBundleVersion</key><string>18000</string>"
                                "<key>CFBundlePackageType</key><string>APPL</string>";
    // Each text is a damaged form of the same good entries, so only the damage keeps the bundle
    // from being accepted.
    const std::string damaged[] = {
        // Cut short.
        "<plist version=\"1.0\"><dict>" + entries + "</di",
        "<plist version=\"1.0\"><dict>" + entries.substr(0, entries.size() - 5),
        // A key without its value.
        "<plist version=\"1.0\"><dict><key>Lonely</key>" + entries + "</dict></plist>",
        // Closing tags that do not match, or a list that is no dictionary.
        "<plist version=\"1.0\"><dict>" + entries + "</array></plist>",
        "<plist version=\"1.0\"><dict><key>A</key><string>x</key>" + entries + "</dict></plist>",
        "<plist version=\"1.0\"><array>" + entries + "</array></plist>",
        // Binary in name only.
        "bplist00<plist version=\"1.0\"><dict>" + entries + "</dict></plist>",
        "",
    };
    for (const std::string& text : damaged) {
        testsupport::WriteFile(app + "/Contents/Info.plist", text);
        std::vector<std::string> names;
        // Even at depth 3, which reaches the bundle, damaged information gives no result and no
        // name.
        EXPECT_TRUE(getBundles(Applications(), names, 3).empty()) << text;
    }
}

TEST_F(PickwellScan, ReadsEntitiesInTheInformation)
{
    const std::string app = MakeAppBundle(Applications() + "/Adobe InDesign 2023.app");
    // The character references decode to "InDesign" and "APPL", the CDATA section holds the
    // version, and the comment and the array value are passed over.
    testsupport::WriteFile(app + "/Contents/Info.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\"><dict>\n"
        "<!-- a comment -->\n"
        "<key>CFBundleIdentifier</key><string>com.adobe.&#73;nDesign</string>\n"
        "<key>CFBundleVersion</key><string><![CDATA[18042]]></string>\n"
        "<key>CFBundlePackageType</key><string>&#x41;PPL</string>\n"
        "<key>CFBundleGetInfoString</key><string>A &amp; B &lt;C&gt;</string>\n"
        "<key>LSMinimumSystemVersion</key><array><string>x</string></array>\n"
        "</dict></plist>\n");
    std::vector<std::string> names;
    // Depth 0 is enough, because the .app lies directly in Applications().
    EXPECT_EQ(getBundles(Applications(), names, 0), std::vector<std::string> {Applications()});
}

TEST_F(PickwellScan, ReadsBinaryInformation)
{
    // As a real installation keeps it, written by another program.
    ASSERT_FALSE(testsupport::MakeBinaryAppBundle(Applications() + "/Adobe InDesign 2023/Adobe InDesign 2023.app")
                     .empty());
    // The older bundle lies in a folder naming the host and is reached, but its version 17000
    // gives 17 and is refused, so only the 2023 folder is returned.
    AppBundle older;
    older.version = "17000";
    ASSERT_FALSE(testsupport::MakeBinaryAppBundle(Applications() + "/InDesign 2022/Adobe InDesign 2022.app", older)
                     .empty());
    std::vector<std::string> names;
    EXPECT_EQ(getBundles(Applications(), names, cRecursiveDirDepth),
        std::vector<std::string> {Applications() + "/Adobe InDesign 2023"});
}

} // namespace
