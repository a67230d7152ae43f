// GLayerStartCount: the counted start and stop of a layer.
//
// Every layer of the program starts and stops the same way: the first Start
// does the work, the last Stop undoes it, and the calls between only count.
// A first Start that fails (its work answers false or throws) has the layer
// undo what it got to and leaves the count as it was, so that the next Start
// tries again; an exception passes on. A Stop without a Start changes
// nothing: the count never goes below 0.
//
// The layer says only what it starts and stops:
//   start(reached)  does the work and raises `reached` (the layer's own step
//                   numbers, 0 before the first) as it goes; it answers true
//                   or false, or nothing when only an exception fails it;
//   undo(reached)   stops what a failed start got to, without throwing;
//   stop()          stops everything, without throwing.
// The count is raised before the work, so a layer that its own start-up
// reaches again only counts.
//
// The count is not guarded: a layer used from several threads holds its own
// lock around the calls.
#pragma once

#include <cstdint>
#include <type_traits>

class GLayerStartCount {
public:
    constexpr GLayerStartCount() = default;
    GLayerStartCount(const GLayerStartCount&) = delete;
    GLayerStartCount& operator=(const GLayerStartCount&) = delete;

    // True when the layer is up after the call.
    template <class StartWork, class UndoWork> bool Start(StartWork start, UndoWork undo);
    // Runs `stop` when this call takes the count from 1 to 0.
    template <class StopWork> void Stop(StopWork stop);

    int32_t GetCount() const { return fCount; }

private:
    // Counts a Start; true for the first, which does the work.
    bool Enter();
    // Takes back the count of a first Start that failed.
    void Abandon();
    // Counts a Stop; true for the last, which undoes the work.
    bool Leave();

    int32_t fCount = 0;
};

template <class StartWork, class UndoWork> bool GLayerStartCount::Start(StartWork start, UndoWork undo)
{
    if (!Enter())
        return true;
    int reached = 0;
    try {
        bool started = true;
        if constexpr (std::is_void_v<decltype(start(reached))>)
            start(reached);
        else
            started = start(reached);
        if (started)
            return true;
    } catch (...) {
        undo(reached);
        Abandon();
        throw;
    }
    undo(reached);
    Abandon();
    return false;
}

template <class StopWork> void GLayerStartCount::Stop(StopWork stop)
{
    if (Leave())
        stop();
}
