/*
 * Starts libcurl once and drives single transfers: PerformPolled puts the easy handle on a
 * temporary multi handle and alternates between moving data, collecting the result, asking
 * mustAbort and waiting.
 */
#include "platform/CurlShared.h"

#include <memory>
#include <mutex>

namespace vantrel {

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLcode PerformPolled(CURL* easy, const std::function<bool()>& mustAbort) {
    std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
    if (!multi) {
        return CURLE_FAILED_INIT;
    }
    CURLcode code = CURLE_OK;
    bool done = false;
    curl_multi_add_handle(multi.get(), easy);
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                code = msg->data.result;
                done = true;
            }
        }
        // Checked before mustAbort, so that a transfer that has just finished keeps its own result
        // even if a stop is requested.
        if (done || running == 0) {
            break;
        }
        if (mustAbort()) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_poll(multi.get(), nullptr, 0, kCurlPollMs, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    if (!done && code == CURLE_OK) {
        code = CURLE_GOT_NOTHING;  // ended without a result: never count it as complete
    }
    // Detached before multi is destroyed on return; the easy handle stays the caller's to reuse or
    // clean up.
    curl_multi_remove_handle(multi.get(), easy);
    return code;
}

}  // namespace vantrel
