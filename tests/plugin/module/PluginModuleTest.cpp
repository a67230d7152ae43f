// The plug-in module as the host loads it: a shared object that shows only
// GetPlugIn, loaded privately (RTLD_LOCAL) into a host that shares the SDK
// library with it. Its factories, startup service and action component run
// against a recording host; types and exceptions cross between the module
// and the host.
#include "ActionStateList.h"
#include "GException.h"
#include "HostMemory.h"
#include "IActionComponent.h"
#include "IStartupShutdownService.h"
#include "ImplementationBoss.h"
#include "InterfaceFactory.h"
#include "InterfacePtr.h"
#include "PlugIn.h"
#include "RecordingHost.h"
#include "Sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Both paths come from build-time definitions: the built module and the folder it is staged in.
const char cModulePath[] = OSTREL_PLUGIN_MODULE;
const char cStagePath[] = OSTREL_PLUGIN_STAGE;

// The module's own IDs. 0x198C04 and 0x198C06 are 1674244 and 1674246 in decimal, the IDs that
// appear in the recorded AddMenuItem and AddShortcut calls.
enum : ImplementationID { kActionComponentImpl = 0x198C00, kStartupShutdownImpl = 0x198C03 };
enum : ActionID { kSaveAsAction = 0x198C04, kBookAction = 0x198C06 };

