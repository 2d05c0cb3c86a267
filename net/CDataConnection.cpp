#include "net/CDataConnection.h"

#include <mutex>
#include <optional>
#include <vector>

#include "platform/NetInterfaces.h"
#include "platform/Text.h"

namespace vantrel {

namespace {

// The connections held, oldest first, shared by every connection object:
// the downloads take the route of the newest one.
struct HeldConnection {
    uint64_t token;
    std::string interfaceName;
};
std::mutex routeMutex;
std::vector<HeldConnection> held;
uint64_t nextToken = 1;

void DropHeld(uint64_t token) {
    std::erase_if(held, [token](const HeldConnection& c) { return c.token == token; });
}

// The interfaces behind destinations 1, 2, ...
std::vector<CNetInterface> DestinationInterfaces() {
    std::vector<CNetInterface> result;
    for (auto& item : ListNetInterfaces()) {
        if (item.up && !item.loopback) {
            result.push_back(std::move(item));
        }
    }
    return result;
}

// The interface of destination index, or nothing past the end of the list.
// Destination 0 gives an interface with an empty name (automatic).
std::optional<CNetInterface> ReadDestination(int32_t index) {
    if (index == 0) {
        CNetInterface automatic;
        automatic.up = automatic.running = true;
        return automatic;
    }
    if (index < 0) {
        return std::nullopt;
    }
    auto list = DestinationInterfaces();
    if (static_cast<size_t>(index) > list.size()) {
        return std::nullopt;
    }
    return list[static_cast<size_t>(index) - 1];
}

}  // namespace

CDataConnection::CDataConnection() = default;

CDataConnection::~CDataConnection() {
    Release();
}

bool CDataConnection::DescribeDestination(int32_t index) {
    auto destination = ReadDestination(index);
    if (!destination) {
        return false;
    }
    description =
        index == 0 ? std::u16string(kAutomaticDestination) : Utf8ToUtf16(destination->name);
    return true;
}

int32_t CDataConnection::Connect() {
    auto destination = ReadDestination(destinationIndex);
    if (!destination) {
        return kConnectNoDestination;
    }
    if (!destination->running) {
        return kConnectFailed;  // up, but the link is gone
    }
    std::lock_guard lock(routeMutex);
    if (connected) {
        DropHeld(routeToken);  // the new connection replaces the one held
    }
    routeToken = nextToken++;
    held.push_back({routeToken, destination->name});
    connected = true;
    return kConnectOk;
}

void CDataConnection::Release() {
    if (!connected) {
        return;
    }
    std::lock_guard lock(routeMutex);
    DropHeld(routeToken);
    connected = false;
}

std::string ConnectedInterface() {
    std::lock_guard lock(routeMutex);
    return held.empty() ? std::string() : held.back().interfaceName;
}

}  // namespace vantrel
