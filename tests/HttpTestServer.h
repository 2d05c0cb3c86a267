#pragma once
// Servers that tests start on 127.0.0.1 (a free port each) in place of the
// web: fixtures, redirects, compressed bodies, error statuses, slow, held or
// broken transfers; a server that accepts and never answers; and a plain
// HTTP proxy in place of the carrier's gateway. Nothing here reaches beyond
// this machine. Each server stops with its object, ending any answer still
// in progress.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace vantrel::test {

class CHttpTestServer {
public:
    CHttpTestServer();  // listening when constructed
    ~CHttpTestServer();
    CHttpTestServer(const CHttpTestServer&) = delete;
    CHttpTestServer& operator=(const CHttpTestServer&) = delete;

    int Port() const { return port; }
    // "http://127.0.0.1:<port>" + path (path starts with '/').
    std::string Url(const std::string& path) const;
    std::u16string Url16(const std::string& path) const;

    // The answers, by path (GET only); the first answer set for a path holds.
    void Serve(const std::string& path, const std::string& body,
               const std::string& contentType = "application/rss+xml", int status = 200);
    void ServeFile(const std::string& path, const std::filesystem::path& file,
                   const std::string& contentType = "application/rss+xml");
    // body compressed with gzip, sent with "Content-Encoding: gzip".
    void ServeGzip(const std::string& path, const std::string& body,
                   const std::string& contentType = "application/rss+xml");
    void Redirect(const std::string& path, const std::string& location, int status = 302);
    // Sends body in pieces of chunkSize with a pause between them.
    void ServeSlow(const std::string& path, const std::string& body, size_t chunkSize,
                   std::chrono::milliseconds pause);
    // Streams size bytes of a repeating pattern, made as they are sent (for
    // large bodies: the server holds none of it).
    void ServeGenerated(const std::string& path, size_t size);
    // Announces body.size() + missing bytes, sends body, then drops the connection.
    void ServeBroken(const std::string& path, const std::string& body, size_t missing);
    // Sends the headers and firstPart, then holds the connection open sending
    // nothing for up to hold (or until the server stops).
    void ServeHold(const std::string& path, const std::string& firstPart,
                   std::chrono::milliseconds hold);
    // Answers body after a pause of delay; while it waits, the request counts
    // as in flight (MaxInFlight).
    void ServeDelayed(const std::string& path, const std::string& body,
                      std::chrono::milliseconds delay);
    // Answers body with the validators etag and lastModified, or 304 without
    // a body when the request's If-None-Match names etag (or, without
    // If-None-Match, its If-Modified-Since is lastModified).
    void ServeConditional(const std::string& path, const std::string& body, const std::string& etag,
                          const std::string& lastModified);
    // What a live answer says; asked afresh for each request.
    struct CAnswer {
        int status = 200;
        std::string body;
        std::map<std::string, std::string> headers;
    };
    // Answers what answer gives when the request comes: a feed that changes
    // between fetches, or turns into a redirect. answer runs on the server's
    // thread.
    void ServeLive(const std::string& path, std::function<CAnswer()> answer,
                   const std::string& contentType = "application/rss+xml");
    // Answers status and body with extra headers (Retry-After, ...).
    void ServeWithHeaders(const std::string& path, int status, const std::string& body,
                          const std::map<std::string, std::string>& headers);
    // A gzip-encoded body of inflatedSize zero bytes, compressed as the
    // server starts serving it without ever holding it inflated (about a
    // thousandth of the size on the wire).
    void ServeGzipBomb(const std::string& path, size_t inflatedSize);
    // Sends one byte every pause, without end, until the client goes away or
    // the server stops.
    void ServeTrickle(const std::string& path, std::chrono::milliseconds pause);

    // Requests received for path so far, and a header of the last one.
    int RequestCount(const std::string& path) const;
    std::string LastHeader(const std::string& path, const std::string& name) const;
    // Waits until a request for path has arrived (true at once when one
    // already has), at most limit; false when none came in time. Counted as
    // the request arrives, before any answer is sent: a client that has been
    // seen here is inside its transfer.
    bool WaitForRequest(const std::string& path,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Client connections seen so far (told apart by their source port): a
    // client that reuses its connections makes fewer than its requests.
    int ConnectionCount() const;
    // The most ServeDelayed requests being answered at once so far.
    int MaxInFlight() const;

private:
    struct Seen {
        int count = 0;
        std::map<std::string, std::string> headers;  // lower-case names
    };
    void Record(const std::string& path, const httplib::Request& request);

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::shared_ptr<std::atomic<bool>> stopping;
    mutable std::mutex seenMutex;
    mutable std::condition_variable seenChanged;
    std::map<std::string, Seen> seen;
    std::set<int> clientPorts;
    int inFlight = 0;
    int maxInFlight = 0;
};

// A socket on 127.0.0.1 that lets clients connect (the kernel completes the
// connection) but never reads or answers.
class CSilentServer {
public:
    CSilentServer();
    ~CSilentServer();
    CSilentServer(const CSilentServer&) = delete;
    CSilentServer& operator=(const CSilentServer&) = delete;
    std::string Url(const std::string& path) const;

private:
    int fd = -1;
    int port = 0;
};

// A plain HTTP proxy on 127.0.0.1: it takes requests in the absolute form
// ("GET http://host:port/path"), forwards them to the origin on 127.0.0.1
// only (anything else gets 502) and records the targets it was asked for.
class CHttpTestProxy {
public:
    CHttpTestProxy();
    ~CHttpTestProxy();
    CHttpTestProxy(const CHttpTestProxy&) = delete;
    CHttpTestProxy& operator=(const CHttpTestProxy&) = delete;

    std::string Address() const;  // "127.0.0.1:<port>"
    std::u16string Address16() const;
    std::vector<std::string> Targets() const;

private:
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex targetsMutex;
    std::vector<std::string> targets;
};

// A local port that nothing listens on: connecting is refused at once.
int ClosedPort();

}  // namespace vantrel::test
