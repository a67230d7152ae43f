// The length field: arithmetic entry in any unit read into points, input it
// cannot read whole leaving the value alone, the free-text mode, and the
// display following the default unit through the preferences-changed signal.
#include "GQUIUnitSpinBox.h"

#include "GPrefMemoryModule.h"
#include "GPreferences.h"
#include "GUnitSupport.h"

#include "QtTestSupport.h"
#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Unit = GUnitSupport::Unit;

constexpr double cMM = 72.0 / 25.4;
constexpr double cCM = 72.0 / 2.54;

// The user's preferences in memory, the default unit chosen by the test.
class UnitSpinBoxTest : public qttest::ToolkitTest {
protected:
    void SetUp() override
    {
        qttest::ToolkitTest::SetUp();
        GPreferences::SetPrefModule(GPreferences::cUserPrefModuleID, new GPrefMemoryModule, true);
        GUnitSupport::SetDefaultUnitCode(GUnitSupport::cMillimeters);
        fBox.reset(new GQUIUnitSpinBox(nullptr));
    }

    void TearDown() override
    {
        fBox.reset();
        GPreferences::RemovePrefModule(GPreferences::cUserPrefModuleID);
        qttest::ToolkitTest::TearDown();
    }

    // Types the text into the field and presses Enter, as the user would.
    void Type(const QString& text)
    {
        fBox->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(fBox->findChild<QLineEdit*>(), text);
        QTest::keyClick(fBox.get(), Qt::Key_Return);
    }

    std::unique_ptr<GQUIUnitSpinBox> fBox;
};

TEST_F(UnitSpinBoxTest, ArithmeticEntryInUnitsGivesPoints)
{
    struct Case {
        Unit fDefault;
        const char* fText;
        double fPoints;
    };
    const Case cases[] = {
        {GUnitSupport::cMillimeters, "10", 10 * cMM},
        {GUnitSupport::cMillimeters, "1in", 72.0},
        {GUnitSupport::cMillimeters, "1 IN", 72.0},
        {GUnitSupport::cMillimeters, "10cm + 5mm", 105 * cMM},
        {GUnitSupport::cMillimeters, "10-5", 5 * cMM},
        {GUnitSupport::cMillimeters, "10 -5", 5 * cMM},
        {GUnitSupport::cMillimeters, "10 - 5", 5 * cMM},
        {GUnitSupport::cMillimeters, "2 * 3 mm", 6 * cMM},
        {GUnitSupport::cMillimeters, "6 / 2 mm", 3 * cMM},
        {GUnitSupport::cMillimeters, "2 in * 3", 6 * 72.0},
        {GUnitSupport::cMillimeters, "1,5", 1.5 * cMM},
        {GUnitSupport::cMillimeters, "2 * 3 cm", 6 * cCM},
        {GUnitSupport::cMillimeters, "1|2", 1 * cMM},  // the "|" term is ignored
        {GUnitSupport::cMillimeters, "3-", 3 * cMM},
        {GUnitSupport::cMillimeters, "", 0.0},
        {GUnitSupport::cMillimeters, "mm", 0.0},
        {GUnitSupport::cMillimeters, "-2pt", -2.0},
        // Division by zero skips the term.
        {GUnitSupport::cMillimeters, "5 / 0", 5 * cMM},
        {GUnitSupport::cMillimeters, "5 / 0,0 mm", 5 * cMM},
        {GUnitSupport::cInches, "1", 72.0},
        {GUnitSupport::cInches, "2 * 3 mm", 6 * cMM},
        {GUnitSupport::cInches, "1 + 1p", 84.0},
        {GUnitSupport::cPicas, "1", 12.0},
        {GUnitSupport::cPicas, "1 ft / 2", 432.0},
        {GUnitSupport::cPoints, "1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10", 55.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fText);
        GUnitSupport::SetDefaultUnitCode(c.fDefault);
        EXPECT_NEAR(fBox->valueFromText(QString::fromUtf8(c.fText)), c.fPoints, 1e-9);
    }
}

TEST_F(UnitSpinBoxTest, InputItCannotReadWholeLeavesTheValue)
{
    const char* const cases[] = {
        "abc",
        "10 abc",                                   // trailing garbage
        "10mmx",
        "1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11",  // eleven terms
        "10 % 3",
        "5 ** 3",                                    // a term without a number...
        "10 // 2",
        "10 mm cm",                                  // ...or with a unit alone
        "1,000.5",                                   // a number going on from a number
        "1.5.3",
        ".",
        "2 * +",
        "+",
        "999999999999 ft",                           // beyond the field's range
        "-999999999999 ft",
    };
    fBox->setValue(42.0);
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fBox->valueFromText(QString::fromUtf8(text)), 42.0);
    }
    // A number too large for a double, and products running to infinity.
    const QString big(400, QLatin1Char('9'));
    const QString huge = QString(300, QLatin1Char('9'));
    for (const QString& text : {big, huge + QStringLiteral(" * ") + huge, QStringLiteral("1 / ") + big}) {
        SCOPED_TRACE(text.left(20).toStdString());
        EXPECT_EQ(fBox->valueFromText(text), 42.0);
    }

    // Typed: the field keeps its value and shows it again.
    Type(QStringLiteral("999999999999 ft"));
    EXPECT_EQ(fBox->value(), 42.0);
    EXPECT_EQ(fBox->text(), QStringLiteral("14.8167 mm"));
}

