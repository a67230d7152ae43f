// GQUICollapsibleFrame: a panel with a disclosure triangle and a title that
// shows or hides a main pane below them. An optional header widget sits in
// the title row; option bits decide when it shows.
//
//   row 0: button | title | header widget (stretches)
//   row 1: main pane across all three columns (stretches)
//
// The frame keeps no ownership of its pane or header beyond Qt's parenting:
// one that is replaced leaves the layout but stays where it is in the widget
// tree, and its visibility is no longer managed.
#pragma once

#include <QFlags>
#include <QString>
#include <QWidget>

class GQUIExpandCollapseButton;
class QGridLayout;
class QLabel;

class GQUICollapsibleFrame : public QWidget {
    Q_OBJECT

public:
    enum FrameWidgetsVisibilityOption {
        cHideHeaderWhenExpanded = 1,
        cShowHeaderAlways = 2,
        cHideMainPane = 4,
    };
    Q_DECLARE_FLAGS(FrameWidgetsVisibilityOptions, FrameWidgetsVisibilityOption)

    // The pane and header are neither shown nor hidden here; setting them
    // applies the state.
    GQUICollapsibleFrame(QWidget* parent, const QString& expandedTitle, const QString& collapsedTitle,
        bool expanded, int paneID);

    // Null does nothing.
    void SetMainPane(QWidget* pane);
    void SetHeaderWidget(QWidget* header);
    void SetVisibilityFlags(FrameWidgetsVisibilityOptions flags);

    // Without StateChanged.
    void SetExpandState(bool expanded);
    bool IsExpanded() const;

signals:
    void StateChanged(int inPaneID, bool inState);

public slots:
    // The user's click: flips the state, then emits StateChanged.
    void DisclosableButtonClicked();

private:
    void ApplyState(bool expanded);

    QString fExpandedTitle;
    QString fCollapsedTitle;
    QLabel* fTitleLabel;
    QWidget* fMainPane = nullptr;
    QWidget* fHeaderWidget = nullptr;
    GQUIExpandCollapseButton* fButton;
    QGridLayout* fLayout;
    FrameWidgetsVisibilityOptions fVisibilityFlags;
    int fPaneID;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(GQUICollapsibleFrame::FrameWidgetsVisibilityOptions)
