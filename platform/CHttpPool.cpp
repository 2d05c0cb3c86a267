#include "platform/CHttpPool.h"

#include "platform/CurlShared.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <utility>

#include "platform/CReplacingFile.h"
#include "platform/Text.h"
#include "platform/Url.h"

namespace vantrel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxRedirects = 10;
// The body of an answer that is not delivered (a redirect, an error page) is
// read and dropped up to this size, so its connection can serve the next
// request; a longer one is cut off, closing the connection.
constexpr uint64_t kMaxDroppedBody = 64 * 1024;

struct ShareDeleter {
    void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};

// A header value from a stored copy goes out only when it cannot break the
// request apart.
bool IsSafeHeaderValue(const std::string& value) {
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

void AppendHeader(std::unique_ptr<curl_slist, CurlSlistDeleter>& list, const char* name,
                  const std::string& value) {
    if (value.empty() || !IsSafeHeaderValue(value)) {
        return;
    }
    const std::string line = std::string(name) + ": " + value;
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

// The server a request goes to, for the per-server limit: host name and port
// as libcurl reads the address. Empty when the address cannot be fetched
// (not absolute, not http or https, malformed).
std::string ServerKey(const std::string& url) {
    std::unique_ptr<CURLU, CurlUrlDeleter> parts(curl_url());
    if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    std::string key;
    if (curl_url_get(parts.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parts.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parts.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK &&
        (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0)) {
        key = std::string(host) + ":" + port;
        for (char& c : key) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    return key;
}

// The first value of header name in the last answer on easy; empty without.
std::string HeaderValue(CURL* easy, const char* name) {
    curl_header* header = nullptr;
    if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) == CURLHE_OK && header &&
        header->value) {
        return header->value;
    }
    return {};
}

// Why the callbacks of a hop cut it off.
enum class Cut { None, TooLarge, Refused, DroppedBody };

// One request from Add to its callback, across its redirects (hops).
struct CJob {
    CFetchRequest request;
    CFetchResult result;
    std::string url;        // the address of the current hop
    std::string serverKey;  // its server; empty: the address cannot be fetched
    std::unique_ptr<CURL, CurlEasyDeleter> easy;
    std::unique_ptr<curl_slist, CurlSlistDeleter> headers;
    std::unique_ptr<CReplacingFile> file;
    uint64_t maxBodyBytes = 0;
    Clock::time_point deadline = Clock::time_point::max();
    Clock::time_point lastActivity;
    // Of the current hop:
    bool statusSeen = false;  // the first body bytes came and the status was read
    bool deliver = false;     // the body is the caller's (a 2xx answer)
    uint64_t dropped = 0;
    Cut cut = Cut::None;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

bool DeclaredTooLarge(CJob& job) {
    if (job.maxBodyBytes == 0 || !HeaderValue(job.easy.get(), "Content-Encoding").empty()) {
        return false;  // an encoded length says nothing of the decoded size
    }
    curl_off_t length = -1;
    curl_easy_getinfo(job.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length > 0 && static_cast<uint64_t>(length) > job.maxBodyBytes;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& job = *static_cast<CJob*>(user);
    const size_t bytes = size * count;
    job.lastActivity = Clock::now();
    if (!job.statusSeen) {
        job.statusSeen = true;
        long status = 0;
        curl_easy_getinfo(job.easy.get(), CURLINFO_RESPONSE_CODE, &status);
        job.deliver = status >= 200 && status < 300;
        if (job.deliver && DeclaredTooLarge(job)) {
            job.cut = Cut::TooLarge;
            return 0;  // less than given: libcurl ends the hop with a write error
        }
    }
    if (bytes == 0) {
        return 0;
    }
    if (!job.deliver) {
        job.dropped += bytes;
        if (job.dropped > kMaxDroppedBody) {
            job.cut = Cut::DroppedBody;
            return 0;
        }
        return bytes;
    }
    if (job.maxBodyBytes > 0 && job.result.bodyBytes + bytes > job.maxBodyBytes) {
        job.cut = Cut::TooLarge;
        return 0;
    }
    bool taken = true;
    if (job.request.sink) {
        taken = job.request.sink(data, bytes);
    } else if (job.file) {
        taken = job.file->Write(data, bytes);
    }
    if (!taken) {
        job.cut = Cut::Refused;
        return 0;
    }
    job.result.bodyBytes += bytes;
    return bytes;
}

size_t OnHeader(char*, size_t size, size_t count, void* user) {
    static_cast<CJob*>(user)->lastActivity = Clock::now();
    return size * count;
}

}  // namespace

class CHttpPool::CEngine {
public:
    explicit CEngine(const CHttpPoolOptions& options);
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    void Add(CFetchRequest request);
    void Run();
    size_t Pending() const;

private:
    bool StopRequested() const { return options.stop && options.stop->load(); }
    void TakeAdded();
    bool AnythingLeft();
    void StartWhatFits();
    bool Prepare(CJob& job);
    void StartHop(std::unique_ptr<CJob> job);
    void ReadCompleted();
    void CheckLimits();
    void StopAll();
    void EndHop(CJob* job, CURLcode code);
    std::unique_ptr<CJob> TakeRunning(CJob* job);
    void Finish(std::unique_ptr<CJob> job, FetchOutcome outcome, std::string errorText);

    CHttpPoolOptions options;
    // The share outlives the multi handle, whose cached connections used it.
    std::unique_ptr<CURLSH, ShareDeleter> share;
    std::unique_ptr<CURLM, CurlMultiDeleter> multi;

    // Touched by Add on any thread.
    mutable std::mutex addedMutex;
    std::list<CFetchRequest> added;
    size_t pending = 0;  // added and not yet finished

    // The driving thread's own.
    std::list<std::unique_ptr<CJob>> queue;  // waiting for a slot, in order
    std::list<std::unique_ptr<CJob>> running;
    std::map<std::string, int> perServer;  // requests in progress per server
    uint64_t hopsEnded = 0;                // grows whenever a slot comes free
};

CHttpPool::CEngine::CEngine(const CHttpPoolOptions& givenOptions) : options(givenOptions) {
    InitCurlOnce();
    options.maxTransfers = std::max(1, options.maxTransfers);
    options.maxPerHost = std::max(1, options.maxPerHost);
    multi.reset(curl_multi_init());
    share.reset(curl_share_init());
    if (multi) {
        curl_multi_setopt(multi.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        // Idle connections kept for later requests to the same servers.
        curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, 4L * options.maxTransfers);
    }
    if (share) {
        // Resumed TLS sessions also for a request whose connection closed.
        curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
}

CHttpPool::CEngine::~CEngine() {
    for (auto& job : running) {
        curl_multi_remove_handle(multi.get(), job->easy.get());
    }
    running.clear();  // the easy handles go before the multi and share handles
    queue.clear();
}

void CHttpPool::CEngine::Add(CFetchRequest request) {
    {
        std::lock_guard lock(addedMutex);
        added.push_back(std::move(request));
        ++pending;
    }
    if (multi) {
        curl_multi_wakeup(multi.get());
    }
}

size_t CHttpPool::CEngine::Pending() const {
    std::lock_guard lock(addedMutex);
    return pending;
}

void CHttpPool::CEngine::TakeAdded() {
    std::list<CFetchRequest> taken;
    {
        std::lock_guard lock(addedMutex);
        taken.swap(added);
    }
    for (CFetchRequest& request : taken) {
        auto job = std::make_unique<CJob>();
        job->url = request.url;
        job->serverKey = ServerKey(request.url);
        job->maxBodyBytes = options.maxBodyBytes;
        job->request = std::move(request);
        queue.push_back(std::move(job));
    }
}

bool CHttpPool::CEngine::AnythingLeft() {
    if (!queue.empty() || !running.empty()) {
        return true;
    }
    std::lock_guard lock(addedMutex);
    return !added.empty();
}

void CHttpPool::CEngine::StartWhatFits() {
    for (auto it = queue.begin(); it != queue.end();) {
        CJob& job = **it;
        if (!job.serverKey.empty()) {
            if (running.size() >= static_cast<size_t>(options.maxTransfers)) {
                return;
            }
            auto atServer = perServer.find(job.serverKey);
            if (atServer != perServer.end() && atServer->second >= options.maxPerHost) {
                ++it;
                continue;
            }
        }
        std::unique_ptr<CJob> owned = std::move(*it);
        it = queue.erase(it);
        if (owned->serverKey.empty()) {
            std::string reason =
                owned->result.redirects.empty()
                    ? "not an http or https address: " + owned->url
                    : "redirected to an address that cannot be fetched: " + owned->url;
            Finish(std::move(owned), FetchOutcome::Failed, reason);
            continue;
        }
        StartHop(std::move(owned));
    }
}

// Makes the request's easy handle and its temporary file, once per request.
bool CHttpPool::CEngine::Prepare(CJob& job) {
    job.easy.reset(curl_easy_init());
    if (!job.easy) {
        return false;
    }
    if (options.totalTimeoutMs > 0) {
        job.deadline = Clock::now() + std::chrono::milliseconds(options.totalTimeoutMs);
    }
    CURL* e = job.easy.get();
    curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, hop by hop, so that each hop is seen and
    // counted against the limit of its own server.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl decodes
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    // No CURLOPT_PIPEWAIT: with it, a second request to a server waits for
    // the first connection to show whether it multiplexes, and libcurl looks
    // again only when a transfer ends, so one held answer would hold every
    // other request to its server.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorBuffer);
    if (share) {
        curl_easy_setopt(e, CURLOPT_SHARE, share.get());
    }
    if (!job.request.userAgent.empty()) {
        curl_easy_setopt(e, CURLOPT_USERAGENT, job.request.userAgent.c_str());
    }
    // An empty proxy turns off the environment's proxy variables: "direct"
    // means direct. With a proxy, no host bypasses it.
    const std::string proxy = options.proxy.empty() ? std::string() : "http://" + options.proxy;
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    if (!options.interfaceName.empty()) {
        const std::string interfaceOption =
            "if!" + options.interfaceName;  // a name, not an address
        curl_easy_setopt(e, CURLOPT_INTERFACE, interfaceOption.c_str());
    }
    if (options.connectTimeoutMs > 0) {
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
    }
    AppendHeader(job.headers, "Accept", job.request.accept);
    AppendHeader(job.headers, "If-None-Match", job.request.ifNoneMatch);
    AppendHeader(job.headers, "If-Modified-Since", job.request.ifModifiedSince);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headers.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &job);
    return true;
}

void CHttpPool::CEngine::StartHop(std::unique_ptr<CJob> job) {
    if (!job->easy) {
        if (!Prepare(*job)) {
            Finish(std::move(job), FetchOutcome::Failed, "cannot start libcurl");
            return;
        }
        if (!job->request.sink && !job->request.targetFile.empty()) {
            job->file = std::make_unique<CReplacingFile>(job->request.targetFile);
            if (!job->file->IsOpen()) {
                std::string reason = job->file->ErrorText();
                Finish(std::move(job), FetchOutcome::WriteFailed, reason);
                return;
            }
        }
    }
    CURL* e = job->easy.get();
    curl_easy_setopt(e, CURLOPT_URL, job->url.c_str());
    job->errorBuffer[0] = '\0';
    job->statusSeen = false;
    job->deliver = false;
    job->dropped = 0;
    job->cut = Cut::None;
    job->lastActivity = Clock::now();
    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) {
        Finish(std::move(job), FetchOutcome::Failed, "cannot start the transfer");
        return;
    }
    ++perServer[job->serverKey];
    // Taken from the request, so that the hops after a redirect find none.
    std::function<void()> started = std::exchange(job->request.started, nullptr);
    running.push_back(std::move(job));
    if (started) {
        started();
    }
}

std::unique_ptr<CJob> CHttpPool::CEngine::TakeRunning(CJob* job) {
    auto it = std::find_if(running.begin(), running.end(),
                           [job](const std::unique_ptr<CJob>& held) { return held.get() == job; });
    if (it == running.end()) {
        return nullptr;
    }
    std::unique_ptr<CJob> owned = std::move(*it);
    running.erase(it);
    ++hopsEnded;
    // The status of an answer that had begun (0 before its status line).
    long status = 0;
    curl_easy_getinfo(owned->easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 0) {
        owned->result.status = status;
    }
    curl_multi_remove_handle(multi.get(), owned->easy.get());
    auto count = perServer.find(owned->serverKey);
    if (count != perServer.end() && --count->second <= 0) {
        perServer.erase(count);
    }
    return owned;
}

void CHttpPool::CEngine::Finish(std::unique_ptr<CJob> job, FetchOutcome outcome,
                                std::string errorText) {
    if (outcome == FetchOutcome::Complete && job->file &&
        !job->file->Commit(job->request.durable ? CReplacingFile::Flush::Durable
                                                : CReplacingFile::Flush::NoFlush)) {
        outcome = FetchOutcome::WriteFailed;
        errorText = job->file->ErrorText();
    }
    job->file.reset();  // a temporary file not committed goes
    CFetchResult result = std::move(job->result);
    result.outcome = outcome;
    result.errorText = std::move(errorText);
    result.permanentUrl = PermanentAddress(job->request.url, result.redirects);
    if (result.effectiveUrl.empty()) {
        result.effectiveUrl = job->url;
    }
    auto done = std::move(job->request.done);
    job.reset();
    {
        std::lock_guard lock(addedMutex);
        --pending;
    }
    if (done) {
        done(result);
    }
}

void CHttpPool::CEngine::EndHop(CJob* job, CURLcode code) {
    CURL* e = job->easy.get();
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    CFetchResult& result = job->result;
    result.status = status;
    result.effectiveUrl = job->url;
    const Cut cut = job->cut;
    std::string failure = job->errorBuffer[0] ? job->errorBuffer : curl_easy_strerror(code);
    // An answer read to its end, or whose dropped body was cut off: its
    // status decides. Otherwise the transfer itself failed.
    const bool answered =
        status > 0 && ((code == CURLE_OK && cut == Cut::None) || cut == Cut::DroppedBody);
    if (answered && !IsRedirectStatus(status)) {
        result.etag = HeaderValue(e, "ETag");
        result.lastModified = HeaderValue(e, "Last-Modified");
        const char* contentType = nullptr;
        if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
            result.contentType = contentType;
        }
        if (status == 429 || status == 503) {
            result.retryAfter =
                ParseRetryAfter(HeaderValue(e, "Retry-After"), std::chrono::system_clock::now());
        }
    }
    const std::string location = answered ? HeaderValue(e, "Location") : std::string();
    std::unique_ptr<CJob> owned = TakeRunning(job);
    if (!owned) {
        return;
    }

    if (cut == Cut::TooLarge) {
        Finish(std::move(owned), FetchOutcome::TooLarge,
               "the body is larger than " + std::to_string(options.maxBodyBytes) + " bytes");
    } else if (cut == Cut::Refused) {
        std::string reason = owned->file ? owned->file->ErrorText() : "the sink refused the body";
        Finish(std::move(owned), FetchOutcome::WriteFailed, reason);
    } else if (!answered) {
        if (code == CURLE_OK) {
            failure = "no HTTP answer";
        }
        Finish(std::move(owned),
               code == CURLE_OPERATION_TIMEDOUT ? FetchOutcome::TimedOut : FetchOutcome::Failed,
               failure);
    } else if (status >= 200 && status < 300) {
        Finish(std::move(owned), FetchOutcome::Complete, {});
    } else if (status == 304) {
        Finish(std::move(owned), FetchOutcome::NotModified, {});
    } else if (!IsRedirectStatus(status)) {
        Finish(std::move(owned), FetchOutcome::HttpError, "HTTP status " + std::to_string(status));
    } else if (location.empty()) {
        Finish(std::move(owned), FetchOutcome::Failed,
               "HTTP status " + std::to_string(status) + " without a Location");
    } else if (owned->result.redirects.size() >= kMaxRedirects) {
        Finish(std::move(owned), FetchOutcome::Failed,
               "more than " + std::to_string(kMaxRedirects) + " redirects");
    } else {
        // The next hop waits at the head of the queue for a slot at its
        // server; the request's time limit runs on.
        std::string target =
            Utf16ToUtf8(ResolveUrl(Utf8ToUtf16(owned->url), Utf8ToUtf16(location)));
        owned->result.redirects.push_back({status, target});
        owned->serverKey = ServerKey(target);
        owned->url = std::move(target);
        queue.push_front(std::move(owned));
    }
}

void CHttpPool::CEngine::ReadCompleted() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;  // the message goes with the handle
        CJob* job = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &job);
        if (job) {
            EndHop(job, code);
        }
    }
}

