// The stand-in host's reading of job-options files in the Distiller
// parameter syntax: what it honours (the PDF version), what it lists as
// ignored, and the files it refuses with the line of the fault.
#include "JobOptions.h"
#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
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

// The file uses escaped parentheses, a backslash line continuation, a hexadecimal string, a radix
// number (16#12C) and nested dictionaries and arrays, and it must still be read without error.
TEST(JobOptionsTest, ReadsTheParametersAndHonoursTheCompatibilityLevel)
{
    JobOptions options;
    QString error;
    ASSERT_TRUE(options.Read(cPressOptions, error)) << error.toStdString();
    EXPECT_EQ(options.PdfVersion(), "1.6");
    // One entry is expected even though CompatibilityLevel appears twice in the file.
    EXPECT_EQ(options.Honoured(), QStringList {"CompatibilityLevel 1.6"});
    // Top-level keys are listed in file order. Keys inside nested dictionaries (QFactor, ENU) are
    // not listed, and setpagedevice keys carry the operator's name.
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
        // Honoured() is empty exactly when no version was taken.
        EXPECT_EQ(options.Honoured().isEmpty(), std::string(c.version).empty());
        // nullptr stands for an empty Ignored() list.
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
        const char* version; // nullptr: refused
        const char* error;
    } cases[] = {
        {"1.6", "1.6", nullptr},
        {"+1.7", "1.7", nullptr},
        {".15e1", "1.5", nullptr},
        {"14e-1", "1.4", nullptr},
        {"2.", "2.0", nullptr},
        {"16#2", "2.0", nullptr},
        {"1e-400", "", nullptr}, // too small for a double: zero
        {"1e400", nullptr, "the number '1e400' is too large"},
        {"1,6", nullptr, "unknown operator '1,6'"},
        {"+-1.6", nullptr, "unknown operator '+-1.6'"},
        {"1.6.1", nullptr, "unknown operator '1.6.1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        JobOptions options;
        QString error;
        const std::string text = std::string("<< /CompatibilityLevel ") + c.level + " >> setdistillerparams";
        if (!c.version) {
            EXPECT_FALSE(options.Read(QByteArray::fromStdString(text), error));
            EXPECT_EQ(error.toStdString(), std::string("line 1: ") + c.error);
            continue;
        }
        ASSERT_TRUE(options.Read(QByteArray::fromStdString(text), error)) << error.toStdString();
        EXPECT_EQ(options.PdfVersion().toStdString(), c.version);
    }
}

