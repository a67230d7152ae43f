#include "GSignal.h"

namespace {

// The registry, the delayed queue and the list of signals with consolidated
// receivers. Built on first use, because receivers in other units may
// subscribe while static objects are constructed at load, and never
// destroyed, because receivers may unsubscribe while static objects are
// destroyed at exit.
struct SignalStatics {
    GMutex fMutex;
    GDict<int, GSignalBase*> fSignals;
    GTable<GDelayedMessageBase*>* fDelayedSignals = new GTable<GDelayedMessageBase*>;
    GTable<GSignalBase*> fConsolidatedSignals;
};

SignalStatics& Statics()
{
    static SignalStatics* const sStatics = new SignalStatics;
    return *sStatics;
}

// The statics exist from load on, whoever asks first.
[[maybe_unused]] const bool sStaticsBuiltAtLoad = (Statics(), true);

// Deletes the messages of a queue, last first, and the queue; also when a
// delayed receiver throws.
class QueueDeleter {
public:
    explicit QueueDeleter(GTable<GDelayedMessageBase*>* queue)
        : fQueue(queue)
    {
    }
    ~QueueDeleter()
    {
        while (!fQueue->IsEmpty()) {
            GDelayedMessageBase* message = fQueue->GetLastItem();
            fQueue->RemoveLastItem();
            delete message;
        }
        delete fQueue;
    }
    QueueDeleter(const QueueDeleter&) = delete;
    QueueDeleter& operator=(const QueueDeleter&) = delete;

private:
    GTable<GDelayedMessageBase*>* fQueue;
};

}  // namespace

GSignalBase::GSignalBase(int id)
    : fID(id)
{
}

GSignalBase::~GSignalBase()
{
    // A deleted signal left behind in either list would be used after it is
    // gone by the next SendDelayedSignals or GetSignal.
    try {
        SignalStatics& statics = Statics();
        GMutexLocker lock(statics.fMutex);
        statics.fConsolidatedSignals.RemoveItemAll(this);
        GSignalBase* const* registered = statics.fSignals.GetPtr(fID);
        if (registered != nullptr && *registered == this)
            statics.fSignals.Remove(fID);
    } catch (...) {
    }
}

GSignalBase* GSignalBase::GetSignal(int id)
{
    SignalStatics& statics = Statics();
    GMutexLocker lock(statics.fMutex);
    GSignalBase* signal = nullptr;
    statics.fSignals.Get(id, signal);
    return signal;
}

void GSignalBase::RegisterSignal(GSignalBase* signal)
{
    SignalStatics& statics = Statics();
    GMutexLocker lock(statics.fMutex);
    statics.fSignals.Put(signal->fID, signal);
}

GSignalBase* GSignalBase::GetOrCreateSignal(int id, GSignalBase* (*create)(int))
{
    SignalStatics& statics = Statics();
    GMutexLocker lock(statics.fMutex);
    GSignalBase* signal = nullptr;
    if (statics.fSignals.Get(id, signal) && signal != nullptr)
        return signal;
    signal = create(id);
    try {
        RegisterSignal(signal);
    } catch (...) {
        delete signal;
        throw;
    }
    return signal;
}

void GSignalBase::ThrowWrongMessageType()
{
    throw GSimpleException(cWrongMessageTypeID);
}

void GSignalBase::MarkConsolidatePending()
{
    GMutexLocker lock(fMutex);
    if (!fConsolidatedReceivers.IsEmpty())
        fConsolidatePending = true;
}

bool GSignalBase::IsConsolidatePending()
{
    GMutexLocker lock(fMutex);
    return fConsolidatePending;
}

void GSignalBase::QueueDelayedSignal(GDelayedMessageBase* message)
{
    SignalStatics& statics = Statics();
    GMutexLocker lock(statics.fMutex);
    if (statics.fDelayedSignals == nullptr) {
        // Nobody will ever send or delete it.
        delete message;
        return;
    }
    try {
        statics.fDelayedSignals->AddItem(message);
    } catch (...) {
        delete message;
        throw;
    }
}

void GSignalBase::SubscribeConsolidated(GConsolidatedReceiver* receiver)
{
    GMutexLocker lock(fMutex);
    if (fConsolidatedReceivers.IsEmpty())
        SubscribeConsolidated(this);
    fConsolidatedReceivers.AddItem(receiver);
}

void GSignalBase::UnSubscribeConsolidated(GConsolidatedReceiver* receiver)
{
    GMutexLocker lock(fMutex);
    fConsolidatedReceivers.RemoveItem(receiver);
    if (fConsolidatedReceivers.IsEmpty())
        UnSubscribeConsolidated(this);
}

void GSignalBase::SubscribeConsolidated(GSignalBase* signal)
{
    SignalStatics& statics = Statics();
    GMutexLocker lock(statics.fMutex);
    statics.fConsolidatedSignals.AddItem(signal);
}

void GSignalBase::UnSubscribeConsolidated(GSignalBase* signal)
{
    SignalStatics& statics = Statics();
    GMutexLocker lock(statics.fMutex);
    statics.fConsolidatedSignals.RemoveItem(signal);
}

void GSignalBase::SendDelayedSignals()
{
    SignalStatics& statics = Statics();
    GMutexLocker lock(statics.fMutex);

    if (statics.fDelayedSignals != nullptr) {
        // Messages sent while the old queue is delivered wait for the next call.
        GTable<GDelayedMessageBase*>* queue = statics.fDelayedSignals;
        statics.fDelayedSignals = new GTable<GDelayedMessageBase*>;
        QueueDeleter deleter(queue);
        for (int i = 0; i < queue->GetCount(); ++i)
            (*queue)[i]->Send();
    }

    // Each consolidated receiver hears once, however many of its signals fired.
    GTable<GConsolidatedReceiver*> receivers;
    {
        GLiveIterator<GSignalBase*> it(statics.fConsolidatedSignals);
        while (it.Next()) {
            GSignalBase* signal = it.Current();
            GMutexLocker signalLock(signal->fMutex);
            if (!signal->fConsolidatePending)
                continue;
            for (int i = 0; i < signal->fConsolidatedReceivers.GetCount(); ++i)
                receivers.AddUniqueItem(signal->fConsolidatedReceivers[i]);
            signal->fConsolidatePending = false;
        }
    }
    GLiveIterator<GConsolidatedReceiver*> it(receivers);
    while (it.Next()) {
        GConsolidatedReceiver* receiver = it.Current();
        receiver->ReceiveConsolidated();
    }
}

void GSignalBase::Initialize()
{
    SignalStatics& statics = Statics();
    GMutexLocker lock(statics.fMutex);
    if (statics.fDelayedSignals == nullptr)
        statics.fDelayedSignals = new GTable<GDelayedMessageBase*>;
}

void GSignalBase::Finalize()
{
    SignalStatics& statics = Statics();
    GMutexLocker lock(statics.fMutex);
    if (statics.fDelayedSignals != nullptr) {
        GTable<GDelayedMessageBase*>* queue = statics.fDelayedSignals;
        statics.fDelayedSignals = nullptr;
        QueueDeleter deleter(queue);
    }
    // Each signal leaves the registry before it is deleted.
    statics.fSignals.DeleteAll();
}
