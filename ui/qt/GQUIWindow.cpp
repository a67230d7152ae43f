#include "GQUIWindow.h"

#include "GPathName.h"
#include "GQStringSupport.h"
#include "GQUILayer.h"
#include "GQUIModalLoopGuard.h"
#include "GQUIPathNameSupport.h"
#include "GQUIScreenLocator.h"

#include <QApplication>
#include <QByteArray>
#include <QDataStream>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QRect>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QWindow>

#include <typeinfo>

namespace {

const char* const cGroupID = "Geometry/";

// Qt's layout of saveGeometry(): magic number, version, frame and normal
// geometry, screen number, maximised and full-screen flags, then from
// version 2 the screen's width and from version 3 the geometry.
const quint32 cGeometryMagic = 0x1D9D0CB;

// The screen number saveGeometry() writes for a window with that frame: the
// screen among its own screen's siblings that shares the most of the frame,
// by its index among all screens; -1 for none.
qint32 SavedScreenNumber(const QWidget& window, const QRect& frame)
{
    const QList<QScreen*> all = QGuiApplication::screens();
    QList<QScreen*> screens = all;
    if (!screens.isEmpty() && screens.size() != screens.first()->virtualSiblings().size()) {
        if (const QWindow* handle = window.windowHandle()) {
            if (QScreen* own = handle->screen())
                screens = own->virtualSiblings();
        }
    }
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : screens) {
        const QRect shared = screen->geometry().intersected(frame);
        const qint64 area = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return all.indexOf(best);
}

// The width saveGeometry() writes beside a screen number (-1: the first
// screen's).
qint32 SavedScreenWidth(qint32 number)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = number == -1 ? 0 : number;
    return index >= 0 && index < screens.size() ? screens.at(index)->geometry().width() : 0;
}

// What saveGeometry() gives for the window moved by `offset`: its saved
// geometry with the rectangles moved and the screen they are then on, in
// the same layout byte for byte; a layout this does not know is given back
// unchanged.
QByteArray MovedGeometry(const QWidget& window, const QByteArray& geometry, const QPoint& offset)
{
    QDataStream in(geometry);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    in >> magic >> major >> minor;
    if (in.status() != QDataStream::Ok || magic != cGeometryMagic || major < 1 || major > 3)
        return geometry;
    QRect frame;
    QRect normal;
    qint32 screen = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    qint32 screenWidth = 0;
    QRect restored;
    in >> frame >> normal >> screen >> maximized >> fullScreen;
    if (major > 1)
        in >> screenWidth;
    if (major > 2)
        in >> restored;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return geometry;

    QByteArray moved;
    QDataStream out(&moved, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    const QRect movedFrame = frame.translated(offset);
    const qint32 movedScreen = SavedScreenNumber(window, movedFrame);
    out << magic << major << minor << movedFrame << normal.translated(offset) << movedScreen << maximized
        << fullScreen;
    if (major > 1)
        out << SavedScreenWidth(movedScreen);
    if (major > 2)
        out << restored.translated(offset);
    return moved;
}

} // namespace

GQUIWindow::GQUIWindow(const GString& title, bool modal, QWidget* parent)
    : QDialog(parent != nullptr ? parent : GQUILayer::GetWidgetWrapper(), Qt::WindowFlags())
    , fModal(modal)
{
    GPathName file;
    GQUILayer::GetPrefFileName(file);
    fGeometryFile = GQUIPathNameSupport::ConvertToUIQString(file);

    if (modal) {
        setWindowModality(Qt::ApplicationModal);
        setModal(true);
    } else if (GQUILayer::GetDefaultFloatingIsTool()) {
        Qt::WindowFlags flags = windowFlags();
        flags &= ~Qt::WindowFlags(Qt::WindowType_Mask);
        flags |= Qt::Tool;
        setWindowFlags(flags);
        if (parent != nullptr)
            setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    }
    setWindowTitle(GQStringSupport::ToQString(title));
    setSizeGripEnabled(true);

    // The saved geometry is applied again when screens come or go.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &GQUIWindow::DesktopScreenCountChanged);
        connect(app, &QGuiApplication::screenRemoved, this, &GQUIWindow::DesktopScreenCountChanged);
    }
}

GQUIWindow::~GQUIWindow()
{
    // Nothing leaves a destructor.
    try {
        if (fSaveLoadGeometry)
            SaveGeometryAndState();
    } catch (...) {
    }
    fSplitters.RemoveAll();
    try {
        StopLoop();
    } catch (...) {
    }
}

