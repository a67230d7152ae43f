/*
 * Answers a yes/no question from a remembered state when there is one, else runs a
 * GQUIPrefAlertDialogTemplate whose getter and setter reach the caller's state through a pointer,
 * so that what the window stores lands straight in the caller's variable.
 */
#include "GQUIPrefAlertDialog.h"

#include "GQUISupport.h"

#include <QPointer>

namespace {

// The caller's state, read and written through a pointer.
template <class T>
class GetterSetter {
public:
    explicit GetterSetter(T* value)
        : fValue(value)
    {
    }
    T Get() const { return *fValue; }
    void Set(T value) const { *fValue = value; }

private:
    T* fValue;
};

} // namespace

int GQUIPrefAlertDialog::ShowDialog(
    const GString& title, const GString& text, const GString& okText, const GString& cancelText,
    const GString& checkText, bool withCancel, bool rememberAccept, bool rememberReject, GTriState& state)
{
    if (state == cTriStateAlwaysYes)
        return 1;
    if (state != cTriStateAsk)
        return 0;

    // The lambdas copy the wrapper, which holds only the address of state, so every copy reads and
    // writes the same caller variable.
    const GetterSetter<GTriState> access(&state);
    auto getter = [access] { return access.Get(); };
    auto setter = [access](GTriState value) { access.Set(value); };
    using Dialog = GQUIPrefAlertDialogTemplate<decltype(getter), decltype(setter)>;
    QPointer<Dialog> dialog = new Dialog(
        getter, setter, title, text, okText, cancelText, checkText, withCancel, rememberAccept, rememberReject);
    GQUISupport::MoveToMiddleOfScreen(*dialog);
    dialog->exec();
    int answer = 0;
    // A dialog deleted while exec ran gives the answer 0.
    if (!dialog.isNull()) {
        answer = dialog->GetAnswer();
        delete dialog.data();
    }
    return answer;
}
