#include "GQUIUnitSpinBox.h"

#include "GQStringSupport.h"
#include "GString.h"
#include "GUnitSupport.h"

#include <QLineEdit>
#include <QStringList>
#include <QStringView>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Unit = GUnitSupport::Unit;

// No explicit unit seen yet.
constexpr int cNoUnit = 7;
constexpr int cMaxTerms = 10;
constexpr double cLimit = 999999999999.0;

// The symbols of the units (pt, p, in, cm, mm, m, ft), taken once.
const QStringList& UnitSymbols()
{
    static const QStringList sSymbols = [] {
        QStringList symbols;
        for (int code = GUnitSupport::cPoints; code <= GUnitSupport::cFeet; ++code)
            symbols << GQStringSupport::ToQString(GUnitSupport::GetSymbolForUnitCode(static_cast<Unit>(code)));
        return symbols;
    }();
    return sSymbols;
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// One term of the calculation: an optional operator ("+", "*", "/" or "|";
// a minus is always the sign of the number that follows), a number (sign,
// digits, one "." or ",", digits; any part may be missing) and an optional
// unit symbol, blanks between them and after.
struct Term {
    QStringView fOperator;
    QStringView fNumber;
    QStringView fUnit;
    // Without operator or sign, the number goes on straight from the number
    // before it, with no blank or unit between ("1.5.3", "1,000.5"): the
    // text reads as one malformed number, not as a sum.
    bool fContinuesNumber = false;
};

// Reads the text as up to ten terms, in one pass from left to right, each
// part taking as much as it can. Acceptable: the text is such terms;
// Intermediate: it is, but for the beginning of a unit symbol at its end;
// Invalid: it can become no such text.
QValidator::State ScanTerms(const QString& text, std::vector<Term>* terms)
{
    const QStringList& symbols = UnitSymbols();
    const QStringView all(text);
    const qsizetype count = all.size();
    qsizetype pos = 0;
    auto skipBlanks = [&] {
        while (pos < count && all[pos].isSpace())
            ++pos;
    };
    int termCount = 0;
    qsizetype previousNumberEnd = -1;
    while (pos < count) {
        if (termCount == cMaxTerms)
            return QValidator::Invalid;
        const qsizetype termStart = pos;
        Term term;
        if (QStringLiteral("+|*/").contains(all[pos])) {
            term.fOperator = all.mid(pos, 1);
            ++pos;
        }
        skipBlanks();
        const qsizetype numberStart = pos;
        if (pos < count && (all[pos] == QLatin1Char('+') || all[pos] == QLatin1Char('-')))
            ++pos;
        while (pos < count && IsDigit(all[pos]))
            ++pos;
        if (pos < count && (all[pos] == QLatin1Char('.') || all[pos] == QLatin1Char(',')))
            ++pos;
        while (pos < count && IsDigit(all[pos]))
            ++pos;
        term.fNumber = all.mid(numberStart, pos - numberStart);
        term.fContinuesNumber = term.fOperator.isEmpty() && !term.fNumber.isEmpty() && numberStart == previousNumberEnd
            && all[numberStart] != QLatin1Char('+') && all[numberStart] != QLatin1Char('-');
        previousNumberEnd = term.fNumber.isEmpty() ? -1 : pos;
        skipBlanks();
        qsizetype unitLength = 0;
        bool unitBegun = false;
        for (const QString& symbol : symbols) {
            const QStringView rest = all.mid(pos, std::min<qsizetype>(symbol.size(), count - pos));
            if (rest.isEmpty() || rest.compare(QStringView(symbol).left(rest.size()), Qt::CaseInsensitive) != 0)
                continue;
            if (rest.size() == symbol.size())
                unitLength = std::max<qsizetype>(unitLength, symbol.size());
            else
                unitBegun = true;
        }
        if (unitLength == 0 && unitBegun)
            return QValidator::Intermediate;
        term.fUnit = all.mid(pos, unitLength);
        pos += unitLength;
        skipBlanks();
        // Nothing a term could begin with.
        if (pos == termStart)
            return QValidator::Invalid;
        ++termCount;
        if (terms != nullptr)
            terms->push_back(term);
    }
    return QValidator::Acceptable;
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
{
    setRange(-cLimit, cLimit);
    setDecimals(DecimalsForDefaultUnit());
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setKeyboardTracking(false);
    Subscribe(cPreferencesChangedSignalID);
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &GQUIUnitSpinBox::Editing);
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
    std::vector<Term> terms;
    if (ScanTerms(text, &terms) != QValidator::Acceptable)
        return false;

    const Unit defaultUnit = GUnitSupport::GetDefaultUnitCode();
    const double defaultFactor = GUnitSupport::GetFactorForUnitCode(defaultUnit);
    auto numberOf = [](const Term& term) {
        QString number = term.fNumber.toString();
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        return number;
    };
    auto unitOf = [defaultUnit](QStringView symbol) {
        return symbol.isEmpty() ? defaultUnit
                                : GUnitSupport::GetUnitCodeForSymbol(GQStringSupport::ToGString(symbol.toString().toLower(), false));
    };
    auto hasDigit = [](const QString& number) { return std::any_of(number.begin(), number.end(), IsDigit); };

    double result = 0.0;
    int firstUnit = cNoUnit;
    bool scaled = false;
    size_t next = 0;
    while (next < terms.size() && !terms[next].fNumber.isEmpty()) {
        const Term& term = terms[next++];
        const QString op = term.fOperator.toString();
        const QString number = numberOf(term);
        Unit unit = unitOf(term.fUnit);
        if (firstUnit == cNoUnit && !term.fUnit.isEmpty())
            firstUnit = unit;

        if (op.isEmpty() && number == QLatin1String("-")) {
            // A lone minus: the next term is the operand, its operator aside.
            if (next < terms.size() && !terms[next].fNumber.isEmpty()) {
                const Term& operandTerm = terms[next++];
                const QString operand = numberOf(operandTerm);
                double value = 0.0;
                if (!hasDigit(operand) || !ReadNumber(operand, value))
                    return false;
                unit = unitOf(operandTerm.fUnit);
                result -= value * GUnitSupport::GetFactorForUnitCode(unit);
                scaled = scaled || firstUnit != cNoUnit;
            }
            continue;
        }
        double value = 0.0;
        // A term needs digits. Adjacent terms are a sum ("1cm 5", "2in 3cm",
        // "1mm2"), but not a number that merely goes on from the one before.
        if (!hasDigit(number) || !ReadNumber(number, value) || term.fContinuesNumber)
            return false;

        if (op.isEmpty() || op == QLatin1String("+")) {
            result += value * GUnitSupport::GetFactorForUnitCode(unit);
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
    }
    // A term without a number ends the calculation: anything after it ("5 **
    // 3", "10 mm cm") was not read. Blanks alone are no term to read.
    for (size_t i = next; i < terms.size(); ++i) {
        const Term& rest = terms[i];
        if (!rest.fOperator.isEmpty() || !rest.fNumber.isEmpty() || !rest.fUnit.isEmpty())
            return false;
    }
    points = result;
    return true;
}

QValidator::State GQUIUnitSpinBox::validate(QString& text, int& pos) const
{
    Q_UNUSED(pos);
    const QValidator::State state = ScanTerms(text, nullptr);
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
