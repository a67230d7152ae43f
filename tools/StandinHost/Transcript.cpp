/*
 * Keeps a run's record in memory and writes it out as one indented JSON file. Lists and keys live
 * in fRoot, while the event lines and the modal counts are kept apart and merged only into a copy
 * at Write. Write can therefore be called again and again, and each call writes the whole record
 * so far.
 */
#include "Transcript.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

Transcript::Transcript(const QString& path)
    : fPath(path)
{
}

void Transcript::Add(const QString& list, const QJsonObject& entry, const QString& summary)
{
    // QJsonArray is held by value, so the list is taken out, appended to and put back; a list not
    // yet present starts empty.
    QJsonArray entries = fRoot.value(list).toArray();
    entries.append(entry);
    fRoot.insert(list, entries);
    Event(list + ": " + summary);
}

void Transcript::Event(const QString& text)
{
    fEvents.append(text);
}

void Transcript::Set(const QString& key, const QJsonValue& value)
{
    fRoot.insert(key, value);
}

void Transcript::CountModal(bool acquired)
{
    (acquired ? fAcquired : fReleased) += 1;
    Event(acquired ? "modal state acquired" : "modal state released");
}

void Transcript::FileWritten(const QString& path)
{
    QJsonArray files = fRoot.value("files").toArray();
    files.append(path);
    fRoot.insert("files", files);
    Event("file written: " + path);
}

bool Transcript::Write(QString* error) const
{
    // With no path nothing is written, and that counts as success.
    if (fPath.isEmpty())
        return true;
    // A copy, so fRoot never holds "modal" or "events"; a value given to Set under those keys is
    // replaced here.
    QJsonObject root = fRoot;
    root.insert("modal", QJsonObject {{"acquired", fAcquired}, {"released", fReleased}});
    root.insert("events", fEvents);
    // QSaveFile replaces fPath only on commit, so a failed write leaves the previous transcript
    // intact.
    QSaveFile file(fPath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
        if (file.commit())
            return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}
