// GCPTExtractionFolders: the folders an Ostrelet's job options are
// extracted into: private folders (mode 0700 from the start) right below the
// global temporary folder, named by five random decimal digits.
//
// A path that is to be removed with all it holds (one listed for deletion,
// one given back by a caller) may name anything by then, an item of another
// program below "/tmp" or the user's output folder among them: only a folder
// that bears every mark of an extraction folder is ever removed whole.
#pragma once

#include "GString.h"

class GPathName;

class GCPTExtractionFolders {
public:
    GCPTExtractionFolders() = delete;

    // A new name of the form, at random; a name found taken is the caller's
    // to try again with another.
    static GString NewName();

    // Whether `folder` is an extraction folder: right below the global
    // temporary folder, named by the form, a folder itself (not a link) of
    // the user's that nobody else may enter, and not the user's output
    // folder (named by the logon name, which may be digits too).
    static bool IsExtractionFolder(const GPathName& folder);
};
