// What a run of the stand-in host saw and did, written as one JSON file at
// the end (and whenever the run is cut short): the plug-in's registrations,
// action states and shortcuts, the modal-state counts, alerts and message
// boxes, the dialogs and what the script did in them, every command with its
// final PDF export preferences, the documents opened and closed, and the
// files written. "events" keeps everything in the order it happened.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class Transcript {
public:
    explicit Transcript(const QString& path);

    // Appends to the list `list`, and a line "<list>: <summary>" to the events.
    void Add(const QString& list, const QJsonObject& entry, const QString& summary);
    void Event(const QString& text);
    void Set(const QString& key, const QJsonValue& value);
    void CountModal(bool acquired);
    void FileWritten(const QString& path);
    // The entries of a list so far.
    QJsonArray List(const QString& list) const { return fRoot.value(list).toArray(); }

    // Writes the file (again); false, with the reason in `error` when one is
    // given, when it cannot be written.
    bool Write(QString* error = nullptr) const;
    const QString& Path() const { return fPath; }

private:
    QString fPath;
    QJsonObject fRoot;
    QJsonArray fEvents;
    int fAcquired = 0;
    int fReleased = 0;
};
