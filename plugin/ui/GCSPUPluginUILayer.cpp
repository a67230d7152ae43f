#include "GCSPUPluginUILayer.h"

#include "GCPTDEZarizoToolsLayer.h"
#include "GCSPUUserMessage.h"
#include "GFileSystem.h"
#include "GLayerStartCount.h"
#include "GPathName.h"
#include "GQStringSupport.h"
#include "GQUILayer.h"
#include "GShutdownStep.h"
#include "GString.h"
#include "GStringPool.h"
#include "GUserMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>

namespace {

GLayerStartCount sCount;

// The steps of the start-up, in order.
enum Reached {
    cNothing = 0,
    cLibraryPath = 1,
    cToolkit = 2,
    cTools = 3,
    cUserMessage = 4,
};

// The bundle's "QtLibs": the executable's folder's parent, plus "QtLibs".
QString QtLibsFolder()
{
    GPathName folder;
    GFileSystem::GetDllPath(folder);
    folder = folder.GetBranch().GetBranch();
    folder.Append(GString("QtLibs"));
    return GQStringSupport::ToQString(folder);
}

template <class Function> void Stop(const char* step, Function function) noexcept
{
    GRunShutdownStep("PluginUI", GCodeLocation {__FILE__, "GCSPUPluginUILayer", __LINE__}, step, function);
}

// Stops, last first, what the start-up got to.
// `addedPath`: the library path the start-up added (empty when it was there
// already); the shut-down leaves it, as Qt may still load from it.
void Teardown(int reached, const QString& addedPath = QString())
{
    if (reached >= cUserMessage)
        Stop("user messages", [] { GUserMessage::SetInstance(nullptr); });
    if (reached >= cTools)
        Stop("tools layer", [] { GCPTDEZarizoToolsLayer::Finalize(); });
    if (reached >= cToolkit)
        Stop("toolkit layer", [] { GQUILayer::Finalize(); });
    if (reached >= cLibraryPath && !addedPath.isEmpty())
        Stop("library path", [&addedPath] { QCoreApplication::removeLibraryPath(addedPath); });
}

} // namespace

bool GCSPUPluginUILayer::Initialize()
{
    QString addedPath;
    return sCount.Start(
        [&addedPath](int& reached) {
            // Before the Qt application exists, so that it finds its platform
            // plug-ins in the bundle.
            const QString qtLibs = QtLibsFolder();
            // Qt keeps the canonical path, and only of a folder that exists.
            const QString listed = QDir(qtLibs).canonicalPath();
            if (!listed.isEmpty() && !QCoreApplication::libraryPaths().contains(listed))
                addedPath = listed;
            QCoreApplication::addLibraryPath(qtLibs);
            reached = cLibraryPath;

            GQUILayer::Initialize();
            reached = cToolkit;

            if (!GCPTDEZarizoToolsLayer::Initialize())
                return false;
            reached = cTools;
            // Qt's own texts (the standard buttons) in the language the
            // plug-in's texts came in.
            GQUILayer::SetInterfaceLanguage(GStringPool::GetLanguage());

            // Deletes the toolkit's service.
            GUserMessage::SetInstance(new GCSPUUserMessage);
            reached = cUserMessage;
            return true;
        },
        [&addedPath](int reached) { Teardown(reached, addedPath); });
}

void GCSPUPluginUILayer::Finalize()
{
    // Later requests get the silent base service.
    sCount.Stop([] { Teardown(cUserMessage); });
}

int32_t GCSPUPluginUILayer::GetInitializeCount()
{
    return sCount.GetCount();
}
