#pragma once
// The user's preferences and their file, config.conf in the data folder: one
// line of eight integers, each followed by a comma, no line end; two more
// (the retention limits) follow only when retention is set, so a file that
// keeps everything is the one every earlier version wrote and reads. The record
// is loaded once at start-up and written back whole after every change.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

struct CSettings {
    int32_t connection = 0;       // index of the data-connection destination
    int32_t fontSize = 0;         // item page text size, 0 smallest .. 4 largest
    bool useGateway = false;      // downloads through the carrier's gateway proxy
    bool updatePictures = false;  // stored and shown, not otherwise used
    bool storeOffline = false;    // save linked pages for offline reading
    bool allowScripts = true;     // scripts in the item page
    bool clearType = true;        // smoothed text in the item page
    bool fullScreen = false;      // the main window uses the whole screen
    bool autoScroll = false;      // the item page scrolls by itself; never stored
    // Retention: after an update a feed keeps its read items of the last
    // keepDays days, at most keepItems of them (unread items and favourites
    // are always kept and not counted); 0 is no limit, and both 0 (the
    // default) keeps everything.
    int32_t keepDays = 0;
    int32_t keepItems = 0;
};

// Largest retention limit (days or items) a file can set.
inline constexpr int32_t kMaxRetention = 1000000;

// Largest fontSize level.
inline constexpr int32_t kMaxFontSize = 4;

// AppFolder() + "/config.conf".
std::filesystem::path SettingsPath();

// Fills settings from the file. Without a file (or one that cannot be read)
// the defaults are set and written at once. Each field is read from the
// first character after the previous comma only (a digit gives its value,
// anything else 0), except the two retention fields, read as whole numbers
// (digits up to the comma, at most kMaxRetention); fields the line does not
// hold keep the values settings
// had, and such a file is not rewritten. A fontSize above kMaxFontSize (only
// a hand-edited file holds one) reads as kMaxFontSize. Also makes sure the
// folder AppFolder() + "/LocalFeeds" exists.
void LoadSettings(CSettings& settings);

// The reading rules of LoadSettings applied to the file's bytes (its first
// line, as UTF-8 text): only the fields the line holds are assigned.
void ReadSettings(std::string_view bytes, CSettings& settings);
// The file's bytes for settings, as SaveSettings writes them.
std::string WriteSettings(const CSettings& settings);

// Replaces the file with the record ("%d,%d,%d,%d,%d,%d,%d,%d," in the order
// connection, storeOffline, updatePictures, useGateway, clearType,
// allowScripts, fontSize, fullScreen, then "%d,%d," keepDays and keepItems
// when either is set) through a temporary file and a rename,
// so a failed save leaves the old file whole. False when it could not be
// written; the record then holds the change in memory only.
bool SaveSettings(const CSettings& settings);

}  // namespace vantrel
