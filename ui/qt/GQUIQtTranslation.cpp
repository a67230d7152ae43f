#include "GQUIQtTranslation.h"

#include "GQStringSupport.h"
#include "GShutdownStep.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

void Trace(const QString& text)
{
    GTraceQuietly("QtToolkit", GCodeLocation {__FILE__, "GQUIQtTranslation", __LINE__},
        GQStringSupport::ToGString(text, true));
}

} // namespace

GQUIQtTranslation::GQUIQtTranslation() = default;

GQUIQtTranslation::~GQUIQtTranslation()
{
    // Deleting an installed translator takes it out of the application.
    fTranslator.reset();
}

QString GQUIQtTranslation::GetFileBaseName(const GString& language)
{
    // "deDE" is language "de", region "DE"; Qt names its files "qtbase_de",
    // "qtbase_zh_CN".
    const QString code = GQStringSupport::ToQString(language);
    QString name = QStringLiteral("qtbase_") + code.left(2).toLower();
    if (code.size() > 2)
        name += QLatin1Char('_') + code.mid(2).toUpper();
    return name;
}

QString GQUIQtTranslation::GetTranslationsFolder()
{
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
}

bool GQUIQtTranslation::SetLanguage(const GString& language)
{
    const QString name = GetFileBaseName(language);
    const QString folder = GetTranslationsFolder();
    std::unique_ptr<QTranslator> translator(new QTranslator);
    const bool loaded = QCoreApplication::instance() != nullptr && GQStringSupport::ToQString(language).size() >= 2
        && translator->load(name, folder);
    // Deleting the previous translator takes it out of the application.
    fTranslator.reset();
    fInstalled = false;
    if (!loaded) {
        Trace(QStringLiteral("Qt has no translation %1 in %2; its own texts stay English").arg(name, folder));
        return false;
    }
    // English is what Qt's texts are written in: its file translates nothing
    // and is not installed.
    if (translator->isEmpty())
        return true;
    if (!QCoreApplication::installTranslator(translator.get())) {
        Trace(QStringLiteral("Qt's translation %1 could not be installed").arg(translator->filePath()));
        return false;
    }
    fTranslator = std::move(translator);
    fInstalled = true;
    return true;
}

QString GQUIQtTranslation::GetInstalledFile() const
{
    return fInstalled && fTranslator ? fTranslator->filePath() : QString();
}