// Reals too small for a double read as zero, keeping their sign, however
// many digits they are written with (a whole file of them too); ordinary
// reals keep their value, the smallest subnormal one too. A real too large
// for a double is refused as such, never taken for an operator. The same
// under the C locale and under a decimal comma.
TEST(JobOptionsTest, RealsTooSmallForADoubleReadAsZeroUnderEitherLocale)
{
    using Status = JobOptions::NumberStatus;
    const std::string zeros(5000, '0');
    // 100 below the limit leaves room for the wrapper: 15 characters before the token, 22 after,
    // and "0." and "1" around the zeros come to 40, so the file stays 60 bytes under cLargestFile.
    const std::string fileOfZeros(JobOptions::cLargestFile - 100, '0');
    const double largest = std::numeric_limits<double>::max();
    const double smallest = std::numeric_limits<double>::denorm_min();
    const struct {
        std::string token;
        Status status;
        double value;
    } cases[] = {
        // Too small.
        {"1e-400", Status::Number, 0.0},
        {"-1e-400", Status::Number, -0.0},
        {"1e-5000", Status::Number, 0.0},
        {"-1E-5000", Status::Number, -0.0},
        {"0." + zeros + "1", Status::Number, 0.0},
        {"-." + zeros + "1", Status::Number, -0.0},
        {"+0." + zeros + "1e-10", Status::Number, 0.0},
        {"1" + std::string(5000, '7') + "e-6000", Status::Number, 0.0},
        {"1e-99999999999999999999999", Status::Number, 0.0},
        {"2.4e-324", Status::Number, 0.0},
        {"0." + fileOfZeros + "1", Status::Number, 0.0},
        // Ordinary.
        {"4.9e-324", Status::Number, smallest},
        {"1e-310", Status::Number, 1e-310},
        {"1.6", Status::Number, 1.6},
        {"+1.7", Status::Number, 1.7},
        {"-.002", Status::Number, -0.002},
        {"123.6e10", Status::Number, 123.6e10},
        {"1E-5", Status::Number, 1e-5},
        {"2.", Status::Number, 2.0},
        {"-0", Status::Number, -0.0},
        {"1." + zeros + "6", Status::Number, 1.0},
        {"0." + zeros + "e99999", Status::Number, 0.0},
        {"0.0001e312", Status::Number, 1e308},
        {"1.7976931348623157e308", Status::Number, largest},
        {"16#FF", Status::Number, 255.0},
        // Too large.
        {"1e400", Status::TooLarge, 0.0},
        {"-1e400", Status::TooLarge, 0.0},
        {"1.8e308", Status::TooLarge, 0.0},
        {"0.00001e314", Status::TooLarge, 0.0},
        {std::string(5000, '9'), Status::TooLarge, 0.0},
        {"1e99999999999999999999", Status::TooLarge, 0.0},
        // No numbers.
        {"1,6", Status::NotANumber, 0.0},
        {"1e", Status::NotANumber, 0.0},
        {"1e-", Status::NotANumber, 0.0},
        {"e5", Status::NotANumber, 0.0},
        {".", Status::NotANumber, 0.0},
        {"-", Status::NotANumber, 0.0},
        {"+-1", Status::NotANumber, 0.0},
    };
    for (const bool comma : {false, true}) {
        SCOPED_TRACE(comma ? testsupport::CommaLocale::cName : "C");
        // The locale lives in the optional for the rest of this iteration, so every case below
        // runs under it.
        std::optional<testsupport::CommaLocale> locale;
        if (comma) {
            locale.emplace();
            SKIP_WITHOUT_COMMA_LOCALE(*locale);
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.token.substr(0, 40));
            const QByteArray token = QByteArray::fromStdString(c.token);
            // A value no case expects, so that an untouched output cannot pass for zero.
            double value = 12345.0;
            ASSERT_EQ(JobOptions::ReadNumber(token, value), c.status);
            if (c.status == Status::Number) {
                EXPECT_EQ(value, c.value);
                // -0.0 == 0.0 is true, so the sign is checked separately.
                EXPECT_EQ(std::signbit(value), std::signbit(c.value));
            }

            // In a file: a number is read, one too large refused as such.
            JobOptions options;
            QString error;
            // Resolution is not honoured, so a number that is read shows up only in Ignored().
            const bool read = options.Read("<< /Resolution " + token + " >> setdistillerparams", error);
            if (c.status == Status::Number) {
                EXPECT_TRUE(read) << error.toStdString();
                EXPECT_EQ(options.Ignored(), QStringList {"Resolution"});
            } else if (c.status == Status::TooLarge) {
                EXPECT_FALSE(read);
                // The error quotes at most the first 40 characters of the token; 5000 nines appear
                // as 40.
                EXPECT_EQ(
                    error.toStdString(), "line 1: the number '" + c.token.substr(0, 40) + "' is too large");
            } else {
                EXPECT_FALSE(read);
                // Tokens that are no number are named whole, as an unknown operator.
                EXPECT_EQ(error.toStdString(), "line 1: unknown operator '" + c.token + "'");
            }
        }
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
        // A refused file yields no PDF version.
        EXPECT_TRUE(options.PdfVersion().isEmpty());
    }
    JobOptions options;
    QString error;
    // Spaces alone would be valid text, so the refusal rests only on the size, one byte over
    // cLargestFile.
    QByteArray large(JobOptions::cLargestFile + 1, ' ');
    EXPECT_FALSE(options.Read(large, error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
