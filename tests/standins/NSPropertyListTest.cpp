// Property lists beyond what libplist may build are malformed, and refused
// before it reads them: nesting deeper than its recursion and the recursive
// freeing of its tree allow, shared objects it would build again for every
// reference, a reference cycle, and XML keys that share one hash. Lists
// just inside each bound are read. The lists are made by python3.
#include "PythonPlists.h"
#include "Sandbox.h"

#include <Foundation/NSPropertyList.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Status = NSPropertyListReadStatus;

const std::map<std::string, std::string> cInstallation {{"CFBundleExecutable", "App"},
    {"CFBundleIdentifier", "com.adobe.InDesign"}, {"CFBundleVersion", "18000"},
    {"CFBundlePackageType", "APPL"}};
const char cPythonRead[]
    = "read CFBundleExecutable CFBundleIdentifier CFBundlePackageType CFBundleVersion LSExtra";

TEST(NSPropertyListBoundsTest, ListsBeyondWhatTheReaderMayBuildAreMalformed)
{
    const struct {
        const char* shape;
        long count;
        Status status;
    } cases[] = {
        // Nesting, the top dictionary counted.
        {"nested-arrays", 512, Status::Read},
        {"nested-arrays", 513, Status::Malformed},
        {"nested-dicts", 512, Status::Read},
        {"nested-dicts", 513, Status::Malformed},
        {"xml-nested-arrays", 512, Status::Read},
        {"xml-nested-arrays", 513, Status::Malformed},
        {"xml-nested-dicts", 512, Status::Read},
        {"xml-nested-dicts", 513, Status::Malformed},
        // libplist's binary reader recursed until the stack ran out; its
        // XML reader does not, but the tree is freed recursively, also
        // when the list turns out unfinished.
        {"nested-arrays", 100000, Status::Malformed},
        {"nested-dicts", 100000, Status::Malformed},
        {"xml-nested-arrays", 100000, Status::Malformed},
        {"xml-nested-arrays", 270000, Status::Malformed},
        {"xml-nested-dicts", 100000, Status::Malformed},
        {"xml-unclosed-arrays", 500000, Status::Malformed},
        {"xml-unclosed-dicts", 230000, Status::Malformed},
        // Shared objects: 2^25 objects from 24 levels of a few hundred bytes.
        {"shared-arrays", 24, Status::Malformed},
        {"shared-dicts", 24, Status::Malformed},
        {"shared-arrays", 14, Status::Read},
        {"objects", 1L << 16, Status::Read},
        {"objects", (1L << 16) + 1, Status::Malformed},
        {"text-bytes", 1L << 24, Status::Read},
        {"text-bytes", (1L << 24) + 1, Status::Malformed},
        // A text of 64 KiB referred to 60,000 times: 3.9 GB of copies.
        {"text-bytes", 60000L * 65536 + 107, Status::Malformed},
        {"cycle-array", 0, Status::Malformed},
        {"cycle-dict", 0, Status::Malformed},
        // 70,000 keys of one hash kept libplist's XML reader busy for a minute.
        {"colliding-keys", 4096, Status::Read},
        {"colliding-keys", 4097, Status::Malformed},
        {"colliding-keys", 70000, Status::Malformed},
    };
    testsupport::Sandbox sandbox;
    std::vector<testsupport::PythonPlist> lists;
    std::vector<std::string> readPaths;
    for (const auto& c : cases) {
        lists.push_back({sandbox.Path("Info " + std::to_string(lists.size()) + ".plist"), c.shape, c.count});
        if (c.status == Status::Read)
            readPaths.push_back(lists.back().fPath);
    }
    std::string output;
    ASSERT_TRUE(testsupport::WritePythonPlists(lists, output)) << output;
    // Those within the bounds are lists another reader reads whole.
    EXPECT_EQ(
        testsupport::PythonPlistViews(readPaths), std::vector<std::string>(readPaths.size(), cPythonRead));
    for (size_t index = 0; index < lists.size(); ++index) {
        const auto& c = cases[index];
        SCOPED_TRACE(std::string(c.shape) + " " + std::to_string(c.count));
        std::map<std::string, std::string> values = {{"stale", "x"}};
        EXPECT_EQ(
            NSPropertyListReadTopLevelStrings(testsupport::ReadFile(lists[index].fPath), values), c.status);
        const std::map<std::string, std::string> none;
        EXPECT_EQ(values, c.status == Status::Read ? cInstallation : none);
    }
}

// The check before libplist reads an XML list follows libplist's own way
// through markup: where libplist passes over quoted text, and where it does
// not (comments, texts), a deep list hidden from a reader that went its
// own way is still seen and refused. Had it been handed to libplist, the
// tree of 300,000 arrays would have been freed past the end of the stack.
// The same markup around a list of ordinary depth is read, but for a '>'
// in quotes within markup: libplist passes over it, other XML readers end
// the markup there, and no property list needs one.
TEST(NSPropertyListBoundsTest, MarkupCannotHideNestingFromTheCheck)
{
    const std::string deep = [] {
        std::string arrays;
        for (int level = 0; level < 300000; ++level)
            arrays += "<array>";
        return arrays;
    }();
    const std::string shallow = "<array><array><string>x</string></array></array>";
    const std::string entry = "<key>A</key><string>1</string>";
    using Values = std::map<std::string, std::string>;
    const struct {
        const char* label;
        std::string before;
        std::string after;
        Status status;
        Values values;
    } cases[] = {
        // libplist ends an instruction at a "?>" outside quotes only ...
        {"quoted end of an instruction",
            "<?xml version=\"1.0\" x=\"?>\" <!-- ?><plist><dict>" + entry + "<key>L</key>",
            "</dict></plist> -->", Status::Malformed, {}},
        // ... and a document type's own declarations at a "]>" outside quotes.
        {"quoted end of a document type",
            "<!DOCTYPE plist [ \"]>\" <!-- ]><plist><dict>" + entry + "<key>L</key>", "</dict></plist> -->",
            Status::Malformed, {}},
        // Quotes mean nothing in a comment ...
        {"quote in a comment", "<plist><dict>" + entry + "<!-- \" --><key>L</key>",
            "<!-- \" --></dict></plist>", Status::Read, {{"A", "1"}}},
        // ... nor in a text.
        {"quote in a text", "<plist><dict><key>A</key><string>\"</string><key>L</key>",
            "<key>B</key><string>\"</string></dict></plist>", Status::Read, {{"A", "\""}, {"B", "\""}}},
        // A closing tag inside character data or a comment of a text does
        // not end the text.
        {"closing tag in character data",
            "<plist><dict><key>A</key><string><![CDATA[</string><!--]]></string><key>L</key>",
            "<!-- --></dict></plist>", Status::Read, {{"A", "</string><!--"}}},
        {"closing tag in a comment of a text",
            "<plist><dict><key>A</key><string>1<!-- </string><!-- -->2</string><key>L</key>",
            "<!-- --></dict></plist>", Status::Read, {{"A", "12"}}},
        // An element ends empty only with "/>" at its very end.
        {"slash in a quoted value", "<plist version=\"/\"><dict>" + entry + "<key>L</key><array x=\"/\">",
            "</array></dict></plist>", Status::Read, {{"A", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Values values;
        EXPECT_EQ(NSPropertyListReadTopLevelStrings(c.before + deep + c.after, values), Status::Malformed);
        EXPECT_EQ(NSPropertyListReadTopLevelStrings(c.before + shallow + c.after, values), c.status);
        EXPECT_EQ(values, c.values);
    }
}

} // namespace
