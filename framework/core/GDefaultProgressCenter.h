// The framework's progress center. Each thread has its own stack of running
// tasks, each a (weight, progress) pair: a task's weight is its share of the
// task beneath it, and when it stops, its weight is added to the progress of
// that task. The total of a thread's stack goes to the progressor as a value
// out of its maximum.
//
// The abort request is one flag for all threads; the first ThrowIfAborted
// that sees it clears it and throws.
#pragma once

#include "GPair.h"
#include "GProgressCenter.h"
#include "GThreadLocalTable.h"

#include <atomic>

class GDefaultProgressCenter : public GProgressCenter {
public:
    GDefaultProgressCenter() = default;
    ~GDefaultProgressCenter() override = default;

    // Pushes (weight, 0) on the calling thread's stack.
    void Start(double weight) override;
    // Sets the abort flag.
    void NotifyAbort() override;
    // Pops the calling thread's innermost task (UpdateStackOnStop), then
    // passes the total to the progressor, if any. Nothing at all when the
    // thread runs no task.
    void Stop() override;
    void Reset() override;
    // When the abort flag is set: clears it and throws GAbortException.
    void ThrowIfAborted() override;

    // The calling thread's total progress, from 0 to 1 for weights up to 1;
    // 1 when the thread runs no task.
    virtual double GetTotalProgress() const;

    // Pops the innermost task and adds its weight to the progress of the
    // task beneath it (up to 1). Nothing when the thread runs no task.
    void UpdateStackOnStop();

    // Inspection, for diagnostics and tests: the calling thread's depth.
    int GetTaskCount() const;

private:
    using Task = GPair<double, double>; // weight, progress

    // UpdateStackOnStop; false when there was no task.
    bool PopTask();

    GThreadLocalTable<Task> fStacks;
    // Set by the thread that shows the progress, read by the working ones.
    std::atomic<bool> fAborted {false};
};
