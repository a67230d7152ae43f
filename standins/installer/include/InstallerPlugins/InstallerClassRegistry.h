// The classes that loaded plug-in bundles make known, by name, as the
// platform's runtime knows a bundle's classes once its executable is loaded
// (NSClassFromString). The Installer reads the name of the bundle's
// principal class from its Info.plist ("NSPrincipalClass") and asks here for
// the class to make the pane from.
//
// A bundle registers its classes while its executable is loaded (a static
// InstallerClassRegistration) and they go when it is unloaded.
#pragma once

#include <InstallerPlugins/InstallerPane.h>

#include <memory>
#include <string>

// Makes an object of the class for the section.
using InstallerPaneMaker = std::unique_ptr<InstallerPane> (*)(InstallerSection* section);

// False when the name is taken already (the first class keeps it).
bool InstallerRegisterClass(const std::string& name, InstallerPaneMaker maker);
// Removes the name when it still stands for `maker`.
void InstallerUnregisterClass(const std::string& name, InstallerPaneMaker maker);
// Null when no loaded bundle has a class of that name.
InstallerPaneMaker NSClassFromString(const std::string& name);

// Registers `Pane` under `name` for the lifetime of the object.
template <typename Pane>
class InstallerClassRegistration {
public:
    explicit InstallerClassRegistration(const char* name)
        : fName(name)
    {
        InstallerRegisterClass(fName, &Make);
    }
    ~InstallerClassRegistration() { InstallerUnregisterClass(fName, &Make); }
    InstallerClassRegistration(const InstallerClassRegistration&) = delete;
    InstallerClassRegistration& operator=(const InstallerClassRegistration&) = delete;

private:
    static std::unique_ptr<InstallerPane> Make(InstallerSection* section) { return std::make_unique<Pane>(section); }

    const char* fName;
};
