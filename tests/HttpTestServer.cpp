#include "tests/HttpTestServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

#include "platform/Text.h"
#include "tests/TestUtil.h"

namespace vantrel::test {

namespace {

// A fixture path as an exact-match pattern (the server routes by regex).
std::string ExactPattern(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (std::strchr("\\^$.|?*+()[]{}", c)) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string Gzip(const std::string& body) {
    z_stream z{};
    // A window size of 15 is the largest zlib offers, and adding 16 makes it write a gzip header
    // and trailer instead of the zlib ones.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives an upper limit for the compressed size, so one call with Z_FINISH can
    // write the whole stream.
    std::string out(deflateBound(&z, body.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = static_cast<uInt>(body.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case and is cut to what was written. The result code is
    // looked at only after deflateEnd, so the stream is released before a throw.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

// inflatedSize zero bytes compressed with gzip, made piece by piece.
std::string GzipZeros(size_t inflatedSize) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // The same block of zeros is fed in again and again, so the full inflated size never has to
    // exist in memory. For 64 MiB that is 1024 rounds of 65536 bytes.
    const std::vector<char> zeros(65536, 0);
    std::vector<char> buffer(65536);
    std::string out;
    size_t left = inflatedSize;
    int rc = Z_OK;
    // The body runs at least once, so even a size of 0 reaches Z_FINISH and gives a complete,
    // empty gzip stream.
    do {
        size_t n = std::min(left, zeros.size());
        left -= n;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            // The count of remaining bytes is already reduced, so it is 0 during the last block
            // and the stream is finished with it.
            rc = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.data(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (left > 0);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

// Starts server on 127.0.0.1 at a free port, in thread; returns the port
// once it accepts connections.
int StartServer(httplib::Server& server, std::thread& thread) {
    // A client that goes away mid-answer must not kill the test process.
    signal(SIGPIPE, SIG_IGN);
    server.set_keep_alive_timeout(1);
    // Kept-alive connections serve any number of requests, so a client that
    // reuses them is seen doing so.
    server.set_keep_alive_max_count(1000);
    // The port is bound on the calling thread, so it is known, and a failure can be thrown, before
    // the listening thread exists.
    int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        throw std::runtime_error("cannot bind a test server on 127.0.0.1");
    }
    thread = std::thread([&server] { server.listen_after_bind(); });
    // Waits for at most 500 steps of 2 ms, about one second, until the server reports that it is
    // running.
    for (int i = 0; i < 500 && !server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return port;
}

// Waits up to duration in small steps, returning early when stopping.
void WaitUnless(const std::atomic<bool>& stopping, std::chrono::milliseconds duration) {
    // The steady clock keeps the wait unaffected by changes to the system time. With steps of 10
    // ms, a raised flag is noticed almost at once.
    auto end = std::chrono::steady_clock::now() + duration;
    while (!stopping && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

CHttpTestServer::CHttpTestServer()
    : server(std::make_unique<httplib::Server>()),
      stopping(std::make_shared<std::atomic<bool>>(false)) {
    port = StartServer(*server, thread);
}

CHttpTestServer::~CHttpTestServer() {
    *stopping = true;
    // The stop flag is already raised at this point, so handlers inside WaitUnless give up within
    // a step. Otherwise the join could last as long as the longest hold, such as 30 s.
    server->stop();
    if (thread.joinable()) {
        thread.join();
    }
}

std::string CHttpTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::u16string CHttpTestServer::Url16(const std::string& path) const {
    return Utf8ToUtf16(Url(path));
}

// Every handler calls this first, so a request counts as seen before its answer is delayed or
// sent. That is what lets WaitForRequest return while the answer is still being held.
void CHttpTestServer::Record(const std::string& path, const httplib::Request& request) {
    {
        std::lock_guard lock(seenMutex);
        // A connection keeps its client port for as long as it lives, so requests that reuse one
        // add nothing to this set.
        clientPorts.insert(request.remote_port);
        Seen& s = seen[path];
        ++s.count;
        // Only the headers of the latest request are kept; without clearing, a header sent earlier
        // would seem to have been sent again.
        s.headers.clear();
        for (const auto& [name, value] : request.headers) {
            std::string lower = name;
            // Names are stored in lower case because their spelling is up to the client.
            // LastHeader compares exactly, so it has to be asked in lower case.
            for (char& c : lower) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            s.headers[lower] = value;
        }
    }
    // The lock is released first, so a woken thread can take it straight away.
    seenChanged.notify_all();
}

bool CHttpTestServer::WaitForRequest(const std::string& path,
                                     std::chrono::milliseconds limit) const {
    std::unique_lock lock(seenMutex);
    // The condition is tested before waiting, so a request that has already come in returns true
    // at once. False means that the time limit passed without one.
    return seenChanged.wait_for(lock, limit, [&] {
        auto it = seen.find(path);
        return it != seen.end() && it->second.count > 0;
    });
}

int CHttpTestServer::ConnectionCount() const {
    std::lock_guard lock(seenMutex);
    return static_cast<int>(clientPorts.size());
}

int CHttpTestServer::MaxInFlight() const {
    std::lock_guard lock(seenMutex);
    return maxInFlight;
}

int CHttpTestServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(seenMutex);
    // A lookup with find leaves no entry behind for a path that was only asked about.
    auto it = seen.find(path);
    return it == seen.end() ? 0 : it->second.count;
}

std::string CHttpTestServer::LastHeader(const std::string& path, const std::string& name) const {
    std::lock_guard lock(seenMutex);
    auto it = seen.find(path);
    // A path never requested and a header never sent both give an empty string; RequestCount tells
    // the two apart.
    if (it == seen.end()) {
        return {};
    }
    auto h = it->second.headers.find(name);
    return h == it->second.headers.end() ? std::string() : h->second;
}

void CHttpTestServer::Serve(const std::string& path, const std::string& body,
                            const std::string& contentType, int status) {
    // The handler outlives this call, so it copies the path, body and type. It also keeps a
    // pointer to the fixture for Record, which is why the fixture has to stay where it is.
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        res.status = status;
        res.set_content(body, contentType.c_str());
    });
}

void CHttpTestServer::ServeLive(const std::string& path, std::function<CAnswer()> answer,
                                const std::string& contentType) {
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        // The function is called on a server thread for each request, so the answer can change
        // from one request to the next, and whatever it reads must allow for that thread.
        CAnswer now = answer();
        res.status = now.status;
        for (const auto& [name, value] : now.headers) {
            res.set_header(name, value);
        }
        res.set_content(now.body, contentType.c_str());
    });
}

void CHttpTestServer::ServeFile(const std::string& path, const std::filesystem::path& file,
                                const std::string& contentType) {
    // The file is read once, here; later changes to it do not show in the answer.
    Serve(path, ReadFileBytes(file), contentType);
}

void CHttpTestServer::ServeGzip(const std::string& path, const std::string& body,
                                const std::string& contentType) {
    // The body is compressed once at registration, and each request is answered from that copy.
    std::string packed = Gzip(body);
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        res.set_header("Content-Encoding", "gzip");
        res.set_content(packed, contentType.c_str());
    });
}

void CHttpTestServer::Redirect(const std::string& path, const std::string& location, int status) {
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        res.status = status;
        res.set_header("Location", location);
    });
}

void CHttpTestServer::ServeSlow(const std::string& path, const std::string& body, size_t chunkSize,
                                std::chrono::milliseconds pause) {
    auto stop = stopping;
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [=](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The provider is called again with a growing offset until
                                     // the announced size is reached. The first piece goes out
                                     // without a pause; a body of 10 bytes in chunks of 4 is sent
                                     // as 4, 4 and 2.
                                     if (offset > 0) {
                                         WaitUnless(*stop, pause);
                                     }
                                     if (*stop) {
                                         return false;
                                     }
                                     size_t n = std::min(chunkSize, body.size() - offset);
                                     return sink.write(body.data() + offset, n);
                                 });
    });
}

