// Subjects and observers: a subject keeps its observers ordered by priority
// and calls them when it changes.
//
// Observers of higher priority are called first; among equal priorities, the
// one attached first is called first. Notification runs over a live
// iteration, so observers may detach themselves or others, and even destroy
// the subject, while they are being called. Destroying either side detaches
// it from the other. Subjects and observers have no locks: they belong to one
// thread.
#pragma once

#include "GTable.h"

#include <cstdint>

// The events of the save-as action, passed to Notify(int).
enum : int32_t {
    cSaveAsSucceeded = 11,  // the export finished
    cSaveAsFailed = 12,     // the export failed; the action has the text
    cSaveAsStopped = 13,    // the export failed after a stop request
};

template <class Event = int>
class GObserverT;

template <class Event = int>
class GSubjectT {
public:
    GSubjectT() = default;
    // Every observer loses this subject.
    virtual ~GSubjectT();

    GSubjectT(const GSubjectT&) = delete;
    GSubjectT& operator=(const GSubjectT&) = delete;

    // Inserts the observer after every observer of equal or higher priority.
    // Attached again with the same priority, nothing changes; with another
    // priority, it moves to its new place.
    virtual void Attach(GObserverT<Event>* observer, int priority);
    // Removes the observer (when attached) and this subject from the observer.
    virtual void Detach(GObserverT<Event>* observer);

    // Call Update on every observer, in order, unless notification is blocked.
    void Notify(Event event);
    void Notify();

    // While the blocking count is not 0, Notify calls nobody.
    void SetBlockingCount(int32_t count) { fBlockingCount = count; }
    int32_t GetBlockingCount() const { return fBlockingCount; }

    int GetObserverCount() const { return fObservers.GetCount(); }
    GObserverT<Event>* GetObserver(int index) const { return fObservers[index].fObserver; }
    int GetPriority(int index) const { return fObservers[index].fPriority; }

private:
    // An observer with its priority. Equal when the observer is, so that
    // removals find the entry a running notification is at.
    struct Entry {
        GObserverT<Event>* fObserver;
        int fPriority;
        bool operator==(const Entry& other) const { return fObserver == other.fObserver; }
    };

    template <class Call>
    void NotifyAll(Call call);

    GTable<Entry> fObservers;
    int32_t fBlockingCount = 0;
};

template <class Event>
class GObserverT {
public:
    GObserverT() = default;
    // Detaches from every subject, the last attached first.
    virtual ~GObserverT();

    GObserverT(const GObserverT&) = delete;
    GObserverT& operator=(const GObserverT&) = delete;

    virtual void Update(GSubjectT<Event>* subject);
    // By default the same as Update(subject).
    virtual void Update(GSubjectT<Event>* subject, Event event);

    // Forgets the subject; the subject itself is left alone.
    void RemoveSubject(GSubjectT<Event>* subject) { fSubjects.RemoveItem(subject); }

    int GetSubjectCount() const { return fSubjects.GetCount(); }
    bool IsAttachedTo(const GSubjectT<Event>* subject) const
    {
        return fSubjects.FindItem(const_cast<GSubjectT<Event>*>(subject)) >= 0;
    }

private:
    friend class GSubjectT<Event>;

    void AddSubject(GSubjectT<Event>* subject) { fSubjects.AddUniqueItem(subject); }

    GTable<GSubjectT<Event>*> fSubjects;
};

template <class Event>
GSubjectT<Event>::~GSubjectT()
{
    while (!fObservers.IsEmpty()) {
        GObserverT<Event>* observer = fObservers.GetLastItem().fObserver;
        fObservers.RemoveLastItem();
        observer->RemoveSubject(this);
    }
}

template <class Event>
void GSubjectT<Event>::Attach(GObserverT<Event>* observer, int priority)
{
    if (observer == nullptr)
        return;
    const Entry entry{observer, priority};
    const int present = fObservers.FindItem(entry);
    if (present >= 0) {
        if (fObservers[present].fPriority == priority) {
            observer->AddSubject(this);
            return;
        }
        fObservers.RemoveItem(entry);
    }
    int index = 0;
    while (index < fObservers.GetCount() && fObservers[index].fPriority >= priority)
        ++index;
    fObservers.InsertItemAt(index, entry);
    observer->AddSubject(this);
}

template <class Event>
void GSubjectT<Event>::Detach(GObserverT<Event>* observer)
{
    if (observer == nullptr)
        return;
    fObservers.RemoveItem(Entry{observer, 0});
    observer->RemoveSubject(this);
}

template <class Event>
template <class Call>
void GSubjectT<Event>::NotifyAll(Call call)
{
    if (fBlockingCount != 0)
        return;
    // Nothing of this subject may be touched after the loop: an observer may
    // have destroyed it.
    GLiveIterator<Entry> it(fObservers);
    while (it.Next()) {
        GObserverT<Event>* observer = it.Current().fObserver;
        call(observer);
    }
}

template <class Event>
void GSubjectT<Event>::Notify(Event event)
{
    NotifyAll([this, event](GObserverT<Event>* observer) { observer->Update(this, event); });
}

template <class Event>
void GSubjectT<Event>::Notify()
{
    NotifyAll([this](GObserverT<Event>* observer) { observer->Update(this); });
}

template <class Event>
GObserverT<Event>::~GObserverT()
{
    // Detach is virtual and may be overridden to do more; each call takes
    // the subject out of this table, the live iteration keeps track.
    GLiveIterator<GSubjectT<Event>*> it(fSubjects, true);
    while (it.Next()) {
        GSubjectT<Event>* subject = it.Current();
        subject->Detach(this);
    }
}

template <class Event>
void GObserverT<Event>::Update(GSubjectT<Event>*)
{
}

template <class Event>
void GObserverT<Event>::Update(GSubjectT<Event>* subject, Event)
{
    Update(subject);
}

extern template class GSubjectT<int>;
extern template class GObserverT<int>;