void CHttpPool::CEngine::CheckLimits() {
    const auto now = Clock::now();
    const auto stallLimit = std::chrono::milliseconds(options.stallTimeoutMs);
    std::vector<std::pair<CJob*, std::string>> expired;
    for (const auto& job : running) {
        if (now >= job->deadline) {
            expired.emplace_back(job.get(), "the transfer took longer than " +
                                                std::to_string(options.totalTimeoutMs) + " ms");
        } else if (options.stallTimeoutMs > 0 && now - job->lastActivity > stallLimit) {
            expired.emplace_back(job.get(), "no data received within the time limit");
        }
    }
    for (auto& [job, reason] : expired) {
        if (std::unique_ptr<CJob> owned = TakeRunning(job)) {
            Finish(std::move(owned), FetchOutcome::TimedOut, std::move(reason));
        }
    }
}

void CHttpPool::CEngine::StopAll() {
    // Callbacks may add requests meanwhile: those end as stopped too.
    for (;;) {
        TakeAdded();
        if (running.empty() && queue.empty()) {
            return;
        }
        std::unique_ptr<CJob> job;
        if (!running.empty()) {
            job = TakeRunning(running.front().get());
        } else {
            job = std::move(queue.front());
            queue.pop_front();
        }
        Finish(std::move(job), FetchOutcome::Stopped, "stopped");
    }
}

