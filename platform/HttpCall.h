#pragma once
// One HTTP exchange with a web service over libcurl: GET or POST with headers
// of the caller's own (an Authorization header, say), the whole answer kept in
// memory up to a bound. Made for small API answers; feeds go through HttpGet
// or CHttpPool, which stream their bodies.
//
// Redirects are never followed: a service that moves answers with its 3xx
// status and Location, so that a header carrying a credential never reaches
// an address the caller did not choose. The environment's proxy variables
// are ignored (a credential never passes through a proxy nobody set), HTTPS
// certificates and host names are always checked, and nothing is written to
// any log. Any thread may call; calls share no state.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HttpGet.h"

namespace vantrel {

struct CHttpCall {
    enum class Method { Get, Post };
    Method method = Method::Get;
    std::string url;  // http or https only; the caller decides which hosts may go unencrypted
    // Extra request header lines, "Name: value". They may carry secrets: they
    // are sent and never copied into the result or an error text.
    std::vector<std::string> headers;
    std::string body;              // sent with Post (also when empty)
    std::string contentType;       // of the body; empty: application/x-www-form-urlencoded
    std::string userAgent;         // empty: libcurl's default
    int connectTimeoutMs = 20000;  // name lookup and connection; 0: libcurl's default
    int stallTimeoutMs = 30000;    // nothing received for this long ends the call; 0: never
    // The most body bytes (after decoding) an answer may bring; more ends the
    // call as Failed with errorText saying so. 0: no limit.
    uint64_t maxBodyBytes = uint64_t{32} << 20;
    const std::atomic<bool>* stop = nullptr;  // true ends the call within about 0.1 s
};

struct CHttpCallResult {
    // Complete for any whole answer, whatever its status (an error page is
    // an answer); ErrorStatus is never given. Failed also for a bad or
    // non-HTTP address and for an answer larger than maxBodyBytes.
    HttpOutcome outcome = HttpOutcome::Failed;
    long status = 0;          // the answer's status; 0 without one
    std::string body;         // the (decoded) body; partial when not Complete
    std::string contentType;  // empty without one
    std::string location;     // the Location header of a 3xx answer, made absolute
    // One line for diagnostics when not Complete: libcurl's description, with
    // no header or body of the request in it.
    std::string errorText;
};

// Runs the call and blocks until it ends.
CHttpCallResult HttpCall(const CHttpCall& call);

// text with every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~)
// written as %XX: a value of a query or a form body, or a path segment.
std::string PercentEncode(std::string_view text);

// The parts of an absolute http or https address as libcurl reads it (so the
// host checked is the host that will be contacted). Host names come in lower
// case, IPv6 addresses in brackets ("[::1]"). nullopt for anything libcurl
// cannot read as such an address.
struct CHttpUrlParts {
    std::string scheme;  // "http" or "https"
    std::string host;
    std::string port;      // empty: the scheme's default
    bool hasUser = false;  // "user@" or "user:password@" before the host
    bool hasQuery = false;
    bool hasFragment = false;
};
std::optional<CHttpUrlParts> SplitHttpUrl(const std::string& url);

}  // namespace vantrel
