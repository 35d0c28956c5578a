#pragma once

// The device's network interfaces and their addresses, in the order the system lists them.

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
};

}  // namespace Engine
