// The Pickwell bundle's executable as the Installer loads it: what it
// exports, and that the exports work from outside.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

// The names of the defined dynamic symbols, functions without their
// parameter lists.
std::set<std::string> ExportedNames(const std::string& module)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only --demangle '" + module + "'";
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
        std::string name = text.substr(typeEnd + 1);
        name = name.substr(0, name.find('('));
        names.insert(name);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return names;
}

TEST(PickwellModule, ExportsOnlyItsFunctionsAndConstants)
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

    // getDisplayName(std::vector<std::string> const&)
    using GetDisplayName = std::string (*)(const std::vector<std::string>&);
    const auto getDisplayName = reinterpret_cast<GetDisplayName>(::dlsym(
        module, "_Z14getDisplayNameRKSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS5_EE"));
    ASSERT_NE(getDisplayName, nullptr);
    EXPECT_EQ(getDisplayName({"indesign cc 2023"}), "InDesign CC 2023 (1)");

    // Nothing of the pane or the stand-ins is reachable by name.
    EXPECT_EQ(::dlsym(module, "CFRelease"), nullptr);
    EXPECT_EQ(::dlsym(module, "FSGetCatalogInfo"), nullptr);
    ::dlclose(module);
}

} // namespace
