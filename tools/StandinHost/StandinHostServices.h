// The host behind the plug-in's SDK calls in the stand-in host program: it
// answers from its documents and books (HostModel), really writes the PDFs
// (PdfSheets), makes package folders with a copy of the document or book
// file, "Fonts/" and "Links/", writes package reports, opens and closes book
// documents in its model, and records what the plug-in did in the
// transcript.
#pragma once

#include "HostModel.h"
#include "HostServices.h"
#include "PdfSheets.h"
#include "Transcript.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <map>
#include <set>

class StandinHostServices : public HostServices {
public:
    // Takes the model and the transcript by reference. fModel and fTranscript are reference
    // members, so both must outlive this object.
    StandinHostServices(HostModel& model, Transcript& transcript);

    // The measurement unit the host reports (4609: points).
    ClassID fMeasurementUnit = 4609;
    // Where a PDF's write is held for a test (see PdfSheets::Pauses).
    PdfSheets::Pauses fPdfPauses;

    // The session, application and action manager are always reported as present, whatever the
    // caller asks.
    bool HasSession() override { return true; }
    bool HasApplication() override { return true; }
    bool HasActionManager() override { return true; }
    bool HasInterface(const HostObject& object, PMIID interfaceID) override;
    void ReleaseObject(const HostObject& object) override;

    bool IsKnownAction(ActionID action) override;
    void AddAction(ImplementationID component, ActionID action, const PMString& name, const PMString& area,
        int32 value1, int32 value2, int32 value3, int32 value4) override;
    void AddMenuItem(ActionID action, const PMString& menuPath, PMReal position, int32 value1, int32 value2,
        int32 value3) override;
    bool ParseShortcut(const PMString& text, VirtualKey& key, int16& modifiers) override;
    void AddShortcut(ActionID action, const PMString& context, VirtualKey key, int16 modifiers) override;

    ModalStateHandle AcquireModalDialogState() override;
    void ReleaseModalDialogState(ModalStateHandle handle) override;
    int16 ModalAlert(const PMString& message, const PMString& button1, const PMString& button2,
        const PMString& button3, int16 defaultButton, int16 kind) override;
    ClassID GetMeasurementUnit() override { return fMeasurementUnit; }
    // Strings come back exactly as given, with no lookup.
    PMString TranslateString(const PMString& text) override { return text; }

    HostID GetFrontDocument() override;
    int32 GetOpenDocumentCount() override;
    HostID GetOpenDocument(int32 index) override;
    HostID FindOpenDocument(const IDFile& file) override;
    PMString GetDocumentName(HostID document) override;
    IDFile GetDocumentFile(HostID document) override;
    bool IsDocumentSaved(HostID document) override;
    ErrorCode SaveDocument(HostID document) override;
    ErrorCode OpenDocument(const IDFile& file, int32 option1, int32 option2, HostID& document) override;
    void CloseDocument(HostID document, int32 option) override;
    int32 GetPageCount(HostID document) override;
    UID GetPageUID(HostID document, int32 index) override;
    bool ParsePageRange(HostID document, const PMString& range, int32 option, std::vector<UID>& pages) override;
    // Does nothing, so font usage is never refreshed before the missing-font queries.
    void UpdateFontUsage(HostID) override {}
    int32 GetMissingFontCount(HostID document) override;
    PMString GetMissingFontName(HostID document, int32 index) override;

    int32 GetBookCount() override;
    HostID GetCurrentBook() override;
    HostID FindOpenBook(const IDFile& file) override;
    void SetCurrentBook(HostID book) override;
    PMString GetBookName(HostID book) override;
    IDFile GetBookFile(HostID book) override;
    bool IsBookModified(HostID book) override;
    ErrorCode SaveBook(HostID book, const IDFile& file) override;
    int32 GetBookContentCount(HostID book) override;
    UID GetBookContent(HostID book, int32 index) override;
    bool GetBookContentFile(HostID book, UID content, IDFile& file) override;
    HostID GetTargetBook(const HostObject& target) override;
    std::vector<UID> GetSelectedBookContents(HostID book) override;

