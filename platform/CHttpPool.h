#pragma once
// Many HTTP GETs at once over one libcurl multi handle, politely: at most
// maxTransfers at a time and at most maxPerHost to one server, connections
// kept open and reused between requests to the same server (HTTP/2
// multiplexing where the server offers it over TLS), compressed answers
// accepted. Each body goes out chunk by chunk, to a sink or to a target file
// that is replaced only when the body is whole; a body is never held whole
// here. Each request ends with one call of its completion callback, which
// reports the outcome, the caching headers (ETag, Last-Modified), the
// redirects followed and a Retry-After, so the caller can store what it needs
// for the next update.
//
// Threads: Add may be called from any thread at any time, also from a
// callback. Run is called by one thread at a time (the pool's driving
// thread); everything else happens on that thread inside Run: the network
// work, every sink call and every completion callback. Callbacks run one at a
// time, in the order the requests end. The destructor must not run while Run
// does.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HttpAnswer.h"

namespace vantrel {

struct CHttpPoolOptions {
    int maxTransfers = 6;  // requests in progress at once; at least 1
    // Requests in progress at once to one server (host name and port); at
    // least 1. Counted per request, so HTTP/2 streams count one each.
    int maxPerHost = 2;
    std::string proxy;             // "host:port" of an HTTP proxy; empty: direct, whatever the
                                   // environment's proxy variables say
    std::string interfaceName;     // network interface to leave through; empty: system routing
    int connectTimeoutMs = 20000;  // name lookup and connection, per hop; 0: libcurl's default
    int stallTimeoutMs = 30000;    // nothing received for this long ends a request; 0: never
    // The whole request, redirects included, from its start (not from when
    // it was queued); 0: no limit.
    int totalTimeoutMs = 120000;
    // The most body bytes (after decoding) a request may bring; one more ends
    // it as TooLarge, so a small compressed answer that inflates without end
    // costs no more than this. 0: no limit.
    uint64_t maxBodyBytes = uint64_t{32} << 20;
    // Raised by whoever may stop the work: Run then ends every request in
    // progress within about 0.1 s and every queued one at once, each as
    // Stopped, and returns. The flag must outlive the pool.
    const std::atomic<bool>* stop = nullptr;
};

enum class FetchOutcome {
    Complete,     // a 2xx answer, its whole body delivered (and the target file in place)
    NotModified,  // 304: the stored copy is current (nothing delivered, the target untouched)
    HttpError,    // any other final status (4xx, 5xx, an unfollowed 3xx); see status
    Failed,       // bad or non-HTTP address, no route, refused, broken off, bad encoding,
                  // a redirect without Location, to a non-HTTP address, or more than 10
    TimedOut,     // connection time-out, stalled, or past totalTimeoutMs
    TooLarge,     // the decoded body passed maxBodyBytes
    Stopped,      // the stop flag was raised
    WriteFailed,  // the sink refused a chunk, or the target file could not be written
};

struct CFetchResult {
    FetchOutcome outcome = FetchOutcome::Failed;
    long status = 0;        // the status of the last answer seen; 0 without one
    std::string errorText;  // one line for diagnostics when not Complete/NotModified
    // Headers of the final answer (after redirects); empty when it had none.
    std::string etag;
    std::string lastModified;
    std::string contentType;
    std::string effectiveUrl;  // the address of the final answer (without one: last asked)
    // Every redirect followed, in order, at most 10.
    std::vector<CRedirectHop> redirects;
    // PermanentAddress(request url, redirects): where the resource has moved
    // for good; empty when it has not.
    std::string permanentUrl;
    // For 429 and 503: when the server asked to be tried again
    // (ParseRetryAfter, capped at kMaxRetryAfter); nullopt without a usable
    // Retry-After and for other statuses.
    std::optional<std::chrono::system_clock::time_point> retryAfter;
    uint64_t bodyBytes = 0;  // decoded bytes delivered to the sink or the file
};

struct CFetchRequest {
    std::string url;  // UTF-8, http or https
    // Conditional headers from the stored copy, sent on every hop of a
    // redirect chain (the stored copy came from its end); each empty one is
    // not sent, nor is a value holding a line break or a NUL.
    std::string ifNoneMatch;      // the stored ETag, sent as If-None-Match
    std::string ifModifiedSince;  // the stored Last-Modified, sent as If-Modified-Since
    std::string userAgent;        // empty: libcurl's default
    std::string accept;           // the Accept header; empty: "*/*"
    // Where the body of a 2xx answer goes; never the body of another status.
    // Either a sink, called on the driving thread with each decoded chunk in
    // order (false ends the request as WriteFailed; it must not throw, since
    // libcurl calls it), or, when sink is empty, targetFile (UTF-8): written
    // through a temporary file beside it and renamed onto it only when the
    // request is Complete, so on any other outcome it keeps its old contents
    // and no temporary file stays. A temporary file that cannot be made ends
    // the request as WriteFailed before anything is sent. With neither, the
    // body is read and dropped.
    std::function<bool(const char* data, size_t size)> sink;
    std::string targetFile;
    bool durable = true;  // flush targetFile to the disk before the rename
    // Called once, on the driving thread, when the request's transfer starts
    // (its turn came within the limits), before any byte of it is sent; not
    // for the later hops of a redirect, nor for a request that ends before
    // it starts. Must not call Run.
    std::function<void()> started;
    // Called once, on the driving thread, when the request ends, whatever
    // the outcome. May call Add. Must not call Run.
    std::function<void(const CFetchResult& result)> done;
};

class CHttpPool {
public:
    explicit CHttpPool(const CHttpPoolOptions& options = {});
    // Requests still queued or in progress (Run not called, or left by an
    // exception) are dropped without their callbacks; their temporary files
    // are removed.
    ~CHttpPool();
    CHttpPool(const CHttpPool&) = delete;
    CHttpPool& operator=(const CHttpPool&) = delete;

    // Queues a request; it starts in a later step of Run, in the order added
    // as far as the limits allow. Safe from any thread while the pool
    // exists: a Run in progress takes it up at once (it wakes the wait for
    // the network). Added after the stop flag was raised, it ends as Stopped
    // in the next Run.
    void Add(CFetchRequest request);

    // Drives the requests until every one added, also those added meanwhile,
    // has ended and its callback has returned, or until the stop flag is
    // raised (see CHttpPoolOptions::stop). A request to a dead server holds
    // only its own slot: the others go on and complete meanwhile. An
    // exception from a callback leaves Run at once; the pool stays usable and
    // a later Run goes on with the rest.
    void Run();

    // Requests added and not yet ended (queued or in progress). Safe from any
    // thread.
    size_t Pending() const;

private:
    class CEngine;  // the libcurl handles, the queue and the requests in progress
    std::unique_ptr<CEngine> engine;
};

}  // namespace vantrel
