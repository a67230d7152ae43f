/*
 * Shows Qt's folder and file dialogs and turns their answers into framework path names. Each
 * dialog call runs inside a GQUIModalLoopGuard scope with a null window id and is parented to
 * GQUILayer::GetWidgetWrapper, so the host's stop hook runs as soon as the dialog returns, or
 * throws, and before the answer is converted. Start folders fall back to the home folder. Type
 * lists become Qt filter strings through CreateFileFilters, and single-type calls first wrap their
 * type in a one-item table.
 */
#include "GQUIOpenSavePanel.h"

#include "GDict.h"
#include "GFileType.h"
#include "GPair.h"
#include "GPathName.h"
#include "GQStringSupport.h"
#include "GQUILayer.h"
#include "GQUIModalLoopGuard.h"
#include "GString.h"

#include <QDir>
#include <QStringList>

namespace {

// An empty start path opens the panel in the user's home folder.
QString StartFolder(const GPathName& start)
{
    return start.IsEmpty() ? QDir::homePath() : GQStringSupport::ToQString(start);
}

// A null type gives an empty table, which gives an empty filter string, so the panel then lists
// every file.
GTable<const GFileType*> TypeTable(const GFileType* type)
{
    GTable<const GFileType*> types;
    if (type != nullptr)
        types.AddItem(type);
    return types;
}

// The file system names files by their bytes: the answer keeps the form the
// chosen name has on disk (a decomposed name composed would name another
// file, or none).
void SetFromAnswer(const QString& answer, GPathName& path)
{
    path.SetNativePathString(GQStringSupport::ToGString(answer, false));
}

} // namespace

bool GQUIOpenSavePanel::ChooseOpenFolder(
    GPathName& folder, const GString& title, QFileDialog::Options options, const GPathName& start)
{
    QString answer;
    {
        // The guard's scope ends right after the dialog returns, so the stop hook has run before
        // the answer is looked at.
        GQUIModalLoopGuard modal(nullptr);
        answer = QFileDialog::getExistingDirectory(
            GQUILayer::GetWidgetWrapper(), GQStringSupport::ToQString(title), StartFolder(start),
            options);
    }
    // Qt answers an empty string on cancel, so only a confirmed choice reaches SetFromAnswer and
    // the caller's path is otherwise unchanged.
    if (answer.isEmpty())
        return false;
    SetFromAnswer(answer, folder);
    return true;
}

bool GQUIOpenSavePanel::ChooseCreateFolder(GPathName& folder, const GString& title, const GPathName& start)
{
    // Emptied first, so a cancel leaves an empty path here, unlike ChooseOpenFolder, which keeps
    // the old one.
    folder = GPathName::cEmptyPathName;
    return ChooseOpenFolder(folder, title, QFileDialog::ShowDirsOnly, start);
}

bool GQUIOpenSavePanel::ChooseOpen(
    GPathName& file, const GString& title, const GFileType* type, const GPathName& start)
{
    return ChooseOpen(file, title, TypeTable(type), start);
}

bool GQUIOpenSavePanel::ChooseOpen(
    GPathName& file, const GString& title, const GTable<const GFileType*>& types, const GPathName& start)
{
    QString filters;
    CreateFileFilters(types, filters);
    QString answer;
    {
        GQUIModalLoopGuard modal(nullptr);
        answer = QFileDialog::getOpenFileName(
            GQUILayer::GetWidgetWrapper(), GQStringSupport::ToQString(title), StartFolder(start), filters, nullptr,
            QFileDialog::Options());
    }
    if (answer.isEmpty())
        return false;
    SetFromAnswer(answer, file);
    return true;
}

bool GQUIOpenSavePanel::ChooseOpen(
    GTable<GPathName>& files, const GString& title, const GFileType* type, const GPathName& start)
{
    return ChooseOpen(files, title, TypeTable(type), start);
}

