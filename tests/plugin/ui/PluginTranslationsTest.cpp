// The plug-in's texts as the build stages them in the bundle's strings
// folder: a Qt translation for every language the plug-in offers (but
// English, which runs on the source texts) that translates every text of the
// dialog, the settings panel, the actions and the archive reader; a string
// file per language with every export message; and a German user who gets
// all of it through the interface layer, Qt's own buttons included; and an
// export message whole in every language, with a toolkit text no string file
// translates.
#include "GCUSPDFSettingsAdjWdt.h"
#include "PluginUITest.h"
#include "ZipArchive.h"

#include "GCPTApplicationLocale.h"
#include "GCPTDEZarizoToolsLayer.h"
#include "GCVLocale.h"
#include "GLngString.h"
#include "GStringPool.h"
#include "GStringPoolSupport.h"
#include "GUserMessage.h"

#include "ModalDriver.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using testsupport::Text;

// These are the class names that tr() looks texts up under in the dialog and the settings panel.
const char cDialogContext[] = "GCSPUSaveAsQuillonPDFDialog";
const char cPanelContext[] = "GCUSPDFSettingsAdjWdt";

// The texts of the export dialog.
const char* const cDialogTexts[] = {"PDF Settings:", "Pages:", "All", "Range:", "e.g. 1-5,8,11-13",
    "Include File Package", "Check this option to deliver an InDesign file Package.", "Options",
    "Hold down the \"Alt\" key to remove a Ostrelet from the list.", "No PDF Settings found",
    "Export as Quillon PDF Error", "PDF settings are missing for ",
    ". Launch the Ostrelet manually and try again.", "Export as Quillon PDF error",
    "Unable to remove selected PDF setting.", "Remove", "OK", "Cancel"};

// The context in which the archive reader's tr() looks its texts up: its
// meta-object's class name, with the namespace.
const char* const cZipContext = Brevane::ZipArchive::staticMetaObject.className();

// The texts of plugin/tools: the actions' titles and the archive reader's
// errors.
struct ContextText {
    // The translation context to look the text up in.
    const char* context;
    const char* text;
};
// The actions' titles are looked up in the plain "QObject" context; the archive reader's errors
// use its class name.
const ContextText cToolsTexts[] = {
    {"QObject", "Export to Ostrelet..."},
    {"QObject", "Export to Ostrelet"},
    {cZipContext, "No last error, the user should not get this message."},
    {cZipContext, "Can't extract %1: its name leads outside %2."},
    {cZipContext, "Can't create folder %1."},
    {cZipContext, "Can't extract %1: it is larger than allowed."},
    {cZipContext, "Can't extract %1: its name is too long or too deep."},
    {cZipContext, "Can't read file %1 from %2. %2 is probably corrupt."},
    {cZipContext, "Can't write in %1."},
    {cZipContext, "Can't read from %1"},
    {cZipContext, "Can't write to %1."},
    {cZipContext, "Can't close current file %1."},
};

// The export messages are the ids from cFirstMessage up to cFirstMessage + cMessageCount - 1, 37
// ids in all, and each one is compared in every language below.
const int cFirstMessage = 30060000;
const int cMessageCount = 37;

// The host's error for a page range it cannot read: the plug-in's error text
// around the toolkit's "Pages".
const int cPluginErrorID = 30060005;
const int cPagesID = 11010032;

std::vector<std::string> TranslatedLanguages()
{
    // Codes come back as byte buffers, so each one is turned into a string by its stored length.
    GTable<GBuffer> codes;
    GCVLocale::GetSupportedLangCodes(codes);
    std::vector<std::string> languages;
    for (const GBuffer& code : codes) {
        const std::string text(reinterpret_cast<const char*>(code.GetBytes()), size_t(code.GetLength()));
        // English is skipped, since it runs on the source texts and has no translation file to
        // check.
        if (text != "enUS")
            languages.push_back(text);
    }
    return languages;
}

