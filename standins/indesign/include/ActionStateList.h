// The host's action-state list: the host fills it with the actions and their
// current states, hands it to the component's UpdateActionStates and reads
// the new states back. A plain value: its reference count does not end it.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IActionStateList.h"

#include <vector>

class ActionStateList : public IActionStateList {
public:
    struct Entry {
        ActionID fAction = 0;
        bool fEnabled = false;
        PMString fName;
        // Whether the component set the state or the name.
        bool fStateSet = false;
        bool fNameSet = false;
    };

    ActionStateList() = default;
    ActionStateList(const ActionStateList&) = delete;
    ActionStateList& operator=(const ActionStateList&) = delete;
    ~ActionStateList() = default;

    void AddAction(ActionID action, bool enabled = false, const PMString& name = PMString());
    const Entry& GetEntry(int32 index) const { return fEntries[static_cast<size_t>(index)]; }
    int32 GetReferenceCount() const { return fReferences; }

    IPMUnknown* QueryInterface(PMIID interfaceID) const override;
    void AddRef() const override { ++fReferences; }
    void Release() const override { --fReferences; }

    int32 Length() const override { return static_cast<int32>(fEntries.size()); }
    ActionID GetNthAction(int32 index) const override;
    void SetNthActionState(int32 index, bool enabled) override;
    void SetNthActionName(int32 index, const PMString& name) override;

private:
    Entry* EntryAt(int32 index);

    std::vector<Entry> fEntries;
    mutable int32 fReferences = 0;
};

#pragma GCC visibility pop
