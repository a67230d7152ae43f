// GPPActorRegistry: the registry of the Ostrelets installed for the user, a
// preference file shared by all of the user's processes
// ("Printer Processor/BrevanePrinterProcessor.prefs" in the maker's
// preference folder, UTF-16, with its lock file beside it).
//
// Each Ostrelet is one key of the group "PrinterProcessorRegistry" whose
// value is the dictionary text of its settings (see GPPSettings); the group
// "HTTPServerSettings" holds the list of allowed origins.
//
// Every write is a read-modify-write under the registry's exclusive lock:
// the file is read again first, only this registry's change is laid over
// it, and the result replaces the file in one step. Writers in other
// processes therefore lose nothing, and a file that could not be read whole
// is kept aside before it is replaced (see GPrefSharedFileModule). Writing
// operations also read the file again before they look an entry up, so a
// registry kept a while still finds entries added since.
//
// Entries come from other programs: a value that is no dictionary is
// skipped by every reader, and no text of it is trusted as a path name
// beyond what GPathName accepts.
#pragma once

#include "GBuffer.h"
#include "GDict.h"
#include "GPPSettings.h"
#include "GString.h"
#include "GTable.h"

#include <memory>

class GDateTime;
class GPathName;
class GPrefSharedFileModule;

class GPPActorRegistry {
public:
    // Creates the registry's folder when missing and reads the file under
    // its shared lock; a missing file reads as an empty registry.
    GPPActorRegistry();
    GPPActorRegistry(const GPPActorRegistry&) = delete;
    GPPActorRegistry& operator=(const GPPActorRegistry&) = delete;
    // Writes nothing.
    ~GPPActorRegistry();

    // Adds a new entry under a new unique key; a name registered twice gives
    // two entries. Always true.
    bool Register(const GString& name, const GPPSettings& settings);
    // Rewrites the settings of the first entry of the name, keeping keys it
    // does not know. False, writing nothing, when no entry matches.
    bool Update(const GString& name, const GPPSettings& settings);
    // Removes the first entry of the name. False, writing nothing, when no
    // entry matches.
    bool UnRegister(const GString& name);

    // Empties `names`, then lists one name per readable entry. True when the
    // group holds any key.
    bool GetActorList(GTable<GString>& names) const;
    // False when the registry file is there but was not read whole (it could
    // not be read, or its text is damaged): a list taken from it may lack
    // entries.
    bool IsReadWhole() const;
    // The settings of the first entry of the name; false (settings as they
    // were) when none matches.
    bool GetActor(const GString& name, GPPSettings& settings) const;
    // The first entry whose context archive lies under the identifier.
    bool GetActorByID(const GString& guid, GString& name, GPPSettings& settings) const;
    // Removes every entry and writes the file.
    void CleanUp();

    void GetAllowedOrigins(GTable<GString>& origins) const;
    void SetAllowedOrigins(const GTable<GString>& origins);

    // The registry file's modification time; `when` stays as it was when
    // there is no file.
    static void GetModificationDateTime(GDateTime& when);

    // The registry file and its folder.
    static GPathName GetRegistryFolder();
    static GPathName GetRegistryFile();

private:
    using Dict = GDict<GBuffer, GString>;

    // The key of the first entry matching the name, with its parsed value
    // when it parsed; false when none matches.
    bool FindEntry(const GString& name, GBuffer& key, Dict* value) const;
    void Reread();

    std::unique_ptr<GPrefSharedFileModule> fModule;
};
