/*
 * Lists the network interfaces from getifaddrs, or from a replacement function when one is set.
 * ListNetInterfaces chooses between the two at each call.
 */
#include "platform/NetInterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <mutex>

namespace vantrel {

namespace {

// Guards customSource, which one thread may replace while another lists.
std::mutex sourceMutex;
std::function<std::vector<CNetInterface>()> customSource;

std::vector<CNetInterface> MachineInterfaces() {
    std::vector<CNetInterface> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return result;
    }
    // getifaddrs gives one entry per address (and one per link); the flags
    // are those of the interface, so the first entry of a name is enough.
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name) {
            continue;
        }
        std::string name = entry->ifa_name;
        auto same = [&](const CNetInterface& i) { return i.name == name; };
        // An interface with an IPv4 and an IPv6 address appears at least twice in the list; later
        // entries of a name are dropped here.
        if (std::any_of(result.begin(), result.end(), same)) {
            continue;
        }
        CNetInterface item;
        item.name = name;
        item.up = (entry->ifa_flags & IFF_UP) != 0;
        item.running = (entry->ifa_flags & IFF_RUNNING) != 0;
        item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        result.push_back(std::move(item));
    }
    freeifaddrs(list);
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return if_nametoindex(a.name.c_str()) < if_nametoindex(b.name.c_str());
    });
    return result;
}

}  // namespace

std::vector<CNetInterface> ListNetInterfaces() {
    // The function is copied under the lock and called after its release, so a source may itself
    // call SetNetInterfaceSource without a deadlock. A source just replaced may therefore still be
    // running.
    std::function<std::vector<CNetInterface>()> source;
    {
        std::lock_guard lock(sourceMutex);
        source = customSource;
    }
    return source ? source() : MachineInterfaces();
}

void SetNetInterfaceSource(std::function<std::vector<CNetInterface>()> source) {
    std::lock_guard lock(sourceMutex);
    customSource = std::move(source);
}

}  // namespace vantrel
