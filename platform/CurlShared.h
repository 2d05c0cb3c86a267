#pragma once
// What the HTTP clients of this layer (HttpGet, HttpCall, CHttpPool) share
// around libcurl: its one-time start, owners for its handles, and the loop
// that drives one transfer so that a stop request is seen promptly.
#include <curl/curl.h>

#include <functional>

namespace vantrel {

// The longest a driving loop waits for the network before it looks at the
// stop flag and the time limits again: the bound on how long a stop request
// takes to act.
constexpr int kCurlPollMs = 100;

// Starts libcurl once per process; every client calls it before its first
// handle.
void InitCurlOnce();

struct CurlEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Performs the transfer set up on easy through a multi handle of its own, so
// that no wait for the network lasts longer than kCurlPollMs; between waits
// mustAbort is asked whether to give up (a stop request, a stall), which
// ends the transfer with CURLE_ABORTED_BY_CALLBACK. A transfer that ends
// without libcurl's result is CURLE_GOT_NOTHING, never CURLE_OK.
CURLcode PerformPolled(CURL* easy, const std::function<bool()>& mustAbort);

}  // namespace vantrel