void CHttpPool::CEngine::Run() {
    if (!multi) {
        TakeAdded();
        while (!queue.empty()) {
            std::unique_ptr<CJob> job = std::move(queue.front());
            queue.pop_front();
            Finish(std::move(job), FetchOutcome::Failed, "cannot start libcurl");
            TakeAdded();
        }
        return;
    }
    for (;;) {
        TakeAdded();
        if (StopRequested()) {
            StopAll();
            return;
        }
        StartWhatFits();
        if (running.empty()) {
            if (!AnythingLeft()) {
                return;
            }
            continue;  // requests failed before they started, or new ones came
        }
        int active = 0;
        curl_multi_perform(multi.get(), &active);
        const uint64_t endedBefore = hopsEnded;
        ReadCompleted();
        CheckLimits();
        if (hopsEnded != endedBefore) {
            continue;  // slots came free: fill them before waiting
        }
        curl_multi_poll(multi.get(), nullptr, 0, kCurlPollMs, nullptr);
    }
}

CHttpPool::CHttpPool(const CHttpPoolOptions& options)
    : engine(std::make_unique<CEngine>(options)) {}

CHttpPool::~CHttpPool() = default;

void CHttpPool::Add(CFetchRequest request) {
    engine->Add(std::move(request));
}

void CHttpPool::Run() {
    engine->Run();
}

size_t CHttpPool::Pending() const {
    return engine->Pending();
}

}  // namespace vantrel
