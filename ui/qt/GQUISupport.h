// GQUISupport: small Qt utilities for the toolkit's windows and the
// plug-in's: colours, icons, pixmaps and tool buttons from the product's
// artwork folder, minimum widths of lists and combo boxes, centring on the
// cursor's screen, widget geometry, header states and tree expansion kept
// in the window-geometry file, tree paths, a row of widgets from a text with
// placeholders, and a grey cross.
//
// Keys in the window-geometry file: "Geometry/", "State/" or "ExpandState/",
// then the class name of the object's meta-object, "_" and an object name.
// Each save or load opens the file for that call only. Nothing is reported:
// a missing artwork file gives an empty icon, a missing key changes nothing.
// Main thread only.
#pragma once

#include "GScreenColor.h"
#include "GSizeBase.h"
#include "GTable.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QComboBox;
class QDialog;
class QHeaderView;
class QLabel;
class QListWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class GQUISupport {
public:
    GQUISupport() = delete;

    // ---- Colours (alpha 1.0 on the way in, dropped on the way out) ----
    static void ConvertToQColor(const GScreenColor& color, QColor& out);
    static QColor ConvertToQColor(const GScreenColor& color);
    static GScreenColor ConvertToGScreenColor(const QColor& color);

    // ---- Artwork: a relative name lies in the artwork folder ----
    static QString CreateIconString(const QString& name);
    static QIcon CreateIcon(const QString& name);
    // Scaled to exactly width x height (no smoothing, aspect ignored) when
    // both are above 0; else at its own size.
    static QPixmap CreatePixmap(const QString& name, int width, int height);
    // The icon; the button's icon size becomes the icon's first size.
    static void SetIcon(QAbstractButton* button, const QString& name);
    static void SetIcon(QLabel* label, const QString& name);
    // A checkable tool button with four images: checked, unchecked, and the
    // two hover images (empty names are left out). The button is fixed to
    // the image's size.
    static void SetIcon(QToolButton* button, const QString& normal, const QString& off,
        const QString& activeOn, const QString& activeOff);
    // Owned by the parent.
    static QToolButton* CreateToolButton(const QString& name, QWidget* parent);

    // ---- Sizes and places ----
    // The widest item text plus 50.
    static int ComputeListViewMinimumWidth(const QListWidget* list);
    // The larger of the current width and the widest item text plus 40.
    static int ComputeComboBoxMinimumWidth(const QComboBox* combo);
    // The dialog's frame in the middle of the screen holding the cursor.
    static void MoveToMiddleOfScreen(QDialog& dialog);

    // ---- The window-geometry file ----
    static QString GetPrefsFile();
    // "Geometry/" + class + "_" + object name.
    static void SaveGeometry(QWidget* widget);
    static void LoadGeometry(QWidget* widget);
    // "State/" + class + "_" + the parent's object name (the header's own
    // without a parent).
    static void SaveState(QHeaderView* header);
    static void LoadState(QHeaderView* header);
    // "ExpandState/" + class + "_" + object name: one flag per item, in the
    // tree's item order; loaded by position.
    static void SaveExpandState(QTreeWidget* tree);
    static void LoadExpandState(QTreeWidget* tree);

    // ---- Tree paths: child indexes from the top level down ----
    // An index not found is 0xFFFFFFFF; a null item gives an empty path.
    static void ConvertToGTreePath(const QTreeWidget* tree, QTreeWidgetItem* item, GTable<unsigned int>& path);
    // Null for an empty path or one that leads nowhere.
    static QTreeWidgetItem* ConvertToTreeWidgetItem(const GTable<unsigned int>& path, const QTreeWidget* tree);

    // The text's placeholders %1 to %9 stand for params[0] to params[8]; out
    // gets, in order, a new parentless label for each run of text between
    // them (one blank beside a placeholder dropped) and the widget of each
    // placeholder (nothing for a number beyond the parameters).
    static void SubstituteWidgetsToParams(
        const QString& text, const GTable<QWidget*>& params, GTable<QWidget*>& out);

    // A pixmap one pixel smaller than the size each way, filled with the
    // palette's midlight colour, with a grey cross when both sides are at
    // least 3.
    static void DrawCross(const GSizeBase<int>& size, QPixmap& pixmap);
};
