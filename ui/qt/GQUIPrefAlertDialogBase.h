// GQUIPrefAlertDialogBase: a modal message window with OK (and Cancel when
// asked for) and an optional check box, typically "Don't show this message
// again", whose answer is remembered in a three-valued state that the caller
// keeps (GTriState). Where the state is kept is left to the subclass
// (GQUIPrefAlertDialogTemplate).
#pragma once

#include "GQUIWindow.h"

#include <cstdint>

class GString;
class QCheckBox;
class QDialogButtonBox;

// 0: the user answered no and asked not to be asked again; 1: ask; 2: the
// user answered yes and asked not to be asked again.
using GTriState = int32_t;
const GTriState cTriStateAlwaysNo = 0;
const GTriState cTriStateAsk = 1;
const GTriState cTriStateAlwaysYes = 2;

class GQUIPrefAlertDialogBase : public GQUIWindow {
    Q_OBJECT

public:
    // Empty okText or cancelText keep the standard labels; an empty
    // checkText means no check box. A checked box remembers an accept as
    // "always yes" when rememberAccept is on, a reject as "always no" when
    // rememberReject is on.
    GQUIPrefAlertDialogBase(
        const GString& title, const GString& text, const GString& okText, const GString& cancelText,
        const GString& checkText, bool withCancel, bool rememberAccept, bool rememberReject);
    ~GQUIPrefAlertDialogBase() override;

    // 1 after accept, 0 after reject (and before either).
    int GetAnswer() const { return fAnswer; }
    // Stores the state the current answer and the check box call for,
    // without closing the window.
    void RememberAnswerIfChecked();

protected:
    virtual GTriState DoGetPreference() const = 0;
    virtual void DoSetPreference(GTriState state) = 0;

private slots:
    void accept() override;
    void reject() override;

private:
    GTriState StateToRemember() const;

    int fAnswer = 0;
    bool fRememberAccept;
    bool fRememberReject;
    QCheckBox* fCheckBox = nullptr;
    QDialogButtonBox* fButtonBox = nullptr;
};

// Keeps the state through a getter and a setter.
template <class Getter, class Setter>
class GQUIPrefAlertDialogTemplate : public GQUIPrefAlertDialogBase {
public:
    GQUIPrefAlertDialogTemplate(
        Getter getter, Setter setter, const GString& title, const GString& text, const GString& okText,
        const GString& cancelText, const GString& checkText, bool withCancel, bool rememberAccept,
        bool rememberReject)
        : GQUIPrefAlertDialogBase(
              title, text, okText, cancelText, checkText, withCancel, rememberAccept, rememberReject)
        , fGetter(getter)
        , fSetter(setter)
    {
    }

protected:
    GTriState DoGetPreference() const override { return fGetter(); }
    void DoSetPreference(GTriState state) override { fSetter(state); }

private:
    Getter fGetter;
    Setter fSetter;
};
