// Signals: process-wide broadcast channels identified by an integer id.
//
// Any code can send a message of the signal's type; every receiver subscribed
// to the id gets it at once, on the sender's thread, in subscription order.
// A signal can also queue a copy of each message for its delayed receivers
// and note that it fired for its consolidated receivers; both are delivered
// only when someone calls GSignalBase::SendDelayedSignals.
//
// One message type belongs to each id. Asking for a signal with another type
// than the one it was created with throws instead of handing out a wrongly
// typed object.
//
// Receivers may subscribe, unsubscribe or destroy themselves (or other
// receivers) while a message is being delivered: delivery runs over a live
// iteration, so nobody is skipped or called twice, and a receiver that
// subscribes during the delivery also gets the message.
#pragma once

#include "GDict.h"
#include "GException.h"
#include "GMutex.h"
#include "GTable.h"

#include <cstdint>

// The signal ids the system uses.
enum : int32_t {
    cIdleSignalID = 100,                // GEmptyMessage: idle time for the idlers
    cRepeaterSignalID = 101,            // GEmptyMessage: the repeating idle tick
    cLowMemorySignalID = 102,           // GEmptyMessage: memory ran out; free what you can
    cPreferencesChangedSignalID = 105,  // GEmptyMessage: the preferences changed
    cSaveAsSignalID = 106,              // the export properties: start an export
    cStopSaveAsSignalID = 107,          // the export properties: stop an export
};

// The message of the signals that carry nothing.
struct GEmptyMessage {
};

// Hears at most once per GSignalBase::SendDelayedSignals call that one or more
// of the signals it subscribed to fired. It must unsubscribe from them
// (GSignalBase::UnSubscribeConsolidated) before it is destroyed.
class GConsolidatedReceiver {
public:
    virtual ~GConsolidatedReceiver() = default;
    virtual void ReceiveConsolidated() = 0;
};

// Gets the messages of a signal when GSignalBase::SendDelayedSignals runs. It
// must unsubscribe (GSignal<T>::UnSubscribeDelayed) before it is destroyed.
template <class T>
class GDelayedReceiver {
public:
    virtual ~GDelayedReceiver() = default;
    virtual void ReceiveDelayed(int id, const T& message) = 0;
};

// A message waiting in the delayed queue.
class GDelayedMessageBase {
public:
    virtual ~GDelayedMessageBase() = default;
    virtual void Send() = 0;
};

class GSignalBase {
public:
    // 40017, "Invalid value passed a parameter": a signal asked for with a
    // message type other than its own.
    static constexpr int32_t cWrongMessageTypeID = 40017;

    explicit GSignalBase(int id);
    // Leaves the registry and the list of signals with consolidated
    // receivers; receivers are not told.
    virtual ~GSignalBase();

    GSignalBase(const GSignalBase&) = delete;
    GSignalBase& operator=(const GSignalBase&) = delete;

    int GetID() const { return fID; }

    // The registered signal of the id, or null.
    static GSignalBase* GetSignal(int id);
    // Registers the signal under its id; a later registration of the same id
    // replaces the entry.
    static void RegisterSignal(GSignalBase* signal);

    // Sets the pending flag when the signal has a consolidated receiver.
    void MarkConsolidatePending();
    bool IsConsolidatePending();

    // Appends the message to the delayed queue; when there is no queue (after
    // Finalize) the message is deleted.
    static void QueueDelayedSignal(GDelayedMessageBase* message);

    void SubscribeConsolidated(GConsolidatedReceiver* receiver);
    void UnSubscribeConsolidated(GConsolidatedReceiver* receiver);
    static void SubscribeConsolidated(GSignalBase* signal);
    static void UnSubscribeConsolidated(GSignalBase* signal);

    // Sends the queued messages to the delayed receivers, then calls every
    // consolidated receiver of the signals that fired since the last call,
    // each once.
    static void SendDelayedSignals();

    // Creates the delayed queue when there is none.
    static void Initialize();
    // Deletes the queued messages and the queue (later messages are no longer
    // queued), then every registered signal. A signal asked for afterwards is
    // a fresh one. Must not be called while a message is being delivered.
    static void Finalize();

protected:
    // The registered signal of the id; when there is none, the one `create`
    // makes, registered. Looking up and registering are one step, so that two
    // threads never create two signals for one id.
    static GSignalBase* GetOrCreateSignal(int id, GSignalBase* (*create)(int));

    [[noreturn]] static void ThrowWrongMessageType();

    const int32_t fID;
    GMutex fMutex;

private:
    bool fConsolidatePending = false;
    GTable<GConsolidatedReceiver*> fConsolidatedReceivers;
};

template <class T>
class GReceiver;

template <class T>
class GSignal : public GSignalBase {
public:
    explicit GSignal(int id)
        : GSignalBase(id)
    {
    }
    ~GSignal() override = default;

    // The registered signal of the id, created and registered when there is
    // none. Throws GSimpleException 40017 when the id's signal carries
    // another message type.
    static GSignal* GetSignal(int id)
    {
        GSignalBase* signal = GetOrCreateSignal(id, &Create);
        auto* typed = dynamic_cast<GSignal*>(signal);
        if (typed == nullptr)
            ThrowWrongMessageType();
        return typed;
    }

