/*
 * Checks the unit helpers: a table that maps each unit code to a symbol and a points factor,
 * parsing of symbols, the order of units in a list, the choice of default unit from stored
 * preferences, and formatting of values, sizes and rectangles in that default unit. Each test runs
 * against a fresh in-memory user preference module, and a test picks the default unit by writing
 * its symbol under the "UnitV3" key of the general group. Setting the default stores the
 * preference before the preferences-changed signal goes out, which a listener checks by reading
 * the default while the signal is delivered.
 */
#include "GBrevaneGeneralPrefs.h"
#include "GLngString.h"
#include "GPrefMemoryModule.h"
#include "GPreferences.h"
#include "GSignal.h"
#include "GStdSupport.h"
#include "GStringPool.h"
#include "GUTF8Encoding.h"
#include "GUnitSupport.h"
#include "CommaLocale.h"
#include "EncodingsEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

using Unit = GUnitSupport::Unit;

// Converts to UTF-8 so that expectations can be written as plain string literals.
std::string UTF8(const GString& text)
{
    return GStdSupport::ToStdString(text, GUTF8Encoding::GetInstance());
}

const GBuffer& General()
{
    return GBrevaneGeneralPrefs::cGroupIDGeneralPrefs;
}

// The preferences with the user's module in memory, fresh for each test.
class UnitSupportTest : public ::testing::Test {
protected:
    // The string pool is started before the preferences and stopped after them, the reverse of
    // setup.
    void SetUp() override
    {
        GStringPool::Initialize();
        GPreferences::Initialize();
        GPreferences::SetPrefModule(GPreferences::cUserPrefModuleID, new GPrefMemoryModule, true);
    }
    void TearDown() override
    {
        GPreferences::Finalize();
        GStringPool::Finalize();
    }

    // Writes a text value under the given key in the general group of the user module; the
    // default-unit lookup reads the keys "UnitV3", "Unit" and "2".
    static void Store(const char* key, const char* value)
    {
        GPreferences::Set(GPreferences::cUserPrefModuleID, General(), GBuffer(key), GString(value));
    }

    // Picks the default unit by storing its symbol under the newest key, which is read before any
    // older one.
    static void UseUnit(Unit unit) { Store("UnitV3", UTF8(GUnitSupport::GetSymbolForUnitCode(unit)).c_str()); }
};

