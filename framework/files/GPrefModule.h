// GPrefModule: a two-level store of settings (group -> key -> value) with a
// dirty flag, a temporary layer that can be rolled back, and the writer of
// the preferences text.
//
// The backing store (a file, memory) belongs to the subclass: ReadDict fills
// the live table from it, WriteDict commits the live table to it. Nothing is
// written unless asked: FlushPrefs writes when dirty, destruction never.
//
// The temporary layer: StartUsingTempModule takes a snapshot of the table
// when the first layer opens; the outermost EndUsingTempModule restores it
// unless any End of the nesting asked to keep the changes. An End without a
// matching Start does nothing.
//
// A module has no lock: callers keep one module on one thread at a time.
#pragma once

#include "GAutoPtr.h"
#include "GBuffer.h"
#include "GDict.h"
#include "GSettingsInterface.h"
#include "GSharedObject.h"
#include "GString.h"
#include "GTable.h"

#include <cstdint>

class GEncoding;
class GOutStream;

class GPrefModule : public GSettingsInterface {
public:
    using GroupDict = GDict<GBuffer, GString>;
    using GroupTable = GDict<GBuffer, GroupDict>;

    // Takes a reference to the encoding when it is not null.
    explicit GPrefModule(const GEncoding* encoding);
    GPrefModule(const GPrefModule&) = delete;
    GPrefModule& operator=(const GPrefModule&) = delete;
    // Writes nothing.
    ~GPrefModule() override;

    const GString& Get(const GBuffer& group, const GBuffer& key) const override;
    // Marks the module dirty (even when the value is unchanged) and stores
    // the value, creating the group when it is missing.
    void Set(const GBuffer& group, const GBuffer& key, const GString& value) override;
    virtual bool Has(const GBuffer& group, const GBuffer& key) const;
    virtual void FlushPrefs();
    virtual void Refresh();
    virtual void StartUsingTempModule();
    virtual bool IsDirty() const;
    virtual void SetDirty(bool dirty);
    virtual void EndUsingTempModule(bool keep);
    // As Set; the value also goes into the snapshot of an open temporary
    // layer, so that it survives a roll-back.
    virtual void SetIgnoreTemp(const GBuffer& group, const GBuffer& key, const GString& value);
    virtual void RemoveGroup(const GBuffer& group);
    virtual void SetEncoding(const GEncoding* encoding);
    // Appends the names of all groups, empty ones included.
    virtual void GetGroupNames(GTable<GBuffer>& names) const;
    // Appends the keys of the group; nothing when it is absent.
    virtual void GetGroupPreferences(const GBuffer& group, GTable<GBuffer>& keys) const;
    // Replaces the dictionary's contents with the group's pairs.
    virtual void GetGroupPreferences(const GBuffer& group, GroupDict& values) const;
    // Marks the module dirty; the group stays even when it becomes empty.
    virtual void Remove(const GBuffer& group, const GBuffer& key);
    // Sets every value of the other module here; keys it lacks stay.
    virtual void UpdateWith(const GPrefModule* other);
    // Fill the live table from the backing store; clears the dirty flag.
    virtual void ReadDict() = 0;
    // When dirty, commit the live table to the backing store; clears the
    // dirty flag.
    virtual void WriteDict() = 0;

    // The live table as preferences text; a null encoding writes UTF-16.
    void GetPrefsDataToStream(GOutStream& out, GEncoding* encoding) const;
    // The whole table as preferences text, for callers that keep their own
    // table of the same shape.
    static void WriteTableToStream(const GroupTable& table, GOutStream& out, GEncoding* encoding);

    static void SetToDict(GroupTable& table, const GBuffer& group, const GBuffer& key, const GString& value);

    // The encoding of reads and writes of the backing store; may be null.
    const GEncoding* GetEncoding() const { return fEncoding.Get(); }
    int GetTempNesting() const { return fTempNesting; }

protected:
    GroupTable& GetTable() { return *fTable; }
    const GroupTable& GetTable() const { return *fTable; }

private:
    int32_t fTempNesting;
    bool fKeepTemp;
    GAutoPtr<GroupTable> fSnapshot;
    bool fDirty;
    bool fSavedDirty;
    GAutoPtr<GroupTable> fTable;
    GSharedObject<const GEncoding> fEncoding;
};
