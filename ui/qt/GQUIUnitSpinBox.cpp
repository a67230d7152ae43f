#include "GQUIUnitSpinBox.h"

#include "GQStringSupport.h"
#include "GString.h"
#include "GUnitSupport.h"

#include <QLineEdit>
#include <QStringList>
#include <QTimerEvent>

#include <cmath>

namespace {

using Unit = GUnitSupport::Unit;

// No explicit unit seen yet.
constexpr int cNoUnit = 7;
constexpr int cMaxTerms = 10;
constexpr double cLimit = 999999999999.0;

// Up to ten terms, each an optional operator, a number and an optional unit.
// The operator class holds the range '|'-'|', not a minus: a minus is always
// the sign of the number that follows.
QString InputPattern()
{
    QStringList symbols;
    for (int code = GUnitSupport::cPoints; code <= GUnitSupport::cFeet; ++code)
        symbols << GQStringSupport::ToQString(GUnitSupport::GetSymbolForUnitCode(static_cast<Unit>(code)));
    const QString term = QStringLiteral("\\s*([+-]?[0-9]*[.,]?[0-9]*)\\s*(") + symbols.join(QLatin1Char('|'))
        + QStringLiteral(")?\\s*");
    QString pattern;
    for (int i = 0; i < cMaxTerms; ++i)
        pattern += QStringLiteral("([+|-|*|/])?") + term;
    return pattern;
}

QRegExp InputRegExp()
{
    return QRegExp(InputPattern(), Qt::CaseInsensitive, QRegExp::RegExp);
}

int DecimalsForDefaultUnit()
{
    const double factor = GUnitSupport::GetDefaultUnitFactor();
    return factor > 3.0 && factor < GUnitSupport::GetFactorForUnitCode(GUnitSupport::cInches) ? 3 : 4;
}

// The leading number of the text; false when it is too large (or too small)
// for a double, which the number reader would give as 0 or infinity.
bool ReadNumber(const QString& number, double& value)
{
    value = GQStringSupport::ToGString(number, false).GetReal();
    if (!std::isfinite(value))
        return false;
    if (value == 0.0) {
        for (QChar c : number) {
            if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
                return false;
        }
    }
    return true;
}

} // namespace

GQUIUnitSpinBox::GQUIUnitSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
    , fValidator(new QRegExpValidator(InputRegExp(), this))
{
    setRange(-cLimit, cLimit);
    setDecimals(DecimalsForDefaultUnit());
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setKeyboardTracking(false);
    Subscribe(cPreferencesChangedSignalID);
    connect(this, SIGNAL(valueChanged(double)), this, SLOT(Editing(double)));
}

GQUIUnitSpinBox::~GQUIUnitSpinBox()
{
    UnSubscribeAll();
}

QString GQUIUnitSpinBox::textFromValue(double value) const
{
    if (fFreeTextMode)
        return text();
    return GQStringSupport::ToQString(GUnitSupport::FormatValueWithUnit(value, decimals()));
}

double GQUIUnitSpinBox::valueFromText(const QString& text) const
{
    if (fFreeTextMode)
        return 0.0;
    double points = 0.0;
    // What cannot be read whole keeps the value rather than turning it into
    // 0 or a clipped extreme.
    if (!ParseLength(text, points) || points < minimum() || points > maximum())
        return value();
    return points;
}

