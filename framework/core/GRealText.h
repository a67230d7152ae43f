// GRealText: reals in the fixed notation of printf's %f, written the same
// whatever locale the process runs in. The Qt toolkit sets the C library's
// locale from the environment, and under a decimal-comma locale printf
// writes "1,5"; texts that go into files, preferences or wire formats must
// keep the point.
//
// The digits are exact (correctly rounded, as printf's are), from the
// standard library's std::to_chars.
#pragma once

#include <string>

class GRealText {
public:
    GRealText() = delete;

    // "%.<decimals>f" in the "C" locale: every decimal written, "-" for a
    // negative value (also -0.0), "inf", "-inf", "nan" for the others.
    // `decimals` is cut to 0..99. Gives the length written, 0 when `size`
    // cannot hold it and its terminating zero.
    static int WriteFixed(double value, int decimals, char* out, int size);

    // printf's text of `value` for a format of one %f or %F conversion (the
    // flags "-+ #0", a width and a precision of up to two digits each, an
    // optional "l") amid plain text and "%%", in the "C" locale. False, with
    // `out` empty, for any other format.
    static bool Format(const char* format, double value, std::string& out);
};