void CHttpTestServer::ServeGenerated(const std::string& path, size_t size) {
    auto stop = stopping;
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        res.set_content_provider(size, "application/octet-stream",
                                 [=](size_t offset, size_t, httplib::DataSink& sink) {
                                     char chunk[16384];
                                     size_t n = std::min(sizeof chunk, size - offset);
                                     for (size_t i = 0; i < n; ++i) {
                                         // The letter depends on the position in the whole body,
                                         // not in the chunk, so the content is the same however it
                                         // is divided. Offset 25 gives z and offset 26 starts
                                         // again with a.
                                         chunk[i] = static_cast<char>('a' + (offset + i) % 26);
                                     }
                                     return !*stop && sink.write(chunk, n);
                                 });
    });
}

void CHttpTestServer::ServeBroken(const std::string& path, const std::string& body,
                                  size_t missing) {
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        // The announced length includes bytes that are never sent. Once the real body is out, the
        // provider returns false and the client is left with an incomplete answer.
        res.set_content_provider(body.size() + missing, "application/rss+xml",
                                 [=](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset >= body.size()) {
                                         return false;  // drop the connection
                                     }
                                     return sink.write(body.data() + offset, body.size() - offset);
                                 });
    });
}

void CHttpTestServer::ServeHold(const std::string& path, const std::string& firstPart,
                                std::chrono::milliseconds hold) {
    auto stop = stopping;
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        // One byte more than the first part is announced, so the client has reason to keep waiting
        // after it has received everything there is. When the hold ends, the connection is dropped
        // without that byte.
        res.set_content_provider(firstPart.size() + 1, "application/rss+xml",
                                 [=](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset < firstPart.size()) {
                                         return sink.write(firstPart.data() + offset,
                                                           firstPart.size() - offset);
                                     }
                                     WaitUnless(*stop, hold);
                                     return false;
                                 });
    });
}