bool GQUIUnitSpinBox::ParseLength(const QString& text, double& points)
{
    QRegExp input = InputRegExp();
    if (input.indexIn(text, 0) != 0 || input.matchedLength() != text.size())
        return false;

    const Unit defaultUnit = GUnitSupport::GetDefaultUnitCode();
    const double defaultFactor = GUnitSupport::GetFactorForUnitCode(defaultUnit);
    auto numberAt = [&input](int group) {
        QString number = input.cap(group);
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        return number;
    };
    auto unitOf = [defaultUnit](const QString& symbol) {
        return symbol.isEmpty() ? defaultUnit : GUnitSupport::GetUnitCodeForSymbol(GQStringSupport::ToGString(symbol, false));
    };

    double result = 0.0;
    int firstUnit = cNoUnit;
    bool scaled = false;
    QString op = input.cap(1).toLower();
    QString number = numberAt(2);
    int unitGroup = 3;
    while (!number.isEmpty()) {
        double value = 0.0;
        if (!ReadNumber(number, value))
            return false;
        const QString symbol = input.cap(unitGroup).toLower();
        Unit unit = unitOf(symbol);
        if (firstUnit == cNoUnit && !symbol.isEmpty())
            firstUnit = unit;

        if (op.isEmpty() && number == QLatin1String("-")) {
            // A lone minus: the next term is the operand, its operator aside.
            const QString operand = numberAt(unitGroup + 2);
            if (!operand.isEmpty()) {
                if (!ReadNumber(operand, value))
                    return false;
                unit = unitOf(input.cap(unitGroup + 3).toLower());
                result -= value * GUnitSupport::GetFactorForUnitCode(unit);
                scaled = scaled || firstUnit != cNoUnit;
            }
            unitGroup += 3;
        } else if (op.isEmpty() || op == QLatin1String("+")) {
            result += value * GUnitSupport::GetFactorForUnitCode(unit);
            scaled = scaled || firstUnit != cNoUnit;
        } else if (op == QLatin1String("-")) {
            result -= value * GUnitSupport::GetFactorForUnitCode(unit);
            scaled = scaled || firstUnit != cNoUnit;
        } else if (op == QLatin1String("*")) {
            if (scaled || firstUnit == cNoUnit) {
                result *= value;
            } else {
                // A unitless start times a length: the start was a plain factor.
                result = (result / defaultFactor) * (value * GUnitSupport::GetFactorForUnitCode(unit));
                scaled = true;
            }
        } else if (op == QLatin1String("/")) {
            if (value != 0.0) {
                if (scaled || firstUnit == cNoUnit) {
                    result /= value;
                } else {
                    result = (result / defaultFactor) / value * GUnitSupport::GetFactorForUnitCode(unit);
                    scaled = true;
                }
            }
        }
        if (!std::isfinite(result))
            return false;

        op = input.cap(unitGroup + 1).toLower();
        number = numberAt(unitGroup + 2);
        unitGroup += 3;
    }
    points = result;
    return true;
}

QValidator::State GQUIUnitSpinBox::validate(QString& text, int& pos) const
{
    const QValidator::State state = fValidator->validate(text, pos);
    if (state != QValidator::Invalid && fFreeTextMode && text != fFreeText)
        fFreeTextMode = false;
    return state;
}

QAbstractSpinBox::StepEnabled GQUIUnitSpinBox::stepEnabled() const
{
    if (buttonSymbols() == QAbstractSpinBox::NoButtons)
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

void GQUIUnitSpinBox::clear()
{
    // The value first: its change would end the free text mode.
    setValue(0.0);
    ShowFreeText(QString());
}

void GQUIUnitSpinBox::forceText(QString inValue)
{
    bool ok = false;
    const double number = inValue.toDouble(&ok);
    if (ok && !std::isnan(number)) {
        fFreeTextMode = false;
        setValue(number);
    } else {
        ShowFreeText(inValue);
    }
}

void GQUIUnitSpinBox::forceValue(double inValue)
{
    if (std::isnan(inValue)) {
        ShowFreeText(QString::number(inValue, 'g', 6));
    } else {
        fFreeTextMode = false;
        setValue(inValue);
    }
}

void GQUIUnitSpinBox::Editing(double)
{
    fFreeTextMode = false;
    const bool wasEditing = fEditing;
    fEditing = true;
    emit ValueChanged(value());
    fEditing = wasEditing;
}

void GQUIUnitSpinBox::timerEvent(QTimerEvent* event)
{
    // No auto-repeat step while the change is being told.
    if (fEditing) {
        event->accept();
        return;
    }
    QAbstractSpinBox::timerEvent(event);
}

void GQUIUnitSpinBox::Receive(int, const GEmptyMessage&)
{
    ApplyDefaultUnit();
}

void GQUIUnitSpinBox::ApplyDefaultUnit()
{
    setSingleStep(GUnitSupport::GetDefaultUnitFactor());
    setDecimals(DecimalsForDefaultUnit());
    // Redraws the text in the new unit.
    setValue(value());
}

void GQUIUnitSpinBox::ShowFreeText(const QString& text)
{
    fFreeTextMode = true;
    fFreeText = text;
    lineEdit()->setText(text);
}
