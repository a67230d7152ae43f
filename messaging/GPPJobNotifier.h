// GPPJobNotifier: hands a job record to the Ostrelets: message 145 to every
// listening process of the current user whose program is "PrinterProcessor",
// the own process excepted.
//
// All listening Ostrelets are sent to at once and waited for together; one
// that fails or does not take the job does not keep the others from getting
// it. The result tells whether any took it, and the outcome which did not,
// so that the caller can tell the user. Nothing is thrown.
#pragma once

#include "GPPJobInfo.h"
#include "GTable.h"

class GPPJobNotifier {
public:
    // What became of the last hand-off.
    struct Outcome {
        // Processes the list of listening processes names, the own one left
        // out.
        int fCandidateCount = 0;
        // Those that are running processes of this user named
        // "PrinterProcessor".
        int fListeningCount = 0;
        // Those that took the message.
        int fTakenCount = 0;
        // Listening processes that did not take it (not taken in time, queue
        // full or failed).
        GTable<int> fNotTaken;
        // The hand-off stopped on an error before every listener was tried.
        bool fFailed = false;
        // The exception id of the first failure met (a listener's queue, the
        // list, a lock held too long: 40202, another user's object: 30050100),
        // so that the user can be told what blocks the hand-off; 0 when none.
        int fErrorID = 0;

        bool ReachedAll() const { return fListeningCount > 0 && fTakenCount == fListeningCount && !fFailed; }
    };

    static constexpr const char* cReceiverName = "PrinterProcessor";

    // Keeps a reference: the job must outlive the notifier.
    explicit GPPJobNotifier(const GPPJobInfo& job);
    GPPJobNotifier(const GPPJobNotifier&) = delete;
    GPPJobNotifier& operator=(const GPPJobNotifier&) = delete;

    // True when at least one Ostrelet took the job; GetOutcome tells more.
    bool TrySendNotification();
    const Outcome& GetOutcome() const { return fOutcome; }

    // Message 146 (no data) to the same processes; with includeSelf the own
    // process too. True when at least one took it.
    static bool TrySendTerminateNotification(bool includeSelf, Outcome* outcome = nullptr);

private:
    const GPPJobInfo& fJob;
    Outcome fOutcome;
};
