#pragma once
// Every transfer from the network is one DownloadToFile: one URL fetched,
// directly or through the carrier's WAP gateway used as an HTTP proxy, into
// a file. The body goes to a temporary file beside the target, written as it
// arrives, and replaces the target only when the whole body is there.
#include <atomic>
#include <string>
#include <string_view>

namespace vantrel {

// Limits of every transfer, in one place. A server that cannot be reached
// within connectMs, or that sends nothing for stallMs, ends the download
// with 0, so a dead server never holds an update.
struct CTransferLimits {
    int connectMs = 20000;
    int stallMs = 30000;
};
CTransferLimits TransferLimits();
// Tests shorten the limits; the program keeps the defaults.
void SetTransferLimits(const CTransferLimits& limits);

// The carrier's WAP gateway (host:port) that every caller passes when the
// settings ask for it. A built-in value; tests replace it with a proxy of
// their own.
std::u16string GatewayAddress();
void SetGatewayAddress(const std::u16string& address);

// The project's page, named in every request so that a server's operator
// can find who is asking.
inline constexpr char kProjectPage[] = "https://vantrel.example.org/";
// The user agent of every transfer: the program, its version (the build's
// project version) and the project's page (kProjectPage).
inline constexpr char kUserAgent[] = "Vantrel/" VANTREL_VERSION " (+https://vantrel.example.org/)";
// The Accept header of a feed's download: the feed types first, then XML,
// then anything (a server that knows none of them still answers).
inline constexpr char kFeedAccept[] =
    "application/rss+xml, application/atom+xml, application/feed+json, "
    "application/xml;q=0.9, text/xml;q=0.9, application/json;q=0.8, */*;q=0.5";

struct CDownloadOptions {
    // Counts any HTTP answer, an error page included, as a body to keep. Only
    // the connection test uses it: any answer proves the route. Otherwise a
    // status of 400 or above fails the download.
    bool acceptAnyStatus = false;
    // Raised by whoever may stop the work; the transfer then ends within
    // about 0.1 s with 0 and the old target in place.
    const std::atomic<bool>* stopFlag = nullptr;
    // Receives a one-line reason when the download gives 0 (diagnostics).
    std::string* errorText = nullptr;
    // Set to whether a download that gives 0 failed on this machine's side:
    // the temporary file could not be made, written, flushed or moved into
    // place (a full disk, a folder that cannot be written), as opposed to the
    // network or the server. Left alone when the download succeeds.
    bool* localWriteFailed = nullptr;
    // Flushes the body to the disk before it takes the target's place, so a
    // crash never leaves a kept file empty. Off only for a scratch file that
    // is read at once and never kept (the feed of a refresh): the flush is
    // the slowest step of a small download.
    bool durable = true;
    // Receive, when the download gives 1 after a transfer, the answer's
    // Content-Type and the address the body came from (after redirects).
    std::string* contentType = nullptr;
    std::string* effectiveUrl = nullptr;
};

// The charset parameter of a Content-Type value ("text/xml; charset=GBK"
// gives "GBK"), or "" when it names none.
std::string ContentTypeCharset(std::string_view contentType);

// Fetches url into target and returns 1 when target holds the whole body,
// or when target exists and overwrite is false (nothing is fetched then).
// Returns 0, leaving target as it was and no temporary file behind, when the
// temporary file cannot be made or written, the URL cannot be fetched, the
// server answers 400 or above (see acceptAnyStatus), the transfer breaks off,
// stalls or is stopped, or the finished file cannot be moved into place.
// gateway is "host:port", used only when useGateway is true. The downloads
// leave through the interface of the data connection (ConnectedInterface).
// No state is shared between calls: each uses its own temporary file, so
// calls may run on several threads at once as long as their targets differ.
int DownloadToFile(bool useGateway, const std::u16string& url, const std::u16string& target,
                   bool overwrite, const std::u16string& gateway,
                   const CDownloadOptions& options = {});

// Removes the temporary files that downloads to target left when their
// process was killed in the middle of a transfer; each such kill would
// otherwise leave one more for good. Only for a target that has one download
// at a time (a scratch file of its own), since a transfer still running to
// the same target would lose its temporary file.
void RemoveDownloadLeftovers(const std::u16string& target);

}  // namespace vantrel
