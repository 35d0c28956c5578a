#include "engine/net/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace Engine
{

namespace
{
NetworkInterfaceType TypeOf(const std::filesystem::path& device, unsigned flags)
{
    if (flags & IFF_LOOPBACK)
        return NetworkInterfaceType::Loopback;
    std::error_code ec;
    if (std::filesystem::exists(device / "wireless", ec) || std::filesystem::exists(device / "phy80211", ec))
        return NetworkInterfaceType::Wireless80211;
    std::ifstream typeFile(device / "type");
    int arpType = -1;
    if (typeFile >> arpType && arpType == 1)  // ARPHRD_ETHER
        return NetworkInterfaceType::Ethernet;
    return NetworkInterfaceType::Other;
}

// Whether the link runs, not only whether the interface is switched on (IFF_UP): one that is on
// without a link (a cable out, a wireless LAN not joined, a bridge with nothing on it) keeps its
// address, but nothing reaches the device through it. The operational state says so; a driver
// that tells none ("unknown"), or a system without the device folder, leaves it to the flags.
bool IsUp(const std::filesystem::path& device, unsigned flags)
{
    std::ifstream stateFile(device / "operstate");
    std::string state;
    if (stateFile >> state && state != "unknown")
        return state == "up";
    return (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0;
}
}  // namespace

std::vector<NetworkInterface> NetworkInterfaces::GetAllNetworkInterfaces()
{
    std::vector<NetworkInterface> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return result;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        if (!entry->ifa_name)
            continue;
        const std::string name = entry->ifa_name;
        auto it = std::find_if(result.begin(), result.end(), [&](const NetworkInterface& i) { return i.name == name; });
        if (it == result.end())
        {
            result.push_back(Describe(name, entry->ifa_flags));
            it = std::prev(result.end());
        }
        if (!entry->ifa_addr)
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (entry->ifa_addr->sa_family == AF_INET)
        {
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                it->addresses.push_back({AddressFamily::InterNetwork, text});
        }
        else if (entry->ifa_addr->sa_family == AF_INET6)
        {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text))
                it->addresses.push_back({AddressFamily::InterNetworkV6, text});
        }
    }
    ::freeifaddrs(list);
    return result;
}

NetworkInterface NetworkInterfaces::Describe(const std::string& name, unsigned flags,
                                             const std::filesystem::path& devices)
{
    NetworkInterface described;
    described.name = name;
    described.type = TypeOf(devices / name, flags);
    described.up = IsUp(devices / name, flags);
    return described;
}

bool NetworkInterfaces::OSSupportsIPv6()
{
    const int fd = ::socket(AF_INET6, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

}  // namespace Engine
