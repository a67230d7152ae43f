#include "GDefaultProgressCenter.h"

#include "GException.h"
#include "GProgressor.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The progressor's value for a total: 64 bits, since maxima above 2^31 are
// real (byte counts of large files); out-of-range products are pinned to the
// ends of the range instead of being undefined.
long long ScaleValue(long long maximum, double total)
{
    const double value = double(maximum) * total;
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double above the range.
    constexpr double cLimit = 9223372036854775808.0;
    if (value >= cLimit)
        return LLONG_MAX;
    if (value <= -cLimit)
        return LLONG_MIN;
    return static_cast<long long>(value);
}

} // namespace

void GDefaultProgressCenter::Start(double weight)
{
    fStacks.AddItem(Task(weight, 0.0));
}

void GDefaultProgressCenter::NotifyAbort()
{
    fAborted.store(true);
}

void GDefaultProgressCenter::Stop()
{
    if (!PopTask())
        return;
    GProgressor* progressor = GetCurrentProgressor();
    if (progressor != nullptr)
        progressor->SetValue(ScaleValue(progressor->GetMaximum(), GetTotalProgress()));
}

void GDefaultProgressCenter::Reset()
{
    GProgressCenter::Reset();
}

void GDefaultProgressCenter::ThrowIfAborted()
{
    // One step, so that of several threads only one throws.
    if (fAborted.exchange(false))
        throw GAbortException();
}

double GDefaultProgressCenter::GetTotalProgress() const
{
    const GTable<Task>* stack = fStacks.Instance();
    if (stack == nullptr || stack->IsEmpty())
        return 1.0;
    double total = 0;
    for (int i = stack->GetCount() - 1; i >= 0; --i)
        total = (total + (*stack)[i].second) * (*stack)[i].first;
    return total;
}

void GDefaultProgressCenter::UpdateStackOnStop()
{
    PopTask();
}

int GDefaultProgressCenter::GetTaskCount() const
{
    const GTable<Task>* stack = fStacks.Instance();
    return stack == nullptr ? 0 : stack->GetCount();
}

bool GDefaultProgressCenter::PopTask()
{
    const GThreadLocalTable<Task>& stacks = fStacks;
    const GTable<Task>* stack = stacks.Instance();
    // A Stop without its Start: there is no task to end.
    if (stack == nullptr || stack->IsEmpty())
        return false;
    const double weight = stack->GetLastItem().first;
    // An emptied stack leaves the thread, so look it up again afterwards.
    fStacks.RemoveLastItem();
    stack = stacks.Instance();
    if (stack != nullptr && !stack->IsEmpty()) {
        Task& top = fStacks.Instance().GetLastItem();
        top.second = std::min(1.0, top.second + weight);
    }
    return true;
}
