#include "GUserMessageHandler.h"

#include "GUserMessage.h"

#include <memory>

GUserMessageHandler* GUserMessageHandler::sInstance = nullptr;

GUserMessageHandler::ErrorMessageObject::ErrorMessageObject(const GString& title, const GString& text)
    : fTitle(title)
    , fText(text)
{
}

void GUserMessageHandler::ErrorMessageObject::Execute()
{
    GUserMessage::GetInstance()->ShowErrorMessage(fTitle, fText);
}

GUserMessageHandler::~GUserMessageHandler()
{
    // Leave the signal while this object is still whole, so that an idle
    // signal from another thread cannot reach a half-destroyed handler.
    UnSubscribeAll();
}

void GUserMessageHandler::Initialize()
{
    if (sInstance == nullptr)
        sInstance = new GUserMessageHandler;
}

void GUserMessageHandler::Finalize()
{
    GUserMessageHandler* handler = sInstance;
    sInstance = nullptr;
    delete handler;
}

GUserMessageHandler* GUserMessageHandler::GetInstance()
{
    return sInstance;
}

void GUserMessageHandler::RegisterMessage(GAutoPtr<GCommand, GDeletePtr> command)
{
    if (command.IsNull())
        return;
    bool wasEmpty;
    {
        GMutexLocker lock(fMutex);
        wasEmpty = fQueue.IsEmpty();
        fQueue.AddItem(command.Get());
        command.Release();
    }
    // Subscribing takes the signal's lock, which a running delivery holds
    // while it waits for ours: never both at once.
    if (wasEmpty)
        Subscribe(cIdleSignalID);
}

void GUserMessageHandler::RegisterErrorMessage(const GString& title, const GString& text)
{
    RegisterMessage(GAutoPtr<GCommand, GDeletePtr>(new ErrorMessageObject(title, text)));
}

void GUserMessageHandler::Receive(int id, const GEmptyMessage&)
{
    if (id != cIdleSignalID)
        return;
    for (;;) {
        std::unique_ptr<GCommand> command;
        {
            GMutexLocker lock(fMutex);
            if (fQueue.IsEmpty()) {
                UnSubscribe(cIdleSignalID);
            } else {
                command.reset(fQueue[0]);
                fQueue.RemoveItemAt(0);
            }
        }
        if (!command)
            return;
        // Runs outside the lock: a command may queue further messages.
        command->Execute();
    }
}
