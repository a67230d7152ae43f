/*
 * Helpers the Qt interface shares: colour conversion, icons and pixmaps from the artwork folder,
 * minimum widths, centring, window geometry, header state and tree expansion kept in the
 * preferences INI file, tree items as index paths, labels and widgets split from a text with %1 to
 * %9 markers, and a cross pixmap. Each Save and Load opens that file on its own, under a key of
 * group, class name and object name.
 */
#include "GQUISupport.h"

#include "GFileSystem.h"
#include "GPathName.h"
#include "GQStringSupport.h"
#include "GQUILayer.h"
#include "GQUIPathNameSupport.h"
#include "GQUIScreenLocator.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSettings>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVariant>

#include <algorithm>

namespace {

const char* const cGroupIDGeometry = "Geometry/";
const char* const cGroupIDState = "State/";
const char* const cGroupIDExpandState = "ExpandState/";

QString Key(const char* group, const QObject* object, const QString& name)
{
    // E.g. group "Geometry/" and a widget of class FindDialog named "main" give
    // "Geometry/FindDialog_main"; className is the most derived Q_OBJECT class, so two objects of
    // one class share a key unless their object names differ.
    return QLatin1String(group) + QLatin1String(object->metaObject()->className()) + QLatin1Char('_') + name;
}

QString HeaderStateKey(const QHeaderView* header)
{
    // The name comes from the header's parent when it has one, else from the header itself; the
    // class part stays the header's own.
    const QObject* named = header->parent() != nullptr ? header->parent() : header;
    return Key(cGroupIDState, header, named->objectName());
}

// A url() argument in quotes, so that blanks and brackets in the path stay
// inside it.
QString StyleUrl(const QString& path)
{
    QString quoted = path;
    // Backslashes are doubled before quotes are escaped, since the other order would double the
    // backslash each escaped quote just got: a"b\c becomes url("a\"b\\c").
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1String("url(\"") + quoted + QLatin1String("\")");
}

int Inset(int side)
{
    // E.g. side 20 gives 5, side 6 gives 2, side 2 gives 0.
    return side > 10 ? 5 : side / 2 - 1;
}

} // namespace

// ---- Colours ----

void GQUISupport::ConvertToQColor(const GScreenColor& color, QColor& out)
{
    // Alpha is always 1, and ConvertToGScreenColor reads none back.
    out.setRgbF(color.fRed, color.fGreen, color.fBlue, 1.0);
}

QColor GQUISupport::ConvertToQColor(const GScreenColor& color)
{
    QColor out;
    ConvertToQColor(color, out);
    return out;
}

GScreenColor GQUISupport::ConvertToGScreenColor(const QColor& color)
{
    GScreenColor out;
    out.fRed = color.redF();
    out.fGreen = color.greenF();
    out.fBlue = color.blueF();
    return out;
}

// ---- Artwork ----

QString GQUISupport::CreateIconString(const QString& name)
{
    // An absolute path is used as given; any other name is taken relative to the artwork folder.
    if (QDir::isAbsolutePath(name))
        return name;
    GPathName path = GFileSystem::GetSpecialPath(GFileSystem::cArtworkPathID);
    // As the name is spelt: the file system compares names byte for byte.
    path /= GQStringSupport::ToGPathName(name, false);
    return GQUIPathNameSupport::ConvertToUIQString(path);
}

QIcon GQUISupport::CreateIcon(const QString& name)
{
    return QIcon(CreateIconString(name));
}

QPixmap GQUISupport::CreatePixmap(const QString& name, int width, int height)
{
    QPixmap pixmap(CreateIconString(name));
    // Scaled to exactly width by height, aspect ignored, only when both are positive and the file
    // loaded; -1, -1 keeps the image's own size.
    if (width > 0 && height > 0 && !pixmap.isNull())
        return pixmap.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return pixmap;
}

void GQUISupport::SetIcon(QAbstractButton* button, const QString& name)
{
    const QIcon icon = CreateIcon(name);
    button->setIcon(icon);
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    // The button takes the icon's first reported size; when none is reported it keeps its icon
    // size.
    if (!sizes.isEmpty())
        button->setIconSize(sizes.first());
}

void GQUISupport::SetIcon(QLabel* label, const QString& name)
{
    label->setPixmap(QPixmap(CreateIconString(name)));
}

