#pragma once
// The real FreshRSS server the sync tests talk to: one per run of the tests,
// on 127.0.0.1, started from a FreshRSS copy kept outside the repository
// (DEVELOPERS.md). Under CTest a fixture starts it before the first test that
// needs it and stops it after the last (VANTREL_FRESHRSS_DIR names its
// folder); a test program run by hand starts its own on first use and stops
// it when the program ends. Without a FreshRSS copy or PHP, the tests that
// need it skip, saying why.
#include <gtest/gtest.h>

#include <string>

#include "sync/CReaderClient.h"

namespace vantrel::test {

struct CFreshRss {
    std::string api;  // the Google Reader API base, http://127.0.0.1:<port>/api/greader.php
    std::string user;
    std::string apiPassword;
    std::string data;    // the server's data folder (FRESHRSS_DATA)
    std::string source;  // the FreshRSS tree it runs (FRESHRSS_SRC)
};

// Tests that need the server: SetUp skips when none can run here and fails
// when one should but does not start.
class FreshRssTest : public ::testing::Test {
protected:
    void SetUp() override;
    const CFreshRss& Server() const { return *server; }
    // A client signed in as the test user (the test fails when it cannot).
    CReaderClient SignedIn() const;
    // A new user of the same server, name and API password of its own, with
    // no subscriptions: a test that looks at everything a user has (a sync)
    // sees only what it made itself. name is ASCII letters and digits.
    CFreshRss NewUser(const std::string& name) const;

private:
    const CFreshRss* server = nullptr;
};

// An RSS 2.0 feed titled title with count items, newest first, whose links
// all start with siteUrl (a page on 127.0.0.1: FreshRSS also fetches the
// site's page for its icon, and nothing may leave the machine). Item i (1 to
// count, at most 23) is titled "<title> item <i>", dated i hours after
// 2024-01-01 00:00 UTC.
std::string RssFeed(const std::string& title, const std::string& siteUrl, int count);

}  // namespace vantrel::test
