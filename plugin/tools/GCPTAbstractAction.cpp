/*
 * Translates the menu and dialog titles once, at construction, so a translator installed
 * afterwards does not change them.
 */
#include "GCPTAbstractAction.h"

#include "GQStringSupport.h"

#include <QObject>

GCPTAbstractAction::GCPTAbstractAction()
    : fMenuTitle(GQStringSupport::ToGString(QObject::tr("Export to Ostrelet..."), true))
    , fDialogTitle(GQStringSupport::ToGString(QObject::tr("Export to Ostrelet"), true))
{
}

GCPTAbstractAction::~GCPTAbstractAction() = default;
