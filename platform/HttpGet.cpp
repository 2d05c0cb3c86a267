/*
 * Runs one blocking GET on a libcurl handle of its own and sorts the way it ended into an
 * HttpOutcome. HttpGet keeps a TransferState on its stack and passes its address to the callbacks:
 * OnBody and OnHeader renew the time of last activity, and MustAbort, reached through OnProgress
 * and through PerformPolled, weighs that time and the stop flag. Whatever ends the transfer from
 * this side leaves a mark in the state, which OutcomeOf reads before libcurl's own code.
 */
#include "platform/HttpGet.h"

#include "platform/CurlShared.h"

#include <chrono>
#include <memory>

namespace vantrel {

namespace {

using Clock = std::chrono::steady_clock;

// Borrows the caller's request and sink. Both outlive it, because HttpGet does not return before
// the transfer has ended.
struct TransferState {
    const CHttpRequest* request = nullptr;
    const std::function<bool(const char*, size_t)>* sink = nullptr;
    Clock::time_point lastActivity;
    bool sinkFailed = false;
    bool stopped = false;
    bool stalled = false;
};

// True (and the reason recorded) when the transfer must end now.
bool MustAbort(TransferState& state) {
    if (state.request->stop && state.request->stop->load()) {
        state.stopped = true;
        return true;
    }
    int stall = state.request->stallTimeoutMs;
    // The steady clock keeps changes of the system time out of this. With a limit of 5000 ms, a
    // silence of exactly 5000 ms still passes and anything longer ends the transfer.
    if (stall > 0 && Clock::now() - state.lastActivity > std::chrono::milliseconds(stall)) {
        state.stalled = true;
        return true;
    }
    return false;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    size_t bytes = size * count;
    state.lastActivity = Clock::now();
    // An empty chunk never reaches the sink, and the 0 returned for it below equals what was
    // given, so it counts as success.
    if (bytes > 0 && !(*state.sink)(data, bytes)) {
        state.sinkFailed = true;
        return 0;  // less than given: libcurl ends with a write error
    }
    return bytes;
}

// Header lines count as activity too, so a chain of redirects without a body does not look
// stalled. Returning less than the full size would make libcurl fail the transfer.
size_t OnHeader(char*, size_t size, size_t count, void* user) {
    static_cast<TransferState*>(user)->lastActivity = Clock::now();
    return size * count;
}

// A nonzero result makes libcurl abort. Its code does not say why, which is the reason MustAbort
// records it.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return MustAbort(*static_cast<TransferState*>(user)) ? 1 : 0;
}

// The marks come first because libcurl's code is too coarse: a refused chunk arrives as a write
// error, which the switch would turn into Failed. When several marks are set, a stop wins over a
// stall, and a stall over the sink.
HttpOutcome OutcomeOf(CURLcode code, const TransferState& state) {
    if (state.stopped) {
        return HttpOutcome::Stopped;
    }
    if (state.stalled) {
        return HttpOutcome::TimedOut;
    }
    if (state.sinkFailed) {
        return HttpOutcome::WriteFailed;
    }
    switch (code) {
        case CURLE_OK:
            return HttpOutcome::Complete;
        case CURLE_HTTP_RETURNED_ERROR:
            return HttpOutcome::ErrorStatus;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpOutcome::TimedOut;
        default:
            return HttpOutcome::Failed;
    }
}

}  // namespace

CHttpResult HttpGet(const CHttpRequest& request,
                    const std::function<bool(const char* data, size_t size)>& sink) {
    InitCurlOnce();
    CHttpResult result;
    std::unique_ptr<CURL, CurlEasyDeleter> easy(curl_easy_init());
    if (!easy) {
        result.errorText = "cannot start libcurl";
        return result;
    }
    TransferState state;
    state.request = &request;
    state.sink = &sink;
    // Zeroed so that an untouched buffer reads as empty at the end, where curl_easy_strerror then
    // supplies the text.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl decodes
    // Keeps libcurl from using signals for its time-outs, which would disturb the other threads of
    // the process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    if (!request.userAgent.empty()) {
        curl_easy_setopt(e, CURLOPT_USERAGENT, request.userAgent.c_str());
    }
    // An empty proxy turns off the environment's proxy variables: "direct"
    // means direct. With a proxy, no host bypasses it.
    std::string proxy = request.proxy.empty() ? std::string() : "http://" + request.proxy;
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    std::string interfaceOption;
    if (!request.interfaceName.empty()) {
        interfaceOption = "if!" + request.interfaceName;  // a name, never an address
        curl_easy_setopt(e, CURLOPT_INTERFACE, interfaceOption.c_str());
    }
    if (request.failOnErrorStatus) {
        curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    }
    if (request.connectTimeoutMs > 0) {
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &state);
    // Progress calls are off by default; without this line OnProgress would never run.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &state);

    // The stall time starts here, so connecting and waiting for the first header count as silence:
    // a limit of 5000 ms ends a request whose server answers after 6 s, even if the connection
    // time-out is longer.
    state.lastActivity = Clock::now();
    CURLcode code = PerformPolled(e, [&state] { return MustAbort(state); });
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &result.status);
    const char* contentType = nullptr;
    // The text belongs to the handle, so it is copied before the handle is freed on return. It is
    // null when the answer had no such header.
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
        result.contentType = contentType;
    }
    const char* effectiveUrl = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK && effectiveUrl) {
        result.effectiveUrl = effectiveUrl;
    }

    result.outcome = OutcomeOf(code, state);
    // CURLOPT_FAILONERROR can let some statuses through, notably 401 and 407 when authentication
    // is involved, so the status is checked once more.
    if (result.outcome == HttpOutcome::Complete && request.failOnErrorStatus &&
        result.status >= 400) {
        result.outcome = HttpOutcome::ErrorStatus;
    }
    if (result.outcome != HttpOutcome::Complete) {
        result.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        if (result.outcome == HttpOutcome::Stopped) {
            result.errorText = "stopped";
        } else if (state.stalled) {
            result.errorText = "no data received within the time limit";
        }
    }
    return result;
}

}  // namespace vantrel
