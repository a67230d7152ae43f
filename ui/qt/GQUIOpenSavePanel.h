// GQUIOpenSavePanel: the standard file panels through Qt's QFileDialog,
// answering framework path names: choose a folder, one or several files of
// given types, or where to save a file of a given type.
//
// Every panel is modal, parented to the toolkit's default parent, and framed
// by the host's start- and stop-modal hooks (stop on every way out). The
// panels are the platform's own unless the application asks for Qt's
// (Qt::AA_DontUseNativeDialogs, or the option DontUseNativeDialog of a
// folder panel). Chosen paths keep the bytes of the names on disk. All
// calls answer true when the user confirmed a choice, false when cancelled.
// Main thread only.
#pragma once

#include "GTable.h"

#include <QFileDialog>
#include <QString>

class GFileType;
class GPathName;
class GString;

class GQUIOpenSavePanel {
public:
    GQUIOpenSavePanel() = delete;

    // Cancelled: the path is left as it was.
    static bool ChooseOpenFolder(
        GPathName& folder, const GString& title, QFileDialog::Options options, const GPathName& start);
    // The path is emptied first; directories only, whatever else was asked.
    static bool ChooseCreateFolder(GPathName& folder, const GString& title, const GPathName& start);

    // One file; null type or empty table: every file. Cancelled: the path is
    // left as it was.
    static bool ChooseOpen(GPathName& file, const GString& title, const GFileType* type, const GPathName& start);
    static bool ChooseOpen(
        GPathName& file, const GString& title, const GTable<const GFileType*>& types, const GPathName& start);
    // Several files, appended in the panel's order to the table (which is
    // not emptied first); true when at least one was chosen.
    static bool ChooseOpen(
        GTable<GPathName>& files, const GString& title, const GFileType* type, const GPathName& start);
    static bool ChooseOpen(
        GTable<GPathName>& files, const GString& title, const GTable<const GFileType*>& types,
        const GPathName& start);

    // The path is emptied first. The proposed file is the name in the folder
    // (the home folder when empty), with the type's extension added when the
    // name has none. The name must be relative: an absolute one throws
    // before the panel is shown. Replacing an existing file asks first.
    static bool ChooseSave(GPathName& file, const GString& title, const GString& name, const GFileType* type);
    static bool ChooseSave(
        GPathName& file, const GString& title, const GString& name, const GPathName& folder,
        const GFileType* type);

    static void ConvertToGPathName(const GString& native, GPathName& path);
    // "Descriptor (*.ext1 *.ext2)" per distinct descriptor, joined by ";;";
    // empty for no types. A type without an extension matches every file.
    static void CreateFileFilters(const GTable<const GFileType*>& types, QString& filters);
};
