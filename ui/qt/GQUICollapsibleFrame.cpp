/*
 * Builds the grid of button and title, and keeps the expanded state only in the button, so
 * IsExpanded reads the button. Every setter and the click slot go through ApplyState, which
 * updates the button, the pane and header visibility, the title text and the geometry in one pass.
 * A pane or header set later is placed in the grid and given the current state at once.
 */
#include "GQUICollapsibleFrame.h"

#include "GQUIExpandCollapseButton.h"

#include <QGridLayout>
#include <QLabel>

GQUICollapsibleFrame::GQUICollapsibleFrame(QWidget* parent, const QString& expandedTitle,
    const QString& collapsedTitle, bool expanded, int paneID)
    : QWidget(parent, Qt::WindowFlags())
    , fExpandedTitle(expandedTitle)
    , fCollapsedTitle(collapsedTitle)
    , fTitleLabel(new QLabel(expanded ? expandedTitle : collapsedTitle, this))
    , fButton(new GQUIExpandCollapseButton(expanded, this))
    , fLayout(new QGridLayout(this))
    , fPaneID(paneID)
{
    fLayout->setContentsMargins(5, 5, 5, 5);
    fLayout->addWidget(fButton, 0, 0);
    fLayout->addWidget(fTitleLabel, 0, 1);
    // Row 1 and column 2 take all spare space, so the button and title keep their natural sizes.
    fLayout->setRowStretch(1, 1);
    fLayout->setColumnStretch(2, 1);
    // A string-based connection is resolved at run time, so the slot name must match its
    // declaration exactly.
    connect(fButton, SIGNAL(clicked(bool)), this, SLOT(DisclosableButtonClicked()));
}

void GQUICollapsibleFrame::SetMainPane(QWidget* pane)
{
    if (pane == nullptr)
        return;
    // removeWidget only takes the old pane out of the grid; it keeps its parent and the visibility
    // it last had.
    if (fMainPane != nullptr)
        fLayout->removeWidget(fMainPane);
    fMainPane = pane;
    fLayout->addWidget(pane, 1, 0, 1, 3);
    ApplyState(IsExpanded());
}

void GQUICollapsibleFrame::SetHeaderWidget(QWidget* header)
{
    if (header == nullptr)
        return;
    if (fHeaderWidget != nullptr)
        fLayout->removeWidget(fHeaderWidget);
    fHeaderWidget = header;
    fLayout->addWidget(header, 0, 2);
    ApplyState(IsExpanded());
}

void GQUICollapsibleFrame::SetVisibilityFlags(FrameWidgetsVisibilityOptions flags)
{
    fVisibilityFlags = flags;
    ApplyState(IsExpanded());
}

void GQUICollapsibleFrame::SetExpandState(bool expanded)
{
    ApplyState(expanded);
}

bool GQUICollapsibleFrame::IsExpanded() const
{
    return fButton->IsExpanded();
}

void GQUICollapsibleFrame::DisclosableButtonClicked()
{
    // The new state is the inverse of the button's, read before ApplyState changes it;
    // StateChanged is emitted afterwards, so listeners see the frame already updated.
    const bool expanded = !fButton->IsExpanded();
    ApplyState(expanded);
    emit StateChanged(fPaneID, expanded);
}

void GQUICollapsibleFrame::ApplyState(bool expanded)
{
    fButton->SetExpanded(expanded);
    if (fMainPane != nullptr)
        fMainPane->setVisible(expanded && !fVisibilityFlags.testFlag(cHideMainPane));
    if (fHeaderWidget != nullptr) {
        // With no flags the header shows only when expanded; cHideHeaderWhenExpanded alone hides
        // it in both states; cShowHeaderAlways shows it in both, whatever else is set.
        fHeaderWidget->setVisible((expanded && !fVisibilityFlags.testFlag(cHideHeaderWhenExpanded))
            || fVisibilityFlags.testFlag(cShowHeaderAlways));
    }
    fTitleLabel->setText(expanded ? fExpandedTitle : fCollapsedTitle);
    // Tells the parent layout that the size hint may have changed after widgets were shown or
    // hidden.
    updateGeometry();
}
