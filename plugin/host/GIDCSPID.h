// The plug-in's host ids: implementations and actions (prefix 0x198C00).
#pragma once

#include "IDTypes.h"

enum : ImplementationID {
    // The action component; also the component under which both export
    // actions are registered.
    kGIDCSPActionComponentImpl = 0x198C00,
    kGIDCSPStartupShutdownImpl = 0x198C03,
};

enum : ActionID {
    kGIDCSPAboutActionID = 0x198C00,
    // "Export to Ostrelet..." for the front document (File menu).
    kGIDCSPSaveAsActionID = 0x198C04,
    // "Export to Ostrelet..." for the current book (Book panel menu).
    kGIDCSPExportBookActionID = 0x198C06,
};
