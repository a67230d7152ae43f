/*
 * Tests that a GPPJobInfo record written by ToGString is CR-separated text framed by #BEGINDICT
 * and #ENDDICT, holding quoted key/value pairs, and that the text constructor reads each field
 * back, even after a UTF-8 byte round trip. It also checks how special characters are escaped and
 * which inputs IsValid accepts. Records are built through the fixture's Job helper. Bytes turns
 * the text into UTF-8 bytes and SplitCR breaks those bytes into lines. SetUp initializes the
 * framework core layer and TearDown finalizes it around every test.
 */
#include "GPPJobInfo.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GUTF8Encoding.h"
#include "Sandbox.h"
#include "TextProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using testsupport::Utf8;

// Copies the UTF-8 encoding into a std::string, so expectations such as "Ü" are compared as
// encoded bytes rather than as GString characters.
std::string Bytes(const GString& text)
{
    const GBuffer bytes = text.GetBuffer(GUTF8Encoding::GetInstance());
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

// Splits only on '\r' and keeps the piece after the last one, so "a\rb\r" gives {"a", "b", ""};
// any '\n' stays inside a piece.
std::vector<std::string> SplitCR(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t cr; (cr = text.find('\r', start)) != std::string::npos; start = cr + 1)
        lines.push_back(text.substr(start, cr - start));
    lines.push_back(text.substr(start));
    return lines;
}

class JobInfoTest : public testsupport::SandboxTest {
protected:
    // The core layer must be up before any GPPJobInfo is built; a failed start stops the test
    // here.
    void SetUp() override { ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize()); }
    void TearDown() override { GBasicFrameworkCoreLayer::Finalize(); }

    // Printer name and port are fixed, so tests vary only user, path, copy count and printer ID;
    // copies default to 1 and the printer ID to empty.
    static GPPJobInfo Job(const std::string& user, const std::string& path, int copies = 1,
        const std::string& printerID = "")
    {
        return GPPJobInfo(Utf8(user), GPathName(Utf8(path)), Utf8("Proof Desk"), Utf8("10987"), copies,
            Utf8(printerID));
    }
};

TEST_F(JobInfoTest, TheRecordTextIsEightCRLinesOfQuotedPairs)
{
    GString text;
    Job("anna", "/Users/anna/Out/Report Ü.pdf").ToGString(text);
    const std::string bytes = Bytes(text);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\r');
    EXPECT_EQ(bytes.find('\n'), std::string::npos);

    std::vector<std::string> lines = SplitCR(bytes);
    // Begin marker, six pairs and end marker make eight lines, plus the empty piece after the
    // final CR gives nine.
    ASSERT_EQ(lines.size(), 9u); // the text ends with a line end
    EXPECT_EQ(lines.back(), "");
    lines.pop_back();
    EXPECT_EQ(lines.front(), "#BEGINDICT");
    EXPECT_EQ(lines.back(), "#ENDDICT");
    // The order of the pairs follows the dictionary; readers take any order.
    std::vector<std::string> pairs(lines.begin() + 1, lines.end() - 1);
    std::sort(pairs.begin(), pairs.end());
    // Listed in sorted byte order; PrinterID is written with an empty quoted value even when none
    // was given.
    const std::vector<std::string> expected = {
        "\"CopyCount\" \"1\"",
        "\"JobPath\" \"/Users/anna/Out/Report Ü.pdf\"",
        "\"PortName\" \"10987\"",
        "\"PrinterID\" \"\"",
        "\"PrinterName\" \"Proof Desk\"",
        "\"UserName\" \"anna\"",
    };
    EXPECT_EQ(pairs, expected);
}

TEST_F(JobInfoTest, ARecordReadsBackFromItsText)
{
    GString text;
    Job("anna", "/Users/anna/Out/Report.pdf", 3, "P-7").ToGString(text);
    const GPPJobInfo read(text);
    EXPECT_EQ(read.GetUserName(), Utf8("anna"));
    EXPECT_EQ(read.GetJobPath().GetNativePathString(), Utf8("/Users/anna/Out/Report.pdf"));
    EXPECT_EQ(read.GetPrinterName(), Utf8("Proof Desk"));
    EXPECT_EQ(read.GetPortName(), Utf8("10987"));
    EXPECT_EQ(read.GetCopyCount(), 3);
    EXPECT_EQ(read.GetPrinterID(), Utf8("P-7"));
    EXPECT_TRUE(read.IsValid());

    // Arriving as message 145 does: UTF-8 bytes.
    const GPPJobInfo received(GString(text.GetBuffer(GUTF8Encoding::GetInstance()), GUTF8Encoding::GetInstance()));
    EXPECT_EQ(received.GetJobPath().GetNativePathString(), Utf8("/Users/anna/Out/Report.pdf"));
    EXPECT_TRUE(received.IsValid());
}

