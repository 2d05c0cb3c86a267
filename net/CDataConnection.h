#pragma once
// The data connection: the destination networks a user can choose from and
// the connection to the chosen one, made before any network work.
//
// Destinations, by index: 0 is "automatic" (the system's own routing; it
// connects at once); 1, 2, ... are the machine's network interfaces that are
// administratively up, loopback left out (it reaches no feed), in the
// kernel's index order. Connecting to an interface checks that it has a link
// and makes every download leave through it until the connection is released.
// Only the user-interface thread calls these operations.
#include <cstdint>
#include <string>

namespace vantrel {

// Result codes of Connect: negative means failure.
inline constexpr int32_t kConnectOk = 0;
inline constexpr int32_t kConnectNoDestination = static_cast<int32_t>(0x80070057);
inline constexpr int32_t kConnectFailed = static_cast<int32_t>(0x80004005);

// Description of destination 0.
inline constexpr char16_t kAutomaticDestination[] = u"自动";

class CDataConnection {
public:
    CDataConnection();
    virtual ~CDataConnection();  // releases a held connection
    CDataConnection(const CDataConnection&) = delete;
    CDataConnection& operator=(const CDataConnection&) = delete;

    void SetDestination(int32_t index) { destinationIndex = index; }
    // Stores the description of destination index and returns true; false
    // (description unchanged) past the end of the list. Enumerate with
    // 0, 1, 2 ... until the first false.
    bool DescribeDestination(int32_t index);
    // Connects to the destination index: kConnectOk (>= 0) when the network
    // can be used; kConnectNoDestination when the index names no destination
    // (now); kConnectFailed when the interface has no link. A held connection
    // is replaced by the new one; a failure keeps it.
    int32_t Connect();
    // Lets a held connection go; the downloads take the route of the newest
    // connection still held (by any object), else the system's routing.
    // Nothing happens when none is held.
    void Release();

    std::u16string description;
    int32_t destinationIndex = 0;

private:
    bool connected = false;
    uint64_t routeToken = 0;  // identifies this object's connection in the route
};

// The network interface the downloads leave through: that of the newest
// connection still held, empty for the system's routing. Any thread may ask.
std::string ConnectedInterface();

}  // namespace vantrel
