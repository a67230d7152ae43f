// GSimpleBoolState: a subject holding one bool. Users write the value
// directly and then call Notify(); observers read it through GetValue().
#pragma once

#include "GSubject.h"

class GSimpleBoolState : public GSubjectT<> {
public:
    explicit GSimpleBoolState(bool value = false)
        : fValue(value)
    {
    }

    virtual bool GetValue() const { return fValue; }

    bool fValue;
};