void GQUISupport::SetIcon(QToolButton* button, const QString& normal, const QString& off,
    const QString& activeOn, const QString& activeOff)
{
    QIcon icon = CreateIcon(normal);
    // The normal image is the default and also the checked state; off, when given, is the
    // unchecked one, and the two active images are the hovered ones.
    icon.addPixmap(CreatePixmap(normal, -1, -1), QIcon::Normal, QIcon::On);

    QString styleSheet;
    if (!off.isEmpty())
        icon.addPixmap(CreatePixmap(off, -1, -1), QIcon::Normal, QIcon::Off);
    if (!activeOn.isEmpty()) {
        icon.addPixmap(CreatePixmap(activeOn, -1, -1), QIcon::Active, QIcon::On);
        // The hover images are also set as style-sheet image rules, one for checked and one for
        // unchecked, with paths quoted by StyleUrl.
        styleSheet += QLatin1String("QToolButton:hover:checked { image: ") + StyleUrl(CreateIconString(activeOn))
            + QLatin1String("; } ");
    }
    if (!activeOff.isEmpty()) {
        icon.addPixmap(CreatePixmap(activeOff, -1, -1), QIcon::Active, QIcon::Off);
        styleSheet += QLatin1String("QToolButton:hover:!checked { image: ")
            + StyleUrl(CreateIconString(activeOff)) + QLatin1String("; } ");
    }

    button->setIcon(icon);
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    if (!sizes.isEmpty()) {
        button->setIconSize(sizes.first());
        button->setMinimumSize(sizes.first());
        button->setMaximumSize(sizes.first());
    }
    // Rules only: a separator after a rule would make the whole sheet
    // unreadable, and so would the bare pseudo-states of old.
    button->setStyleSheet(styleSheet.isEmpty() ? QStringLiteral(";") : styleSheet.trimmed());
}

QToolButton* GQUISupport::CreateToolButton(const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    // The cast selects the one-name QAbstractButton overload of SetIcon.
    SetIcon(static_cast<QAbstractButton*>(button), name);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// ---- Sizes and places ----

int GQUISupport::ComputeListViewMinimumWidth(const QListWidget* list)
{
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (int row = 0; row < list->count(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(list->item(row)->data(Qt::DisplayRole).toString()));
    // The widest item text in the list's font plus 50 pixels; an empty list gives 50.
    return widest + 50;
}

int GQUISupport::ComputeComboBoxMinimumWidth(const QComboBox* combo)
{
    const QFontMetrics metrics(combo->font());
    int widest = 0;
    for (int index = 0; index < combo->count(); ++index)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(index)));
    // Never narrower than the combo box is now; text gets a 40-pixel allowance.
    return std::max(combo->width(), widest + 40);
}

void GQUISupport::MoveToMiddleOfScreen(QDialog& dialog)
{
    // Goes through GQUIScreenLocator, so a test's screens apply here too.
    GQUIScreenLocator::MoveToMiddleOfCursorScreen(dialog);
}

// ---- The window-geometry file ----

QString GQUISupport::GetPrefsFile()
{
    GPathName file;
    GQUILayer::GetPrefFileName(file);
    return GQUIPathNameSupport::ConvertToUIQString(file);
}

void GQUISupport::SaveGeometry(QWidget* widget)
{
    QSettings settings(GetPrefsFile(), QSettings::IniFormat);
    // QSettings writes the value out at the latest when settings goes out of scope.
    settings.setValue(Key(cGroupIDGeometry, widget, widget->objectName()), widget->saveGeometry());
}

void GQUISupport::LoadGeometry(QWidget* widget)
{
    QSettings settings(GetPrefsFile(), QSettings::IniFormat);
    const QString key = Key(cGroupIDGeometry, widget, widget->objectName());
    // Only a stored key is restored, so a first run keeps the widget's own geometry.
    if (settings.contains(key))
        widget->restoreGeometry(settings.value(key).toByteArray());
}

void GQUISupport::SaveState(QHeaderView* header)
{
    QSettings settings(GetPrefsFile(), QSettings::IniFormat);
    settings.setValue(HeaderStateKey(header), header->saveState());
}

void GQUISupport::LoadState(QHeaderView* header)
{
    QSettings settings(GetPrefsFile(), QSettings::IniFormat);
    const QString key = HeaderStateKey(header);
    if (settings.contains(key))
        header->restoreState(settings.value(key).toByteArray());
}

void GQUISupport::SaveExpandState(QTreeWidget* tree)
{
    QVariantList flags;
    // One flag per item in the iterator's order, each parent before its children.
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
        flags.append((*it)->isExpanded());
    QSettings settings(GetPrefsFile(), QSettings::IniFormat);
    settings.setValue(Key(cGroupIDExpandState, tree, tree->objectName()), flags);
}