bool GQUIOpenSavePanel::ChooseOpen(
    GTable<GPathName>& files, const GString& title, const GTable<const GFileType*>& types, const GPathName& start)
{
    QString filters;
    CreateFileFilters(types, filters);
    QStringList answers;
    {
        GQUIModalLoopGuard modal(nullptr);
        answers = QFileDialog::getOpenFileNames(
            GQUILayer::GetWidgetWrapper(), GQStringSupport::ToQString(title), StartFolder(start), filters, nullptr,
            QFileDialog::Options());
    }
    // Appended after whatever the table already holds, in the order Qt returned them.
    for (const QString& answer : answers) {
        GPathName path;
        SetFromAnswer(answer, path);
        files.AddItem(path);
    }
    // A cancel gives an empty list, so the result is false and the table is unchanged.
    return !answers.isEmpty();
}

bool GQUIOpenSavePanel::ChooseSave(GPathName& file, const GString& title, const GString& name, const GFileType* type)
{
    return ChooseSave(file, title, name, GPathName::cEmptyPathName, type);
}

bool GQUIOpenSavePanel::ChooseSave(
    GPathName& file, const GString& title, const GString& name, const GPathName& folder, const GFileType* type)
{
    // Emptied first: a cancelled panel leaves an empty path.
    file = GPathName::cEmptyPathName;
    QString filters;
    GString proposedName(name);
    // Without a type there are no filters and no extension is added.
    if (type != nullptr) {
        CreateFileFilters(TypeTable(type), filters);
        // Only a name without an extension gets one: "Report" with a type extension "txt" becomes
        // "Report.txt", "Report.doc" stays as it is, and a type without an extension adds nothing.
        if (GPathName(name).GetExtension().IsEmpty() && !type->GetExtension().IsEmpty()) {
            proposedName += GString(".");
            proposedName += type->GetExtension();
        }
    }

    QString answer;
    {
        GQUIModalLoopGuard modal(nullptr);
        QString proposed;
        // An empty folder proposes the name in the home folder, e.g. the home path, "/", then
        // "Report.txt". Otherwise the name is joined to the given folder.
        if (folder.IsEmpty())
            proposed = QDir::homePath() + QLatin1Char('/') + GQStringSupport::ToQString(proposedName);
        else
            proposed = GQStringSupport::ToQString(folder / GPathName(proposedName));
        // No options: Qt's question before replacing an existing file stays
        // on.
        answer = QFileDialog::getSaveFileName(
            GQUILayer::GetWidgetWrapper(), GQStringSupport::ToQString(title), proposed, filters, nullptr,
            QFileDialog::Options());
    }
    if (answer.isEmpty())
        return false;
    SetFromAnswer(answer, file);
    return true;
}

void GQUIOpenSavePanel::ConvertToGPathName(const GString& native, GPathName& path)
{
    path.SetNativePathString(native);
}

void GQUIOpenSavePanel::CreateFileFilters(const GTable<const GFileType*>& types, QString& filters)
{
    filters.clear();
    // Grouped by descriptor: the first type's user id and every extension in
    // type order.
    GDict<GString, GPair<int, GTable<GString>>> groups;
    // Null entries in the table are skipped.
    for (int i = 0; i < types.GetCount(); ++i) {
        const GFileType* type = types[i];
        if (type == nullptr)
            continue;
        const GString& descriptor = type->GetDescriptor();
        // A later type with a descriptor already seen only adds its extension to that group. The
        // group keeps the first type's user id.
        if (auto* group = groups.GetPtr(descriptor)) {
            group->second.AddItem(type->GetExtension());
        } else {
            GTable<GString> extensions;
            extensions.AddItem(type->GetExtension());
            groups.Put(descriptor, GPair<int, GTable<GString>>(type->GetUserID(), extensions));
        }
    }
    // Each group becomes one filter, separated from the previous one by ";;". Two types described
    // as Text with extensions txt and log give the single filter "Text (*.txt *.log)".
    for (const auto& group : groups) {
        if (!filters.isEmpty())
            filters += QLatin1String(";;");
        filters += GQStringSupport::ToQString(group.Key()) + QLatin1String(" (");
        const GTable<GString>& extensions = group.Value().second;
        for (int i = 0; i < extensions.GetCount(); ++i) {
            if (i > 0)
                filters += QLatin1Char(' ');
            // "*." alone would match only names ending in a dot.
            if (extensions[i].IsEmpty())
                filters += QLatin1Char('*');
            else
                filters += QLatin1String("*.") + GQStringSupport::ToQString(extensions[i]);
        }
        filters += QLatin1Char(')');
    }
}
