// GUserMessageHandler: a queue of messages to be shown later, outside the
// code that raised them.
//
// Queued commands run at the next idle signal (cIdleSignalID), oldest first;
// the handler listens to that signal exactly while its queue holds commands.
// Commands may be queued from any thread; they run on the thread that sends
// the idle signal. The framework core layer makes the one handler
// (Initialize) and deletes it (Finalize).
#pragma once

#include "GAutoPtr.h"
#include "GAutoTable.h"
#include "GCommand.h"
#include "GMutex.h"
#include "GSignal.h"
#include "GString.h"

class GUserMessageHandler : private GReceiver<GEmptyMessage> {
public:
    // Shows an error through the user-message service current when it runs.
    class ErrorMessageObject : public GCommand {
    public:
        ErrorMessageObject(const GString& title, const GString& text);
        void Execute() override;

    private:
        GString fTitle;
        GString fText;
    };

    ~GUserMessageHandler() override;

    // Makes the handler, with an empty queue, unless there is one already.
    static void Initialize();
    // Deletes the handler; commands still queued are deleted without running.
    static void Finalize();
    // The handler, null outside Initialize/Finalize.
    static GUserMessageHandler* GetInstance();

    // Takes the command over and queues it.
    void RegisterMessage(GAutoPtr<GCommand, GDeletePtr> command);
    // Queues an error message with copies of the texts.
    void RegisterErrorMessage(const GString& title, const GString& text);

    // Runs the queued commands at the idle signal; other signals are ignored.
    // A command that throws is still deleted; the exception passes on and the
    // commands behind it wait for the next idle signal.
    void Receive(int id, const GEmptyMessage& message) override;

private:
    GUserMessageHandler() = default;

    static GUserMessageHandler* sInstance;

    GMutex fMutex;
    GAutoTable<GCommand> fQueue;
};
