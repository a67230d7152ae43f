/*
 * Wraps Boost.Regex for the framework's buffers and strings. Each public call compiles its pattern
 * with Perl syntax and turns the text into either a view that ends at the first zero byte or a
 * std::string of raw or UTF-8 bytes. It then runs the engine and, for the group forms, copies the
 * groups back through FillGroups. Every exception passes through RethrowAsFrameworkFailure from
 * inside the call's catch block, and nothing is kept between calls.
 */
#include "GRegExpSupport.h"

#include "GStdSupport.h"
#include "GUTF8Encoding.h"

#include <boost/exception/exception.hpp>
#include <boost/regex.hpp>

#include <cstring>
#include <iterator>
#include <new>

// These checks tie the header's error codes to the engine's, so the build fails if the two ever
// differ.
static_assert(int(GRegExpException::cComplexityError) == int(boost::regex_constants::error_complexity),
              "the complexity code is the engine's");
static_assert(int(GRegExpException::cStackError) == int(boost::regex_constants::error_stack),
              "the stack code is the engine's");

GRegExpException::GRegExpException(const std::string& message, int errorCode)
    : GException()
    , std::runtime_error(message)
    , fErrorCode(errorCode)
{
}

namespace {

// A run of bytes read as a C string: it ends at the first zero byte.
struct CText {
    const char* first;
    const char* last;
};

CText ToCText(const GBuffer& bytes)
{
    const char* first = reinterpret_cast<const char*>(bytes.GetBytes());
    // memchr looks no further than the buffer's length: "ab\0cd" is read as "ab", and a buffer
    // with no zero byte is read whole.
    const void* zero = std::memchr(first, 0, size_t(bytes.GetLength()));
    return {first, zero != nullptr ? static_cast<const char*>(zero) : first + bytes.GetLength()};
}

boost::regex Compile(const char* first, const char* last)
{
    // Only the perl flag is passed, with no case-insensitive flag, so matching is case-sensitive.
    return boost::regex(first, last, boost::regex_constants::perl);
}

boost::regex Compile(const char* pattern)
{
    // A null pattern compiles as the empty pattern.
    if (pattern == nullptr)
        pattern = "";
    return Compile(pattern, pattern + std::strlen(pattern));
}

// The engine raises the failures of a running match as plain runtime errors
// that carry only the text of the error code.
int ErrorCodeOf(const char* message)
{
    for (const auto code : {boost::regex_constants::error_complexity, boost::regex_constants::error_stack}) {
        // A regex_error is built for each code and its text is compared with the message. Only an
        // exact match of the text maps back to that code.
        if (std::strcmp(boost::regex_error(code).what(), message) == 0)
            return static_cast<int>(code);
    }
    return GRegExpException::cUnknownError;
}

// Called from a catch block: throws the framework's form of the exception
// being handled, so that none of the engine's exception types (nor the
// wrappers its throw helper adds) reaches the caller. Exceptions that are not
// the engine's pass on unchanged.
[[noreturn]] void RethrowAsFrameworkFailure()
{
    try {
        // Rethrowing the current exception lets the handlers sort it by type, and their order
        // matters. regex_error and GRegExpException both derive from runtime_error, so they must
        // be caught before the last handler; otherwise a framework exception would be wrapped a
        // second time. An exception that fits no handler leaves unchanged.
        throw;
    } catch (const boost::regex_error& e) {
        throw GRegExpException(e.what(), static_cast<int>(e.code()));
    } catch (const GException&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw GMemoryException();
    } catch (const boost::exception& e) {
        // The wrapper types add boost::exception beside a standard exception, so a cross-cast
        // recovers the standard exception's text.
        const std::exception* standard = dynamic_cast<const std::exception*>(&e);
        const char* message = standard != nullptr ? standard->what() : "regular expression failure";
        throw GRegExpException(message, ErrorCodeOf(message));
    } catch (const std::runtime_error& e) {
        throw GRegExpException(e.what(), ErrorCodeOf(e.what()));
    }
}

GString UTF8String(const std::string& bytes)
{
    return GStdSupport::ToGString(bytes, GUTF8Encoding::GetInstance());
}

GBuffer ByteBuffer(const std::string& bytes)
{
    return GStdSupport::ToGBuffer(bytes);
}

// The whole match, then every capture group; an unmatched group is empty.
template <class T, class Convert>
void FillGroups(const boost::smatch& match, GTable<T>& groups, Convert convert)
{
    // The count includes group 0, the whole match.
    const int count = static_cast<int>(match.size());
    // Every group starts empty; the matched ones are then assigned.
    groups.Resize(count);
    for (int i = 0; i < count; ++i) {
        // Unmatched groups are skipped, so they keep the empty value that Resize gave them.
        if (match[i].matched)
            groups[i] = convert(match[i].str());
    }
}

std::string UTF8Form(const GString& text)
{
    GBuffer utf8;
    text.GetBuffer(utf8, GUTF8Encoding::GetInstance());
    return GStdSupport::ToStdString(utf8);
}

}  // namespace

