// An in-memory host for tests: it records every call of the SDK in order and
// answers from state the test sets (documents, books and their contents,
// font usage, command and package results, preference values).
//
// Calls are recorded as texts "Name(argument, ...)": strings and files in
// double quotes (files by their POSIX path), numbers in decimal, switches as
// true and false, UID lists in brackets, host objects as HostObject names
// them.
//
// Defaults: a session with its application and action manager, every
// utility, measurement in points (4609); no documents or books; commands and
// objects of every class can be made, have the interfaces their class has in
// the host and succeed; a package report answers 1; an alert answers its
// default button; a job-options file loads when it exists. Every host object
// has the interfaces of its kind until RemoveInterface takes one away.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "HostServices.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct HostCall {
    std::string fName;
    std::vector<std::string> fArguments;

    std::string ToString() const;
};

class RecordingHost : public HostServices {
public:
    struct DocumentState {
        PMString fName;
        IDFile fFile;
        bool fOpen = true;
        // False while the document holds unsaved changes; a successful save
        // sets it.
        bool fSaved = true;
        ErrorCode fSaveResult = kSuccess;
        // What opening the (closed) document gives: its error, or success
        // without a database.
        ErrorCode fOpenResult = kSuccess;
        bool fOpensWithoutDataBase = false;
        std::vector<UID> fPages;
        // Page-range texts and the pages they name; a text not listed here
        // is read as page numbers counted from 1 ("1-3, 5").
        std::map<PMString, std::vector<UID>> fPageRanges;
        std::vector<PMString> fMissingFonts;
    };

    struct BookContent {
        UID fUID = kInvalidUID;
        IDFile fFile;
        bool fHasDataLink = true;
    };

    struct BookState {
        PMString fName;
        IDFile fFile;
        bool fOpen = true;
        bool fModified = false;
        ErrorCode fSaveResult = kSuccess;
        std::vector<BookContent> fContents;
        // The documents selected in the Book panel.
        std::vector<UID> fSelection;
    };

    struct CommandState {
        ClassID fClass = 0;
        std::map<PDFExportPref, PMReal> fPrefs;
        std::vector<IDFile> fLoadedJobOptions;
        IDFile fOutputFile;
        bool fPagesSet = false;
        HostID fPagesDocument = kNoHostID;
        std::vector<UID> fPages;
        bool fSpreads = false;
        PMString fOutputName;
        bool fBookExportDataSet = false;
        BookExportData fBookExportData;
        int32 fProcessCount = 0;
        // The current book while the command was last processed.
        HostID fCurrentBookWhenProcessed = kNoHostID;
        bool fReleased = false;
    };

    struct ObjectState {
        ClassID fClass = 0;
        PMIID fInterface = 0;
        HostID fDocument = kNoHostID;
        HostID fBook = kNoHostID;
        IDFile fFolder;
        // Options in the order they were set: (option number, value).
        std::vector<std::pair<int32, bool>> fOptions;
        int32 fRunCount = 0;
        bool fReleased = false;
    };

    RecordingHost();
    ~RecordingHost() override;
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    // ---- The record ----
    const std::vector<HostCall>& GetCalls() const { return fCalls; }
    // The calls of that name, as texts.
    std::vector<std::string> GetCalls(const std::string& name) const;
    // Every call but the questions whether an object has an interface.
    std::vector<std::string> GetActingCalls() const;
    void ClearCalls() { fCalls.clear(); }

    // ---- Documents and books ----
    HostID AddDocument(const DocumentState& document);
    DocumentState& GetDocument(HostID document);
    HostID AddBook(const BookState& book);
    BookState& GetBook(HostID book);

    // ---- Interfaces ----
    void RemoveInterface(const HostObject& object, PMIID interfaceID);
    void RestoreInterface(const HostObject& object, PMIID interfaceID);

    // ---- Commands and objects made ----
    // Their ids in the order they were made.
    std::vector<HostID> GetCommands(ClassID commandClass) const;
    const CommandState& GetCommand(HostID command) const;
    std::vector<HostID> GetObjects(ClassID objectClass) const;
    const ObjectState& GetObject(HostID object) const;

    // ---- Modal state ----
    // The handles acquired and not yet released, oldest first.
    const std::vector<ModalStateHandle>& GetHeldModalStates() const { return fHeldModalStates; }

    // ---- Settable state ----
    bool fHasSession = true;
    bool fHasApplication = true;
    bool fHasActionManager = true;
    std::set<ActionID> fKnownActions;
    ClassID fMeasurementUnit = 4609;
    // The button an alert answers; 0 answers its default button.
    int16 fAlertAnswer = 0;
    std::map<PMString, PMString> fTranslations;
    HostID fFrontDocument = kNoHostID;
    HostID fCurrentBook = kNoHostID;
    HostID fPanelBook = kNoHostID;
    std::set<ClassID> fMissingCommands;
    // Interfaces that the commands of a class lack although the host's
    // commands of that class have them: (class, interface).
    std::set<std::pair<ClassID, PMIID>> fMissingCommandInterfaces;
    std::map<ClassID, ErrorCode> fProcessResults;
    // By POSIX path: the result of loading a job-options file and the
    // settings it holds.
    std::map<std::string, ErrorCode> fJobOptionsResults;
    std::map<std::string, std::map<PDFExportPref, PMReal>> fJobOptionsValues;
    std::set<std::pair<ClassID, PMIID>> fMissingObjects;
    std::map<ClassID, ErrorCode> fPackageResults;
    int32 fPackageReportResult = 1;

    // ---- HostServices ----
    bool HasSession() override;
    bool HasApplication() override;
    bool HasActionManager() override;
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
    ClassID GetMeasurementUnit() override;
    PMString TranslateString(const PMString& text) override;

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
    void UpdateFontUsage(HostID document) override;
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
    void Record(const char* name, std::vector<std::string> arguments);
    HostID NextID() { return ++fLastID; }
    DocumentState* FindDocument(HostID document);
    BookState* FindBook(HostID book);
    CommandState* FindCommand(HostID command);
    ObjectState* FindObject(HostID object);
    bool Exists(const HostObject& object);

    std::vector<HostCall> fCalls;
    HostID fLastID = kNoHostID;
    std::map<HostID, DocumentState> fDocuments;
    std::map<HostID, BookState> fBooks;
    std::map<HostID, CommandState> fCommands;
    std::map<HostID, ObjectState> fObjects;
    std::set<std::pair<HostObject, PMIID>> fRemovedInterfaces;
    std::vector<ModalStateHandle> fHeldModalStates;
    uintptr_t fLastModalState = 0;
};

#pragma GCC visibility pop
