// GPreferences: the process-wide settings, a table of preference modules
// under integer ids.
//
// The table is kept in descending order of id. A read without an id asks the
// modules in table order and takes the first that holds the key, skipping the
// shared module (-2); a group marked shared (group "PrefSharing", key = the
// group's name, value "true", in the first module that names it) is read from
// the shared module alone. A write addresses one module by id; a write aimed
// at the user's module (-3) goes to the shared module when its group is
// shared.
//
// Missing modules: a read of an id that is not registered gives an empty
// value; a write to it throws a GException (2450), so a lost write is never
// taken for a stored one. Without a shared module no group is shared.
//
// Static members only, without a lock: callers keep all use on one thread at
// a time.
#pragma once

#include "GAutoPtr.h"
#include "GBuffer.h"
#include "GPair.h"
#include "GPrefModule.h"
#include "GSharedObject.h"
#include "GString.h"
#include "GTable.h"
#include "GVariableSubstitution.h"

#include <cstdint>

class GDateTime;
class GEncoding;
class GPathName;

class GPreferences {
public:
    GPreferences() = delete;

    enum : int {
        cSharedPrefModuleID = -2,
        cUserPrefModuleID = -3,
        cSystemPrefModuleID = -4,
        cMemoryPrefModuleID = -5,
    };

    enum PrefDefaultModule : int {
        cDefaultMemoryModule = 1,
        cDefaultSystemModule = 2,
        cDefaultUserModule = 4,
        cDefaultSharedModule = 8,
    };

    struct GPrefsData {
        using GRelocatableTag = void;
        int32_t fID;
        GPrefModule* fModule;
        bool fOwned;
    };

    // ---- Table and life cycle ----

    static void Initialize();
    // Flushes every module (one that throws does not stop the others), deletes
    // the owned modules and the substitutors and empties the table; then the
    // first exception of a flush passes on.
    static void Finalize();
    // Keeps the descending order; a module already under the id is replaced
    // and deleted when owned (registering the same module again only updates
    // the flag).
    static void SetPrefModule(int id, GPrefModule* module, bool owned);
    static GPrefModule* GetPrefModule(int id);
    static void RemovePrefModule(int id);
    // Creates and registers the standard modules named by the flags:
    // "<applicationName>.uprefs" (-3) and "Brevane.uprefs" (-2, shared) in
    // the user's preferences folder of the maker, "<applicationName>.sprefs"
    // (-4) in the one for all users, and memory (-5).
    static void SetDefaultModules(const GString& applicationName, PrefDefaultModule flags);
    static void SetEncoding(const GEncoding* encoding);
    static const GEncoding* GetEncoding();
    static void AddVariableSubstitution(GAutoPtr<GVariableSubstitution> substitution);
    static void FlushPrefs();
    static void Refresh();
    static void StartUsingTempModules();
    static void EndUsingTempModules(bool keep);
    static bool IsDirty();
    static void UpdatePreferencesWith(const GTable<GPair<int, const GPrefModule*>>& updates);

    // ---- Reading ----

    static const GString& Get(const GBuffer& group, const GBuffer& key);
    static void Get(const GBuffer& group, const GBuffer& key, GString& out);
    static const GString& Get(int id, const GBuffer& group, const GBuffer& key);
    static bool Has(const GBuffer& group, const GBuffer& key);
    static bool Has(int id, const GBuffer& group, const GBuffer& key);
    static int GetInt32(const GBuffer& group, const GBuffer& key);
    static void Get(const GBuffer& group, const GBuffer& key, int& out);
    static double GetReal(const GBuffer& group, const GBuffer& key);
    static void Get(const GBuffer& group, const GBuffer& key, double& out);
    // True exactly for "true".
    static bool GetBool(const GBuffer& group, const GBuffer& key);
    static void Get(const GBuffer& group, const GBuffer& key, bool& out);
    static GPathName GetPathName(const GBuffer& group, const GBuffer& key);
    static void Get(const GBuffer& group, const GBuffer& key, GPathName& out);
    // Starts from now: a missing or malformed date gives the current time.
    static GDateTime GetDateTime(const GBuffer& group, const GBuffer& key);
    static bool Get(const GBuffer& group, const GBuffer& key, GDateTime& out);
    static GString GetUnscramble(const GBuffer& group, const GBuffer& key);
    static int GetUnscrambleInt32(const GBuffer& group, const GBuffer& key);
    static void GetGroupNames(int id, GTable<GBuffer>& names);
    static bool IsPrefSharing(const GBuffer& group);
    static const GString& GetNonSharedPref(const GBuffer& group, const GBuffer& key);

    // ---- Writing ----

    // Into the user's module (-3), as Set(cUserPrefModuleID, ...).
    static void Set(const GBuffer& group, const GBuffer& key, const GString& value);
    static void Set(int id, const GBuffer& group, const GBuffer& key, const GString& value);
    static void Set(int id, const GBuffer& group, const GBuffer& key, int value);
    static void Set(int id, const GBuffer& group, const GBuffer& key, bool value);
    static void Set(int id, const GBuffer& group, const GBuffer& key, double value);
    static void Set(int id, const GBuffer& group, const GBuffer& key, const char* value);
    static void Set(int id, const GBuffer& group, const GBuffer& key, const GPathName& value);
    static void Set(int id, const GBuffer& group, const GBuffer& key, const GDateTime& value);
    static void SetIgnoreTemp(int id, const GBuffer& group, const GBuffer& key, const GString& value);
    static void SetScramble(int id, const GBuffer& group, const GBuffer& key, const GString& value);
    static void SetScramble(int id, const GBuffer& group, const GBuffer& key, int value);
    static void SetDefault(int id, const GBuffer& group, const GBuffer& key, const GString& value);
    static void SetPrefSharing(int id, const GBuffer& group, bool shared);
    static void Remove(int id, const GBuffer& group, const GBuffer& key);
    static void Remove(int id, const GBuffer& group);

    // ---- Variable substitution ----

    static bool WillSubstituteVariablesInPrefType(GVariableSubstitution::StringType type);
    static void SubstituteFromVariables(GVariableSubstitution::StringType type, GString& text);
    static void SubstituteToVariables(GVariableSubstitution::StringType type, GString& text);

    // ---- Shared groups ----

    static void CopySharedPreferencesGroup(const GBuffer& group);
    static void CopySharedPreferences();

    // "PrefSharing"
    static const GBuffer cPrefSharingGroup;

private:
    static GPrefModule* FindModule(int id);
    // The module a write with the id goes to; throws when there is none.
    static GPrefModule* GetTarget(int id, const GBuffer& group);
    static GPrefModule* GetExisting(int id);

    static GTable<GPrefsData>* sModules;
    static GSharedObject<const GEncoding> sEncoding;
    static GTable<GVariableSubstitution*>* sVariableSubstitutors;
};
