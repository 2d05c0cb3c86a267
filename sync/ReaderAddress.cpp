/*
 * Decides from the text of a server address whether the client may talk to it. CheckServerAddress
 * takes the address apart with SplitHttpUrl, turns down unusable ones, accepts https, and asks
 * IsLoopbackHost about what is left. That test tries the name, then bracketed IPv6, then dotted
 * IPv4. No state is kept between calls.
 */
#include "sync/ReaderAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <optional>

#include "platform/HttpCall.h"

namespace vantrel {

namespace {

// "a.b.c.d" with four decimal parts 0-255 and no leading zeros; nullopt for
// any other spelling (inet_pton alone takes leading zeros in some C
// libraries, and libcurl reads them as octal).
std::optional<uint32_t> PlainIpv4(std::string_view text) {
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        size_t dot = text.find('.');
        // The first three parts must be followed by a dot and the fourth must not: "127.1" fails
        // at its second part, "1.2.3.4.5" at its fourth.
        if ((part < 3) != (dot != std::string_view::npos)) {
            return std::nullopt;  // not exactly four parts
        }
        std::string_view digits = text.substr(0, dot);
        if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) {
            return std::nullopt;
        }
        uint32_t value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (value > 255) {
            return std::nullopt;
        }
        address = address << 8 | value;
        text = part < 3 ? text.substr(dot + 1) : std::string_view();
    }
    return address;
}

// inner comes without its brackets. The 16 bytes are compared, not the text, so 0:0:0:0:0:0:0:1
// counts as ::1 too; the copy gives inet_pton the terminating null it needs.
bool IsLoopbackIpv6(std::string_view inner) {
    std::string text(inner);
    in6_addr address{};
    if (inet_pton(AF_INET6, text.c_str(), &address) != 1) {
        return false;
    }
    if (std::memcmp(&address, &in6addr_loopback, sizeof address) == 0) {
        return true;
    }
    // ::ffff:127.x.y.z
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(address.s6_addr, kMapped, sizeof kMapped) == 0 && address.s6_addr[12] == 127;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost") {
        return true;
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        return IsLoopbackIpv6(host.substr(1, host.size() - 2));
    }
    std::optional<uint32_t> ipv4 = PlainIpv4(host);
    return ipv4 && (*ipv4 >> 24) == 127;
}

// check starts out as Refused, so a return that sets just the text is a refusal.
CAddressCheck CheckServerAddress(const std::string& apiBase) {
    CAddressCheck check;
    std::optional<CHttpUrlParts> parts = SplitHttpUrl(apiBase);
    if (!parts) {
        check.text = "the server address is not an http or https address";
        return check;
    }
    // This and the next test come before the scheme is looked at, so they hold for https as well.
    if (parts->hasUser) {
        check.text = "the server address must not hold a user name or password";
        return check;
    }
    if (parts->hasQuery || parts->hasFragment) {
        check.text = "the server address must not have a query or a fragment";
        return check;
    }
    if (parts->scheme == "https") {
        check.safety = AddressSafety::Encrypted;
        return check;
    }
    if (IsLoopbackHost(parts->host)) {
        check.safety = AddressSafety::PlainLoopback;
        check.text = "plain HTTP to " + parts->host +
                     ": allowed only because the server is on this machine; the password "
                     "and the tokens travel unencrypted";
        return check;
    }
    check.text = "plain HTTP to " + parts->host +
                 " is refused: the password and the tokens would travel unencrypted; use https";
    return check;
}

}  // namespace vantrel
