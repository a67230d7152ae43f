// A piece of work done in idle time, a slice at a time, by GIdleTimeManager.
#pragma once

class GIdleTimeClient {
public:
    virtual ~GIdleTimeClient() = default;

    // Runs one short slice of the work. Returns false when there is nothing
    // left to do: the manager then unregisters the client.
    virtual bool DoIdleTime() = 0;
};
