// Class (boss) ids of the host objects the plug-in creates.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDTypes.h"

enum : ClassID {
    kInvalidClass = 0,

    // Commands (CmdUtils::CreateCommand).
    kPDFExportCmdBoss = 9477,
    kPDFExportPrefsCmdBoss = 9479,
    kBookExportCmdBoss = 65563,

    // Objects (CreateObject).
    kDocumentPackageBoss = 80393,
    kPackageReportBoss = 80395,
    kBookPackageBoss = 80400,

    // The kinds of PDF export a book export can run.
    kPDFExportKind = 9640,
};

#pragma GCC visibility pop
