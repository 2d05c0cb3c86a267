#pragma once
// Which sync server addresses the client talks to. A password and the
// tokens it buys cross the network with every call, so they travel only
// encrypted (HTTPS, certificate checked), with one exception: plain HTTP to
// this machine's own loopback address, where nothing leaves the machine (a
// server run beside the reader, the tests' server). That exception is
// allowed with a warning the caller can show; any other plain-HTTP address
// is refused before a single request is made.
#include <string>
#include <string_view>

namespace vantrel {

enum class AddressSafety {
    Encrypted,      // https
    PlainLoopback,  // http to 127.0.0.0/8, ::1 or localhost: allowed, with a warning
    Refused,        // anything else: no request is made
};

struct CAddressCheck {
    AddressSafety safety = AddressSafety::Refused;
    // Empty for Encrypted; the warning for PlainLoopback; why for Refused.
    // Never holds the address's user or password part.
    std::string text;
};

// Checks the base address of the API (such as
// "https://host/api/greader.php"). Refused besides plain HTTP elsewhere:
// an address libcurl cannot read, a scheme other than http and https, a
// user or password in the address, a query or a fragment.
CAddressCheck CheckServerAddress(const std::string& apiBase);

// host (as SplitHttpUrl gives it: lower case, IPv6 in brackets) is a
// loopback address: "localhost", a dotted IPv4 address of four decimal parts
// without leading zeros in 127.0.0.0/8, "[::1]", or an IPv4-mapped IPv6 form
// of 127.0.0.0/8. Any other spelling ("localhost.", octal or hexadecimal
// parts, fewer parts) is not loopback here. libcurl itself writes the
// numeric spellings it accepts ("127.1", "0x7f.0.0.1", "2130706433") as a
// dotted quad, so those pass as the address libcurl will connect to; a
// libcurl that left them as written would see them refused, never taken for
// another host. 0.0.0.0 is not loopback, though Linux connects it to this
// machine.
bool IsLoopbackHost(std::string_view host);

}  // namespace vantrel
