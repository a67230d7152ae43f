// GIDCSConvertMethods: the hand-over of texts and file locations between the
// host's types and the framework's.
//
// Host strings carry UTF-16 code units; they become framework strings in
// UTF-16 unit for unit, and framework strings reach the host as UTF-8 text
// marked not translatable, since the plug-in's texts are already in the
// user's language. Files reach the host by their classic colon-separated
// path.
#pragma once

#include "GPathName.h"
#include "GString.h"

#include "IDFile.h"
#include "PMString.h"

class GIDCSConvertMethods {
public:
    static void ConvertToGString(const PMString& text, GString& out);
    static void ConvertToPMString(const GString& text, PMString& out);
    static IDFile ConvertToIDFile(const GPathName& path);
};
