/*
 * These tests cover GException and its subclasses together with GExceptionLocation, a scoped,
 * per-thread stack of locations whose innermost entry becomes the prefix of an exception's full
 * description. Each test starts the string pool and the exception tables. The encodings
 * environment supplies UTF-8, so U8 and Full turn descriptions into plain strings for comparison.
 * TearDown checks that the location depth is back to zero, so a test that leaves a location alive
 * fails there. Further tests cover copying and assignment, custom text, UNIX system errors,
 * threads and the message table.
 */
#include "GException.h"

#include "EncodingTestSupport.h"
#include "GExceptionLocation.h"
#include "GLngString.h"
#include "GPathName.h"
#include "GStdSupport.h"
#include "GStringPool.h"
#include "GStringPoolSupport.h"
#include "GStringPoolTable.h"
#include "PUNIXSystemException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

::testing::Environment* const sEncodings
    = ::testing::AddGlobalTestEnvironment(new encodingtest::EncodingsEnvironment);

// Converting to UTF-8 lets expectations be plain literals, including translated text with
// non-ASCII letters.
std::string U8(const GString& text)
{
    return GStdSupport::ToStdString(text, GUTF8Encoding::GetInstance());
}

std::string Full(const GException& e)
{
    return U8(e.GetFullDescription());
}

