// A folder laid out as Linux's /sys/class/net, for tests of the hardware
// addresses: the stand-ins read it in place of the real one when the setting
// OSTREL_NET_CLASS_DIR names it.
#pragma once

#include "Sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace testsupport {

class FakeNetInterfaces {
public:
    // Where the hardware sits: nowhere (a virtual interface), on the PCI bus
    // (built in) or on a USB bus (an adapter from outside).
    enum class Bus { kNone, kPCI, kUSB };

    // Makes the folders inside the sandbox and points the setting at them.
    explicit FakeNetInterfaces(Sandbox& sandbox)
        : fRoot(sandbox.Path("sys-class-net"))
        , fDevices(sandbox.Path("sys-devices"))
    {
        MakeFolder(fRoot);
        MakeFolder(fDevices);
        sandbox.SetEnv("OSTREL_NET_CLASS_DIR", fRoot);
    }

    // Link type 1 is Ethernet, 772 the loopback.
    void Add(const std::string& name, int ifindex, const std::string& address, Bus bus, int type = 1)
    {
        const std::string folder = fRoot + "/" + name;
        MakeFolder(folder);
        Write(folder + "/type", std::to_string(type) + "\n");
        Write(folder + "/ifindex", std::to_string(ifindex) + "\n");
        Write(folder + "/address", address + "\n");
        if (bus == Bus::kNone)
            return;
        std::string device
            = fDevices + (bus == Bus::kUSB ? "/usb1/1-" : "/pci0000:00/0000:00:") + std::to_string(ifindex);
        MakeFolder(fDevices + (bus == Bus::kUSB ? "/usb1" : "/pci0000:00"));
        MakeFolder(device);
        if (::symlink(device.c_str(), (folder + "/device").c_str()) != 0)
            throw std::runtime_error("cannot link " + folder + "/device");
    }

    const std::string& Root() const { return fRoot; }

private:
    static void MakeFolder(const std::string& path)
    {
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + path);
    }

    static void Write(const std::string& path, const std::string& text)
    {
        if (!WriteFile(path, text))
            throw std::runtime_error("cannot write " + path);
    }

    std::string fRoot;
    std::string fDevices;
};

} // namespace testsupport
