#include "GQUIOpenSavePanel.h"

#include "GDict.h"
#include "GFileType.h"
#include "GPair.h"
#include "GPathName.h"
#include "GQStringSupport.h"
#include "GQUILayer.h"
#include "GString.h"

#include <QDir>
#include <QStringList>

namespace {

// The host is told that a modal panel runs, and that it ended, whichever way
// the panel call is left.
class ModalPanelScope {
public:
    ModalPanelScope() { GQUILayer::HandleStartModalLoop(nullptr); }
    ~ModalPanelScope()
    {
        try {
            GQUILayer::HandleStopModalLoop(nullptr);
        } catch (...) {
        }
    }
    ModalPanelScope(const ModalPanelScope&) = delete;
    ModalPanelScope& operator=(const ModalPanelScope&) = delete;
};

// The toolkit's own panels, so that they look and behave the same everywhere
// (and can be answered without a native file chooser).
QFileDialog::Options PanelOptions(QFileDialog::Options options)
{
    return options | QFileDialog::DontUseNativeDialog;
}

QString StartFolder(const GPathName& start)
{
    return start.IsEmpty() ? QDir::homePath() : GQStringSupport::ToQString(start);
}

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
        ModalPanelScope modal;
        answer = QFileDialog::getExistingDirectory(
            GQUILayer::GetWidgetWrapper(), GQStringSupport::ToQString(title), StartFolder(start),
            PanelOptions(options));
    }
    if (answer.isEmpty())
        return false;
    SetFromAnswer(answer, folder);
    return true;
}

bool GQUIOpenSavePanel::ChooseCreateFolder(GPathName& folder, const GString& title, const GPathName& start)
{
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
        ModalPanelScope modal;
        answer = QFileDialog::getOpenFileName(
            GQUILayer::GetWidgetWrapper(), GQStringSupport::ToQString(title), StartFolder(start), filters, nullptr,
            PanelOptions(QFileDialog::Options()));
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
        ModalPanelScope modal;
        answers = QFileDialog::getOpenFileNames(
            GQUILayer::GetWidgetWrapper(), GQStringSupport::ToQString(title), StartFolder(start), filters, nullptr,
            PanelOptions(QFileDialog::Options()));
    }
    for (const QString& answer : answers) {
        GPathName path;
        SetFromAnswer(answer, path);
        files.AddItem(path);
    }
    return !answers.isEmpty();
}

bool GQUIOpenSavePanel::ChooseSave(GPathName& file, const GString& title, const GString& name, const GFileType* type)
{
    return ChooseSave(file, title, name, GPathName::cEmptyPathName, type);
}

bool GQUIOpenSavePanel::ChooseSave(
    GPathName& file, const GString& title, const GString& name, const GPathName& folder, const GFileType* type)
{
    file = GPathName::cEmptyPathName;
    QString filters;
    GString proposedName(name);
    if (type != nullptr) {
        CreateFileFilters(TypeTable(type), filters);
        if (GPathName(name).GetExtension().IsEmpty() && !type->GetExtension().IsEmpty()) {
            proposedName += GString(".");
            proposedName += type->GetExtension();
        }
    }

    QString answer;
    {
        ModalPanelScope modal;
        QString proposed;
        if (folder.IsEmpty())
            proposed = QDir::homePath() + QLatin1Char('/') + GQStringSupport::ToQString(proposedName);
        else
            proposed = GQStringSupport::ToQString(folder / GPathName(proposedName));
        // No options of ours beyond the toolkit's panel: Qt's question before
        // replacing an existing file stays on.
        answer = QFileDialog::getSaveFileName(
            GQUILayer::GetWidgetWrapper(), GQStringSupport::ToQString(title), proposed, filters, nullptr,
            PanelOptions(QFileDialog::Options()));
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
    for (int i = 0; i < types.GetCount(); ++i) {
        const GFileType* type = types[i];
        if (type == nullptr)
            continue;
        const GString& descriptor = type->GetDescriptor();
        if (auto* group = groups.GetPtr(descriptor)) {
            group->second.AddItem(type->GetExtension());
        } else {
            GTable<GString> extensions;
            extensions.AddItem(type->GetExtension());
            groups.Put(descriptor, GPair<int, GTable<GString>>(type->GetUserID(), extensions));
        }
    }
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