bool GRegExpSupport::Match(const GBuffer& text, const GBuffer& pattern)
{
    try {
        const CText p = ToCText(pattern);
        const boost::regex expression = Compile(p.first, p.last);
        const CText t = ToCText(text);
        // regex_match succeeds only when the whole range, up to the first zero byte, matches.
        return boost::regex_match(t.first, t.last, expression);
    } catch (...) {
        RethrowAsFrameworkFailure();
    }
}

bool GRegExpSupport::Search(const GBuffer& text, const GBuffer& pattern)
{
    try {
        const CText p = ToCText(pattern);
        const boost::regex expression = Compile(p.first, p.last);
        const CText t = ToCText(text);
        return boost::regex_search(t.first, t.last, expression);
    } catch (...) {
        RethrowAsFrameworkFailure();
    }
}

GBuffer GRegExpSupport::Replace(const GBuffer& text, const GBuffer& pattern, const GBuffer& format)
{
    try {
        const CText p = ToCText(pattern);
        const boost::regex expression = Compile(p.first, p.last);
        const CText t = ToCText(text);
        const CText f = ToCText(format);
        std::string result;
        // Text between matches is copied through. match_not_null leaves zero-length matches
        // unreplaced, and the format is expanded as Perl, up to its first zero byte.
        boost::regex_replace(std::back_inserter(result), t.first, t.last, expression,
                             std::string(f.first, f.last),
                             boost::match_default | boost::match_not_null | boost::format_perl);
        return GStdSupport::ToGBuffer(result);
    } catch (...) {
        RethrowAsFrameworkFailure();
    }
}

bool GRegExpSupport::Match(const GString& text, const char* pattern, GTable<GString>& groups)
{
    // The table is emptied before the try block, so it is already empty when compiling or matching
    // throws.
    groups.RemoveAll();
    try {
        const boost::regex expression = Compile(pattern);
        const std::string subject = UTF8Form(text);
        boost::smatch match;
        if (!boost::regex_match(subject, match, expression))
            return false;
        FillGroups(match, groups, UTF8String);
        return true;
    } catch (...) {
        RethrowAsFrameworkFailure();
    }
}

bool GRegExpSupport::Search(const GBuffer& text, const char* pattern, GTable<GBuffer>& groups)
{
    groups.RemoveAll();
    try {
        const boost::regex expression = Compile(pattern);
        // Every byte of the buffer is searched, zero bytes included, unlike the forms that take a
        // buffer as the pattern.
        const std::string subject = GStdSupport::ToStdString(text);
        boost::smatch match;
        if (!boost::regex_search(subject, match, expression))
            return false;
        FillGroups(match, groups, ByteBuffer);
        return true;
    } catch (...) {
        RethrowAsFrameworkFailure();
    }
}

bool GRegExpSupport::Search(const GString& text, const char* pattern, GTable<GString>& groups)
{
    groups.RemoveAll();
    try {
        const boost::regex expression = Compile(pattern);
        const std::string subject = UTF8Form(text);
        boost::smatch match;
        if (!boost::regex_search(subject, match, expression))
            return false;
        FillGroups(match, groups, UTF8String);
        return true;
    } catch (...) {
        RethrowAsFrameworkFailure();
    }
}

bool GRegExpSupport::IsValidRegExp(const GBuffer& pattern)
{
    try {
        const CText p = ToCText(pattern);
        Compile(p.first, p.last);
        return true;
    } catch (const boost::regex_error&) {
        return false;
    } catch (...) {
        RethrowAsFrameworkFailure();
    }
}
