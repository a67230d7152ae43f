// The stand-in host's reading of job-options files in the Distiller
// parameter syntax: what it honours (the PDF version), what it lists as
// ignored, and the files it refuses with the line of the fault.
#include "JobOptions.h"
#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A job-options file as a preset of a layout program writes it.
const char cPressOptions[] = R"(%!PS job options of the press
% Written for the proof desk.
<<
  /ASCII85EncodePages false
  /AutoRotatePages /None
  /CompatibilityLevel 1.6
  /ColorImageDict << /QFactor 0.15 /HSamples [1 1 1 1] /VSamples [1 1 1 1] >>
  /CropColorImages true
  /Description <<
    /ENU (Use these settings for a press \(offset\) proof: 100% \
of the pages\n)
    /DEU <FEFF0044007200750063006B>
  >>
  /Binding /Left
  /MaxSubsetPct 100 /ColorImageResolution 16#12C
  /Namespace [ (Layout) (Common) (1.0) ]
  /EmbedAllFonts true
  /CompatibilityLevel 1.6
>> setdistillerparams
<<
  /HWResolution [2400 2400]
  /PageSize [612.000 792.000]
>> setpagedevice
)";

TEST(JobOptionsTest, ReadsTheParametersAndHonoursTheCompatibilityLevel)
{
    JobOptions options;
    QString error;
    ASSERT_TRUE(options.Read(cPressOptions, error)) << error.toStdString();
    EXPECT_EQ(options.PdfVersion(), "1.6");
    EXPECT_EQ(options.Honoured(), QStringList {"CompatibilityLevel 1.6"});
    EXPECT_EQ(options.Ignored(),
        (QStringList {"ASCII85EncodePages", "AutoRotatePages", "ColorImageDict", "CropColorImages",
            "Description", "Binding", "MaxSubsetPct", "ColorImageResolution", "Namespace", "EmbedAllFonts",
            "setpagedevice HWResolution", "setpagedevice PageSize"}));
}

TEST(JobOptionsTest, TheLastCompatibilityLevelHoldsAndOnlyPdfVersionsAreHonoured)
{
    const struct {
        const char* text;
        const char* version;
        const char* ignored;
    } cases[] = {
        {"<< /CompatibilityLevel 1.3 >> setdistillerparams", "1.3", nullptr},
        {"<< /CompatibilityLevel 1.7 >> setdistillerparams", "1.7", nullptr},
        {"<< /CompatibilityLevel 2.0 >> setdistillerparams", "2.0", nullptr},
        {"<< /CompatibilityLevel 2 >> setdistillerparams", "2.0", nullptr},
        {"<< /CompatibilityLevel 1.4 >> setdistillerparams << /CompatibilityLevel 1.5 >> setdistillerparams",
            "1.5", nullptr},
        {"<< /CompatibilityLevel 1.2 >> setdistillerparams", "", "CompatibilityLevel 1.2 (no PDF version)"},
        {"<< /CompatibilityLevel 1.65 >> setdistillerparams", "", "CompatibilityLevel 1.65 (no PDF version)"},
        {"<< /CompatibilityLevel (1.4) >> setdistillerparams", "",
            "CompatibilityLevel (not a number) (no PDF version)"},
        {"<< /EmbedAllFonts true >> setdistillerparams", "", "EmbedAllFonts"},
        // Not given to setdistillerparams: read, but not as parameters.
        {"<< /CompatibilityLevel 1.6 >>", "", "unused CompatibilityLevel"},
        {"<< /CompatibilityLevel 1.6 >> setpagedevice", "", "setpagedevice CompatibilityLevel"},
        {"% only a comment", "", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        JobOptions options;
        QString error;
        ASSERT_TRUE(options.Read(c.text, error)) << error.toStdString();
        EXPECT_EQ(options.PdfVersion().toStdString(), c.version);
        EXPECT_EQ(options.Honoured().isEmpty(), std::string(c.version).empty());
        EXPECT_EQ(options.Ignored(), c.ignored ? QStringList {c.ignored} : QStringList());
    }
}

// Numbers are PostScript's, with a point whatever the process's locale (the
// host's Qt application takes it from the environment): under a decimal
// comma "1.6" is still a PDF version and "1,6" no number at all.
TEST(JobOptionsTest, NumbersAreReadWithAPointUnderACommaLocale)
{
    testsupport::CommaLocale comma;
    SKIP_WITHOUT_COMMA_LOCALE(comma);
    const struct {
        const char* level;
        const char* version; // nullptr: refused as no number
    } cases[] = {
        {"1.6", "1.6"},
        {"+1.7", "1.7"},
        {".15e1", "1.5"},
        {"14e-1", "1.4"},
        {"2.", "2.0"},
        {"16#2", "2.0"},
        {"1e-400", ""},  // too small for a double: zero
        {"1e400", nullptr},
        {"1,6", nullptr},
        {"+-1.6", nullptr},
        {"1.6.1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        JobOptions options;
        QString error;
        const std::string text = std::string("<< /CompatibilityLevel ") + c.level + " >> setdistillerparams";
        if (!c.version) {
            EXPECT_FALSE(options.Read(QByteArray::fromStdString(text), error));
            EXPECT_EQ(error.toStdString(), std::string("line 1: unknown operator '") + c.level + "'");
            continue;
        }
        ASSERT_TRUE(options.Read(QByteArray::fromStdString(text), error)) << error.toStdString();
        EXPECT_EQ(options.PdfVersion().toStdString(), c.version);
    }
}

TEST(JobOptionsTest, TextOutsideTheSyntaxIsRefusedWithItsLine)
{
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"<< /A 1\n/B (open >> setdistillerparams", "line 2: a string \"(\" is not closed"},
        {"<< /A 1 > setdistillerparams", "line 1: '>' without its '<'"},
        {"<< /A 1 /B >> setdistillerparams", "line 1: a dictionary with a key and no value"},
        {"<< 1 2 >> setdistillerparams", "line 1: a dictionary key that is not a name"},
        {"<< /A [1 2 >> setdistillerparams", "line 1: \">>\" without its \"<<\""},
        {"<< /A [1 2] >>\n\n]", "line 3: ']' without its opening"},
        {"<< /A 1 >> showpage", "line 1: unknown operator 'showpage'"},
        {"setdistillerparams", "line 1: setdistillerparams without a dictionary before it"},
        {"[ 1 ] setdistillerparams", "line 1: setdistillerparams without a dictionary before it"},
        {"<< /A <4G> >> setdistillerparams", "line 1: 'G' in a hexadecimal string"},
        {"<< /A 1 >> ) setdistillerparams", "line 1: ')' without its '('"},
        {"<< /A //B >> setdistillerparams", "line 1: immediately evaluated names \"//\" are not read"},
        {"<< /A [1 2 3\n", "line 2: a \"<<\", '[' or '{' is not closed"},
        {std::string(100, '['), "line 1: nested too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        JobOptions options;
        QString error;
        EXPECT_FALSE(options.Read(QByteArray::fromStdString(c.text), error));
        EXPECT_EQ(error.toStdString(), c.error);
        EXPECT_TRUE(options.PdfVersion().isEmpty());
    }
    JobOptions options;
    QString error;
    QByteArray large(JobOptions::cLargestFile + 1, ' ');
    EXPECT_FALSE(options.Read(large, error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