// This uses the strerror_r form that returns a char pointer; the text is copied into the
// std::string before buffer goes out of scope.
std::string SystemText(int error)
{
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

class ExceptionTest : public ::testing::Test {
protected:
    // The string pool is initialized before GException::Initialize.
    void SetUp() override
    {
        GStringPool::Initialize();
        GException::Initialize();
    }
    void TearDown() override
    {
        GStringPool::Finalize();
        EXPECT_EQ(GExceptionLocation::GetDepth(), 0);
    }

    // These are named members so that locations can refer to them for a whole test; the
    // static_asserts below reject temporaries.
    const GPathName fX {"/x"};
    const GPathName fY {"/y"};
};

// A location refers to the caller's text or path until its scope ends, so it
// takes named objects only: a temporary would be destroyed first.
static_assert(std::is_constructible<GExceptionLocation, const GString&>::value, "");
// A non-const lvalue works as well as a const one; only rvalues and raw C strings are refused.
static_assert(std::is_constructible<GExceptionLocation, GString&>::value, "");
static_assert(std::is_constructible<GExceptionLocation, const GPathName&>::value, "");
static_assert(std::is_constructible<GExceptionLocation, int, const GPathName&, GPathName&>::value, "");
static_assert(std::is_constructible<GExceptionLocation, int>::value, "");
static_assert(!std::is_constructible<GExceptionLocation, GString&&>::value, "");
static_assert(!std::is_constructible<GExceptionLocation, const GString&&>::value, "");
static_assert(!std::is_constructible<GExceptionLocation, GPathName&&>::value, "");
static_assert(!std::is_constructible<GExceptionLocation, const char*>::value, "");
// In the id-plus-two-paths form, each path position is checked alone, so neither argument may be a
// temporary.
static_assert(!std::is_constructible<GExceptionLocation, int, GPathName&&, const GPathName&>::value, "");
static_assert(!std::is_constructible<GExceptionLocation, int, const GPathName&, GPathName&&>::value, "");
static_assert(!std::is_constructible<GExceptionLocation, int, GPathName&&, GPathName&&>::value, "");
static_assert(!std::is_constructible<GExceptionLocation, int, const char*, const GPathName&>::value, "");

TEST_F(ExceptionTest, FullDescriptionsUseTheInnermostLocation)
{
    // Each lambda makes its locations inside itself, so they end when it returns, and the depth
    // check after each case sees zero.
    struct Case {
        const char* name;
        std::function<std::string()> run;
        const char* expected;
    } cases[] = {
        {"no location", [] { return Full(GException(40012)); }, "File is locked"},
        {"default id", [] { return Full(GException()); }, "General Exception"},
        {"two paths",
            [&] {
                // 40076 is one of the two-placeholder ids: /x fills %1 and /y fills %2, giving
                // "Copying /x to /y".
                GExceptionLocation location(40076, fX, fY);
                return Full(GException(40012));
            },
            "Copying /x to /y: File is locked"},
        {"message id",
            [] {
                // A location given only a message id uses that id's text as the prefix.
                GExceptionLocation location(40023);
                return Full(GSimpleException(40012));
            },
            "Problem during rename: File is locked"},
        {"free text",
            [] {
                // Free text is not formatted: "%1" stays as written in the result.
                const GString text("Saving 100%1");
                GExceptionLocation location(text);
                return Full(GAbortException());
            },
            "Saving 100%1: Action has been canceled"},
        {"nested: innermost only",
            [&] {
                const GString outer("outer");
                GExceptionLocation first(outer);
                // Only the innermost location, third, appears; the outer text and the two-path
                // location are ignored.
                GExceptionLocation second(40075, fX, fY);
                GExceptionLocation third(fY);
                return Full(GException(40012));
            },
            "/y: File is locked"},
        {"after the inner scope",
            [&] {
                const GString outer("outer");
                GExceptionLocation first(outer);
                {
                    // This location ends before the exception is made, so the outer one applies
                    // again.
                    GExceptionLocation second(fX);
                }
                return Full(GException(40012));
            },
            "outer: File is locked"},
        {"after every scope",
            [&] {
                {
                    GExceptionLocation location(40076, fX, fY);
                }
                return Full(GException(40012));
            },
            "File is locked"},
        // A part without text fails the whole message, in every language.
        {"id without text",
            [&] {
                GExceptionLocation location(fX);
                return Full(GException(1));
            },
            ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
        EXPECT_EQ(GExceptionLocation::GetDepth(), 0);
    }
}

TEST_F(ExceptionTest, ALocationRendersInTheLanguageCurrentWhenShown)
{
    // The French rows are stored in WinAnsi, and the encoding is named when they are added.
    const GStringPoolDataStruct french[] = {
        {40012, "Fichier verrouill\xE9"},
        {40076, "Copie de %1 vers %2"},
    };
    GStringPoolSupport::AddStringPoolData(GBuffer("frFR"), "WinAnsiEncoding", french, 2, false);
    // The exception is made while the default language is current. The expectations show that its
    // text follows whichever language is current when Full is called.
    GExceptionLocation location(40076, fX, fY);
    const GException e(40012);
    GStringPool::SetLanguage(GString("frFR"));
    // The expected value is the UTF-8 form of the WinAnsi text registered above.
    EXPECT_EQ(Full(e), "Copie de /x vers /y: Fichier verrouill\xC3\xA9");
    GStringPool::SetLanguage(GString("enUS"));
    EXPECT_EQ(Full(e), "Copying /x to /y: File is locked");
}

// A kept or rethrown exception still tells where it happened, not where it
// was copied.
TEST_F(ExceptionTest, CopiesKeepTheirLocation)
{
    std::exception_ptr kept;
    GSimpleException original(40012);
    {
        GExceptionLocation location(40076, fX, fY);
        try {
            throw GSimpleException(40012);
        } catch (...) {
            kept = std::current_exception();
        }
        // Assigning an exception made inside the location gives original that location, and it
        // keeps it after the scope ends.
        original = GSimpleException(40001);
    }
    const GString other("elsewhere");
    GExceptionLocation elsewhere(other);
    try {
        try {
            std::rethrow_exception(kept);
        } catch (const GException& e) {
            EXPECT_EQ(Full(e), "Copying /x to /y: File is locked");
            // The thrown copy carries the first location, not "elsewhere", which is active now.
            throw e; // a copy
        }
    } catch (const GException& copy) {
        EXPECT_EQ(Full(copy), "Copying /x to /y: File is locked");
    }
    EXPECT_EQ(Full(original), "Copying /x to /y: Disk or volume full");

    // Both made and assigned are first constructed under the "elsewhere" location. After
    // assignment, assigned shows /x, the location of the exception it was assigned from.
    GException made(1);
    {
        GExceptionLocation inner(fX);
        made = GException(40001);
    }
    GException assigned(40012);
    assigned = made;
    EXPECT_EQ(assigned.GetExceptionID(), 40001);
    EXPECT_EQ(Full(assigned), "/x: Disk or volume full");
}

TEST_F(ExceptionTest, MemoryExceptionIsABadAllocWithoutLocation)
{
    // Even with a location active, the memory exception gets none.
    GExceptionLocation location(40076, fX, fY);
    try {
        throw GMemoryException();
    } catch (const std::bad_alloc& e) {
        // The cross cast from std::bad_alloc succeeding shows that the same object is also a
        // GException.
        const GException* exception = dynamic_cast<const GException*>(&e);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(exception->GetExceptionID(), 2451);
        EXPECT_FALSE(exception->HasLocation());
        EXPECT_EQ(Full(*exception), "Out of memory");
    }
    // Also when made with the id directly.
    EXPECT_FALSE(GSimpleException(cOutOfMemoryExceptionID).HasLocation());
}

TEST_F(ExceptionTest, CustomTextEmptyIsNotNone)
{
    // No custom text falls back to the table text for 40012. An empty custom text is kept as an
    // empty description, with a non-null pointer.
    GExceptionLocation location(fX);
    const GCustomException none(40012);
    const GCustomException empty(40012, GString(""));
    const GCustomException text(40012, GString("Disk %1 on fire"));
    EXPECT_EQ(U8(none.GetDescription()), "File is locked");
    EXPECT_EQ(U8(empty.GetDescription()), "");
    EXPECT_NE(empty.GetCustomText(), nullptr);
    EXPECT_EQ(U8(text.GetDescription()), "Disk %1 on fire");
    // Custom text is not formatted either, while the location prefix is still added.
    EXPECT_EQ(Full(text), "/x: Disk %1 on fire");

    GCustomException copy(text);
    GCustomException assigned(1);
    assigned = text;
    // Self-assignment must leave the custom text intact, as the loop below checks.
    assigned = assigned;
    for (const GCustomException* e : {&copy, &assigned}) {
        EXPECT_EQ(e->GetExceptionID(), 40012);
        EXPECT_EQ(Full(*e), "/x: Disk %1 on fire");
        // Each copy holds its own text object, not a pointer shared with text.
        EXPECT_NE(e->GetCustomText(), text.GetCustomText());
    }
    // Assigning an exception without custom text clears it again.
    assigned = none;
    EXPECT_EQ(assigned.GetCustomText(), nullptr);
    EXPECT_EQ(U8(assigned.GetDescription()), "File is locked");
}

TEST_F(ExceptionTest, UNIXSystemExceptionDescribesItselfWithTheSystemText)
{
    // errno is set to an unrelated value, showing that the description comes from the code passed
    // in.
    errno = 5;
    const PUNIXSystemException e(2);
    EXPECT_EQ(e.GetSystemErrorCode(), 2);
    EXPECT_EQ(e.GetExceptionID(), 40074);
    EXPECT_EQ(U8(e.GetDescription()), SystemText(2));
    // The system text comes from the platform, not the string pool, so it is not translatable.
    EXPECT_FALSE(e.GetLngDescription().IsTranslatable());

    try {
        // The exception can be caught as a GCustomException, whose description is the system text.
        throw PUNIXSystemException(ENOENT);
    } catch (const GCustomException& caught) {
        EXPECT_EQ(U8(caught.GetDescription()), SystemText(ENOENT));
    }
}

// Texts of numbers the system does not know carry the number: each thread
// must get its own.
TEST_F(ExceptionTest, UNIXSystemTextsAreTakenPerThread)
{
    // The process's handler is saved so it can be compared after the threads finish.
    const std::new_handler handler = std::get_new_handler();
    std::vector<std::string> texts(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &texts] {
            // Each thread makes 200 exceptions for its own unknown code, 90000 + t. Any change
            // between runs is kept as "changed to …", which then fails the comparison below.
            GExceptionLocation location(40052);
            for (int i = 0; i < 200; ++i) {
                const PUNIXSystemException e(90000 + t);
                const std::string text = U8(*e.GetCustomText());
                if (i == 0)
                    texts[t] = text;
                else if (text != texts[t])
                    texts[t] = "changed to " + text;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The expected texts are produced on the main thread after the workers have joined.
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(texts[t], SystemText(90000 + t));
    // The captures running side by side put the process's handler back.
    EXPECT_EQ(std::get_new_handler(), handler);
}

TEST_F(ExceptionTest, LocationsArePerThread)
{
    // This location is on the main thread only, so the worker's first description has no prefix.
    GExceptionLocation location(fX);
    std::string other;
    std::thread thread([&] {
        other = Full(GException(40012));
        GExceptionLocation own(fY);
        other += " | " + Full(GException(40012));
    });
    thread.join();
    EXPECT_EQ(other, "File is locked | /y: File is locked");
    EXPECT_EQ(Full(GException(40012)), "/x: File is locked");
}

TEST_F(ExceptionTest, MessageTableHasEveryIdOnceWithItsPlaceholders)
{
    int count = 0;
    // The table is returned as a pointer, and its row count is written through the reference.
    const GStringPoolDataStruct* rows = GException::GetMessageTable(count);
    ASSERT_EQ(count, 148);
    std::set<int> ids;
    const std::set<int> twoPlaceholders = {40075, 40076, 40077, 40078, 40079, 40104};
    const std::set<int> onePlaceholder = {40094, 40100, 40101, 40102, 40103, 40105};
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_TRUE(ids.insert(rows[i].id).second);
        const std::string text = rows[i].text;
        EXPECT_FALSE(text.empty());
        const bool has1 = text.find("%1") != std::string::npos;
        const bool has2 = text.find("%2") != std::string::npos;
        // %1 is expected exactly when the id is in one of the two sets, and %2 only for the
        // two-placeholder set. For example, 40094 needs %1 but not %2, and 40012 needs neither.
        EXPECT_EQ(has1, twoPlaceholders.count(rows[i].id) + onePlaceholder.count(rows[i].id) == 1);
        EXPECT_EQ(has2, twoPlaceholders.count(rows[i].id) == 1);
    }
    // std::set is ordered, so begin and rbegin give the lowest and highest ids.
    EXPECT_EQ(*ids.begin(), 2450);
    EXPECT_EQ(*ids.rbegin(), 40281);

    // All of them reach the English table.
    EXPECT_EQ(GStringPool::GetStringPoolTable(GString("enUS"))->GetCount(), 148);
    struct Row {
        int id;
        const char* text;
    } samples[] = {
        {40091,
            "Internal error. Files are not locked. Please contact Brevane Support "
            "(https://support.brevane.example)."},
        {40256, "System error, contact your System Administrator: \"Error creating thread\""},
        {2459, "Action has been canceled"},
        {40281, "Cannot find the file: Read permissions unavailable or the file may not exist"},
    };
    for (const Row& r : samples)
        EXPECT_EQ(U8(GLngString(r.id).GetReadableString()), r.text);
}

} // namespace