void GQUISupport::LoadExpandState(QTreeWidget* tree)
{
    QSettings settings(GetPrefsFile(), QSettings::IniFormat);
    const QVariantList flags = settings.value(Key(cGroupIDExpandState, tree, tree->objectName())).toList();
    int index = 0;
    // Flags go back by position as far as both list and tree reach; a missing key gives an empty
    // list and nothing changes.
    for (QTreeWidgetItemIterator it(tree); *it != nullptr && index < flags.size(); ++it, ++index)
        (*it)->setExpanded(flags.at(index).toBool());
}

// ---- Tree paths ----

void GQUISupport::ConvertToGTreePath(const QTreeWidget* tree, QTreeWidgetItem* item, GTable<unsigned int>& path)
{
    path.RemoveAll();
    if (item == nullptr)
        return;
    // Climbing to the top, each index goes in front, so the path reads from the top level down:
    // the third child of the second top-level item gives {1, 2}.
    while (QTreeWidgetItem* parent = item->parent()) {
        path.InsertItemAt(0, static_cast<unsigned int>(parent->indexOfChild(item)));
        item = parent;
    }
    path.InsertItemAt(0, static_cast<unsigned int>(tree->indexOfTopLevelItem(item)));
}

QTreeWidgetItem* GQUISupport::ConvertToTreeWidgetItem(const GTable<unsigned int>& path, const QTreeWidget* tree)
{
    if (path.IsEmpty())
        return nullptr;
    QTreeWidgetItem* item = tree->topLevelItem(static_cast<int>(path[0]));
    for (int i = 1; i < path.GetCount(); ++i) {
        const int index = static_cast<int>(path[i]);
        // An index out of range ends in nullptr; a first index out of range already leaves item
        // null through topLevelItem.
        if (item == nullptr || index < 0 || index >= item->childCount())
            return nullptr;
        item = item->child(index);
    }
    return item;
}

// ---- Widgets from a text ----

void GQUISupport::SubstituteWidgetsToParams(
    const QString& text, const GTable<QWidget*>& params, GTable<QWidget*>& out)
{
    const int size = text.size();
    int runStart = 0;
    int search = 0;
    for (;;) {
        const int percent = text.indexOf(QLatin1Char('%'), search);
        if (percent < 0)
            break;
        const QChar digit = percent + 1 < size ? text.at(percent + 1) : QChar();
        // A % not followed by 1 to 9 stays part of the text; the search moves past it.
        if (digit < QLatin1Char('1') || digit > QLatin1Char('9')) {
            search = percent + 1;
            continue;
        }
        int runEnd = percent;
        // One blank on each side of a marker is dropped: "Show %1 items" gives a label "Show",
        // params[0], then a label "items".
        if (runEnd > runStart && text.at(runEnd - 1) == QLatin1Char(' '))
            --runEnd;
        if (runEnd > runStart)
            out.AddItem(new QLabel(text.mid(runStart, runEnd - runStart)));
        const int number = digit.unicode() - '0';
        // A number beyond the params drops its marker with nothing put in its place.
        if (number <= params.GetCount())
            out.AddItem(params[number - 1]);
        runStart = percent + 2;
        if (runStart < size && text.at(runStart) == QLatin1Char(' '))
            ++runStart;
        search = runStart;
    }
    if (runStart < size)
        out.AddItem(new QLabel(text.mid(runStart)));
}

// ---- The cross ----

void GQUISupport::DrawCross(const GSizeBase<int>& size, QPixmap& pixmap)
{
    const int width = size.GetWidth();
    const int height = size.GetHeight();
    // The pixmap is one pixel smaller than size each way; a side of 1 or less gives a null pixmap
    // and nothing is drawn.
    pixmap = QPixmap(std::max(width - 1, 0), std::max(height - 1, 0));
    if (pixmap.isNull())
        return;
    pixmap.fill(QGuiApplication::palette().midlight().color());
    // Below 3 the pixmap stays a plain midlight fill.
    if (width < 3 || height < 3)
        return;

    // E.g. width 21: pixmap 20 wide, right 19, inset 5, so the strokes run from x 5 to x 14.
    const int insetX = Inset(width - 1);
    const int insetY = Inset(height - 1);
    const int left = 0;
    const int top = 0;
    const int right = width - 2;
    const int bottom = height - 2;
    QPainterPath cross;
    cross.moveTo(left + insetX, top + insetY);
    cross.lineTo(right - insetX, bottom - insetY);
    cross.moveTo(right - insetX, top + insetY);
    cross.lineTo(left + insetX, bottom - insetY);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(128, 128, 128)));
    painter.drawPath(cross);
}
