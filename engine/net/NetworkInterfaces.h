#pragma once

// The device's network interfaces and their addresses, in the order the system lists them.

#include <filesystem>
#include <string>
#include <vector>

namespace Engine
{

enum class AddressFamily
{
    InterNetwork,    // IPv4
    InterNetworkV6,  // IPv6
};

enum class NetworkInterfaceType
{
    Other,
    Loopback,
    Ethernet,
    Wireless80211,
};

struct UnicastAddress
{
    AddressFamily family = AddressFamily::InterNetwork;
    /// The address as text ("192.168.1.20", "fe80::1%wlan0" keeps no zone: "fe80::1").
    std::string address;
};

struct NetworkInterface
{
    std::string name;
    NetworkInterfaceType type = NetworkInterfaceType::Other;
    /// Whether its link runs (operationally up), not only whether it is switched on.
    bool up = false;
    /// Its unicast addresses in the system's order.
    std::vector<UnicastAddress> addresses;
};

class NetworkInterfaces
{
public:
    /// Every interface with its addresses; empty when the system can't list them.
    static std::vector<NetworkInterface> GetAllNetworkInterfaces();
    /// Whether the system can open an IPv6 socket.
    static bool OSSupportsIPv6();
    /// The interface `name` without its addresses: its type and whether it is up, read from its
    /// device folder under `devices` ("type", "wireless", "operstate") and its interface `flags`
    /// (IFF_UP, IFF_LOOPBACK...).
    static NetworkInterface Describe(const std::string& name, unsigned flags,
                                     const std::filesystem::path& devices = "/sys/class/net");
};

}  // namespace Engine
