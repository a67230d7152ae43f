// GCPTApplicationLocale: the plug-in's interface language while the tools
// layer is up: its ".lng" string files (prefix "CSP") from the strings
// folder (special path 22) and its Qt translation "Plugin_<language>.qm"
// from the same folder, installed only when the file is there.
#pragma once

#include <memory>

class QTranslator;

class GCPTApplicationLocale {
public:
    GCPTApplicationLocale();
    ~GCPTApplicationLocale();
    GCPTApplicationLocale(const GCPTApplicationLocale&) = delete;
    GCPTApplicationLocale& operator=(const GCPTApplicationLocale&) = delete;

    // Whether the plug-in's translation was installed.
    bool HasTranslation() const { return fTranslationInstalled; }

private:
    std::unique_ptr<QTranslator> fFirst;
    std::unique_ptr<QTranslator> fTranslation;
    bool fTranslationInstalled = false;
};
