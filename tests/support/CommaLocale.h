// A real decimal-comma locale for a test of number texts: de_DE.UTF-8 for
// the C library (as the Qt application sets it from the environment) and as
// the C++ library's global locale, for the scope's life; both are put back
// at its end. Where the locale is missing, Active() is false and the test
// skips with SKIP_WITHOUT_COMMA_LOCALE.
#pragma once

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace testsupport {

class CommaLocale {
public:
    static constexpr const char* cName = "de_DE.UTF-8";

    CommaLocale()
        : fOldGlobal(std::locale())
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        fOldC = old ? old : "C";
        if (!std::setlocale(LC_ALL, cName))
            return;
        try {
            std::locale::global(std::locale(cName));
        } catch (const std::runtime_error&) {
            std::setlocale(LC_ALL, fOldC.c_str());
            return;
        }
        // Only a locale that really writes a comma tests anything.
        fActive = std::localeconv()->decimal_point == std::string(",");
    }
    ~CommaLocale()
    {
        std::locale::global(fOldGlobal);
        std::setlocale(LC_ALL, fOldC.c_str());
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return fActive; }

private:
    std::locale fOldGlobal;
    std::string fOldC;
    bool fActive = false;
};

} // namespace testsupport

#define SKIP_WITHOUT_COMMA_LOCALE(scope)                                                                     \
    if (!(scope).Active())                                                                                   \
    GTEST_SKIP() << "the locale " << testsupport::CommaLocale::cName                                         \
                 << " is not installed (scripts/setup.sh generates it)"
