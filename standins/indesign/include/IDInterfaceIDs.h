// Interface ids (PMIID). The numbers the plug-in passes to the host are the
// host's own; the ids marked "stand-in" name interfaces whose number the
// plug-in never passes itself, and are this stand-in's.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDTypes.h"

enum : PMIID {
    IID_IUNKNOWN = 0,

    // Session, application, actions, menus.
    IID_ISESSION = 0x7E0001, // stand-in
    IID_IAPPLICATION = 0x7E0002, // stand-in
    IID_IACTIVECONTEXT = 0x7E0003, // stand-in
    IID_IACTIONMANAGER = 0x7E0004, // stand-in
    IID_IACTIONCOMPONENT = 0x7E0005, // stand-in
    IID_ISTARTUPSHUTDOWN = 0x7E0006, // stand-in
    IID_IACTIONSTATELIST = 0x7E0007, // stand-in
    IID_IDOCUMENTLIST = 0x7E0008, // stand-in
    IID_IBOOK = 0x7E0009, // stand-in
    IID_ICOMMAND = 0x7E000A, // stand-in
    IID_IDOCFILEHANDLER = 0x7E000B, // stand-in
    IID_ISHORTCUTMANAGER = 53763,
    IID_IMENUMANAGER = 53764,

    // Utilities on the utilities boss.
    IID_IDOCUMENTUTILS = 351,
    IID_IMODALDIALOGUTILS = 1665,
    IID_IBOOKUTILS = 65561,
    IID_IOPENDOCUMENTUTILS = 90889,
    IID_ISHORTCUTUTILS = 90379,
    IID_ILAYOUTUTILS = 118846,

    // Preferences.
    IID_IMEASUREMENTUNITPREFS = 4610,

    // Documents.
    IID_IPAGELIST = 1324,
    IID_IDOCUMENT = 3586,
    IID_IDOCUMENTFONTUSAGE = 44804,

    // Books.
    IID_IBOOKMANAGER = 65537,
    IID_IBOOKCONTENTMGR = 65540,
    IID_IDATALINK = 65541,

    // Commands and their data.
    IID_ISYSFILEDATA = 3587,
    IID_IPDFEXPORTPREFS = 9479,
    IID_IBOOKEXPORTDATA = 65554,
    IID_IOUTPUTPAGES = 90904,

    // Packages.
    IID_IDOCUMENTPACKAGE = 80393,
    IID_IPACKAGEREPORT = 80396,
    IID_IBOOKPACKAGE = 80401,
};

#pragma GCC visibility pop
