// The rules read from HTTP answers: which redirect chains move a feed for
// good, and when a Retry-After lets the client come back.
#include <gtest/gtest.h>

#include "platform/HttpAnswer.h"

namespace vantrel {
namespace {

// One row of the redirect table. The chain holds the hops in the order they were taken, each with
// the status of the answer that redirected and the address it pointed to.
struct ChainCase {
    const char* name;
    std::string requestUrl;
    std::vector<CRedirectHop> chain;
    std::string permanent;  // empty: no permanent move
};

// The expected address is that of the last hop before the first temporary one or the first step
// from https down to http. With 301 to b, 302 to c and 301 to d the result is b, since the 302
// ends the walk and the later 301 no longer counts. A chain that ends at the requested address
// gives an empty string, as nothing has moved.
TEST(HttpAnswer, PermanentAddressFollowsOnlyTheLeadingPermanentHops) {
    const ChainCase cases[] = {
        {"no redirect", "http://a/feed", {}, ""},
        {"one 301", "http://a/feed", {{301, "http://b/feed"}}, "http://b/feed"},
        {"one 308", "http://a/feed", {{308, "http://b/feed"}}, "http://b/feed"},
        {"permanent hops add up",
         "http://a/feed",
         {{301, "http://b/feed"}, {308, "http://c/feed"}},
         "http://c/feed"},
        {"a temporary hop ends the record",
         "http://a/feed",
         {{301, "http://b/feed"}, {302, "http://c/feed"}, {301, "http://d/feed"}},
         "http://b/feed"},
        {"303 and 307 are temporary too",
         "http://a/feed",
         {{301, "http://b/feed"}, {307, "http://c/feed"}},
         "http://b/feed"},
        {"303 first", "http://a/feed", {{303, "http://b/feed"}, {301, "http://c/feed"}}, ""},
        {"temporary first", "http://a/feed", {{302, "http://b/feed"}, {301, "http://c/feed"}}, ""},
        {"never from https to http", "https://a/feed", {{301, "http://b/feed"}}, ""},
        {"the downgrade ends the record",
         "https://a/feed",
         {{301, "https://b/feed"}, {301, "http://c/feed"}, {301, "https://d/feed"}},
         "https://b/feed"},
        {"scheme letters in any case",
         "HTTPS://a/feed",
         {{301, "Https://b/feed"}, {308, "HTTP://c/feed"}},
         "Https://b/feed"},
        {"http to https is an upgrade",
         "http://a/feed",
         {{301, "https://a/feed"}},
         "https://a/feed"},
        {"back where it started",
         "http://a/feed",
         {{301, "http://b/feed"}, {301, "http://a/feed"}},
         ""},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PermanentAddress(c.requestUrl, c.chain), c.permanent);
    }
}

TEST(HttpAnswer, RedirectStatuses) {
    for (long status : {301L, 302L, 303L, 307L, 308L}) {
        EXPECT_TRUE(IsRedirectStatus(status)) << status;
    }
    // 300, 304, 305 and 306 lie in the redirect range and still must not count as hops, so a check
    // for any 3xx status would fail here.
    for (long status : {200L, 300L, 304L, 305L, 306L, 309L, 404L}) {
        EXPECT_FALSE(IsRedirectStatus(status)) << status;
    }
    EXPECT_TRUE(IsPermanentRedirect(301));
    EXPECT_TRUE(IsPermanentRedirect(308));
    EXPECT_FALSE(IsPermanentRedirect(302));
    EXPECT_FALSE(IsPermanentRedirect(307));
}

struct RetryCase {
    const char* value;
    std::optional<long long> secondsFromNow;  // nullopt: no usable value
};

TEST(HttpAnswer, RetryAfterInSecondsOrAsADateCappedAtADay) {
    using std::chrono::seconds;
    // Wed, 21 Oct 2015 07:28:00 GMT.
    const auto now = std::chrono::system_clock::from_time_t(1445412480);
    // The cap is 86400 seconds. The row with 86400 sits exactly on it and 86401 is cut back to it,
    // so an error of one at the border shows up.
    const long long day = 24 * 3600;
    const RetryCase cases[] = {
        {"120", 120},
        {" 120\t", 120},
        {"0", 0},
        {"86400", day},
        {"86401", day},
        {"99999999999999999999999999", day},  // no overflow
        {"Wed, 21 Oct 2015 08:28:00 GMT", 3600},
        {"Wednesday, 21-Oct-15 08:28:00 GMT", 3600},  // the older form
        {"Wed Oct 21 08:28:00 2015", 3600},           // the C library's form
        {"Wed, 21 Oct 2015 06:00:00 GMT", 0},         // past: at once
        {"Sat, 24 Oct 2015 07:28:00 GMT", day},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"+30", std::nullopt},
        {"soon", std::nullopt},
        {"Wed, 99 Foo 2015", std::nullopt},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.value);
        auto at = ParseRetryAfter(c.value, now);
        // This asserts rather than expects, because the line that compares the seconds
        // dereferences both optionals and relies on their being filled together.
        ASSERT_EQ(at.has_value(), c.secondsFromNow.has_value());
        if (at) {
            // The reference time is fixed and passed in, so the difference is exact and needs no
            // tolerance for the time the test takes.
            EXPECT_EQ(std::chrono::duration_cast<seconds>(*at - now).count(), *c.secondsFromNow);
        }
    }
}

}  // namespace
}  // namespace vantrel
