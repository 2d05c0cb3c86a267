#pragma once
// How updates behave on the network and when they run by themselves, in a
// file of their own beside config.conf (whose format stays as it is):
// update.conf in the data folder, one "key=value" line each, for instance
//   max-feed-mb=32
//   feed-time-limit-s=120
//   auto-update-minutes=0
//   update-at-start=0
// Unknown keys and lines that do not parse are ignored; a key missing or out
// of range keeps its default, so a hand edit never breaks an update.
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

struct CUpdateOptions {
    // The most a feed's answer may hold once decompressed; more fails the
    // feed (1 .. 1024).
    int maxFeedMb = 32;
    // One feed's whole download, redirects included (1 .. 3600).
    int feedTimeLimitS = 120;
    // Automatic updates: 0 (off), 30, 60 or 180 minutes.
    int autoUpdateMinutes = 0;
    // Update every feed when the window starts.
    bool updateAtStart = false;
};

// The intervals automatic updates offer, in the order a list shows them.
inline constexpr int kAutoUpdateChoices[] = {0, 30, 60, 180};

// AppFolder() + "/update.conf".
std::filesystem::path UpdateOptionsPath();

// The file's options; the defaults when there is no file or it cannot be
// read. Never writes.
CUpdateOptions LoadUpdateOptions();
// Replaces the file through a temporary file and a rename; false when it
// could not be written (the file then stays as it was).
bool SaveUpdateOptions(const CUpdateOptions& options);

// The reading and writing rules on the file's text.
CUpdateOptions ReadUpdateOptions(std::string_view text);
std::string WriteUpdateOptions(const CUpdateOptions& options);

}  // namespace vantrel
