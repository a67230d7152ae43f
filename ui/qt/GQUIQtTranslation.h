// GQUIQtTranslation: Qt's own texts (standard buttons such as OK, Cancel,
// Yes and No, and the texts of Qt's own dialogs) in the interface language,
// from Qt's translation "qtbase_<language>.qm" in Qt's translations folder.
//
// SetLanguage installs the translation of a language in the application and
// takes out the one installed before, so a later change of language replaces
// it. A language Qt has no translation for leaves Qt's English texts and
// writes a trace line; it is no error. The destructor takes the translation
// out of the application. Main thread only.
#pragma once

#include "GString.h"

#include <QString>

#include <memory>

class QTranslator;

class GQUIQtTranslation {
public:
    GQUIQtTranslation();
    ~GQUIQtTranslation();
    GQUIQtTranslation(const GQUIQtTranslation&) = delete;
    GQUIQtTranslation& operator=(const GQUIQtTranslation&) = delete;

    // The language is a code of the string pool ("deDE", "jaJA", "zhCN").
    // True when Qt's texts are in that language now (for English, Qt's own
    // texts as they are).
    bool SetLanguage(const GString& language);
    // The file installed, empty when none is.
    QString GetInstalledFile() const;

    // Qt's translation file for a language code: "qtbase_" + language + "_" +
    // region, looked for by Qt without the region too.
    static QString GetFileBaseName(const GString& language);
    static QString GetTranslationsFolder();

private:
    std::unique_ptr<QTranslator> fTranslator;
    bool fInstalled = false;
};
