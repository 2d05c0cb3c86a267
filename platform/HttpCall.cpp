/*
 * Runs one blocking libcurl transfer per HttpCall and turns its end into an outcome, and holds two
 * address helpers that stand apart from it. HttpCall builds the header list, sets the options and
 * hands libcurl a CallState on its own stack. The callbacks append the body there, note when data
 * last came and record why they ended a transfer. Once PerformPolled returns, HttpCall reads
 * status and headers from the handle and lets those recorded reasons outrank libcurl's own code.
 */
#include "platform/HttpCall.h"

#include "platform/CurlShared.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>

namespace vantrel {

namespace {

using Clock = std::chrono::steady_clock;

// Shared by the callbacks and HttpCall for one transfer; call and body point at objects owned
// elsewhere. The three flags keep the reason for an early end, which libcurl's result code alone
// would not tell.
struct CallState {
    const CHttpCall* call = nullptr;
    std::string* body = nullptr;
    Clock::time_point lastActivity;
    bool tooLarge = false;
    bool stopped = false;
    bool stalled = false;
};

// Asked both from OnProgress and from the poll in HttpCall. A stop request is tested first, so it
// wins over a stall noticed at the same moment.
bool MustAbort(CallState& state) {
    if (state.call->stop && state.call->stop->load()) {
        state.stopped = true;
        return true;
    }
    int stall = state.call->stallTimeoutMs;
    // Only arriving headers or body renew lastActivity, so time spent connecting or sending the
    // request counts as silence too.
    if (stall > 0 && Clock::now() - state.lastActivity > std::chrono::milliseconds(stall)) {
        state.stalled = true;
        return true;
    }
    return false;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<CallState*>(user);
    size_t bytes = size * count;
    state.lastActivity = Clock::now();
    uint64_t limit = state.call->maxBodyBytes;
    // libcurl has already decoded the data, so the limit holds for the unpacked size. A chunk that
    // would pass it is dropped whole: with a limit of 10 and 8 bytes held, 3 more are refused and
    // the body stays at 8.
    if (limit > 0 && state.body->size() + bytes > limit) {
        state.tooLarge = true;
        return 0;  // less than given: libcurl ends with a write error
    }
    state.body->append(data, bytes);
    return bytes;
}

// The header text is ignored; its arrival just proves the server is alive. Returning any other
// count than the one given would end the transfer.
size_t OnHeader(char*, size_t size, size_t count, void* user) {
    static_cast<CallState*>(user)->lastActivity = Clock::now();
    return size * count;
}

// A non-zero return makes libcurl abort the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return MustAbort(*static_cast<CallState*>(user)) ? 1 : 0;
}

// Appends line to list; false when libcurl could not (out of memory).
bool Append(std::unique_ptr<curl_slist, CurlSlistDeleter>& list, const std::string& line) {
    // On failure libcurl leaves the old list as it was, and list still owns it. On success
    // ownership must be released before the reset, or the deleter would free the nodes that grown
    // still uses.
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) {
        return false;
    }
    (void)list.release();  // grown is the same list, one line longer
    list.reset(grown);
    return true;
}

}  // namespace