    // Delivers the message to every receiver, then queues a copy for the
    // delayed receivers and marks the signal pending for the consolidated
    // ones. An exception from a receiver ends the delivery and propagates.
    void Send(const T& message);

    // Delivers the message to the delayed receivers.
    virtual void SendDelayed(const T& message);

    // Removes one subscription of the receiver: the entry a running delivery
    // is at, else the first. Nothing when it is not subscribed.
    void UnSubscribe(GReceiver<T>* receiver)
    {
        GMutexLocker lock(fMutex);
        fReceivers.RemoveItem(receiver);
    }

    void SubscribeDelayed(GDelayedReceiver<T>* receiver)
    {
        GMutexLocker lock(fMutex);
        fDelayedReceivers.AddItem(receiver);
    }

    void UnSubscribeDelayed(GDelayedReceiver<T>* receiver)
    {
        GMutexLocker lock(fMutex);
        fDelayedReceivers.RemoveItem(receiver);
    }

    // Subscriptions, counting a receiver subscribed twice twice.
    int GetReceiverCount()
    {
        GMutexLocker lock(fMutex);
        return fReceivers.GetCount();
    }

private:
    friend class GReceiver<T>;

    static GSignalBase* Create(int id) { return new GSignal(id); }

    // Only receivers subscribe, so that each one knows its ids and leaves
    // every signal when it is destroyed.
    void Subscribe(GReceiver<T>* receiver)
    {
        GMutexLocker lock(fMutex);
        fReceivers.AddItem(receiver);
    }

    GTable<GReceiver<T>*> fReceivers;
    GTable<GDelayedReceiver<T>*> fDelayedReceivers;
};

// A copy of a message and the signal it came from, waiting in the queue.
template <class T>
class GDelayedMessage : public GDelayedMessageBase {
public:
    GDelayedMessage(const T& message, GSignal<T>* signal)
        : fMessage(message)
        , fSignal(signal)
    {
    }

    void Send() override { fSignal->SendDelayed(fMessage); }

private:
    T fMessage;
    GSignal<T>* fSignal;
};

// Receives the messages of the signals it subscribed to. A derived receiver
// subscribes in its own constructor; the destructor unsubscribes from every
// signal, so a receiver may be destroyed at any time, also from inside its
// own Receive.
//
// When another thread may send while the receiver is destroyed, the derived
// destructor must call UnSubscribeAll itself: by the time this destructor
// runs, the derived part is gone and a delivery would call a pure virtual.
template <class T>
class GReceiver {
public:
    GReceiver() = default;
    virtual ~GReceiver();

    GReceiver(const GReceiver&) = delete;
    GReceiver& operator=(const GReceiver&) = delete;

    virtual void Receive(int id, const T& message) = 0;

    // No check for duplicates: subscribing twice receives twice.
    virtual void Subscribe(int id);
    // Removes one subscription to the id.
    virtual void UnSubscribe(int id);

protected:
    // Leaves every signal. Nothing leaves it: a signal that cannot be reached
    // (its lock failed, or the id was given another message type after a
    // Finalize) is skipped, and the others are still left.
    void UnSubscribeAll() noexcept;

private:
    GMutex fMutex;
    GTable<int> fIDs;
};

template <class T>
void GSignal<T>::Send(const T& message)
{
    GMutexLocker lock(fMutex);
    {
        // Declared after the lock, so an exception from a receiver unlinks
        // the iterator before the lock is released.
        GLiveIterator<GReceiver<T>*> it(fReceivers);
        while (it.Next()) {
            GReceiver<T>* receiver = it.Current();
            receiver->Receive(fID, message);
        }
    }
    if (!fDelayedReceivers.IsEmpty())
        QueueDelayedSignal(new GDelayedMessage<T>(message, this));
    MarkConsolidatePending();
}

template <class T>
void GSignal<T>::SendDelayed(const T& message)
{
    GMutexLocker lock(fMutex);
    GLiveIterator<GDelayedReceiver<T>*> it(fDelayedReceivers);
    while (it.Next()) {
        GDelayedReceiver<T>* receiver = it.Current();
        receiver->ReceiveDelayed(fID, message);
    }
}

template <class T>
GReceiver<T>::~GReceiver()
{
    UnSubscribeAll();
}

template <class T>
void GReceiver<T>::UnSubscribeAll() noexcept
{
    try {
        GMutexLocker lock(fMutex);
        for (int i = 0; i < fIDs.GetCount(); ++i) {
            try {
                GSignal<T>::GetSignal(fIDs[i])->UnSubscribe(this);
            } catch (...) {
            }
        }
        fIDs.RemoveAll();
    } catch (...) {
    }
}

template <class T>
void GReceiver<T>::Subscribe(int id)
{
    GMutexLocker lock(fMutex);
    GSignal<T>* signal = GSignal<T>::GetSignal(id);
    // The id is recorded once the signal is known to carry this type.
    fIDs.AddItem(id);
    try {
        signal->Subscribe(this);
    } catch (...) {
        fIDs.RemoveLastItem();
        throw;
    }
}

template <class T>
void GReceiver<T>::UnSubscribe(int id)
{
    GMutexLocker lock(fMutex);
    fIDs.RemoveItem(id);
    GSignal<T>::GetSignal(id)->UnSubscribe(this);
}