    HostID CreateCommand(ClassID commandClass) override;
    ErrorCode ProcessCommand(HostID command) override;
    ErrorCode LoadPDFExportPrefs(HostID command, const IDFile& jobOptions) override;
    void SetPDFExportPref(HostID command, PDFExportPref pref, PMReal value) override;
    PMReal GetPDFExportPref(HostID command, PDFExportPref pref) override;
    void SetOutputFile(HostID command, const IDFile& file) override;
    IDFile GetOutputFile(HostID command) override;
    void SetOutputPages(HostID command, HostID document, const std::vector<UID>& pages, bool spreads) override;
    void SetOutputName(HostID command, const PMString& name) override;
    void SetBookExportData(HostID command, const BookExportData& data) override;

    HostID CreateObject(ClassID objectClass, PMIID interfaceID) override;
    void SetPackageDocument(HostID package, HostID document) override;
    void SetPackageBook(HostID package, HostID book) override;
    void SetPackageFolder(HostID package, const IDFile& folder) override;
    void SetPackageOption(HostID package, int32 option, bool on) override;
    ErrorCode RunPackage(HostID package) override;
    int32 RunPackageReport(
        HostID report, const HostObject& package, int32 value1, int32 value2, int32 value3) override;

private:
    // The settings gathered for one command, kept in fCommands under that command's HostID.
    struct Command {
        ClassID fClass = 0;
        // A map, so it holds at most one value per preference, ordered by preference.
        std::map<PDFExportPref, PMReal> fPrefs;
        QStringList fJobOptions;
        // What the job options said, and the PDF version they ask for.
        QJsonArray fJobOptionsRead;
        QString fPdfVersion;
        IDFile fOutputFile;
        // Starts as kNoHostID, alongside an empty fPages and fSpreads false.
        HostID fPagesDocument = kNoHostID;
        std::vector<UID> fPages;
        bool fSpreads = false;
        PMString fOutputName;
        // Starts false, so a new command carries no book data. fBookData holds only a
        // default-constructed value until then.
        bool fHasBookData = false;
        BookExportData fBookData;
    };
    // One object made through CreateObject, kept in fObjects under its HostID. For a package it
    // holds the document or book, the folder, and the options as JSON.
    struct Object {
        ClassID fClass = 0;
        PMIID fInterface = 0;
        HostID fDocument = kNoHostID;
        HostID fBook = kNoHostID;
        IDFile fFolder;
        // Options are JSON fields, so the same option set twice keeps one entry.
        QJsonObject fOptions;
    };

    // Pre-increments before returning. Starting from 1000000, the first call gives 1000001 and the
    // next 1000002, so IDs rise and do not repeat within one object's life.
    HostID NextID() { return ++fLastID; }
    // Const, so describing a command reads its fields and changes neither the command nor this
    // object.
    QJsonObject Describe(const Command& command) const;
    // The sheets of one document's pages: one per page, or one per spread.
    void AddSheets(HostID document, const std::vector<UID>& pages, bool spreads, const SheetSettings& settings,
        std::vector<PdfSheet>& sheets);
    // Fills record with what was done alongside the returned ErrorCode. The caller passes the
    // title and the already built sheets.
    ErrorCode WritePdf(const QString& path, const QString& title, const Command& command,
        const std::vector<PdfSheet>& sheets, QJsonObject& record);
    // Takes the command non-const, so exporting may change the command's stored fields. record is
    // filled for the transcript.
    ErrorCode ExportDocument(Command& command, QJsonObject& record);
    ErrorCode ExportBook(Command& command, QJsonObject& record);
    // Reports success as a bool and notes the copy in record.
    bool CopyInto(const QString& file, const QString& folder, QJsonObject& record);

    HostModel& fModel;
    Transcript& fTranscript;
    // A set, so adding the same action twice keeps one entry, and lookups are by ActionID.
    std::set<ActionID> fKnownActions;
    // The PDF export preferences the last processed preferences command set.
    std::map<PDFExportPref, PMReal> fExportPrefs;
    // The PDF version paired with fExportPrefs, matching Command::fPdfVersion.
    QString fExportPdfVersion;
    // Ordered by HostID. Since NextID only rises, iteration follows creation order.
    std::map<HostID, Command> fCommands;
    std::map<HostID, Object> fObjects;
    // The counter behind NextID. Handed-out IDs always start above this value.
    HostID fLastID = 1000000;
    // A counter for modal dialog states, starting at 0.
    uintptr_t fLastModalState = 0;
};
