// Reals in printf's fixed notation, written without the process's locale:
// every text must be what printf writes in the "C" locale, also while a
// decimal-comma locale is set, and so must the framework's texts built on it.
#include "CommaLocale.h"
#include "GBuffer.h"
#include "GBufferSupport.h"
#include "GRealText.h"
#include "GString.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

const char* const cFormats[]
    = {"%f", "%.2f", "%1.5lf", "%.0f", "%.f", "%#.0f", "%+08.3f", "%-10.1f|", "% .1f", "%+ .1f", "%010.2f",
        "%-+9.2f|", "%02.f", "%04.f", "%F", "%12F", "%099.99f", "1.5%% of %5.1f mm"};

const double cValues[] = {0.0, -0.0, 1.5, -1.5, 2.5, 0.125, 1e-7, -1e-7, 9999.999995, 123456.789, -123456.789,
    1e20, 1e300, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};

// printf's own text in the "C" locale.
std::string Printf(const char* format, double value)
{
    std::vector<char> text(static_cast<size_t>(std::snprintf(nullptr, 0, format, value)) + 1);
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

std::string Text(const GBuffer& buffer)
{
    return std::string(
        reinterpret_cast<const char*>(buffer.GetBytes()), static_cast<size_t>(buffer.GetLength()));
}

// What printf writes for a format, or for "%.<decimals>f" (WriteFixed).
struct Expected {
    std::string fFormat;
    int fDecimals; // -1: a format row
    double fValue;
    std::string fText;
};

// Taken while the "C" locale is set.
std::vector<Expected> PrintfTexts()
{
    std::vector<Expected> all;
    for (double value : cValues) {
        for (const char* format : cFormats)
            all.push_back({format, -1, value, Printf(format, value)});
        for (int decimals : {0, 1, 5, 6, 17, 99}) {
            const std::string format = "%." + std::to_string(decimals) + "f";
            all.push_back({format, decimals, value, Printf(format.c_str(), value)});
        }
    }
    return all;
}

void ExpectPrintfTexts(const std::vector<Expected>& expected)
{
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.fFormat + (e.fDecimals < 0 ? "" : " (fixed)") + " of " + std::to_string(e.fValue));
        std::string text;
        if (e.fDecimals < 0) {
            EXPECT_TRUE(GRealText::Format(e.fFormat.c_str(), e.fValue, text));
        } else {
            char fixed[512];
            const int length = GRealText::WriteFixed(e.fValue, e.fDecimals, fixed, sizeof fixed);
            text.assign(fixed, static_cast<size_t>(length));
        }
        EXPECT_EQ(text, e.fText);
    }
}

TEST(RealTextTest, WritesWhatPrintfWritesInTheCLocale)
{
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    ExpectPrintfTexts(PrintfTexts());
}

// Only one %f conversion is taken, never a format passed on blindly.
TEST(RealTextTest, RefusesEveryOtherFormatAndAShortBuffer)
{
    for (const char* format : {"", "plain", "%d", "%e", "%g", "%Lf", "%s", "%f %f", "%", "%5", "%123f",
             "%.123f", "%*f", "%'f", "100%"}) {
        SCOPED_TRACE(format);
        std::string text = "stale";
        EXPECT_FALSE(GRealText::Format(format, 1.5, text));
        EXPECT_EQ(text, "");
    }
    char text[4];
    EXPECT_EQ(GRealText::WriteFixed(1.5, 1, text, sizeof text), 3);
    EXPECT_STREQ(text, "1.5");
    EXPECT_EQ(GRealText::WriteFixed(-1.5, 1, text, sizeof text), 0);
    EXPECT_EQ(GRealText::WriteFixed(1.5, 1, text, 0), 0);
}

TEST(RealTextTest, WritesAPointUnderADecimalCommaLocale)
{
    const std::vector<Expected> expected = PrintfTexts();
    testsupport::CommaLocale comma;
    SKIP_WITHOUT_COMMA_LOCALE(comma);
    ASSERT_EQ(Printf("%.1f", 1.5), "1,5");
    ExpectPrintfTexts(expected);

    // The framework's real texts with a format, in both string kinds.
    const struct {
        const char* format;
        double value;
        const char* text;
    } rows[] = {
        {"%1.2f", 1.5, "1.5"},
        {"%.3f mm", -0.25, "-0.250 mm"},
        {"%02.f", 7.0, "07"},
        {"%f", 1234.5, "1234.5"},
        {"%e", 1.5, ""}, // not a %f format
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(Text(GBuffer(row.value, GBuffer(row.format))), row.text);
        EXPECT_EQ(Text(GString(row.value, GBuffer(row.format)).GetEncodedBuffer()), row.text);
    }
}

// The buffer's own real texts: those of large magnitudes take printf's
// fixed notation; none may change with the locale.
TEST(RealTextTest, BufferRealsKeepTheirPointUnderADecimalCommaLocale)
{
    const double values[] = {12345.5, -98765.4321, 1e50, -1e60, 0.5, 1e-9};
    std::vector<std::string> before;
    for (double value : values) {
        GBuffer out;
        GBufferSupport::RealToBuffer(value, out, false);
        before.push_back(Text(out));
    }
    EXPECT_EQ(before[0], "12345.5");
    testsupport::CommaLocale comma;
    SKIP_WITHOUT_COMMA_LOCALE(comma);
    for (size_t i = 0; i < std::size(values); ++i) {
        GBuffer out;
        GBufferSupport::RealToBuffer(values[i], out, false);
        EXPECT_EQ(Text(out), before[i]);
    }
}

} // namespace
