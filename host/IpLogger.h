#pragma once

// Logs the device's address on the local network (for a developer who connects to the websocket
// host API). Nothing in the module calls it on its own.

#include <optional>
#include <string>
#include <vector>

#include "engine/net/NetworkInterfaces.h"

namespace Tavro
{

class IpLogger
{
public:
    enum class ADDRESSFAM
    {
        IPv4 = 0,
        IPv6 = 1,
    };

    /// Logs "Device IP: " and the IPv4 address, or the IPv6 one when there is no IPv4 address.
    static void LogDeviceIp();
    /// The first address of the family of the last wireless or Ethernet interface that is up and
    /// has one; empty text when none has; none for IPv6 on a system without IPv6.
    static std::optional<std::string> GetLocalDeviceIP(ADDRESSFAM family);
    /// The same over a given list of interfaces.
    static std::optional<std::string> GetLocalDeviceIP(ADDRESSFAM family,
                                                       const std::vector<Engine::NetworkInterface>& interfaces,
                                                       bool supportsIPv6);
};

}  // namespace Tavro
