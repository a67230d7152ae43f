/*
 * Formats one double as fixed-point text that does not depend on the locale. A format's single %f
 * conversion is parsed into a Conversion record, and AppendConversion then builds the digits with
 * std::to_chars and adds the sign and padding around them. WriteFixed uses a default conversion
 * with only the precision set and copies the result into a caller's buffer. Format copies literal
 * text and "%%" through, and gives up on the whole format when it finds anything but exactly one
 * conversion.
 */
#include "GRealText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// One %f conversion.
struct Conversion {
    bool fLeft = false; // '-'
    bool fPlus = false; // '+'
    bool fSpace = false; // ' '
    bool fPoint = false; // '#'
    bool fZeros = false; // '0'
    bool fUpper = false; // 'F'
    int fWidth = 0;
    int fPrecision = 6;
};

// At most two digits at `p`; -1 when there are none.
int ReadSmallNumber(const char*& p)
{
    int value = -1;
    // Only two digits are taken, so in "%123f" the width is 12 and the '3' stays at `p`; it is not
    // '.', 'l' or 'f', so ReadConversion fails.
    for (int i = 0; i < 2 && *p >= '0' && *p <= '9'; ++i, ++p)
        value = (value < 0 ? 0 : value * 10) + (*p - '0');
    return value;
}

// The conversion after a '%' (not "%%"); false when it is not one %f.
bool ReadConversion(const char*& p, Conversion& c)
{
    for (;; ++p) {
        if (*p == '-')
            c.fLeft = true;
        else if (*p == '+')
            c.fPlus = true;
        else if (*p == ' ')
            c.fSpace = true;
        else if (*p == '#')
            c.fPoint = true;
        else if (*p == '0')
            c.fZeros = true;
        else
            break;
    }
    // With no width digits the -1 becomes a width of 0, and "%.f" likewise gets a precision of 0
    // at the next step.
    c.fWidth = std::max(ReadSmallNumber(p), 0);
    if (*p == '.') {
        ++p;
        c.fPrecision = std::max(ReadSmallNumber(p), 0);
    }
    // A single 'l' is skipped, so "%lf" behaves as "%f".
    if (*p == 'l')
        ++p;
    if (*p != 'f' && *p != 'F')
        return false;
    c.fUpper = *p == 'F';
    ++p;
    return true;
}

// The conversion's text of the value, appended to `out`.
void AppendConversion(const Conversion& c, double value, std::string& out)
{
    // A double has at most 309 whole digits; then the point and 99 decimals.
    char digits[420];
    char* end = digits;
    const bool finite = std::isfinite(value);
    if (std::isnan(value)) {
        std::memcpy(digits, c.fUpper ? "NAN" : "nan", 3);
        end += 3;
    } else if (!finite) {
        std::memcpy(digits, c.fUpper ? "INF" : "inf", 3);
        end += 3;
    } else {
        // Only the magnitude is written here and the sign is added below, so -0.0 still prints as
        // "-0.000000" through signbit. The precision is at most 99, which keeps the output within
        // the buffer.
        end = std::to_chars(
            digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed, c.fPrecision)
                  .ptr;
        // '#' keeps the point when there are no decimals: "%#.0f" of 2.0 gives "2.".
        if (c.fPoint && c.fPrecision == 0)
            *end++ = '.';
    }
    // Any value with the sign bit set gets '-', including -0.0. Otherwise '+' wins over ' ', and
    // with neither flag there is no sign character.
    const char sign = std::signbit(value) ? '-' : c.fPlus ? '+' : c.fSpace ? ' ' : 0;
    const int length = static_cast<int>(end - digits) + (sign ? 1 : 0);
    // For "%08.2f" and -3.5, the digits "3.50" plus the sign make a length of 5 and a padding of
    // 3, giving "-0003.50". '-' turns off zero padding, and nan or inf pad with spaces even with
    // '0'.
    const int padding = std::max(c.fWidth - length, 0);
    if (!c.fLeft && !(c.fZeros && finite))
        out.append(static_cast<size_t>(padding), ' ');
    if (sign)
        out += sign;
    if (!c.fLeft && c.fZeros && finite)
        out.append(static_cast<size_t>(padding), '0');
    out.append(digits, end);
    if (c.fLeft)
        out.append(static_cast<size_t>(padding), ' ');
}

} // namespace

int GRealText::WriteFixed(double value, int decimals, char* out, int size)
{
    Conversion conversion;
    conversion.fPrecision = std::clamp(decimals, 0, 99);
    std::string text;
    AppendConversion(conversion, value, text);
    // The text and its terminating zero must both fit: "1.50" needs a size of at least 5. On
    // failure `out` is left untouched.
    if (size <= 0 || text.size() >= static_cast<size_t>(size))
        return 0;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = 0;
    return static_cast<int>(text.size());
}

bool GRealText::Format(const char* format, double value, std::string& out)
{
    out.clear();
    int conversions = 0;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += *p++;
            continue;
        }
        Conversion conversion;
        // A second conversion fails at once and throws away the text built so far. A lone '%' at
        // the end reaches ReadConversion on the terminator and fails there.
        if (++conversions > 1 || !ReadConversion(p, conversion)) {
            out.clear();
            return false;
        }
        AppendConversion(conversion, value, out);
    }
    // A format of plain text and "%%" only also fails, with `out` empty.
    if (conversions != 1)
        out.clear();
    return conversions == 1;
}
