// How an interface's kind and state are read from its device folder and its flags.

#include <gtest/gtest.h>

#include <net/if.h>

#include <fstream>
#include <string>

#include "engine/net/NetworkInterfaces.h"
#include "testing/TempFolder.h"

namespace Engine
{
namespace
{

// A device folder as Linux keeps it: "type" holds the ARP hardware type (1 for Ethernet),
// "operstate" the operational state; a folder "wireless" marks a wireless LAN.
void Device(const ZorvTesting::TempFolder& devices, const std::string& name, int type,
            const std::string& operstate, bool wireless = false)
{
    const auto folder = devices / name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "type") << type << "\n";
    if (!operstate.empty())
    {
        std::ofstream(folder / "operstate") << operstate << "\n";
    }
    if (wireless)
    {
        std::filesystem::create_directories(folder / "wireless");
    }
}

TEST(NetworkInterfacesTest, AnInterfaceIsUpOnlyWhenItsLinkIs)
{
    ZorvTesting::TempFolder devices("zorv-net-devices");
    Device(devices, "eth0", 1, "up");
    // Switched on but without a link (a cable out, a bridge with nothing on it): it still holds
    // its address, yet nothing reaches the device through it.
    Device(devices, "docker0", 1, "down");
    Device(devices, "wlan0", 1, "dormant", true);
    Device(devices, "eth1", 1, "down");
    // Without an operational state to read, the flags tell whether the link runs.
    Device(devices, "eth2", 1, "");
    Device(devices, "eth3", 1, "");
    // A driver that tells no state: the kernel counts its link as running when the flags say so.
    Device(devices, "tun0", 65534, "unknown");

    const unsigned on = IFF_UP | IFF_BROADCAST;
    struct Case
    {
        const char* name;
        unsigned flags;
        NetworkInterfaceType type;
        bool up;
    };
    const Case cases[] = {
        {"eth0", on | IFF_RUNNING, NetworkInterfaceType::Ethernet, true},
        {"docker0", on, NetworkInterfaceType::Ethernet, false},
        {"wlan0", on, NetworkInterfaceType::Wireless80211, false},
        {"eth1", IFF_BROADCAST, NetworkInterfaceType::Ethernet, false},
        {"eth2", on | IFF_RUNNING, NetworkInterfaceType::Ethernet, true},
        {"eth3", on, NetworkInterfaceType::Ethernet, false},
        {"tun0", IFF_UP | IFF_POINTOPOINT | IFF_RUNNING, NetworkInterfaceType::Other, true},
        {"lo", IFF_UP | IFF_LOOPBACK | IFF_RUNNING, NetworkInterfaceType::Loopback, true},
    };
    for (const Case& c : cases)
    {
        const NetworkInterface described = NetworkInterfaces::Describe(c.name, c.flags, devices.path());
        EXPECT_EQ(described.name, c.name);
        EXPECT_EQ(described.type, c.type) << c.name;
        EXPECT_EQ(described.up, c.up) << c.name;
        EXPECT_TRUE(described.addresses.empty()) << c.name;
    }
}

}  // namespace
}  // namespace Engine