// The numbered placeholders of a text, sorted.
std::vector<QString> Placeholders(const QString& text)
{
    std::vector<QString> found;
    // "%\d" matches one digit after the sign, so "%10" would be counted as "%1".
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%\\d")).globalMatch(text);
    while (it.hasNext())
        found.push_back(it.next().captured());
    // Sorting lets a translation move placeholders around; duplicates are kept, so "Can't read
    // file %1 from %2. %2 ..." must keep {%1, %2, %2}.
    std::sort(found.begin(), found.end());
    return found;
}

// Every text the settings panel shows: box and label texts, tooltips.
std::vector<QString> PanelTexts()
{
    // Building a real panel collects exactly the texts tr() gives it, rather than a copied list
    // that could drift away from the panel.
    GCUSPDFSettingsAdjWdt panel(nullptr);
    std::vector<QString> texts;
    for (QWidget* child : panel.findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(child))
            texts.push_back(button->text());
        if (auto* label = qobject_cast<QLabel*>(child))
            texts.push_back(label->text());
        // Controls without a tooltip add nothing here.
        if (!child->toolTip().isEmpty())
            texts.push_back(child->toolTip());
    }
    // Several controls share a tooltip, so duplicates are removed; unique only removes neighbours,
    // which is why the list is sorted first.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

class PluginTranslationsTest : public pluginui::PluginShellTest {
protected:
    // Points the plug-in shell at the strings folder as staged by the build, so the files the
    // bundle ships are what gets tested.
    std::string StringsFolder() override { return pluginui::StagedStringsFolder(); }
};

TEST_F(PluginTranslationsTest, EveryLanguageTranslatesEveryText)
{
    ASSERT_TRUE(GCSPUPluginUILayer::Initialize());
    const std::vector<QString> panelTexts = PanelTexts();
    // A fixed count: adding or changing a panel text fails here first, before the per-language
    // checks give a long list of misses.
    ASSERT_EQ(panelTexts.size(), 19u) << "the panel's texts changed: update the translations";

    for (const std::string& language : TranslatedLanguages()) {
        SCOPED_TRACE(language);
        // A new translator per language that is loaded but never installed, so each lookup sees
        // this one file only.
        QTranslator translator;
        const QString file
            = QString::fromStdString(pluginui::StagedStringsFolder() + "/Plugin_" + language + ".qm");
        ASSERT_TRUE(translator.load(file)) << file.toStdString();
        const auto check = [&](const char* context, const QString& source) {
            // QTranslator::translate returns an empty string when the file has no entry for the
            // context and source, which is what the empty check catches.
            const QString translated = translator.translate(context, source.toUtf8().constData());
            EXPECT_FALSE(translated.isEmpty()) << context << ": " << source.toStdString();
            EXPECT_EQ(Placeholders(translated), Placeholders(source)) << source.toStdString();
        };
        for (const QString& text : panelTexts)
            check(cPanelContext, text);
        for (const char* text : cDialogTexts)
            check(cDialogContext, QString::fromUtf8(text));
        for (const ContextText& t : cToolsTexts)
            check(t.context, QString::fromUtf8(t.text));
    }
}