CHttpCallResult HttpCall(const CHttpCall& call) {
    // Must come before any handle is made, as libcurl's global set-up has to precede its use.
    InitCurlOnce();
    CHttpCallResult result;
    std::unique_ptr<CURL, CurlEasyDeleter> easy(curl_easy_init());
    if (!easy) {
        result.errorText = "cannot start libcurl";
        return result;
    }
    std::unique_ptr<curl_slist, CurlSlistDeleter> headers;
    bool headersOk = true;
    for (const std::string& line : call.headers) {
        // After one failed append the rest are skipped, and the call ends below rather than going
        // out with some of its headers absent.
        headersOk = headersOk && Append(headers, line);
    }
    if (call.method == CHttpCall::Method::Post) {
        std::string type =
            call.contentType.empty() ? "application/x-www-form-urlencoded" : call.contentType;
        headersOk = headersOk && Append(headers, "Content-Type: " + type);
        // No "Expect: 100-continue" round trip before a larger form.
        headersOk = headersOk && Append(headers, "Expect:");
    }
    if (!headersOk) {
        result.errorText = "cannot build the request headers";
        return result;
    }

    CallState state;
    state.call = &call;
    state.body = &result.body;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A 3xx answer therefore ends the transfer like any other, and its target is picked up
    // afterwards through CURLINFO_REDIRECT_URL.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_PROXY, "");  // direct, whatever the environment says
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl decodes
    // Keeps libcurl from using signals for timeouts, which would not suit calls from several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    if (!call.userAgent.empty()) {
        curl_easy_setopt(e, CURLOPT_USERAGENT, call.userAgent.c_str());
    }
    if (call.method == CHttpCall::Method::Post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying the data, so call.body must stay unchanged
        // until the transfer is over. The explicit size lets the body hold zero bytes or be empty.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, call.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    if (call.connectTimeoutMs > 0) {
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(call.connectTimeoutMs));
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &state);
    // libcurl calls the progress function only when NOPROGRESS is off.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &state);

    // The silence is measured from here; left at the clock's epoch, lastActivity could look like a
    // stall at the first check.
    state.lastActivity = Clock::now();
    CURLcode code = PerformPolled(e, [&state] { return MustAbort(state); });

    // Read whatever the result code, so a call that broke off midway can still report the status
    // it received. The strings fetched next belong to the handle and are copied before it is
    // freed.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &result.status);
    const char* contentType = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
        result.contentType = contentType;
    }
    const char* location = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
        result.location = location;
    }

    // Our own reasons are tested before code, because an abort or a refused chunk reaches
    // libcurl's result merely as a callback or write error.
    if (state.stopped) {
        result.outcome = HttpOutcome::Stopped;
        result.errorText = "stopped";
    } else if (state.stalled) {
        result.outcome = HttpOutcome::TimedOut;
        result.errorText = "no data received within the time limit";
    } else if (state.tooLarge) {
        result.outcome = HttpOutcome::Failed;
        result.errorText =
            "the answer is larger than " + std::to_string(call.maxBodyBytes) + " bytes";
    } else if (code == CURLE_OK) {
        result.outcome = HttpOutcome::Complete;
    } else {
        result.outcome =
            code == CURLE_OPERATION_TIMEDOUT ? HttpOutcome::TimedOut : HttpOutcome::Failed;
        // libcurl does not fill the buffer for every error; the general text for the code stands
        // in then.
        result.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    }
    return result;
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Without the cast a byte above 0x7F could be negative and index outside kHex. The two
        // bytes of a UTF-8 é, C3 and A9, become "%C3%A9", and a space becomes "%20".
        auto byte = static_cast<unsigned char>(c);
        bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                          byte == '_' || byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::optional<CHttpUrlParts> SplitHttpUrl(const std::string& url) {
    std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl_url());
    // With no flags set, libcurl does not guess an absent scheme, so "example.com/a" is refused.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    // One part as text; nullopt when the address has none.
    auto part = [&handle](CURLUPart which) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(handle.get(), which, &text, 0) != CURLUE_OK || !text) {
            return std::nullopt;
        }
        std::string value(text);
        // Each text from curl_url_get is the caller's to free, hence the copy into value first.
        curl_free(text);
        return value;
    };
    CHttpUrlParts parts;
    parts.scheme = part(CURLUPART_SCHEME).value_or("");
    // Folded before the comparison, so "HTTPS" is accepted and callers can compare the fields
    // directly.
    std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (parts.scheme != "http" && parts.scheme != "https") {
        return std::nullopt;
    }
    std::optional<std::string> host = part(CURLUPART_HOST);
    if (!host || host->empty()) {
        return std::nullopt;
    }
    parts.host = *host;
    std::transform(parts.host.begin(), parts.host.end(), parts.host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    parts.port = part(CURLUPART_PORT).value_or("");
    // Either part alone is enough, so an address with just a password before the host also counts.
    parts.hasUser = part(CURLUPART_USER).has_value() || part(CURLUPART_PASSWORD).has_value();
    parts.hasQuery = part(CURLUPART_QUERY).has_value();
    parts.hasFragment = part(CURLUPART_FRAGMENT).has_value();
    return parts;
}

}  // namespace vantrel