void CHttpTestServer::ServeDelayed(const std::string& path, const std::string& body,
                                   std::chrono::milliseconds delay) {
    auto stop = stopping;
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        {
            // The lock covers only the counter. Held during the delay, it would make the handlers
            // run one after another and the maximum could not rise above 1.
            std::lock_guard lock(seenMutex);
            maxInFlight = std::max(maxInFlight, ++inFlight);
        }
        WaitUnless(*stop, delay);
        {
            std::lock_guard lock(seenMutex);
            // The count goes down before the answer is sent, so a request the client makes in
            // response to it cannot be counted as overlapping this one.
            --inFlight;
        }
        res.set_content(body, "application/rss+xml");
    });
}

void CHttpTestServer::ServeConditional(const std::string& path, const std::string& body,
                                       const std::string& etag, const std::string& lastModified) {
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        // Both validators are set before the decision, so a 304 carries them as well as a full
        // answer.
        res.set_header("ETag", etag);
        res.set_header("Last-Modified", lastModified);
        // When an ETag was sent, it alone decides and the date is ignored. A missing date reads as
        // an empty string, which differs from a real stamp and so leads to the full body.
        const bool current = req.has_header("If-None-Match")
                                 ? req.get_header_value("If-None-Match") == etag
                                 : req.get_header_value("If-Modified-Since") == lastModified;
        if (current) {
            res.status = 304;
            return;
        }
        res.set_content(body, "application/rss+xml");
    });
}

void CHttpTestServer::ServeWithHeaders(const std::string& path, int status, const std::string& body,
                                       const std::map<std::string, std::string>& headers) {
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        res.status = status;
        for (const auto& [name, value] : headers) {
            res.set_header(name, value);
        }
        res.set_content(body, "text/html");
    });
}

