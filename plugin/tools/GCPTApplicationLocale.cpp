#include "GCPTApplicationLocale.h"

#include "GCVLocale.h"
#include "GException.h"
#include "GFileSystem.h"
#include "GQStringSupport.h"
#include "GShutdownStep.h"
#include "GStringPool.h"
#include "GStringPoolSupport.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

namespace {

const char cStringFilePrefix[] = "CSP";

} // namespace

GCPTApplicationLocale::GCPTApplicationLocale()
    : fFirst(new QTranslator)
    , fTranslation(new QTranslator)
{
    const GString language = GCVLocale::GetCurrentLanguage();
    const GPathName folder = GFileSystem::GetSpecialPath(GFileSystem::cLngPathID);
    const GString prefix(cStringFilePrefix);
    GStringPoolSupport::ReadStringFiles(folder, prefix, 0, 0, 0);
    try {
        GStringPoolSupport::ReadStringFiles(folder, prefix, 0, 0, 0, language);
    } catch (const GException&) {
        // What was read stays; the rest keeps its English text.
        GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTApplicationLocale", __LINE__},
            "a string file of the plug-in could not be read");
    }
    GStringPool::SetLanguage(language);

    GPathName translation = folder;
    translation.Append(GString("Plugin_") + language + GString(".qm"));
    // Without an application (no toolkit yet) there is nothing to translate.
    if (QCoreApplication::instance() != nullptr && !folder.IsEmpty() && GFileSystem::TryFileExists(translation)
        && fTranslation->load(GQStringSupport::ToQString(translation), QString(), QString(), QString())) {
        fTranslationInstalled = QCoreApplication::installTranslator(fTranslation.get());
    }
}

GCPTApplicationLocale::~GCPTApplicationLocale()
{
    // Deleting an installed translator takes it out of the application.
    fTranslation.reset();
    fFirst.reset();
}
