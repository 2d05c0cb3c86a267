#pragma once
// One HTTP GET over libcurl, the body handed out chunk by chunk as it arrives
// (never held whole). Any thread may call it; calls share no state.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace vantrel {

struct CHttpRequest {
    std::string url;            // UTF-8; only http and https are fetched, also after a redirect
    std::string proxy;          // "host:port" of an HTTP proxy; empty: direct, whatever the
                                // environment's proxy variables say
    std::string userAgent;      // empty: libcurl's default
    std::string interfaceName;  // network interface to leave through; empty: system routing
    // A status of 400 or above ends the transfer as HttpOutcome::ErrorStatus,
    // without reading the error page. Off: any answer is a complete transfer.
    bool failOnErrorStatus = true;
    int connectTimeoutMs = 0;  // name lookup and connection; 0: libcurl's default
    int stallTimeoutMs = 0;    // nothing received for this long ends the transfer; 0: never
    const std::atomic<bool>* stop = nullptr;  // true ends the transfer within about 0.1 s
};

enum class HttpOutcome {
    Complete,     // the whole body was received (and, with failOnErrorStatus, status < 400)
    ErrorStatus,  // the server answered 400 or above
    Failed,       // bad URL, no route, refused, broken off in the middle, bad encoding
    TimedOut,     // connection time-out or stalled transfer
    Stopped,      // the stop flag was raised
    WriteFailed,  // the sink refused a chunk
};

struct CHttpResult {
    HttpOutcome outcome = HttpOutcome::Failed;
    long status = 0;           // the last HTTP status seen (after redirects), 0 without one
    std::string errorText;     // libcurl's description of a failure, for diagnostics
    std::string contentType;   // the Content-Type of the last answer; empty without one
    std::string effectiveUrl;  // the address the body came from, after redirects
};

// Fetches request.url and calls sink with each chunk of the (decoded) body in
// order; sink returns false to end the transfer (WriteFailed). Blocks until
// the transfer ends.
CHttpResult HttpGet(const CHttpRequest& request,
                    const std::function<bool(const char* data, size_t size)>& sink);

}  // namespace vantrel