void CHttpTestServer::ServeGzipBomb(const std::string& path, size_t inflatedSize) {
    // Compression happens once, outside the handler, so a request costs only the sending of the
    // small packed form.
    const std::string packed = GzipZeros(inflatedSize);
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        res.set_header("Content-Encoding", "gzip");
        res.set_content(packed, "application/rss+xml");
    });
}

void CHttpTestServer::ServeTrickle(const std::string& path, std::chrono::milliseconds pause) {
    auto stop = stopping;
    server->Get(ExactPattern(path), [=, this](const httplib::Request& req, httplib::Response& res) {
        Record(path, req);
        // Chunked encoding announces no length, and the provider never marks the end. The answer
        // goes on byte by byte until the fixture stops or a write fails because the client has
        // gone.
        res.set_chunked_content_provider("application/rss+xml",
                                         [=](size_t, httplib::DataSink& sink) {
                                             WaitUnless(*stop, pause);
                                             return !*stop && sink.write("<", 1);
                                         });
    });
}

// The socket listens but nothing ever accepts from it. The system completes the connection on its
// own, up to the backlog, so a client connects and sends its request but never gets an answer.
CSilentServer::CSilentServer() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The address was zeroed, so port 0 is asked for and the system picks a free one. It is known
    // only after bind, which is why getsockname comes last.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("cannot open a silent server on 127.0.0.1");
    }
    port = ntohs(addr.sin_port);
}

CSilentServer::~CSilentServer() {
    if (fd >= 0) {
        close(fd);
    }
}

std::string CSilentServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

CHttpTestProxy::CHttpTestProxy() : server(std::make_unique<httplib::Server>()) {
    // The pattern matches every GET target, including the full addresses a client sends to a
    // proxy.
    server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(targetsMutex);
            // The target is recorded before it is checked, so requests that are turned away appear
            // in the list too.
            targets.push_back(req.target);
        }
        const std::string prefix = "http://127.0.0.1:";
        if (req.target.rfind(prefix, 0) != 0) {
            res.status = 502;  // a test proxy never leaves the machine
            return;
        }
        size_t slash = req.target.find('/', prefix.size());
        int originPort = std::stoi(req.target.substr(prefix.size(), slash - prefix.size()));
        std::string rest = slash == std::string::npos ? "/" : req.target.substr(slash);
        httplib::Client origin("127.0.0.1", originPort);
        // Of the client's headers only the User-Agent is passed on; conditional headers, for
        // example, do not reach the origin.
        httplib::Headers headers{{"User-Agent", req.get_header_value("User-Agent")}};
        auto answer = origin.Get(rest.c_str(), headers);
        if (!answer) {
            res.status = 502;
            return;
        }
        res.status = answer->status;
        // A redirect is handed back instead of being followed here, so the client's next hop comes
        // through the proxy again and is recorded as a target of its own.
        if (answer->has_header("Location")) {
            res.set_header("Location", answer->get_header_value("Location"));
        }
        res.set_content(answer->body, answer->get_header_value("Content-Type").c_str());
    });
    port = StartServer(*server, thread);
}

CHttpTestProxy::~CHttpTestProxy() {
    server->stop();
    if (thread.joinable()) {
        thread.join();
    }
}

std::string CHttpTestProxy::Address() const {
    return "127.0.0.1:" + std::to_string(port);
}

std::u16string CHttpTestProxy::Address16() const {
    return Utf8ToUtf16(Address());
}

std::vector<std::string> CHttpTestProxy::Targets() const {
    // Returns a copy made under the lock, since handlers may add to the list while the caller
    // reads it.
    std::lock_guard lock(targetsMutex);
    return targets;
}

// Binding to port 0 makes the system choose a free port, and closing the socket gives it up again.
// The socket never listened, so a connection to that port finds nobody there.
int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace vantrel::test
