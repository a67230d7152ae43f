// GQUIHelpHandlerTimeIdler: runs the hover help's idle step on every idle
// signal (100) while it exists.
#pragma once

#include "GSignal.h"

class GQUIHelpHandlerTimeIdler : private GReceiver<GEmptyMessage> {
public:
    using Step = void (*)();

    // Subscribes to the idle signal.
    explicit GQUIHelpHandlerTimeIdler(Step step);
    ~GQUIHelpHandlerTimeIdler() override;

private:
    void Receive(int id, const GEmptyMessage& message) override;

    Step fStep;
};