// ---- Host hooks ----

void* GQUIWindow::GetWindowId()
{
    return reinterpret_cast<void*>(static_cast<quintptr>(winId()));
}

void GQUIWindow::StartLoop()
{
    if (fLoopStarted)
        return;
    if (fModal)
        GQUILayer::HandleStartModalLoop(GetWindowId());
    else
        GQUILayer::HandleStartFloatingLoop(GetWindowId());
    fLoopStarted = true;
}

void GQUIWindow::StopLoop()
{
    if (!fLoopStarted)
        return;
    // Cleared first, so that the host is told at most once even when its
    // hook throws.
    fLoopStarted = false;
    if (fModal)
        GQUILayer::HandleStopModalLoop(GetWindowId());
    else
        GQUILayer::HandleStopFloatingLoop(GetWindowId());
}

int GQUIWindow::exec()
{
    GQUIModalLoopGuard loop([this] { StartLoop(); }, [this] { StopLoop(); });
    return QDialog::exec();
}

void GQUIWindow::show()
{
    StartLoop();
    QWidget::show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

// ---- Events ----

bool GQUIWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        HideActivePopups();
        break;
    default:
        break;
    }

    switch (event->type()) {
    case QEvent::WindowActivate:
        GQUILayer::HandleWindowEventFloating(GetWindowId(), 0);
        break;
    case QEvent::FocusOut:
        GQUILayer::HandleWindowEventFloating(GetWindowId(), 1);
        break;
    case QEvent::Show:
        GQUILayer::HandleWindowEventFloating(GetWindowId(), 2);
        break;
    case QEvent::Hide:
        // Not for a window that stays visible.
        if (!isVisible())
            GQUILayer::HandleWindowEventFloating(GetWindowId(), 3);
        break;
    default:
        break;
    }
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Resize)
        KeepGrownWindowOnScreen(*static_cast<QResizeEvent*>(event));
    return handled;
}

void GQUIWindow::KeepGrownWindowOnScreen(const QResizeEvent& event)
{
    // A resize the window system made (the user dragging an edge of the
    // frame, the window manager's own placing) is left as it is.
    if (fPlacing || event.spontaneous() || !isVisible() || isMaximized() || isFullScreen())
        return;
    const QSize old = event.oldSize();
    if (!old.isValid() || (event.size().width() <= old.width() && event.size().height() <= old.height()))
        return;
    const QPoint before = frameGeometry().topLeft();
    GQUIScreenLocator::KeepOnScreen(*this);
    const QPoint after = frameGeometry().topLeft();
    if (after == before)
        return;
    // Moved since the last growth moved it: that place is the user's now.
    if (!fMovedForGrowth || before != fGrowthPosition)
        fUserPosition = before;
    fMovedForGrowth = true;
    fGrowthPosition = after;
}

void GQUIWindow::HideActivePopups()
{
    // A popup that refuses to hide comes back; it ends the loop.
    QList<QWidget*> hidden;
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (hidden.contains(popup))
            break;
        hidden.append(popup);
        popup->hide();
    }
}

void GQUIWindow::showEvent(QShowEvent* event)
{
    fClassName = QString::fromLatin1(metaObject()->className());
    // A subclass without a meta-object of its own goes by its type name.
    if (fClassName == QLatin1String("GQUIWindow"))
        fClassName = QString::fromLatin1(typeid(*this).name());
    if (fSaveLoadGeometry) {
        // Placed anew: where it lands is where it starts from.
        fMovedForGrowth = false;
        LoadGeometryAndState();
    }
    QDialog::showEvent(event);
    if (fVisibleState)
        fVisibleState->UpdateState();
}

void GQUIWindow::hideEvent(QHideEvent* event)
{
    // Kept also when loading is off.
    SaveGeometryAndState();
    QWidget::hideEvent(event);
    if (fVisibleState)
        fVisibleState->UpdateState();
}

void GQUIWindow::DesktopScreenCountChanged()
{
    if (!fSaveLoadGeometry)
        return;
    SaveGeometryAndState();
    LoadGeometryAndState();
}

// ---- Geometry ----

QString GQUIWindow::GetWindowKey() const
{
    return QLatin1String(cGroupID) + fClassName + fWindowIdentifier;
}

void GQUIWindow::SetWindowIdentifier(const GString& identifier)
{
    fWindowIdentifier = GQStringSupport::ToQString(identifier);
}

