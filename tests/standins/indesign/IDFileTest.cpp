// Host file references: classic colon paths map to the POSIX paths of the
// platform's volumes, with the start-up volume named by the platform's
// setting, and back.
#include "IDFile.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The length is passed and UTF-8 is named explicitly, so the non-ASCII bytes of the test paths
// keep their meaning; plain ASCII paths use PMString(const char*).
PMString UTF8(const std::string& text)
{
    return PMString(text.data(), static_cast<int32>(text.size()), PMString::kEncodingUTF8);
}

class IDFileTest : public testsupport::SandboxTest {
protected:
    // Each test starts with "Macintosh HD" as the start-up volume.
    IDFileTest() { fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Macintosh HD"); }
};

TEST_F(IDFileTest, ClassicPathsMapToPOSIXPathsAndBack)
{
    struct Case {
        const char* name;
        std::string classic;
        std::string posix;
        std::string classicBack;
    };
    // The first classic name is the volume. The start-up volume maps to "/" and any other volume
    // to /Volumes/<name>. A "/" inside a classic name becomes ":" in POSIX and back again. A
    // trailing colon after a folder is lost on the way back, but a volume given alone keeps its
    // colon.
    const Case cases[] = {
        {"start-up volume", "Macintosh HD:Users:me:Report.indd", "/Users/me/Report.indd",
            "Macintosh HD:Users:me:Report.indd"},
        {"other volume", "Data:Jobs:Book.indb", "/Volumes/Data/Jobs/Book.indb", "Data:Jobs:Book.indb"},
        {"slash in a classic name", "Macintosh HD:tmp:A/B Folder", "/tmp/A:B Folder",
            "Macintosh HD:tmp:A/B Folder"},
        {"non-ASCII names", "Macintosh HD:Users:j\xC3\xB6rg:Pr\xC3\xBC" "fung \xE6\x97\xA5.indd",
            "/Users/j\xC3\xB6rg/Pr\xC3\xBC" "fung \xE6\x97\xA5.indd",
            "Macintosh HD:Users:j\xC3\xB6rg:Pr\xC3\xBC" "fung \xE6\x97\xA5.indd"},
        {"volume alone", "Data:", "/Volumes/Data", "Data:"},
        {"start-up volume alone", "Macintosh HD:", "/", "Macintosh HD:"},
        {"folder with trailing colon", "Macintosh HD:tmp:Out:", "/tmp/Out", "Macintosh HD:tmp:Out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IDFile file(UTF8(c.classic));
        EXPECT_EQ(file.GetPOSIXPath(), c.posix);
        EXPECT_EQ(file.GetClassicPath().GetUTF8String(), c.classicBack);
        // Mapping the POSIX path back must give a file equal to the one made from the classic
        // path.
        EXPECT_EQ(IDFile::FromPOSIXPath(c.posix), file);
    }
}

TEST_F(IDFileTest, StartUpVolumeNameComesFromThePlatformSetting)
{
    // Once the setting names "Work", "Macintosh HD" is an ordinary volume and maps under /Volumes.
    fSandbox.SetEnv("OSTREL_STARTUP_VOLUME", "Work");
    EXPECT_EQ(IDFile(PMString("Work:tmp:a.pdf")).GetPOSIXPath(), "/tmp/a.pdf");
    EXPECT_EQ(IDFile(PMString("Macintosh HD:tmp:a.pdf")).GetPOSIXPath(), "/Volumes/Macintosh HD/tmp/a.pdf");
    EXPECT_EQ(IDFile::FromPOSIXPath("/tmp/a.pdf").GetClassicPath(), PMString("Work:tmp:a.pdf"));
}

TEST_F(IDFileTest, EmptyAndRelativePathsStayWhatTheyAre)
{
    EXPECT_TRUE(IDFile(PMString()).IsEmpty());
    EXPECT_TRUE(IDFile().GetClassicPath().IsEmpty());
    // A leading colon marks a classic path as relative: ":Jobs:a.pdf" becomes "Jobs/a.pdf". A name
    // with no colon is passed through unchanged.
    EXPECT_EQ(IDFile(PMString(":Jobs:a.pdf")).GetPOSIXPath(), "Jobs/a.pdf");
    EXPECT_EQ(IDFile(PMString("a.pdf")).GetPOSIXPath(), "a.pdf");
}

TEST_F(IDFileTest, FileNameIsTheLastNameOfThePath)
{
    EXPECT_EQ(IDFile(UTF8("Macintosh HD:Users:me:R\xC3\xA9sum\xC3\xA9.indd")).GetFileName(),
        UTF8("R\xC3\xA9sum\xC3\xA9.indd"));
    // A trailing slash is ignored, so the last name is the folder "Out".
    EXPECT_EQ(IDFile::FromPOSIXPath("/tmp/Out/").GetFileName(), PMString("Out"));
    EXPECT_EQ(IDFile::FromPOSIXPath("a.pdf").GetFileName(), PMString("a.pdf"));
    EXPECT_TRUE(IDFile().GetFileName().IsEmpty());
}

} // namespace