// Terms side by side add up, each number without unit in the default unit;
// refused is only a text that does not read whole.
TEST_F(UnitSpinBoxTest, AdjacentTermsAddUpAndOnlyMalformedTextIsRefused)
{
    constexpr double cKept = 42.0;
    struct Case {
        Unit fDefault;
        const char* fText;
        double fPoints; // cKept: refused, the value stays
    };
    const Case cases[] = {
        {GUnitSupport::cMillimeters, "1cm 5", 15 * cMM},
        {GUnitSupport::cMillimeters, "2in 3cm", 144.0 + 3 * cCM},
        {GUnitSupport::cMillimeters, "5ft 3in", 63 * 72.0},
        {GUnitSupport::cMillimeters, "1mm2", 3 * cMM},
        {GUnitSupport::cMillimeters, "10 5", 15 * cMM},
        {GUnitSupport::cMillimeters, "1,5 2", 3.5 * cMM},
        {GUnitSupport::cMillimeters, "1cm 5 -2", 13 * cMM},
        // Once a unit was added, a division is plain.
        {GUnitSupport::cMillimeters, "5ft 3in / 3", 21 * 72.0},
        {GUnitSupport::cInches, "1cm 5", cCM + 5 * 72.0},
        {GUnitSupport::cInches, "1mm2", cMM + 2 * 72.0},
        {GUnitSupport::cMillimeters, "5 ** 3", cKept},
        {GUnitSupport::cMillimeters, "10 // 2", cKept},
        {GUnitSupport::cMillimeters, "1.5.3", cKept},
        {GUnitSupport::cMillimeters, "2 cm mm + 5", cKept},
        {GUnitSupport::cMillimeters, "1cm 5.2.1", cKept},
        {GUnitSupport::cInches, "1,000.5", cKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fText);
        GUnitSupport::SetDefaultUnitCode(c.fDefault);
        fBox->setValue(cKept);
        EXPECT_NEAR(fBox->valueFromText(QString::fromUtf8(c.fText)), c.fPoints, 1e-9);
    }

    // Typed into the field: a sum becomes the value, a malformed text keeps it.
    GUnitSupport::SetDefaultUnitCode(GUnitSupport::cMillimeters);
    Type(QStringLiteral("5ft 3in"));
    EXPECT_EQ(fBox->value(), 63 * 72.0);
    Type(QStringLiteral("1.5.3"));
    EXPECT_EQ(fBox->value(), 63 * 72.0);
}

TEST_F(UnitSpinBoxTest, TheValidatorRefusesWhatCannotBeTyped)
{
    struct Case {
        const char* fText;
        QValidator::State fState;
    };
    const Case cases[] = {
        {"10cm + 5mm", QValidator::Acceptable},
        {"2 * 3 MM", QValidator::Acceptable},
        {"", QValidator::Acceptable},
        {"10 abc", QValidator::Invalid},
        {"5 i", QValidator::Intermediate},             // on the way to "in"
        {"5 IN", QValidator::Acceptable},
        {"5 ix", QValidator::Invalid},
        {"5 ** 3", QValidator::Acceptable},            // typed, but not read
        {"1 2 3 4 5 6 7 8 9 10", QValidator::Acceptable},
        {"1 2 3 4 5 6 7 8 9 10 11", QValidator::Invalid},
        {"1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11", QValidator::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fText);
        QString text = QString::fromUtf8(c.fText);
        int pos = text.size();
        EXPECT_EQ(fBox->validate(text, pos), c.fState);
    }
}

// A long text is read in one pass: pasted blanks are taken, and the terms
// around them read as if typed alone.
TEST_F(UnitSpinBoxTest, LongPastedTextIsReadInOnePass)
{
    const QString blanks(30000, QLatin1Char(' '));
    QString text = blanks;
    int pos = 0;
    EXPECT_EQ(fBox->validate(text, pos), QValidator::Acceptable);
    EXPECT_NEAR(fBox->valueFromText(blanks + QStringLiteral("5 mm") + blanks), 5 * cMM, 1e-9);
    EXPECT_NEAR(fBox->valueFromText(QStringLiteral("2") + blanks + QStringLiteral("*") + blanks + QStringLiteral("3")), 6 * cMM, 1e-9);
    QString terms = QStringLiteral("1 ").repeated(15000);
    EXPECT_EQ(fBox->validate(terms, pos), QValidator::Invalid);

    // Pasted into the field, then a number typed after it.
    fBox->setValue(42.0);
    QLineEdit* edit = fBox->findChild<QLineEdit*>();
    edit->selectAll();
    edit->insert(blanks);
    EXPECT_EQ(edit->text(), blanks);
    QTest::keyClicks(edit, QStringLiteral("7"));
    QTest::keyClick(fBox.get(), Qt::Key_Return);
    EXPECT_NEAR(fBox->value(), 7 * cMM, 1e-4);
}

