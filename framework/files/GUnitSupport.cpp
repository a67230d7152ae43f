/*
 * Converts and formats lengths held in points for display in the user's chosen unit. One table
 * indexed by unit code gives each unit's symbol and points-per-unit factor, and InfoOf and Checked
 * map any code outside it to points, so lookup, conversion and formatting share that fallback. The
 * default unit is read from the general preferences on every call, symbol keys before the oldest
 * numeric code. Initialize registers the unit names and symbols in the string pool.
 */
#include "GUnitSupport.h"

#include "GASCIIEncoding.h"
#include "GBasicSignals.h"
#include "GBrevaneGeneralPrefs.h"
#include "GPreferences.h"
#include "GRealText.h"
#include "GStringPoolSupport.h"

#include <cstring>

const GBuffer GUnitSupport::cPrefUnitV3("UnitV3");
const GBuffer GUnitSupport::cPrefUnitV2("Unit");

namespace {

// One row of the unit table: the symbol that is matched and written, and how many points one unit
// is, e.g. 72 for inches or 72 / 2.54 ≈ 28.35 for centimetres.
struct UnitInfo {
    const char* symbol;
    double factor;
};

// Indexed by unit code.
const UnitInfo sUnitInfo[GUnitSupport::cUnitCount] = {
    {"pt", 1.0},
    {"p", 12.0},
    {"in", 72.0},
    {"cm", 72.0 / 2.54},
    {"mm", 72.0 / 25.4},
    {"m", 72000.0 / 25.4},
    {"ft", 864.0},
};

// Texts keyed 1300 + code (plural name), 1400 + code (singular) and 1500 + code (symbol); pixels
// per inch uses code 25, so its texts sit at 1325, 1425 and 1525 although the unit table has no
// row for it.
GStringPoolDataStruct sUnitTexts[] = {
    {1300, "Points"},
    {1301, "Picas"},
    {1302, "Inches"},
    {1303, "Centimeters"},
    {1304, "Millimeters"},
    {1305, "Meters"},
    {1306, "Feet"},
    {1325, "Pixels per inch"},
    {1400, "Point"},
    {1401, "Pica"},
    {1402, "Inch"},
    {1403, "Centimeter"},
    {1404, "Millimeter"},
    {1405, "Meter"},
    {1406, "Foot"},
    {1425, "Pixel per inch"},
    {1500, "pt"},
    {1501, "p"},
    {1502, "in"},
    {1503, "cm"},
    {1504, "mm"},
    {1505, "m"},
    {1506, "ft"},
    {1525, "ppi"},
};

// Falls back to the points row for any code outside the table, so cPixelsPerInch (25) yields "pt"
// and factor 1 instead of reading past the array.
const UnitInfo& InfoOf(GUnitSupport::Unit unit)
{
    const int code = static_cast<int>(unit);
    return sUnitInfo[code >= 0 && code < GUnitSupport::cUnitCount ? code : 0];
}

} // namespace

void GUnitSupport::Initialize()
{
    GStringPoolSupport::AddStringPoolData(
        GBuffer("enUS"), "WinAnsiEncoding", sUnitTexts, int(sizeof sUnitTexts / sizeof sUnitTexts[0]), false);
}

GUnitSupport::Unit GUnitSupport::Checked(Unit unit)
{
    const int code = static_cast<int>(unit);
    return code >= 0 && code < cUnitCount ? unit : cPoints;
}

GString GUnitSupport::GetSymbolForUnitCode(Unit unit)
{
    return GString(InfoOf(unit).symbol, GASCIIEncoding::GetInstance());
}

double GUnitSupport::GetFactorForUnitCode(Unit unit)
{
    return InfoOf(unit).factor;
}

GUnitSupport::Unit GUnitSupport::GetUnitCodeForSymbol(const GString& symbol)
{
    Unit unit = cPoints;
    GetUnitCodeForSymbol(symbol, unit);
    return unit;
}

bool GUnitSupport::GetUnitCodeForSymbol(const GString& symbol, Unit& unit)
{
    GBuffer bytes;
    // Text that has no exact ASCII form names no unit.
    if (symbol.GetBuffer(bytes, GASCIIEncoding::GetInstance()) != 1)
        return false;
    // Requiring equal lengths before comparing bytes keeps "p" from matching the start of "pt" and
    // "m" from matching "mm"; the match is exact, so "PT" or " pt" fail.
    for (int code = 0; code < cUnitCount; ++code) {
        const char* candidate = sUnitInfo[code].symbol;
        if (bytes.GetLength() == static_cast<int>(std::strlen(candidate))
            && std::memcmp(bytes.GetBytes(), candidate, std::strlen(candidate)) == 0) {
            unit = static_cast<Unit>(code);
            return true;
        }
    }
    return false;
}

