// GCPTAbstractAction: the base of every export action: whether it is
// enabled (only an enabled action acts on a request) and its translated
// menu and dialog titles.
#pragma once

#include "GString.h"

class GCPTAbstractAction {
public:
    virtual ~GCPTAbstractAction();

    GCPTAbstractAction(const GCPTAbstractAction&) = delete;
    GCPTAbstractAction& operator=(const GCPTAbstractAction&) = delete;

    virtual const GString& GetLastError() const = 0;
    virtual bool Execute() = 0;

    bool IsEnabled() const { return fEnabled; }
    void SetEnabled(bool enabled) { fEnabled = enabled; }
    const GString& GetMenuTitle() const { return fMenuTitle; }
    const GString& GetDialogTitle() const { return fDialogTitle; }

protected:
    GCPTAbstractAction();

private:
    bool fEnabled = true;
    GString fMenuTitle;
    GString fDialogTitle;
};