TEST_F(UnitSpinBoxTest, TypedCalculationBecomesTheValueAndIsTold)
{
    QSignalSpy told(fBox.get(), SIGNAL(ValueChanged(double)));
    Type(QStringLiteral("10cm + 5mm"));
    ASSERT_EQ(told.count(), 1);
    EXPECT_NEAR(told.at(0).at(0).toDouble(), 105 * cMM, 1e-4);
    EXPECT_EQ(fBox->text(), QStringLiteral("105 mm"));
}

TEST_F(UnitSpinBoxTest, DecimalsFollowTheDefaultUnit)
{
    struct Case {
        Unit fUnit;
        int fDecimals;
    };
    const Case cases[] = {
        {GUnitSupport::cPoints, 4}, {GUnitSupport::cPicas, 3}, {GUnitSupport::cInches, 4},
        {GUnitSupport::cCentimeters, 3}, {GUnitSupport::cMillimeters, 4}, {GUnitSupport::cMeters, 4},
        {GUnitSupport::cFeet, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fUnit);
        GUnitSupport::SetDefaultUnitCode(c.fUnit);
        EXPECT_EQ(fBox->decimals(), c.fDecimals);
        GQUIUnitSpinBox fresh(nullptr);
        EXPECT_EQ(fresh.decimals(), c.fDecimals);
    }
}

TEST_F(UnitSpinBoxTest, ChangingTheDefaultUnitRedrawsTheValue)
{
    fBox->setValue(72.0);
    EXPECT_EQ(fBox->text(), QStringLiteral("25.4 mm"));
    GUnitSupport::SetDefaultUnitCode(GUnitSupport::cInches);
    EXPECT_EQ(fBox->text(), QStringLiteral("1 in"));
    EXPECT_EQ(fBox->singleStep(), 72.0);
    EXPECT_EQ(fBox->value(), 72.0);
    GUnitSupport::SetDefaultUnitCode(GUnitSupport::cPicas);
    EXPECT_EQ(fBox->text(), QStringLiteral("6 p"));
    EXPECT_EQ(fBox->singleStep(), 12.0);
}

TEST_F(UnitSpinBoxTest, AFieldGoneHearsNoMoreUnitChanges)
{
    const int before = GSignal<GEmptyMessage>::GetSignal(cPreferencesChangedSignalID)->GetReceiverCount();
    fBox.reset();
    EXPECT_EQ(GSignal<GEmptyMessage>::GetSignal(cPreferencesChangedSignalID)->GetReceiverCount(), before - 1);
    GUnitSupport::SetDefaultUnitCode(GUnitSupport::cInches);
}

TEST_F(UnitSpinBoxTest, FreeTextComesAndGoes)
{
    fBox->setValue(72.0);
    fBox->clear();
    EXPECT_EQ(fBox->text(), QString());
    EXPECT_EQ(fBox->value(), 0.0);
    EXPECT_EQ(fBox->valueFromText(QStringLiteral("10")), 0.0);
    // A redraw keeps the free text.
    GUnitSupport::SetDefaultUnitCode(GUnitSupport::cInches);
    EXPECT_EQ(fBox->text(), QString());

    // Typing a number ends it.
    Type(QStringLiteral("2"));
    EXPECT_EQ(fBox->value(), 144.0);
    EXPECT_EQ(fBox->text(), QStringLiteral("2 in"));

    fBox->forceText(QStringLiteral("abc"));
    EXPECT_EQ(fBox->text(), QStringLiteral("abc"));
    EXPECT_EQ(fBox->valueFromText(fBox->text()), 0.0);

    fBox->forceText(QStringLiteral("144"));
    EXPECT_EQ(fBox->value(), 144.0);
    EXPECT_EQ(fBox->text(), QStringLiteral("2 in"));

    fBox->forceValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(fBox->text(), QStringLiteral("nan"));
    fBox->forceValue(144.0);
    EXPECT_EQ(fBox->text(), QStringLiteral("2 in"));

    // The text alone leaves free text mode once it differs from the free text.
    fBox->forceText(QString());
    QString same;
    int pos = 0;
    fBox->validate(same, pos);
    EXPECT_EQ(fBox->valueFromText(QStringLiteral("1")), 0.0);
    QString other = QStringLiteral("1");
    pos = 1;
    fBox->validate(other, pos);
    EXPECT_EQ(fBox->valueFromText(other), 72.0);
}

TEST_F(UnitSpinBoxTest, NoStepsWithoutButtons)
{
    fBox->setValue(72.0);
    QTest::keyClick(fBox.get(), Qt::Key_Up);
    EXPECT_EQ(fBox->value(), 72.0);
}

} // namespace
