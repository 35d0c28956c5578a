/*
 * Finds the device's address by scanning network interfaces and writes it to the log. The scan
 * takes its interface list and IPv6 flag as parameters; a second overload supplies the system's
 * values, and the logging call tries IPv4 before IPv6.
 */
#include "host/IpLogger.h"

#include "engine/core/Debug.h"

namespace Tavro
{

std::optional<std::string> IpLogger::GetLocalDeviceIP(ADDRESSFAM family,
                                                      const std::vector<Engine::NetworkInterface>& interfaces,
                                                      bool supportsIPv6)
{
    if (family == ADDRESSFAM::IPv6 && !supportsIPv6)
        return std::nullopt;
    const auto wanted =
        family == ADDRESSFAM::IPv4 ? Engine::AddressFamily::InterNetwork : Engine::AddressFamily::InterNetworkV6;
    std::string output;
    for (const auto& item : interfaces)
    {
        const bool kind = item.type == Engine::NetworkInterfaceType::Wireless80211 ||
                          item.type == Engine::NetworkInterfaceType::Ethernet;
        if (!kind || !item.up)
            continue;
        for (const auto& address : item.addresses)
        {
            if (address.family == wanted)
            {
                output = address.address;
                // Leaves only the address loop. The interface loop goes on, so a later match
                // replaces an earlier one.
                break;
            }
        }
    }
    return output;
}

std::optional<std::string> IpLogger::GetLocalDeviceIP(ADDRESSFAM family)
{
    return GetLocalDeviceIP(family, Engine::NetworkInterfaces::GetAllNetworkInterfaces(),
                            Engine::NetworkInterfaces::OSSupportsIPv6());
}

void IpLogger::LogDeviceIp()
{
    auto ip = GetLocalDeviceIP(ADDRESSFAM::IPv4);
    // No value and empty text both count as not found here.
    if (!ip || ip->empty())
        ip = GetLocalDeviceIP(ADDRESSFAM::IPv6);
    // With no address at all, the line still appears with nothing after the colon.
    Engine::Debug::Log("Device IP: " + ip.value_or(std::string()));
}

}  // namespace Tavro
