/*
 * Checks the table that turns file-system result codes into exception ids. Each listed negative
 * code must throw a GSimpleException with its mapped id. Any other nonzero code throws a plain
 * GException with the general id, and zero returns without throwing. Check wraps one call and
 * records what was caught, so both tests compare plain fields instead of writing their own try
 * blocks.
 */
#include "GException.h"
#include "PMacFileSystemImp.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// What CheckForErrors threw: the id and whether it was a simple exception;
// id 0 when it returned.
struct Thrown {
    int32_t fID = 0;
    bool fSimple = false;
    // True only when the dynamic type is exactly GException; a GSimpleException leaves it false
    // even though it is caught by the same handler.
    bool fPlain = false;
};

Thrown Check(int code)
{
    Thrown thrown;
    try {
        PMacFileSystemImp::CheckForErrors(code);
    } catch (const GException& e) {
        thrown.fID = e.GetExceptionID();
        // A pointer cast gives null instead of throwing when the caught object is not a
        // GSimpleException.
        thrown.fSimple = dynamic_cast<const GSimpleException*>(&e) != nullptr;
        thrown.fPlain = typeid(e) == typeid(GException);
    }
    return thrown;
}

TEST(FileSystemErrorMapTest, EveryMappedCodeThrowsItsSimpleException)
{
    const struct {
        int code;
        int32_t id;
    } cases[] = {
        {-33, 40000},
        {-34, 40001},
        {-35, 40002},
        {-36, 40003},
        {-37, 40004},
        {-38, 40005},
        {-39, 40006},
        {-40, 40007},
        {-41, 40008},
        {-42, 40009},
        {-43, 40010},
        {-44, 40011},
        {-45, 40012},
        {-46, 40013},
        {-47, 40014},
        {-48, 40015},
        {-49, 40016},
        {-50, 40017},
        {-51, 40018},
        {-53, 40019},
        {-54, 40020},
        {-56, 40021},
        {-57, 40022},
        {-59, 40023},
        {-61, 40024},
        {-120, 40025},
        {-122, 40026},
        {-123, 40027},
        {-127, 40028},
        {-503, 40029},
        {-1300, 40030},
        {-1301, 40031},
        {-1302, 40032},
        {-1303, 40033},
        {-1304, 40034},
        {-1306, 40035},
        {-1309, 40036},
        {-1310, 40037},
        {-1401, 40038},
        {-1402, 40039},
        {-1403, 40040},
        {-1404, 40041},
        {-1405, 40042},
        {-1406, 40043},
        {-1407, 40044},
        {-1409, 40045},
        {-1410, 40046},
        {-1411, 40047},
        {-1421, 40048},
        {-1422, 40049},
        {-1423, 40050},
        {-1424, 40051},
        {-5000, 40064},
    };
    // Pins the row count at 53, so a row dropped from or added to the table makes the test fail.
    // The ids rise by one per row from 40000 to 40051; only the last row jumps to 40064.
    EXPECT_EQ(sizeof cases / sizeof cases[0], 53u);
    for (const auto& c : cases) {
        // Tags any failure in this iteration with the code being checked.
        SCOPED_TRACE(c.code);
        const Thrown thrown = Check(c.code);
        EXPECT_EQ(thrown.fID, c.id);
        EXPECT_TRUE(thrown.fSimple);
    }
}

TEST(FileSystemErrorMapTest, OtherCodesThrowTheGeneralException)
{
    // The gaps of the map, positive codes and neighbours of its ends.
    for (int code : {-52, -55, -58, -60, -121, -1305, -1408, -1420, -1425, -4999, -32, 1, 43, 5000, -65536}) {
        SCOPED_TRACE(code);
        const Thrown thrown = Check(code);
        EXPECT_EQ(thrown.fID, cGeneralExceptionID);
        EXPECT_TRUE(thrown.fPlain);
    }
    // CheckForErrors returns on zero, so Check leaves fID at its default of 0.
    EXPECT_EQ(Check(0).fID, 0);
}

} // namespace
