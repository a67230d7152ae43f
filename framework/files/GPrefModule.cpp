/*
 * Implements the two-level settings table and its text writer. A lookup that finds no group or key
 * gives the shared empty string, and every change marks the module dirty. FlushPrefs and Refresh
 * hand off to the subclass's WriteDict and ReadDict. The temporary layer keeps a copy of the table
 * and of the dirty flag, taken at the first Start. The last End either swaps that copy back in or
 * drops it. WriteTableToStream writes the text between the begin and end markers, one group at a
 * time in insertion order, skipping empty groups.
 */
#include "GPrefModule.h"

#include "GDictText.h"
#include "GEncoding.h"
#include "GException.h"
#include "GMemoryOutStream.h"
#include "GText2BinStream.h"
#include "GUnicodeEncoding.h"

namespace {

const char cBeginPrefs[] = "#BEGINPREFS";
const char cEndPrefs[] = "#ENDPREFS";

} // namespace

GPrefModule::GPrefModule(const GEncoding* encoding)
    : fTempNesting(0)
    , fKeepTemp(false)
    , fDirty(false)
    , fSavedDirty(false)
    , fTable(new GroupTable)
    , fEncoding(encoding)
{
}

GPrefModule::~GPrefModule() = default;

const GString& GPrefModule::Get(const GBuffer& group, const GBuffer& key) const
{
    // A missing group or key gives GString::cEmptyString, so an absent key reads the same as one
    // stored empty; Has tells the two apart.
    const GroupDict* dict = fTable->GetPtr(group);
    if (dict == nullptr)
        return GString::cEmptyString;
    const GString* value = dict->GetPtr(key);
    return value != nullptr ? *value : GString::cEmptyString;
}

void GPrefModule::Set(const GBuffer& group, const GBuffer& key, const GString& value)
{
    fDirty = true;
    SetToDict(*fTable, group, key, value);
}

bool GPrefModule::Has(const GBuffer& group, const GBuffer& key) const
{
    const GroupDict* dict = fTable->GetPtr(group);
    return dict != nullptr && dict->Contains(key);
}

void GPrefModule::FlushPrefs()
{
    WriteDict();
}

void GPrefModule::Refresh()
{
    ReadDict();
}

void GPrefModule::StartUsingTempModule()
{
    // Only the outermost Start copies the table and saves the dirty flag; nested Starts only raise
    // the count, so three Starts need three Ends before anything is restored.
    if (fTempNesting++ == 0) {
        fSnapshot.Reset(new GroupTable(*fTable));
        fSavedDirty = fDirty;
        fKeepTemp = false;
    }
}

bool GPrefModule::IsDirty() const
{
    return fDirty;
}

void GPrefModule::SetDirty(bool dirty)
{
    fDirty = dirty;
}

void GPrefModule::EndUsingTempModule(bool keep)
{
    // An End without its Start must not drive the count below zero: a later
    // layer would then close without a snapshot.
    if (fTempNesting <= 0)
        return;
    // Keep sticks across the nesting: an inner End(true) followed by an outer End(false) still
    // keeps the changes.
    fKeepTemp = fKeepTemp || keep;
    if (--fTempNesting > 0)
        return;
    if (!fKeepTemp && !fSnapshot.IsNull()) {
        // The snapshot replaces the live table whole, and the dirty flag returns to its value at
        // the first Start, so changes made inside the layer neither survive nor leave the module
        // dirty.
        fTable.Reset(fSnapshot.Release());
        fDirty = fSavedDirty;
    }
    // Also runs after a kept layer, dropping the unused copy so that the next Start takes a fresh
    // one.
    fSnapshot.Reset();
}

void GPrefModule::SetIgnoreTemp(const GBuffer& group, const GBuffer& key, const GString& value)
{
    Set(group, key, value);
    // fSnapshot is set only while a layer is open. Writing the value into it too, and marking the
    // saved flag dirty, means a roll-back keeps this value and still needs a flush.
    if (!fSnapshot.IsNull()) {
        SetToDict(*fSnapshot, group, key, value);
        fSavedDirty = true;
    }
}

void GPrefModule::RemoveGroup(const GBuffer& group)
{
    fDirty = true;
    fTable->Remove(group);
}

void GPrefModule::SetEncoding(const GEncoding* encoding)
{
    fEncoding = encoding;
}

void GPrefModule::GetGroupNames(GTable<GBuffer>& names) const
{
    fTable->ForEachInInsertionOrder([&names](const GBuffer& name, const GroupDict&) { names.AddItem(name); });
}

void GPrefModule::GetGroupPreferences(const GBuffer& group, GTable<GBuffer>& keys) const
{
    const GroupDict* dict = fTable->GetPtr(group);
    if (dict == nullptr)
        return;
    dict->ForEachInInsertionOrder([&keys](const GBuffer& key, const GString&) { keys.AddItem(key); });
}

void GPrefModule::GetGroupPreferences(const GBuffer& group, GroupDict& values) const
{
    values.RemoveAll();
    const GroupDict* dict = fTable->GetPtr(group);
    if (dict != nullptr)
        values = *dict;
}

void GPrefModule::Remove(const GBuffer& group, const GBuffer& key)
{
    fDirty = true;
    // The module is marked dirty even when the group or key is absent and nothing changes.
    if (GroupDict* dict = fTable->GetPtr(group))
        dict->Remove(key);
}

void GPrefModule::UpdateWith(const GPrefModule* other)
{
    if (other == nullptr || other == this)
        return;
    // Each value goes through Set, so any pair in the other module makes this one dirty; an empty
    // group of the other module is not created here.
    other->fTable->ForEachInInsertionOrder([this](const GBuffer& group, const GroupDict& dict) {
        dict.ForEachInInsertionOrder(
            [this, &group](const GBuffer& key, const GString& value) { Set(group, key, value); });
    });
}

void GPrefModule::GetPrefsDataToStream(GOutStream& out, GEncoding* encoding) const
{
    WriteTableToStream(*fTable, out, encoding);
}

void GPrefModule::WriteTableToStream(const GroupTable& table, GOutStream& out, GEncoding* encoding)
{
    if (encoding == nullptr) {
        // The format's own encoding; the text stream would take the system one.
        encoding = GUnicodeEncoding::GetInstance();
        if (encoding == nullptr)
            throw GSimpleException(cGeneralExceptionID);
    }
    GText2BinStream text(out, encoding);
    text.Write(cBeginPrefs);
    text.WriteEOL();
    // In the order the groups and keys were put, so that a file read back
    // walks as the table that wrote it.
    table.ForEachInInsertionOrder([&text](const GBuffer& name, const GroupDict& group) {
        // Empty groups, such as those left behind by Remove, are not written, so they are absent
        // from the text.
        if (group.IsEmpty())
            return;
        text.WriteEOL();
        text.WriteQuotedString(GDictText::KeyToText(name));
        text.WriteEOL();
        GDictText::WriteTo(group, text);
    });
    text.WriteEOL();
    text.Write(cEndPrefs);
    text.WriteEOL();
}

void GPrefModule::SetToDict(GroupTable& table, const GBuffer& group, const GBuffer& key, const GString& value)
{
    GroupDict* dict = table.GetPtr(group);
    if (dict == nullptr) {
        // The pointer is taken from the table after the Put, not from the temporary GroupDict that
        // was inserted.
        table.Put(group, GroupDict());
        dict = table.GetPtr(group);
    }
    dict->Put(key, value);
}