void GQUIWindow::SetSaveLoadGeometry(bool saveLoad)
{
    fSaveLoadGeometry = saveLoad;
}

void GQUIWindow::SaveGeometryAndState()
{
    const QString key = GetWindowKey();
    if (key == QLatin1String(cGroupID))
        return;
    QSettings settings(fGeometryFile, QSettings::IniFormat);
    settings.setValue(key, KeptGeometry());
    for (QSplitter* splitter : fSplitters) {
        // Without a name the splitter's key ends in "/", which the settings
        // drop: it would overwrite the window's own geometry.
        if (splitter->objectName().isEmpty())
            continue;
        settings.setValue(key + QLatin1Char('/') + splitter->objectName(), splitter->saveState());
    }
}

QByteArray GQUIWindow::KeptGeometry() const
{
    const QByteArray geometry = saveGeometry();
    if (!fMovedForGrowth || frameGeometry().topLeft() != fGrowthPosition)
        return geometry;
    return MovedGeometry(*this, geometry, fUserPosition - fGrowthPosition);
}

void GQUIWindow::LoadGeometryAndState()
{
    const QString key = GetWindowKey();
    if (key == QLatin1String(cGroupID))
        return;
    const QScopedValueRollback<bool> placing(fPlacing, true);
    QSettings settings(fGeometryFile, QSettings::IniFormat);
    const bool kept = settings.contains(key);
    if (kept)
        restoreGeometry(settings.value(key).toByteArray());
    PlaceOnScreen(!kept);
    for (QSplitter* splitter : fSplitters) {
        if (splitter->objectName().isEmpty())
            continue;
        const QString splitterKey = key + QLatin1Char('/') + splitter->objectName();
        if (settings.contains(splitterKey))
            splitter->restoreState(settings.value(splitterKey).toByteArray());
    }
}

void GQUIWindow::PlaceOnScreen(bool centre)
{
    // The screen the window goes to: the cursor's for a centred window, else
    // the one it was restored to.
    const QRect frame = frameGeometry();
    const QRect target = centre ? GQUIScreenLocator::GetCursorScreenGeometry() : frame;
    const QRect available = GQUIScreenLocator::GetAvailableGeometry(target);
    if (!available.isEmpty())
        FitToWidth(available.width() - (frame.width() - width()));
    if (centre)
        MoveToMiddleOfCursorScreen();
    GQUIScreenLocator::KeepOnScreen(*this);
}

void GQUIWindow::FitToWidth(int)
{
}

void GQUIWindow::MoveToMiddleOfCursorScreen()
{
    GQUIScreenLocator::MoveToMiddleOfCursorScreen(*this);
}

void GQUIWindow::StartTrackState(QSplitter* splitter)
{
    fSplitters.AddItem(splitter);
}

void GQUIWindow::StopTrackState(QSplitter* splitter)
{
    const QString key = GetWindowKey();
    if (splitter != nullptr && key != QLatin1String(cGroupID) && !splitter->objectName().isEmpty()) {
        QSettings settings(fGeometryFile, QSettings::IniFormat);
        settings.setValue(key + QLatin1Char('/') + splitter->objectName(), splitter->saveState());
    }
    fSplitters.RemoveItem(splitter);
}

// ---- Visible state ----

void GQUIWindow::SetVisibleState(GSimpleBoolState* state)
{
    // The previous link goes before the new one is attached.
    fVisibleState.reset();
    if (state != nullptr)
        fVisibleState.reset(new VisibleStateObserver(this, state));
}

GQUIWindow::VisibleStateObserver::VisibleStateObserver(GQUIWindow* window, GSimpleBoolState* state)
    : fWindow(window)
    , fState(state)
{
    fState->Attach(this, 0);
}

// The base detaches from the state, unless the state went first.
GQUIWindow::VisibleStateObserver::~VisibleStateObserver() = default;

void GQUIWindow::VisibleStateObserver::Update(GSubjectT<>*)
{
    if (!IsAttachedTo(fState))
        return;
    const bool value = fState->GetValue();
    if (value && !fWindow->isVisible())
        fWindow->show();
    else if (!value && fWindow->isVisible())
        fWindow->hide();
}

void GQUIWindow::VisibleStateObserver::UpdateState()
{
    if (!IsAttachedTo(fState))
        return;
    const bool visible = fWindow->isVisible();
    if (visible == fState->GetValue())
        return;
    fState->fValue = visible;
    fState->Notify();
}
