/*
 * Works out from a redirect status, a chain of hops or a Retry-After value what the client should
 * do next, keeping no state between calls. PermanentAddress walks the chain hop by hop, asking
 * IsPermanentRedirect and IsHttps whether it may go on. ParseRetryAfter trims its value, tries it
 * as a count of seconds, then as a date, and keeps either result from passing now +
 * kMaxRetryAfter. libcurl is used only to read dates.
 */
#include "platform/HttpAnswer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace vantrel {

namespace {

// prefix must be given in lower case, since only text is folded. The cast keeps bytes above 0x7F
// from reaching tolower as negative values, which is undefined.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool IsHttps(std::string_view url) {
    return StartsWithNoCase(url, "https:");
}

std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsPermanentRedirect(long status) {
    return status == 301 || status == 308;
}

std::string PermanentAddress(std::string_view requestUrl, const std::vector<CRedirectHop>& chain) {
    std::string_view reached = requestUrl;
    for (const CRedirectHop& hop : chain) {
        // The downgrade test compares with the last address accepted, not with requestUrl. For 301
        // to B, 302 to C, 301 to D the walk stops at the second hop and gives B.
        if (!IsPermanentRedirect(hop.status) || (IsHttps(reached) && !IsHttps(hop.target))) {
            break;
        }
        reached = hop.target;
    }
    return reached == requestUrl ? std::string() : std::string(reached);
}

std::optional<std::chrono::system_clock::time_point> ParseRetryAfter(
    std::string_view value, std::chrono::system_clock::time_point now) {
    using std::chrono::seconds;
    value = TrimSpace(value);
    if (value.empty()) {
        return std::nullopt;
    }
    const auto latest = now + kMaxRetryAfter;
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Counted with a bound, so no number of digits overflows.
        const long long bound = std::chrono::duration_cast<seconds>(kMaxRetryAfter).count();
        // With a bound of 86400 the count sticks at 86401: "999999" runs 9, 99, 999, 9999, 86401,
        // 86401, and the result is then cut to latest.
        long long delay = 0;
        for (char c : value) {
            delay = std::min(bound + 1, delay * 10 + (c - '0'));
        }
        return std::min(latest, now + seconds(delay));
    }
    // Every HTTP date form names its month in letters; a value without a
    // letter (a negative or fractional number) is no date, however a lenient
    // date reader would take it.
    if (std::none_of(value.begin(), value.end(),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; })) {
        return std::nullopt;
    }
    // curl_getdate needs a terminating zero, which a string_view does not promise.
    const std::string text(value);
    const time_t when = curl_getdate(text.c_str(), nullptr);
    if (when == -1) {
        return std::nullopt;
    }
    const auto at = std::chrono::system_clock::from_time_t(when);
    return std::clamp(at, now, latest);
}

}  // namespace vantrel
