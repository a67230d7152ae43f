// GQUIWindow: the base of every toolkit dialog window. On top of QDialog it
// adds what a window inside a foreign host needs:
// - the host is told when the window's modal loop or floating life starts
//   and ends (once per window, however often it is shown), and of its
//   activation, focus loss, showing and hiding;
// - stray popups are hidden when the window changes;
// - its geometry and the states of chosen splitters are kept in the
//   toolkit's window-geometry file (an INI file shared by all windows) under
//   "Geometry/" + class name + window identifier; wherever the window comes
//   back or is centred, it lands whole on a screen: a window whose contents
//   can give way narrows itself to the screen first (FitToWidth), and a
//   kept position that would leave part of it off the screen moves it onto
//   the screen;
// - a shown window that grows (its contents ask for more room) moves as
//   little as it must to lie whole on its screen again; shrinking leaves it
//   where it is. The place kept in the file stays the one the user left,
//   not the one the growth forced;
// - it can follow a shared boolean state that shows and hides it.
// Main thread only.
#pragma once

#include "GQPointerRelocatable.h"
#include "GSimpleBoolState.h"
#include "GString.h"
#include "GSubject.h"
#include "GTable.h"

#include <QByteArray>
#include <QDialog>
#include <QPoint>
#include <QString>

#include <memory>

class QResizeEvent;
class QSplitter;

class GQUIWindow : public QDialog {
    Q_OBJECT

public:
    // Without a parent, the toolkit's default parent (GQUILayer).
    GQUIWindow(const GString& title, bool modal, QWidget* parent = nullptr);
    ~GQUIWindow() override;

    // The modal loop between the host's start and stop hooks.
    int exec() override;

    void SetWindowIdentifier(const GString& identifier);
    void SetSaveLoadGeometry(bool saveLoad);
    bool GetSaveLoadGeometry() const { return fSaveLoadGeometry; }

    // The splitter's state is kept under the window key, "/" and its object
    // name; a splitter without a name is not kept (its key would be the
    // window's own).
    void StartTrackState(QSplitter* splitter);
    void StopTrackState(QSplitter* splitter);

    // The window shows and hides itself when the state changes and writes
    // its visibility into it; null: no state.
    void SetVisibleState(GSimpleBoolState* state);

    // "Geometry/" + class name + identifier; "Geometry/" alone: not kept.
    QString GetWindowKey() const;

public slots:
    // Tells the host first, then shows, raises and activates the window.
    void show();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // Called before the window is placed, with the widest the window
    // (without its frame) may be on the screen it goes to. A window with
    // contents that can give way (a list of long names) narrows them so that
    // it fits; by default nothing happens.
    virtual void FitToWidth(int width);

private slots:
    void DesktopScreenCountChanged();

private:
    class VisibleStateObserver : private GObserverT<> {
    public:
        VisibleStateObserver(GQUIWindow* window, GSimpleBoolState* state);
        ~VisibleStateObserver() override;

        using GObserverT<>::Update;
        void Update(GSubjectT<>* subject) override;
        void UpdateState();

    private:
        GQUIWindow* fWindow;
        GSimpleBoolState* fState;
    };

    void StartLoop();
    void StopLoop();
    void* GetWindowId();
    void SaveGeometryAndState();
    void LoadGeometryAndState();
    // Fits the window to its screen and puts it there: in the middle of the
    // cursor's screen when `centre`, else where it stands, moved onto the
    // screen as far as needed.
    void PlaceOnScreen(bool centre);
    void MoveToMiddleOfCursorScreen();
    // After a resize the program made: a window that grew is kept whole on
    // its screen.
    void KeepGrownWindowOnScreen(const QResizeEvent& event);
    // saveGeometry(), at the place the user left the window when only its
    // growth moved it since.
    QByteArray KeptGeometry() const;
    static void HideActivePopups();

    bool fModal;
    bool fLoopStarted = false;
    std::unique_ptr<VisibleStateObserver> fVisibleState;
    QString fGeometryFile;
    QString fClassName;
    QString fWindowIdentifier;
    GTable<QSplitter*> fSplitters;
    bool fSaveLoadGeometry = true;
    // Set while the window is placed on its screen: the sizes it passes
    // through then are no growth.
    bool fPlacing = false;
    // Growth moved the window from the user's place (frame corners).
    bool fMovedForGrowth = false;
    QPoint fUserPosition;
    QPoint fGrowthPosition;
};
