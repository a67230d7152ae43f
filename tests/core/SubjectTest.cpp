/*
 * Checks GSubjectT and GObserverT through Recorder, an observer that appends its name to a shared
 * string, so the order of Update calls can be compared as plain text. The tests cover ordering by
 * priority and then by order of attaching, delivery of the event to the two-argument Update,
 * silencing by the blocking count, and the links that destruction and Detach cut on both sides.
 * The last test runs a Notify during which one observer detaches, destroys or attaches others, or
 * destroys the subject itself.
 */
#include "GSubject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

using Subject = GSubjectT<>;
using Observer = GObserverT<>;

// Appends its name (and the event, when there is one) to a shared log, then
// runs its action once. The action may destroy the observer or the subject.
class Recorder : public Observer {
public:
    // The log is held by reference, so it must outlive the recorder; each test declares its log
    // before its recorders.
    Recorder(std::string name, std::string& log)
        : fName(std::move(name))
        , fLog(log)
    {
    }

    void Update(Subject*) override
    {
        fLog += fName;
        RunAction();
    }

    std::function<void()> fAction;

private:
    // The action is moved into a local and cleared before it runs, so it fires only once. When it
    // destroys this recorder, nothing after the call reads the freed object, because the local
    // keeps the closure alive while it runs.
    void RunAction()
    {
        if (!fAction)
            return;
        std::function<void()> action = std::move(fAction);
        fAction = nullptr;
        action();
    }

    std::string fName;
    std::string& fLog;
};

TEST(SubjectTest, HigherPriorityFirstThenOrderOfAttaching)
{
    std::string log;
    Subject subject;
    Recorder first("1", log), ten("T", log), second("2", log);
    // T has priority 10 and runs first; 1 and 2 share priority 5 and run in the order they were
    // attached, so the log reads T12.
    subject.Attach(&first, 5);
    subject.Attach(&ten, 10);
    subject.Attach(&second, 5);
    subject.Notify();
    EXPECT_EQ(log, "T12");

    // The same priority again changes nothing; another moves the observer.
    log.clear();
    subject.Attach(&second, 5);
    subject.Notify();
    EXPECT_EQ(log, "T12");

    log.clear();
    // Raising 1 to 20 puts it in front of T; GetPriority(i) follows notification order, giving 20,
    // 10 and 5.
    subject.Attach(&first, 20);
    subject.Notify(cSaveAsSucceeded);
    EXPECT_EQ(log, "1T2");
    EXPECT_EQ(subject.GetPriority(0), 20);
    EXPECT_EQ(subject.GetPriority(1), 10);
    EXPECT_EQ(subject.GetPriority(2), 5);

    log.clear();
    // Lowering 1 to priority 1 puts it last; each re-Attach has moved an existing entry rather
    // than adding one, so the counts stay at three and one.
    subject.Attach(&first, 1);
    subject.Notify();
    EXPECT_EQ(log, "T21");
    EXPECT_EQ(subject.GetObserverCount(), 3);
    EXPECT_EQ(first.GetSubjectCount(), 1);
}

TEST(SubjectTest, EventReachesTheTwoArgumentUpdate)
{
    class EventRecorder : public Observer {
    public:
        void Update(Subject* subject, int event) override
        {
            fSubject = subject;
            fEvent = event;
        }
        Subject* fSubject = nullptr;
        int fEvent = 0;
    } events;
    std::string log;
    Recorder plain("P", log);
    Subject subject;
    subject.Attach(&events, 0);
    subject.Attach(&plain, 0);

    // One Notify reaches both kinds of observer: EventRecorder gets the subject and the event, and
    // Recorder gets its one-argument Update.
    subject.Notify(cSaveAsFailed);
    EXPECT_EQ(events.fSubject, &subject);
    EXPECT_EQ(events.fEvent, 12);
    // By default the event is dropped and the one-argument Update runs.
    EXPECT_EQ(log, "P");
}

TEST(SubjectTest, BlockingCountSilencesNotify)
{
    std::string log;
    Subject subject;
    Recorder a("A", log);
    subject.Attach(&a, 0);
    // While the count is nonzero each Notify is dropped, not queued: once it is back at zero, one
    // Notify writes A exactly once.
    subject.SetBlockingCount(2);
    subject.Notify();
    subject.Notify(cSaveAsStopped);
    EXPECT_EQ(log, "");
    subject.SetBlockingCount(0);
    subject.Notify();
    EXPECT_EQ(log, "A");
}

