// GCommand: an action kept to be carried out later.
#pragma once

class GCommand {
public:
    virtual ~GCommand() = default;
    virtual void Execute() = 0;

protected:
    GCommand() = default;
    GCommand(const GCommand&) = default;
    GCommand& operator=(const GCommand&) = default;
};