TEST_F(JobInfoTest, SpecialCharactersAreEscapedOnOneLineAndComeBack)
{
    struct Case {
        const char* user;
        const char* written;
        const char* readBack;
    };
    // Quote, backslash and tab come back exactly. Each line end (\n, \r\n, \n\r or a lone \r) is
    // written as the single escape \n, which reads back as \r.
    const Case cases[] = {
        {"a\"b", "\"a\\\"b\"", "a\"b"},
        {"a\\b", "\"a\\\\b\"", "a\\b"},
        {"a\tb", "\"a\\tb\"", "a\tb"},
        {"a\nb", "\"a\\nb\"", "a\rb"},
        {"a\r\nb", "\"a\\nb\"", "a\rb"},
        {"a\n\rb", "\"a\\nb\"", "a\rb"},
        {"a\rb", "\"a\\nb\"", "a\rb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        GString text;
        Job(c.user, "/tmp/x.pdf").ToGString(text);
        const std::vector<std::string> lines = SplitCR(Bytes(text));
        // Nine pieces prove that no raw CR from the escaped value reached the text.
        EXPECT_EQ(lines.size(), 9u);
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("\"UserName\" ") + c.written), lines.end());
        EXPECT_EQ(Bytes(GPPJobInfo(text).GetUserName()), c.readBack);
    }
}

TEST_F(JobInfoTest, ValidityNeedsTheFourTextsAndACopy)
{
    struct Case {
        const char* text;
        int copies;
        bool valid;
    };
    const std::string head = "#BEGINDICT\r\"UserName\" \"u\"\r\"JobPath\" \"/p.pdf\"\r\"PrinterName\" \"n\"\r"
                             "\"PortName\" \"1\"\r";
    const std::string withID = "\"PrinterID\" \"id\"\r";
    const std::string tail = "#ENDDICT\r";
    // The label in each Case only names the trace. A missing or non-numeric CopyCount reads as 0,
    // "12ab" takes its leading 12, and a text with no end marker still yields its pairs. The
    // 30-character cut ends inside the JobPath key, so a user is read but no path.
    const std::vector<std::pair<std::string, Case>> cases = {
        {head + "\"CopyCount\" \"2\"\r" + withID + tail, {"whole", 2, true}},
        {head + "\"CopyCount\" \"1\"\r" + tail, {"no printer ID", 1, true}},
        {head + withID + tail, {"no copy count", 0, false}},
        {head + "\"CopyCount\" \"0\"\r" + tail, {"no copies", 0, false}},
        {head + "\"CopyCount\" \"-3\"\r" + tail, {"negative copies", -3, false}},
        {head + "\"CopyCount\" \"abc\"\r" + tail, {"copies not a number", 0, false}},
        {head + "\"CopyCount\" \"12ab\"\r" + tail, {"leading digits", 12, true}},
        {"#BEGINDICT\r\"JobPath\" \"/p.pdf\"\r\"PrinterName\" \"n\"\r\"PortName\" \"1\"\r\"CopyCount\" \"1\"\r"
                + tail,
            {"no user", 1, false}},
        {head + "\"CopyCount\" \"1\"", {"cut before the end marker", 1, true}},
        {head.substr(0, 30), {"cut inside a pair", 0, false}},
        {"", {"empty", 0, false}},
        {"garbage \"\\\r\r\"#ENDDICT", {"garbage", 0, false}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.second.text);
        const GPPJobInfo job(Utf8(entry.first));
        EXPECT_EQ(job.GetCopyCount(), entry.second.copies);
        EXPECT_EQ(job.IsValid(), entry.second.valid);
    }
    // Built records are checked too: an empty user, an empty path or zero copies each make the
    // record invalid.
    EXPECT_FALSE(Job("", "/p.pdf").IsValid());
    EXPECT_FALSE(Job("u", "").IsValid());
    EXPECT_FALSE(Job("u", "/p.pdf", 0).IsValid());
    EXPECT_TRUE(Job("u", "/p.pdf", 1).IsValid());
}

} // namespace