TEST(SubjectTest, DestroyingEitherSideDetachesBoth)
{
    std::string log;
    Recorder a("A", log), b("B", log);
    auto subject = std::make_unique<Subject>();
    Subject other;
    subject->Attach(&a, 1);
    subject->Attach(&b, 2);
    other.Attach(&a, 0);
    // a loses only the destroyed subject and stays on other; b had no other subject and is left
    // with none.
    subject.reset();
    EXPECT_EQ(a.GetSubjectCount(), 1);
    EXPECT_TRUE(a.IsAttachedTo(&other));
    EXPECT_EQ(b.GetSubjectCount(), 0);

    auto c = std::make_unique<Recorder>("C", log);
    Subject third;
    other.Attach(c.get(), 0);
    third.Attach(c.get(), 0);
    // Destroying c takes it out of both subjects, so the next Notify reaches a alone.
    c.reset();
    EXPECT_EQ(other.GetObserverCount(), 1);
    EXPECT_EQ(third.GetObserverCount(), 0);
    other.Notify();
    EXPECT_EQ(log, "A");

    // Detach takes the subject out of the observer as well.
    other.Detach(&a);
    EXPECT_EQ(a.GetSubjectCount(), 0);
    EXPECT_EQ(other.GetObserverCount(), 0);
}

// A, B and C attached with the same priority; B acts during the first Notify.
struct NotifyCase {
    const char* what;
    // Runs inside B's Update; it gets the recorder slots A, B, C and a free fourth one, the owner
    // of the subject so that it can destroy it, and the log for new recorders.
    std::function<void(std::unique_ptr<Recorder>* r, std::unique_ptr<Subject>& s, std::string& log)> action;
    const char* first;
    const char* second;  // nullptr when the subject is gone
};

TEST(SubjectTest, NotifyWhileObserversChange)
{
    // B detaching C stops C within the same pass (AB). B detaching A finds A already run (ABC), so
    // A is missing only from the next pass (BC). D attached behind at -1 is reached in the same
    // pass, while D at 1 ranks before A, whose turn is past, so D first shows in the second pass.
    const NotifyCase cases[] = {
        {"B detaches itself", [](auto* r, auto& s, auto&) { s->Detach(r[1].get()); }, "ABC", "AC"},
        {"B detaches C", [](auto* r, auto& s, auto&) { s->Detach(r[2].get()); }, "AB", "AB"},
        {"B detaches A", [](auto* r, auto& s, auto&) { s->Detach(r[0].get()); }, "ABC", "BC"},
        {"B destroys itself", [](auto* r, auto&, auto&) { r[1].reset(); }, "ABC", "AC"},
        {"B destroys C", [](auto* r, auto&, auto&) { r[2].reset(); }, "AB", "AB"},
        {"B destroys the subject", [](auto*, auto& s, auto&) { s.reset(); }, "AB", nullptr},
        {"B attaches D behind",
         [](auto* r, auto& s, auto& log) {
             r[3] = std::make_unique<Recorder>("D", log);
             s->Attach(r[3].get(), -1);
         },
         "ABCD", "ABCD"},
        {"B attaches D in front",
         [](auto* r, auto& s, auto& log) {
             r[3] = std::make_unique<Recorder>("D", log);
             s->Attach(r[3].get(), 1);
         },
         "ABC", "DABC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        std::unique_ptr<Recorder> r[4];
        auto subject = std::make_unique<Subject>();
        for (int i = 0; i < 3; ++i) {
            r[i] = std::make_unique<Recorder>(std::string(1, char('A' + i)), log);
            subject->Attach(r[i].get(), 0);
        }
        // The action captures by reference, and RunAction consumes it on the first call, so the
        // second Notify runs every recorder without it.
        r[1]->fAction = [&] { c.action(r, subject, log); };
        subject->Notify();
        EXPECT_EQ(log, c.first);
        // When the subject is destroyed during Notify, each recorder that remains must have lost
        // its link to it.
        if (c.second == nullptr) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(r[i]->GetSubjectCount(), 0);
            continue;
        }
        log.clear();
        subject->Notify();
        EXPECT_EQ(log, c.second);
    }
}

}  // namespace