TEST_F(PluginTranslationsTest, EveryLanguageHasEveryExportMessage)
{
    // The tools layer registers the English texts.
    ASSERT_TRUE(GCSPUPluginUILayer::Initialize());
    // The same staged folder as a host path, for the string pool reader.
    const GPathName folder = pluginui::PathOf(pluginui::StagedStringsFolder());
    std::vector<std::string> english;
    // English is captured right after Initialize, before any string file is read, so it holds the
    // texts the tools layer registers itself.
    for (int id = cFirstMessage; id < cFirstMessage + cMessageCount; ++id)
        english.push_back(Text(GStringPool::GetString(GString("enUS"), id)));

    for (const std::string& language : TranslatedLanguages()) {
        SCOPED_TRACE(language);
        // Each language's CSP string file is read into the pool, and the call is expected to
        // return 1.
        EXPECT_EQ(
            GStringPoolSupport::ReadStringFiles(folder, GString("CSP"), 0, 0, 0, GString(language.c_str())),
            1);
        for (int i = 0; i < cMessageCount; ++i) {
            const std::string text
                = Text(GStringPool::GetString(GString(language.c_str()), cFirstMessage + i));
            EXPECT_FALSE(text.empty()) << cFirstMessage + i;
            // A translation equal to the English text counts as missing, which catches a file that
            // just copies the English.
            EXPECT_NE(text, english[size_t(i)]) << cFirstMessage + i << " is not translated";
            EXPECT_EQ(Placeholders(QString::fromStdString(text)),
                Placeholders(QString::fromStdString(english[size_t(i)])))
                << cFirstMessage + i;
        }
    }

    // The English file says what the plug-in says anyway.
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(folder, GString("CSP"), 0, 0, 0, GString("enUS")), 1);
    for (int i = 0; i < cMessageCount; ++i)
        EXPECT_EQ(Text(GStringPool::GetString(GString("enUS"), cFirstMessage + i)), english[size_t(i)]);
}

TEST_F(PluginTranslationsTest, AGermanUserGetsThePluginInGerman)
{
    // Set before Initialize, since the layer picks the language when it starts; "de-DE" becomes
    // the pool's code "deDE".
    fSandbox.SetEnv("OSTREL_LANGUAGES", "de-DE,en");
    ASSERT_TRUE(GCSPUPluginUILayer::Initialize());
    ASSERT_NE(GCPTDEZarizoToolsLayer::GetLocale(), nullptr);
    EXPECT_TRUE(GCPTDEZarizoToolsLayer::GetLocale()->HasTranslation());

    // The export messages.
    EXPECT_EQ(Text(GStringPool::GetLanguage()), "deDE");
    EXPECT_EQ(Text(GStringPool::GetString(30060014)), "Fehler beim Export an Ostrelet");
    EXPECT_EQ(Text(GStringPool::GetString(30060004)), "Die PDF-Einstellung kann nicht abgerufen werden: %1");
    EXPECT_EQ(Text(GStringPool::GetString(30060023)), "Kein aktuelles Buch.");

    // The dialog, the panel and the actions.
    const auto translate = [](const char* context, const char* text) {
        return QCoreApplication::translate(context, text).toStdString();
    };
    EXPECT_EQ(translate(cDialogContext, "No PDF Settings found"), "Keine PDF-Einstellungen gefunden");
    // The German text uses „ and “ in place of the source's straight quotes, so this compares the
    // exact characters.
    EXPECT_EQ(translate(cDialogContext, "Hold down the \"Alt\" key to remove a Ostrelet from the list."),
        "Halten Sie die Taste „Alt“ gedrückt, um ein Ostrelet aus der Liste zu entfernen.");
    EXPECT_EQ(translate(cDialogContext, "Remove"), "Entfernen");
    EXPECT_EQ(translate("QObject", "Export to Ostrelet..."), "An Ostrelet exportieren...");
    EXPECT_EQ(
        translate(cZipContext, "Can't create folder %1."), "Der Ordner %1 kann nicht erstellt werden.");
    // The archive reader's own texts.
    EXPECT_EQ(Brevane::ZipArchive(QStringLiteral("missing.zip")).GetLastError().toStdString(),
        "Kein letzter Fehler, diese Meldung sollte nicht erscheinen.");

    {
        // The panel is built after Initialize so its texts come out in German; the scope destroys
        // it before Finalize.
        GCUSPDFSettingsAdjWdt panel(nullptr);
        const auto text = [&panel](const char* name) {
            return panel.findChild<QAbstractButton*>(QString::fromLatin1(name))->text().toStdString();
        };
        EXPECT_EQ(text(GCUSPDFSettingsAdjWdt::cAllPrinterMarksName), "Alle Druckermarken");
        EXPECT_EQ(text(GCUSPDFSettingsAdjWdt::cBleedName), "Anschnitt:");
        EXPECT_EQ(
            text(GCUSPDFSettingsAdjWdt::cUseDocBleedName), "Anschnitteinstellungen des Dokuments verwenden");
        EXPECT_EQ(panel.findChild<QLabel*>(QString::fromLatin1(GCUSPDFSettingsAdjWdt::cWeightLabelName))
                      ->text()
                      .toStdString(),
            "Stärke:");
        EXPECT_EQ(panel.findChild<QWidget*>(QString::fromLatin1(GCUSPDFSettingsAdjWdt::cMarkOffsetName))
                      ->toolTip()
                      .toStdString(),
            "Die Marken werden um diesen Wert von der Seite versetzt.");
    }

    // Gone with the layer.
    GCSPUPluginUILayer::Finalize();
    // Finalize removes the locale, so a later Initialize in the same process starts again from the
    // environment.
    EXPECT_EQ(GCPTDEZarizoToolsLayer::GetLocale(), nullptr);
}