// The names of the symbols a shared object defines in its dynamic symbol
// table (what another object can bind to).
std::vector<std::string> DefinedDynamicSymbols(const std::string& path)
{
    // The whole file is read into memory. A missing file gives an empty image and so an empty
    // list.
    std::ifstream in(path, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    const char* base = image.data();
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(base);
    // Only 64-bit ELF images are read; anything else yields an empty list, not an error.
    if (std::string(reinterpret_cast<const char*>(header->e_ident), SELFMAG) != ELFMAG
        || header->e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(base + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        // A dynamic symbol table's sh_link names the section holding its name strings, and each
        // st_name is an offset into that section.
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(base + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t s = 0; s < count; ++s) {
            // Undefined entries are imports from other objects, and an entry with no name is the
            // null symbol, so neither counts as defined.
            if (symbols[s].st_shndx == SHN_UNDEF || symbols[s].st_name == 0)
                continue;
            names.emplace_back(base + strings.sh_offset + symbols[s].st_name);
        }
    }
    return names;
}

bool IsFolder(const std::string& path)
{
    // stat follows symbolic links, and a path that does not exist is not a folder.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A host with the module loaded: the recording host installed, the module
// opened privately, its plug-in object loaded into the host.
class PluginModuleTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        SetHostServices(&fHost);
        // RTLD_NOW makes any unresolved symbol fail the open here rather than on first use.
        // RTLD_LOCAL keeps the module's symbols out of the global scope, as when the host loads
        // it.
        fHandle = ::dlopen(cModulePath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(fHandle, nullptr) << ::dlerror();
        // Looked up by its plain C name, the one symbol the module is expected to export.
        auto getPlugIn = reinterpret_cast<IPlugIn* (*)()>(::dlsym(fHandle, "GetPlugIn"));
        ASSERT_NE(getPlugIn, nullptr);
        fPlugIn = getPlugIn();
        ASSERT_NE(fPlugIn, nullptr);
        ASSERT_TRUE(fPlugIn->Load(&fHost));
    }

    void TearDown() override
    {
        // Unload runs before dlclose, while the module's code is still mapped.
        if (fPlugIn)
            fPlugIn->Unload();
        if (fHandle) {
            EXPECT_EQ(::dlclose(fHandle), 0);
        }
        SetHostServices(nullptr);
    }

    // The plug-in's preference folder under the sandbox's home.
    std::string PreferenceFolder() const
    {
        // A fixed path under the sandbox's home folder, which the module creates on start-up.
        return fSandbox.Home() + "/Library/Preferences/Brevane Prefs Folder/Ostrel_CC2023_InDesign";
    }

    RecordingHost fHost;
    void* fHandle = nullptr;
    IPlugIn* fPlugIn = nullptr;
};

TEST(PluginModuleSymbolsTest, ModuleShowsOnlyItsEntry)
{
    // Linker markers of the object's own extent may be there; nothing else.
    const std::set<std::string> markers = {"_init", "_fini", "__bss_start", "_edata", "_end"};
    std::vector<std::string> symbols = DefinedDynamicSymbols(cModulePath);
    // With the linker markers removed, exactly one symbol may remain.
    symbols.erase(std::remove_if(symbols.begin(), symbols.end(),
                      [&markers](const std::string& name) { return markers.count(name) != 0; }),
        symbols.end());
    EXPECT_THAT(symbols, ElementsAre("GetPlugIn"));
}

TEST(PluginModuleSymbolsTest, SdkLibraryKeepsItsCoreFoundationPrivate)
{
    Dl_info info {};
    // dladdr finds the shared object that holds SetHostServices, the SDK library the host and the
    // module share.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&SetHostServices), &info), 0);
    const std::vector<std::string> symbols = DefinedDynamicSymbols(info.dli_fname);
    // The mangled name of SetHostServices(HostServices*) proves the parser read this library's
    // dynamic table. Without this check, an empty list would pass the test below.
    ASSERT_THAT(symbols, ::testing::Contains("_Z15SetHostServicesP12HostServices"));
    std::vector<std::string> platform;
    for (const std::string& name : symbols) {
        // Names starting with CF or __CF, or containing NSBundle, NSFileManager or NSString, count
        // as platform symbols; any exported one fails the test.
        if (name.rfind("CF", 0) == 0 || name.rfind("__CF", 0) == 0 || name.find("NSBundle") != std::string::npos
            || name.find("NSFileManager") != std::string::npos || name.find("NSString") != std::string::npos)
            platform.push_back(name);
    }
    EXPECT_THAT(platform, IsEmpty());
}

TEST(PluginModuleSymbolsTest, ModuleIsStagedWithItsResourceFolders)
{
    const std::string stage = cStagePath;
    // The module sits in the stage's MacOS folder, beside the Resources/Strings and QtLibs
    // folders.
    EXPECT_EQ(std::string(cModulePath), stage + "/MacOS/Ostrel_CC2023.so");
    EXPECT_TRUE(IsFolder(stage + "/Resources/Strings"));
    EXPECT_TRUE(IsFolder(stage + "/QtLibs"));
}

TEST_F(PluginModuleTest, PlugInObjectOffersItsTwoFactories)
{
    std::set<ImplementationID> implementations;
    // Collected into a set, so the order in which the factories are offered does not matter.
    for (int32 i = 0; i < fPlugIn->GetFactoryCount(); ++i)
        implementations.insert(fPlugIn->GetNthFactory(i)->GetImplementationID());
    EXPECT_EQ(implementations, (std::set<ImplementationID> {kActionComponentImpl, kStartupShutdownImpl}));
}

TEST_F(PluginModuleTest, HostStartsTheModuleAndRunsItsComponent)
{
    // The same live block count afterwards shows that every block allocated through the host's
    // memory was freed.
    const int32 blocksBefore = HostMemory::GetLiveBlockCount();
    {
        ImplementationBoss* service = ImplementationBoss::Create(0x7F2001);
        ASSERT_TRUE(service->AddImplementation(IID_ISTARTUPSHUTDOWN, *fPlugIn, kStartupShutdownImpl));
        InterfacePtr<IStartupShutdownService> startup(service, IID_ISTARTUPSHUTDOWN);
        ASSERT_TRUE(startup);
        startup->Startup();
        startup->Shutdown();
        // Reset before Release, so the interface reference goes before the boss's own.
        startup.reset();
        service->Release();
    }
    EXPECT_THAT(fHost.GetCalls("AddMenuItem"),
        ElementsAre("AddMenuItem(1674244, \"Main:&File\", 1301, 0, 0, 0)",
            "AddMenuItem(1674246, \"BookPanelPopup\", 1101, 0, 0, 0)"));

    ImplementationBoss* boss = ImplementationBoss::Create(0x7F2002);
    ASSERT_TRUE(boss->AddImplementation(IID_IACTIONCOMPONENT, *fPlugIn, kActionComponentImpl));
    // Adding the action component implementation is what creates the preference folder.
    EXPECT_TRUE(IsFolder(PreferenceFolder()));

    // The module's object is known to the host by its interface types.
    IPMUnknown* unknown = boss->QueryInterface(IID_IACTIONCOMPONENT);
    ASSERT_NE(unknown, nullptr);
    // The dynamic_cast across the module boundary succeeds only if the host and the module agree
    // on the type's identity.
    auto* component = dynamic_cast<IActionComponent*>(unknown);
    ASSERT_NE(component, nullptr);

    ActionStateList list;
    list.AddAction(kSaveAsAction);
    list.AddAction(kBookAction);
    component->UpdateActionStates(nullptr, &list, SysPoint(), nullptr);
    // The first entry's state is marked as set, and both actions come back disabled.
    EXPECT_TRUE(list.GetEntry(0).fStateSet);
    EXPECT_FALSE(list.GetEntry(0).fEnabled);
    EXPECT_FALSE(list.GetEntry(1).fEnabled);
    // By this point the host has been given two shortcuts, one per action, both in
    // "DefaultContext".
    EXPECT_THAT(fHost.GetCalls("AddShortcut"),
        ElementsAre("AddShortcut(1674244, \"DefaultContext\", 69, 3)",
            "AddShortcut(1674246, \"DefaultContext\", 66, 3)"));
    component->Release();
    boss->Release();

    EXPECT_EQ(HostMemory::GetLiveBlockCount(), blocksBefore);
    EXPECT_EQ(CountHostObjectReferences(), 0);
}

TEST_F(PluginModuleTest, FailedStartUpIsAMessageAndNoExceptionIntoTheHost)
{
    // A file where the preference folder belongs stops the start-up.
    const std::string parent = PreferenceFolder().substr(0, PreferenceFolder().rfind('/'));
    // The parent folders exist, so only the last path component is in the way.
    std::filesystem::create_directories(parent);
    ASSERT_TRUE(testsupport::WriteFile(PreferenceFolder(), "not a folder"));
    const int32 blocksBefore = HostMemory::GetLiveBlockCount();
    ImplementationBoss* boss = ImplementationBoss::Create(0x7F2003);
    // The failure must not leave the module as an exception. It becomes exactly one ModalAlert
    // carrying the error text.
    EXPECT_NO_THROW(boss->AddImplementation(IID_IACTIONCOMPONENT, *fPlugIn, kActionComponentImpl));
    const auto alerts = fHost.GetCalls("ModalAlert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("The plug-in could not start (error "), std::string::npos) << alerts[0];
    boss->Release();
    // A failed start frees every block it allocated through the host.
    EXPECT_EQ(HostMemory::GetLiveBlockCount(), blocksBefore);

    // Once the way is clear, the next start succeeds.
    ASSERT_EQ(::unlink(PreferenceFolder().c_str()), 0);
    ImplementationBoss* again = ImplementationBoss::Create(0x7F2004);
    EXPECT_TRUE(again->AddImplementation(IID_IACTIONCOMPONENT, *fPlugIn, kActionComponentImpl));
    EXPECT_TRUE(IsFolder(PreferenceFolder()));
    again->Release();
}

} // namespace
