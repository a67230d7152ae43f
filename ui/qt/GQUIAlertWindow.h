// GQUIAlertWindow: a modal question box with up to four answers: Yes always,
// No, Yes to All and Cancel when their texts are given. Answers 1 Yes, 2 No,
// 3 Yes to All, 4 Cancel, 0 when the box was closed another way. With No
// present, Escape answers No. Main thread only.
#pragma once

class GString;

class GQUIAlertWindow {
public:
    enum IconType {
        cCriticalIcon = 1,
        cWarningIcon = 2,
        cInformationIcon = 3,
        cCustomIcon = 4,  // a pixmap: the overload by icon name
    };

    GQUIAlertWindow() = delete;

    // Any other icon type shows no icon. An empty yes text keeps Qt's "Yes".
    static int ShowDialog(
        const GString& title, const GString& text, IconType icon, const GString& yesText, const GString& noText,
        const GString& yesToAllText, const GString& cancelText);
    // The icon is the artwork of that name (a relative name lies in the
    // product's artwork folder).
    static int ShowDialog(
        const GString& title, const GString& text, const GString& iconName, const GString& yesText,
        const GString& noText, const GString& yesToAllText, const GString& cancelText);

private:
    static int Show(
        const GString& title, const GString& text, int icon, const GString& iconName, const GString& yesText,
        const GString& noText, const GString& yesToAllText, const GString& cancelText);
};
