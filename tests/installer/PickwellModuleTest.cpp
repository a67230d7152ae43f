// The Pickwell bundle's executable as the Installer loads it: what it
// exports under its plain names, that the exports work from outside, and
// that its pane class becomes known by name while it is loaded.
#include <InstallerPlugins/InstallerClassRegistry.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

// The names of the defined dynamic symbols, as the dynamic linker sees them
// (not demangled: a C++ name is not what the Installer looks up).
std::set<std::string> ExportedNames(const std::string& module)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + module + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return names;
    std::array<char, 4096> line {};
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe)) {
        std::string text = line.data();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // "<address> <type> <name>"
        const size_t typeEnd = text.find(' ', text.find(' ') + 1);
        if (typeEnd == std::string::npos)
            continue;
        names.insert(text.substr(typeEnd + 1));
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return names;
}

TEST(PickwellModule, ExportsOnlyItsFunctionsAndConstantsUnderPlainNames)
{
    const std::set<std::string> expected {"getDisplayName", "getBundles", "cCSAppId", "cCSAppFolder",
        "cCSAppDisplayName", "cCSVersionSupported", "cCSBundleVersionDivFactor", "cRecursiveDirDepth"};
    EXPECT_EQ(ExportedNames(PICKWELL_MODULE_PATH), expected);
}

TEST(PickwellModule, ExportsWorkFromTheLoadedModule)
{
    void* module = ::dlopen(PICKWELL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();

    const auto* appId = static_cast<const char* const*>(::dlsym(module, "cCSAppId"));
    const auto* displayName = static_cast<const char* const*>(::dlsym(module, "cCSAppDisplayName"));
    const auto* folderWord = static_cast<const char* const*>(::dlsym(module, "cCSAppFolder"));
    const auto* version = static_cast<const int*>(::dlsym(module, "cCSVersionSupported"));
    const auto* factor = static_cast<const int*>(::dlsym(module, "cCSBundleVersionDivFactor"));
    const auto* depth = static_cast<const int*>(::dlsym(module, "cRecursiveDirDepth"));
    ASSERT_TRUE(appId && displayName && folderWord && version && factor && depth);
    EXPECT_STREQ(*appId, "com.adobe.InDesign");
    EXPECT_STREQ(*displayName, "InDesign CC 2023");
    EXPECT_STREQ(*folderWord, "InDesign");
    EXPECT_EQ(*version, 18);
    EXPECT_EQ(*factor, 1000);
    EXPECT_EQ(*depth, 1);

    using GetDisplayName = std::string (*)(const std::vector<std::string>&);
    using GetBundles = std::vector<std::string> (*)(const std::string&, std::vector<std::string>&, int);
    const auto getDisplayName = reinterpret_cast<GetDisplayName>(::dlsym(module, "getDisplayName"));
    const auto getBundles = reinterpret_cast<GetBundles>(::dlsym(module, "getBundles"));
    ASSERT_NE(getDisplayName, nullptr) << ::dlerror();
    ASSERT_NE(getBundles, nullptr) << ::dlerror();
    EXPECT_EQ(getDisplayName({"indesign cc 2023"}), "InDesign CC 2023 (1)");
    std::vector<std::string> names;
    EXPECT_TRUE(getBundles("/nonexistent folder", names, 1).empty());

    // The frameworks the pane calls are those of the one shared stand-in
    // library, the Installer's own: the module has no copy of them (its run
    // loop, notification centre and responders are the host's).
    for (const char* name : {"CFRelease", "FSGetCatalogInfo", "_ZN9NSRunLoop11mainRunLoopEv",
             "_ZN20NSNotificationCenter13defaultCenterEv", "_Z24NSAlertPanelSetResponderSt8functionIFlRK19NSAlertPanelRequestEE"}) {
        void* address = ::dlsym(module, name);
        ASSERT_NE(address, nullptr) << name;
        Dl_info where {};
        ASSERT_NE(::dladdr(address, &where), 0) << name;
        EXPECT_NE(std::string(where.dli_fname).find("libstandin_installer.so"), std::string::npos)
            << name << " in " << where.dli_fname;
        EXPECT_EQ(::dlsym(RTLD_DEFAULT, name), address) << name;
    }
    ::dlclose(module);
}

TEST(PickwellModule, ThePaneClassIsKnownByNameWhileLoaded)
{
    EXPECT_EQ(NSClassFromString("InDesignCC2023"), nullptr);
    void* module = ::dlopen(PICKWELL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    const InstallerPaneMaker maker = NSClassFromString("InDesignCC2023");
    ASSERT_NE(maker, nullptr);
    {
        InstallerSection section(PICKWELL_BUNDLE_PATH);
        std::unique_ptr<InstallerPane> pane = maker(&section);
        ASSERT_NE(pane, nullptr);
        EXPECT_FALSE(pane->title().empty());
    }
    ::dlclose(module);
    EXPECT_EQ(NSClassFromString("InDesignCC2023"), nullptr);
}

} // namespace
