// GUnitSupport: the measurement units of the user interface.
//
// Lengths are always held in points (1/72 inch); only their display uses the
// user's default unit, which lives in the preferences (group "General"). The
// unit table has rows for the codes cPoints to cFeet; any other code (also
// cPixelsPerInch, which has texts only) counts as points, so that no code
// reads past the table.
#pragma once

#include "GBuffer.h"
#include "GRectBase.h"
#include "GSizeBase.h"
#include "GString.h"

#include <cstdint>

class GUnitSupport {
public:
    GUnitSupport() = delete;

    enum Unit : int32_t {
        cPoints = 0,
        cPicas = 1,
        cInches = 2,
        cCentimeters = 3,
        cMillimeters = 4,
        cMeters = 5,
        cFeet = 6,
        cPixelsPerInch = 25,
    };

    // Number of units in the table and in lists of units.
    static constexpr int cUnitCount = 7;

    // Preference keys of the default unit: "UnitV3" (a symbol), the older
    // "Unit" (a symbol); the oldest key "2" holds a decimal code.
    static const GBuffer cPrefUnitV3;
    static const GBuffer cPrefUnitV2;

    // Registers the names and symbols of the units in the string pool:
    // 1300 + code the plural name, 1400 + code the singular, 1500 + code the
    // symbol.
    static void Initialize();

    static GString GetSymbolForUnitCode(Unit unit);
    // Points per unit.
    static double GetFactorForUnitCode(Unit unit);
    // The unit whose symbol is exactly the text (case and blanks count);
    // points for any other text.
    static Unit GetUnitCodeForSymbol(const GString& symbol);
    // The same; false, with `unit` unchanged, for an unknown symbol.
    static bool GetUnitCodeForSymbol(const GString& symbol, Unit& unit);
    // The unit at a position of unit lists: points, picas, inches, feet,
    // millimetres, centimetres, metres. Points outside 0 to 6.
    static Unit GetUnitForIndex(int index);

    // The default unit: "UnitV3", else "Unit", else key "2". A key that is
    // present wins even when its value names no unit (points then).
    static Unit GetDefaultUnitCode();
    static GString GetDefaultUnitSymbol();
    static double GetDefaultUnitFactor();
    // Stores the unit's symbol under "UnitV3" in the user's module, then sends
    // the preferences-changed signal; a failed write throws and sends nothing.
    static void SetDefaultUnitCode(Unit unit);

    // A length in points, shown in the default unit: the number (with one
    // more decimal than asked, except for points and millimetres), a blank
    // and the unit's symbol.
    static void FormatValueWithUnit(GString& out, double points, int decimals);
    static GString FormatValueWithUnit(double points, int decimals);
    static void FormatValueWithoutUnit(GString& out, double points, int decimals);
    static GString FormatValueWithoutUnit(double points, int decimals);
    // "(width, height) symbol".
    static GString FormatValueWithUnit(const GSizeBase<double>& size, int decimals);
    // "(left, right, top, bottom) symbol".
    static GString FormatValueWithUnit(const GRectBase<double>& rect, int decimals);

    // A value given in `unit`, converted to points and written with "%f".
    static void FormatValueToPointsWithoutUnit(GString& out, double value, Unit unit);
    static GString FormatValueToPointsWithoutUnit(double value, Unit unit);

private:
    // The unit itself when the table has its row, else points.
    static Unit Checked(Unit unit);
    // The number alone in `unit`.
    static void FormatNumber(GString& out, double points, int decimals, Unit unit);
};