TEST_F(PluginTranslationsTest, ThePageRangeErrorIsWholeInEveryLanguage)
{
    struct Case {
        const char* fPreferred;
        const char* fLanguage;
        const char* fText;
    };
    // No string file translates the toolkit's "Pages": its English text
    // fills the translated message.
    const Case cases[] = {
        {"de-DE", "deDE", "Plug-in-Fehler: Pages"},
        {"fr-FR", "frFR", "Erreur du plug-in\u00A0: Pages"},
        {"ja-JP", "jaJA", "\u30D7\u30E9\u30B0\u30A4\u30F3\u30A8\u30E9\u30FC: Pages"},
        {"en-US", "enUS", "Plug-in Error: Pages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fPreferred);
        fSandbox.SetEnv("OSTREL_LANGUAGES", c.fPreferred);
        ASSERT_TRUE(GCSPUPluginUILayer::Initialize());
        EXPECT_EQ(Text(GStringPool::GetLanguage()), c.fLanguage);
        // The message is built from the plug-in's error id with the toolkit's id added as its
        // argument, and GetReadableString puts the two together in the pool's language.
        GLngString message(cPluginErrorID);
        message.AddStringID(cPagesID);
        EXPECT_EQ(Text(message.GetReadableString()), c.fText);
        // Finalize per case, so the next Initialize reads the new OSTREL_LANGUAGES.
        GCSPUPluginUILayer::Finalize();
    }
}

TEST_F(PluginTranslationsTest, QtsOwnButtonsSpeakTheUsersLanguage)
{
    struct Case {
        const char* fPreferred;
        const char* fCancel;
    };
    const Case cases[] = {
        {"de-DE", "Abbrechen"},
        {"fr-FR", "Annuler"},
        {"ja-JP", "\u30AD\u30E3\u30F3\u30BB\u30EB"},
        {"en-US", "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fPreferred);
        fSandbox.SetEnv("OSTREL_LANGUAGES", c.fPreferred);
        ASSERT_TRUE(GCSPUPluginUILayer::Initialize());
        QString cancel;
        QString ok;
        qttest::ModalDriver driver;
        // Runs once the message box comes up modal: it records the button texts, then clicks
        // Cancel to close it so the call can return.
        driver.Then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            ASSERT_NE(box->button(QMessageBox::Cancel), nullptr);
            cancel = box->button(QMessageBox::Cancel)->text();
            ok = box->button(QMessageBox::Ok)->text();
            box->button(QMessageBox::Cancel)->click();
        });
        // Cancelled: the warning answers true.
        EXPECT_TRUE(driver.Run(
            [] { return GUserMessage::GetInstance()->ShowWarningMessage(GString("Title"), GString("Text")); }));
        // Mnemonic '&' markers are removed before comparing, since they can sit anywhere in a
        // translated button text.
        EXPECT_EQ(cancel.remove(QLatin1Char('&')).toStdString(), c.fCancel);
        // "OK" is expected unchanged in all four languages.
        EXPECT_EQ(ok.remove(QLatin1Char('&')).toStdString(), "OK");
        // Finalize before the next case, so its Initialize picks up the new language.
        GCSPUPluginUILayer::Finalize();
    }
}

} // namespace
