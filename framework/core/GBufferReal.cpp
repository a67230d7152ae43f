// Real numbers to text and back, over Boost Spirit (Karma generates, Qi
// parses). This is the only file that includes Spirit: it is heavy to
// compile, and no framework header should carry it.
#include "GBuffer.h"
#include "GRealText.h"

#include <boost/spirit/include/karma_generate.hpp>
#include <boost/spirit/include/karma_real.hpp>
#include <boost/spirit/include/qi_numeric.hpp>
#include <boost/spirit/include/qi_parse.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace karma = boost::spirit::karma;
namespace qi = boost::spirit::qi;

namespace {

// Karma asks its policies for the precision through the generator's own
// copy, so each call carries its digits and no shared state is needed.
struct GRealPolicies : karma::real_policies<double> {
    unsigned fDigits = 6;

    // All digits are written; the texts drop trailing zeros afterwards, in
    // the mantissa only.
    static bool trailing_zeros(double) { return true; }
    // Scientific notation is built around a fixed-notation mantissa.
    static int floatfield(double) { return fmtflags::fixed; }
    unsigned precision(double) const { return fDigits; }

    // Karma's own digits for a whole part above 2^53 are not exact (and it
    // runs out of its power table near 1e308); std::to_chars writes a whole
    // double exactly.
    template <typename OutputIterator>
    static bool integer_part(OutputIterator& sink, double n, bool sign, bool forceSign)
    {
        if (!karma::sign_inserter::call(sink, n == 0, sign, forceSign, forceSign))
            return false;
        char digits[cMaxWholeDigits];
        const int length = GRealText::WriteFixed(n, 0, digits, sizeof digits);
        if (length <= 0)
            return false;
        for (int i = 0; i < length; ++i) {
            *sink = digits[i];
            ++sink;
        }
        return true;
    }

    static constexpr size_t cMaxWholeDigits = 320;
};

// A double in fixed notation needs at most 309 integer digits, a sign, a
// point and 16 decimals.
constexpr size_t cMaxRealText = 400;

// Fixed notation with `digits` decimals, all of them written.
size_t Generate(char* out, double value, unsigned digits)
{
    GRealPolicies policies;
    policies.fDigits = digits;
    const karma::real_generator<double, GRealPolicies> generator(policies);
    char* sink = out;
    if (!karma::generate(sink, generator, value))
        return 0;
    return static_cast<size_t>(sink - out);
}

// Drops trailing zeros and then a bare point from the digits in [text, end).
char* TrimFraction(char* text, char* end)
{
    if (!std::memchr(text, '.', static_cast<size_t>(end - text)))
        return end;
    while (end > text && end[-1] == '0')
        --end;
    if (end > text && end[-1] == '.')
        --end;
    return end;
}

} // namespace

void GBuffer::SetReal(double value, int digits)
{
    char text[cMaxRealText];
    char* end = text + Generate(text, value, static_cast<unsigned>(digits));
    end = TrimFraction(text, end);
    SetText(text, static_cast<int>(end - text));
}

void GBuffer::Set(double value)
{
    SetReal(value, 6);
}

void GBuffer::SetWithPrecision(double value, int digits)
{
    SetReal(value, digits < 0 || digits > 16 ? 16 : digits);
}

namespace {

// a / 10^exponent, in two steps where 10^-exponent alone would overflow
// (magnitudes down to the smallest subnormal).
double ScaleByPowerOfTen(double a, int exponent)
{
    if (exponent >= 0)
        return a / std::pow(10.0, exponent);
    if (exponent < -300)
        return a * 1e300 * std::pow(10.0, -exponent - 300);
    return a * std::pow(10.0, -exponent);
}

} // namespace

void GBuffer::SetWithHighPrecision(double value)
{
    char text[cMaxRealText];
    const double magnitude = std::fabs(value);
    if (!std::isfinite(value) || value == 0 || (magnitude >= 1e-3 && magnitude < 1e5)) {
        char* end = TrimFraction(text, text + Generate(text, value, 15));
        SetText(text, static_cast<int>(end - text));
        return;
    }
    // Scientific: one integer digit. log10 can land on the wrong side of a
    // power of ten, so the mantissa is checked and the exponent corrected.
    int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    double mantissa = ScaleByPowerOfTen(magnitude, exponent);
    if (mantissa < 1.0)
        mantissa = ScaleByPowerOfTen(magnitude, --exponent);
    else if (mantissa >= 10.0)
        mantissa = ScaleByPowerOfTen(magnitude, ++exponent);
    char* end = TrimFraction(text, text + Generate(text, std::signbit(value) ? -mantissa : mantissa, 15));
    // A mantissa that rounds up to 10 is written as 1 with the next exponent.
    const char* digits = text[0] == '-' ? text + 1 : text;
    if (end - digits == 2 && digits[0] == '1' && digits[1] == '0') {
        --end;
        ++exponent;
    }
    *end++ = 'e';
    if (exponent < 0)
        *end++ = '-';
    const int e = std::abs(exponent);
    if (e < 10)
        *end++ = '0';
    end += std::snprintf(end, 8, "%d", e);
    SetText(text, static_cast<int>(end - text));
}

double GBuffer::GetReal() const
{
    if (fLength <= 0)
        return 0.0;
    const char* first = reinterpret_cast<const char*>(fData);
    const char* last = first + fLength;
    double value = 0.0;
    if (!qi::parse(first, last, qi::double_, value))
        return 0.0;
    return value;
}
