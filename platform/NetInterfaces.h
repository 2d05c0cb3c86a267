#pragma once
// The machine's network interfaces, as the data connection lists them.
#include <functional>
#include <string>
#include <vector>

namespace vantrel {

struct CNetInterface {
    std::string name;       // as the kernel names it ("eth0", "wlan0")
    bool up = false;        // administratively up
    bool running = false;   // up with a link (cable in, radio associated)
    bool loopback = false;  // the machine's own loopback
};

// Every interface of the machine, once each, in the kernel's index order
// (stable while the machine runs). Empty when they cannot be read.
std::vector<CNetInterface> ListNetInterfaces();

// Replaces where the list comes from (tests simulate interfaces going up and
// down); an empty function restores the machine's list.
void SetNetInterfaceSource(std::function<std::vector<CNetInterface>()> source);

}  // namespace vantrel
