#pragma once
// What an HTTP answer tells the client to do next: go elsewhere (a redirect,
// for a while or for good) or come back later (Retry-After). Plain functions
// over values already read from the answers, so the rules are testable alone.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One redirect as the client followed it.
struct CRedirectHop {
    long status = 0;     // 301, 302, 303, 307 or 308
    std::string target;  // the absolute address the Location header led to
};

// 301, 302, 303, 307 and 308: the statuses a client follows. Other 3xx
// statuses (300, 304, 305, ...) are not redirects to follow.
bool IsRedirectStatus(long status);
// 301 and 308: the resource has moved for good.
bool IsPermanentRedirect(long status);

// The address the resource first asked for as requestUrl now lives at for
// good, as the chain of redirects followed from it shows: the address reached
// by the permanent hops (301, 308) at the start of the chain. The first
// temporary hop (302, 303, 307) ends the record, since what follows it may
// change back; so does the first hop from https to http, which would weaken
// every later request. Empty when no such hop leads anywhere new (an empty
// chain, a temporary or downgrading first hop, or permanent hops leading back
// to requestUrl).
std::string PermanentAddress(std::string_view requestUrl, const std::vector<CRedirectHop>& chain);

// The longest a Retry-After is obeyed: a server asking for more is retried
// after this anyway, so a typing error on its side never silences a feed.
inline constexpr std::chrono::hours kMaxRetryAfter{24};

// The time a Retry-After header value names, read at now: a number of
// seconds ("120") or an HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT", and the
// two older date forms). White space around the value is ignored. A date in
// the past gives now; anything later than now + kMaxRetryAfter gives that
// bound. nullopt for an empty or unreadable value (a negative number,
// letters, a date that does not parse).
std::optional<std::chrono::system_clock::time_point> ParseRetryAfter(
    std::string_view value, std::chrono::system_clock::time_point now);

}  // namespace vantrel
