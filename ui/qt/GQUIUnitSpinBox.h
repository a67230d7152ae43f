// GQUIUnitSpinBox: the number field for lengths. Its value is always in
// points; it shows the value in the user's default unit with the unit's
// symbol, accepts input in any known unit and short left-to-right
// calculations ("2 * 3 mm", "10cm + 5mm"; terms side by side add up, each
// number without unit in the default unit: "5ft 3in", "1cm 5"), and follows
// changes of the default unit (the preferences-changed signal). It can show
// free text (an empty field, a text that is no number) instead of a value;
// its value then reads as 0.
//
// Input the field cannot read whole (text beyond what the calculation
// syntax allows, a term without a number, a number that goes on straight
// from the one before as in "1.5.3", a number or a result that overflows, a
// result outside the field's range) leaves the value as it was. Validation reads the text once
// from left to right, whatever its length. Main thread only.
#pragma once

#include "GSignal.h"

#include <QDoubleSpinBox>
#include <QString>
#include <QValidator>

class GQUIUnitSpinBox : public QDoubleSpinBox, public GReceiver<GEmptyMessage> {
    Q_OBJECT

public:
    explicit GQUIUnitSpinBox(QWidget* parent);
    ~GQUIUnitSpinBox() override;

    QValidator::State validate(QString& text, int& pos) const override;
    void clear() override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;

    // The preferences-changed signal: redraws in the new default unit.
    void Receive(int id, const GEmptyMessage& message) override;

    // The calculation in the text, in points; false when the text cannot be
    // read whole or the result is no finite number.
    static bool ParseLength(const QString& text, double& points);

signals:
    void ValueChanged(double);

public slots:
    void forceValue(double inValue);
    void forceText(QString inValue);

protected:
    void timerEvent(QTimerEvent* event) override;
    StepEnabled stepEnabled() const override;

private slots:
    void Editing(double);

private:
    void ApplyDefaultUnit();
    void ShowFreeText(const QString& text);

    bool fEditing = false;
    mutable bool fFreeTextMode = false;
    QString fFreeText;
};