GUnitSupport::Unit GUnitSupport::GetUnitForIndex(int index)
{
    // Lists show units in this order, not in code order: index 3 gives cFeet (code 6) and index 4
    // gives cMillimeters.
    static const Unit cListOrder[cUnitCount]
        = {cPoints, cPicas, cInches, cFeet, cMillimeters, cCentimeters, cMeters};
    return index >= 0 && index < cUnitCount ? cListOrder[index] : cPoints;
}

GUnitSupport::Unit GUnitSupport::GetDefaultUnitCode()
{
    const GBuffer& group = GBrevaneGeneralPrefs::cGroupIDGeneralPrefs;
    if (GPreferences::Has(group, cPrefUnitV3))
        return GetUnitCodeForSymbol(GPreferences::Get(group, cPrefUnitV3));
    if (GPreferences::Has(group, cPrefUnitV2))
        return GetUnitCodeForSymbol(GPreferences::Get(group, cPrefUnitV2));
    // The oldest form holds a code, which may be anything.
    return Checked(static_cast<Unit>(GPreferences::Get(group, GBuffer(2)).GetInt32()));
}

GString GUnitSupport::GetDefaultUnitSymbol()
{
    return GetSymbolForUnitCode(GetDefaultUnitCode());
}

double GUnitSupport::GetDefaultUnitFactor()
{
    return GetFactorForUnitCode(GetDefaultUnitCode());
}

void GUnitSupport::SetDefaultUnitCode(Unit unit)
{
    // A code outside the table is stored as "pt", since the symbol comes through the table's
    // fallback.
    const GString symbol = GetSymbolForUnitCode(unit);
    GPreferences::Set(
        GPreferences::cUserPrefModuleID, GBrevaneGeneralPrefs::cGroupIDGeneralPrefs, cPrefUnitV3, symbol);
    // The signal goes out only after Set returns, so listeners already read the new symbol.
    GBasicSignals::SendPreferencesChanged();
}

void GUnitSupport::FormatNumber(GString& out, double points, int decimals, Unit unit)
{
    unit = Checked(unit);
    // Points and millimetres are fine enough as they are.
    if ((unit & ~4) != 0)
        ++decimals;
    out.Set(points / GetFactorForUnitCode(unit), decimals);
}

void GUnitSupport::FormatValueWithUnit(GString& out, double points, int decimals)
{
    // One reading of the preferences, so number and symbol always agree.
    const Unit unit = GetDefaultUnitCode();
    FormatNumber(out, points, decimals, unit);
    out += GString(" ");
    out += GetSymbolForUnitCode(unit);
}

GString GUnitSupport::FormatValueWithUnit(double points, int decimals)
{
    GString out;
    FormatValueWithUnit(out, points, decimals);
    return out;
}

void GUnitSupport::FormatValueWithoutUnit(GString& out, double points, int decimals)
{
    FormatNumber(out, points, decimals, GetDefaultUnitCode());
}

GString GUnitSupport::FormatValueWithoutUnit(double points, int decimals)
{
    GString out;
    FormatValueWithoutUnit(out, points, decimals);
    return out;
}

GString GUnitSupport::FormatValueWithUnit(const GSizeBase<double>& size, int decimals)
{
    const Unit unit = GetDefaultUnitCode();
    GString number;
    GString out("(");
    // One preference reading serves both numbers and the symbol, e.g. a 72 × 36 size in inches
    // with 1 decimal gives "(1.00, 0.50) in".
    FormatNumber(number, size.GetWidth(), decimals, unit);
    out += number;
    out += GString(", ");
    FormatNumber(number, size.GetHeight(), decimals, unit);
    out += number;
    out += GString(") ");
    out += GetSymbolForUnitCode(unit);
    return out;
}

GString GUnitSupport::FormatValueWithUnit(const GRectBase<double>& rect, int decimals)
{
    const Unit unit = GetDefaultUnitCode();
    // Horizontal edges come first, then vertical: left, right, top, bottom, not the left, top,
    // right, bottom order.
    const double values[] = {rect.GetLeft(), rect.GetRight(), rect.GetTop(), rect.GetBottom()};
    GString number;
    GString out("(");
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            out += GString(", ");
        FormatNumber(number, values[i], decimals, unit);
        out += number;
    }
    out += GString(") ");
    out += GetSymbolForUnitCode(unit);
    return out;
}

void GUnitSupport::FormatValueToPointsWithoutUnit(GString& out, double value, Unit unit)
{
    // The plain "%f" form, six decimals kept even when they are zeros, with
    // a point in every locale.
    char text[400];
    // Multiplies instead of dividing, because the value is in `unit` and the result is in points,
    // e.g. 2.5 inches gives "180.000000".
    GRealText::WriteFixed(value * GetFactorForUnitCode(unit), 6, text, sizeof text);
    out.Set(text, GASCIIEncoding::GetInstance());
}

GString GUnitSupport::FormatValueToPointsWithoutUnit(double value, Unit unit)
{
    GString out;
    FormatValueToPointsWithoutUnit(out, value, unit);
    return out;
}