TEST_F(UnitSupportTest, TableGivesSymbolsAndFactorsAndPointsOutsideIt)
{
    struct Row {
        int code;
        const char* symbol;
        double factor;
    };
    // Factors are points per unit: an inch is 72 points, so a centimetre is 72 / 2.54 ≈ 28.3465, a
    // millimetre a tenth of that, a metre a hundred centimetres, a pica 12 and a foot 12 × 72 =
    // 864.
    const std::vector<Row> rows = {
        {0, "pt", 1.0},
        {1, "p", 12.0},
        {2, "in", 72.0},
        {3, "cm", 28.346456692913385},
        {4, "mm", 2.834645669291339},
        {5, "m", 2834.645669291339},
        {6, "ft", 864.0},
        // No row: counted as points.
        {7, "pt", 1.0},
        {25, "pt", 1.0},
        {-1, "pt", 1.0},
        {1 << 30, "pt", 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // Codes outside the table, negative and very large ones included, are cast in anyway to
        // check that they fall back to points.
        const Unit unit = static_cast<Unit>(row.code);
        EXPECT_EQ(UTF8(GUnitSupport::GetSymbolForUnitCode(unit)), row.symbol);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so the factors need not be
        // bit-exact.
        EXPECT_DOUBLE_EQ(GUnitSupport::GetFactorForUnitCode(unit), row.factor);
    }
}

TEST_F(UnitSupportTest, SymbolsMatchExactly)
{
    struct Row {
        const char* text;
        bool known;
        int code;
    };
    const std::vector<Row> rows = {
        {"pt", true, 0},
        {"p", true, 1},
        {"in", true, 2},
        {"cm", true, 3},
        {"mm", true, 4},
        {"m", true, 5},
        {"ft", true, 6},
        {"CM", false, 0},
        {" cm", false, 0},
        {"cm ", false, 0},
        {"centimeters", false, 0},
        {"pc", false, 0},
        {"ppi", false, 0},
        {"", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The one-argument overload answers points for any unknown text, so "pt" and a miss both
        // give 0.
        EXPECT_EQ(GUnitSupport::GetUnitCodeForSymbol(GString(row.text)), row.code);
        // Seeded with feet so that any write by a failed lookup shows; a miss must return false
        // and leave the argument untouched.
        Unit unit = GUnitSupport::cFeet;
        EXPECT_EQ(GUnitSupport::GetUnitCodeForSymbol(GString(row.text), unit), row.known);
        EXPECT_EQ(unit, row.known ? row.code : GUnitSupport::cFeet);
    }
    // Text that is no ASCII at all names no unit either.
    Unit unit = GUnitSupport::cFeet;
    // A non-ASCII text, c followed by a micro sign, also fails and leaves the unit as it was.
    EXPECT_FALSE(GUnitSupport::GetUnitCodeForSymbol(GString(u"c\u00B5"), unit));
    EXPECT_EQ(unit, GUnitSupport::cFeet);
}

TEST_F(UnitSupportTest, ListOrderAndPositionsOutsideIt)
{
    // The list runs points, picas, inches, feet, millimetres, centimetres, metres, so index 3 is
    // code 6 and index 5 is code 3.
    const std::vector<int> expected = {0, 1, 2, 6, 4, 3, 5};
    for (int index = 0; index < 7; ++index)
        EXPECT_EQ(GUnitSupport::GetUnitForIndex(index), expected[static_cast<size_t>(index)]) << index;
    // Indices before or past the seven entries give points rather than failing.
    EXPECT_EQ(GUnitSupport::GetUnitForIndex(-1), GUnitSupport::cPoints);
    EXPECT_EQ(GUnitSupport::GetUnitForIndex(7), GUnitSupport::cPoints);
}

TEST_F(UnitSupportTest, DefaultUnitFollowsTheNewestKeyPresent)
{
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;
        int expected;
    };
    // A symbol under "UnitV3" decides alone, even an unknown one, then a symbol under "Unit", then
    // a numeric code under "2"; the numeric key accepts only codes with a table row, so "ft", 25,
    // 99 and -3 all give points.
    const std::vector<Row> rows = {
        {"nothing stored", {}, 0},
        {"current key", {{"UnitV3", "cm"}}, 3},
        {"current key wins", {{"UnitV3", "mm"}, {"Unit", "in"}, {"2", "6"}}, 4},
        {"unknown symbol under the current key is points", {{"UnitV3", "CM"}, {"Unit", "in"}}, 0},
        {"older key", {{"Unit", "in"}, {"2", "6"}}, 2},
        {"oldest key", {{"2", "4"}}, 4},
        {"oldest key with text", {{"2", "ft"}}, 0},
        {"oldest key names the ppi texts", {{"2", "25"}}, 0},
        {"oldest key out of range", {{"2", "99"}}, 0},
        {"oldest key negative", {{"2", "-3"}}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new module for each row drops the keys the previous row stored.
        GPreferences::SetPrefModule(GPreferences::cUserPrefModuleID, new GPrefMemoryModule, true);
        for (const auto& [key, value] : row.keys)
            Store(key, value);
        EXPECT_EQ(GUnitSupport::GetDefaultUnitCode(), row.expected);
        // The default symbol and factor must agree with the table entry for the default code.
        EXPECT_EQ(UTF8(GUnitSupport::GetDefaultUnitSymbol()),
            UTF8(GUnitSupport::GetSymbolForUnitCode(static_cast<Unit>(row.expected))));
        EXPECT_DOUBLE_EQ(GUnitSupport::GetDefaultUnitFactor(),
            GUnitSupport::GetFactorForUnitCode(static_cast<Unit>(row.expected)));
    }
}

TEST_F(UnitSupportTest, ValuesAreShownInTheDefaultUnit)
{
    struct Row {
        Unit unit;
        double points;
        int decimals;
        const char* number;
    };
    // Points are divided by the unit's factor and trailing zeros are trimmed; 10 points in inches
    // with 0 decimals is 0.139, shown at one decimal as "0.1"; 72 points in feet with 1 decimal is
    // 0.0833, shown at two as "0.08"; 72 points in metres is 0.0254, shown at three as "0.025".
    const std::vector<Row> rows = {
        {GUnitSupport::cInches, 72.0, 2, "1"},
        {GUnitSupport::cMillimeters, 72.0, 2, "25.4"},
        {GUnitSupport::cPoints, 72.0, 2, "72"},
        {GUnitSupport::cCentimeters, 72.0, 2, "2.54"},
        {GUnitSupport::cPicas, 72.0, 2, "6"},
        // Points and millimetres keep the decimals asked for; the others get one more.
        {GUnitSupport::cPoints, 1.23456, 2, "1.23"},
        {GUnitSupport::cMillimeters, 10.0, 0, "4"},
        {GUnitSupport::cInches, 10.0, 0, "0.1"},
        {GUnitSupport::cFeet, 72.0, 1, "0.08"},
        {GUnitSupport::cMeters, 72.0, 2, "0.025"},
        {GUnitSupport::cCentimeters, -72.0, 1, "-2.54"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(UTF8(GUnitSupport::GetSymbolForUnitCode(row.unit)) + " " + std::to_string(row.points));
        UseUnit(row.unit);
        const std::string symbol = UTF8(GUnitSupport::GetSymbolForUnitCode(row.unit));
        EXPECT_EQ(UTF8(GUnitSupport::FormatValueWithUnit(row.points, row.decimals)),
            std::string(row.number) + " " + symbol);
        EXPECT_EQ(UTF8(GUnitSupport::FormatValueWithoutUnit(row.points, row.decimals)), row.number);
        // Starting from "stale" checks that the output overloads replace the text rather than
        // append to it.
        GString out("stale");
        GUnitSupport::FormatValueWithUnit(out, row.points, row.decimals);
        EXPECT_EQ(UTF8(out), std::string(row.number) + " " + symbol);
        GUnitSupport::FormatValueWithoutUnit(out, row.points, row.decimals);
        EXPECT_EQ(UTF8(out), row.number);
    }
}

TEST_F(UnitSupportTest, AnOutOfRangeDefaultShowsPoints)
{
    // The numeric key holds 25, a code without a table row, so formatting falls back to points:
    // 12.345 at one decimal is "12.3 pt".
    Store("2", "25");
    EXPECT_EQ(UTF8(GUnitSupport::FormatValueWithUnit(12.345, 1)), "12.3 pt");
}

TEST_F(UnitSupportTest, SizesAndRectanglesListTheirMembers)
{
    UseUnit(GUnitSupport::cMillimeters);
    // Each member is formatted as a single value: 72 and 144 points are 25.4 and 50.8 mm.
    EXPECT_EQ(UTF8(GUnitSupport::FormatValueWithUnit(GSizeBase<double>(72.0, 144.0), 1)), "(25.4, 50.8) mm");
    // In inches, 0 decimals become one; 72, 144, 216 and 288 points are 1, 2, 3 and 4 inches,
    // printed in the order the next comment gives.
    UseUnit(GUnitSupport::cInches);
    // Stored left, top, right, bottom; written left, right, top, bottom.
    EXPECT_EQ(UTF8(GUnitSupport::FormatValueWithUnit(GRectBase<double>(72.0, 144.0, 216.0, 288.0), 0)),
        "(1, 3, 2, 4) in");
}

// A value in a unit, in points with six decimals.
void ExpectPointsWithSixDecimals()
{
    struct Row {
        double value;
        int code;
        const char* expected;
    };
    // The value is multiplied by the given unit's factor and printed with six fixed decimals:
    // -0.25 mm × 2.834645 = -0.708661, 0.5 picas × 12 = 6, and code 99, which has no row, keeps
    // factor 1.
    const std::vector<Row> rows = {
        {1.0, 2, "72.000000"},
        {2.54, 3, "72.000000"},
        {0.5, 1, "6.000000"},
        {1.5, 0, "1.500000"},
        {-0.25, 4, "-0.708661"},
        {1.0, 99, "1.000000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(UTF8(GUnitSupport::FormatValueToPointsWithoutUnit(row.value, static_cast<Unit>(row.code))),
            row.expected);
        // Starting from an empty string exercises the overload that fills a given output.
        GString out;
        GUnitSupport::FormatValueToPointsWithoutUnit(out, row.value, static_cast<Unit>(row.code));
        EXPECT_EQ(UTF8(out), row.expected);
    }
}

TEST_F(UnitSupportTest, ValuesConvertToPointsWithSixDecimals)
{
    ExpectPointsWithSixDecimals();
}

// The user's decimal comma does not reach the text: it is read back by
// number parsers that expect a point.
TEST_F(UnitSupportTest, ValuesInPointsKeepTheirPointUnderACommaLocale)
{
    testsupport::CommaLocale comma;
    // The test is skipped when the comma locale cannot be set up.
    SKIP_WITHOUT_COMMA_LOCALE(comma);
    ExpectPointsWithSixDecimals();
    UseUnit(GUnitSupport::cMillimeters);
    // The displayed format must also keep its decimal point under this locale.
    EXPECT_EQ(UTF8(GUnitSupport::FormatValueWithUnit(72.0, 2)), "25.4 mm");
}

// Reads the default unit while the preferences-changed signal is delivered.
class UnitListener : public GReceiver<GEmptyMessage> {
public:
    // Subscribes on construction and drops every subscription on destruction, so a listener on the
    // stack leaves no receiver behind.
    UnitListener() { Subscribe(cPreferencesChangedSignalID); }
    ~UnitListener() override { UnSubscribeAll(); }
    // Reading the default inside the handler shows which value was already stored when the signal
    // went out.
    void Receive(int, const GEmptyMessage&) override { fSeen.push_back(GUnitSupport::GetDefaultUnitCode()); }
    std::vector<int> fSeen;
};

TEST_F(UnitSupportTest, SettingTheDefaultStoresTheSymbolThenTellsListeners)
{
    UnitListener listener;
    // The listener sees picas only if the symbol is stored before the signal is sent.
    GUnitSupport::SetDefaultUnitCode(GUnitSupport::cPicas);
    EXPECT_EQ(UTF8(GPreferences::Get(GPreferences::cUserPrefModuleID, General(), GBuffer("UnitV3"))), "p");
    EXPECT_EQ(listener.fSeen, std::vector<int>{GUnitSupport::cPicas});

    // A code without a row stores points rather than anything beyond the table.
    GUnitSupport::SetDefaultUnitCode(static_cast<Unit>(25));
    EXPECT_EQ(UTF8(GPreferences::Get(GPreferences::cUserPrefModuleID, General(), GBuffer("UnitV3"))), "pt");
    EXPECT_EQ(listener.fSeen, (std::vector<int>{GUnitSupport::cPicas, GUnitSupport::cPoints}));
}

TEST_F(UnitSupportTest, AFailedWriteTellsNobody)
{
    // Without a user module the write throws, and the empty listener shows that no signal is sent
    // when storing fails.
    GPreferences::RemovePrefModule(GPreferences::cUserPrefModuleID);
    UnitListener listener;
    EXPECT_ANY_THROW(GUnitSupport::SetDefaultUnitCode(GUnitSupport::cInches));
    EXPECT_TRUE(listener.fSeen.empty());
}

TEST_F(UnitSupportTest, InitializeRegistersNamesAndSymbols)
{
    // Registers the unit names and symbols in the string pool.
    GUnitSupport::Initialize();
    const std::vector<std::pair<int, const char*>> texts = {
        {1300, "Points"},
        {1303, "Centimeters"},
        {1306, "Feet"},
        {1325, "Pixels per inch"},
        {1401, "Pica"},
        {1425, "Pixel per inch"},
        {1500, "pt"},
        {1505, "m"},
        {1525, "ppi"},
    };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(UTF8(GStringPool::GetString(id)), text) << id;
    // An ID with nothing registered reads back as empty text.
    EXPECT_TRUE(GStringPool::GetString(1307).IsEmpty());
}

TEST_F(UnitSupportTest, MeasurementsInMessagesUseTheDefaultUnit)
{
    UseUnit(GUnitSupport::cInches);
    // The %1 placeholder takes the measurement formatted in the default unit: 90 points / 72 =
    // 1.25 inches.
    GLngString message(GString("width %1"));
    message.AddMeasurement(90.0);
    EXPECT_EQ(UTF8(message.GetReadableString()), "width 1.25 in");
}

} // namespace
