/*
 * Reads and writes the update options as key=value text. Reading starts from a record of defaults
 * and overwrites a field only when its key is known and its value passes the checks, so a bad line
 * costs nothing but itself. Lines are taken in order, and the last valid one for a key wins.
 * Loading does not report failure: a file that is missing or cannot be opened gives the same
 * record as empty text.
 */
#include "base/CUpdateOptions.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

#include "platform/Paths.h"

namespace vantrel {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    // The carriage return is removed at the end only, which lets a file with CR LF line ends
    // parse: "30\r" becomes "30".
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// value as a whole decimal number within [low, high]; target unchanged
// otherwise.
void ReadInt(std::string_view value, int low, int high, int& target) {
    int number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The number must use up the whole value, so "12x" is refused; an empty value or one too large
    // for an int comes back as an error.
    if (error == std::errc() && end == value.data() + value.size() && number >= low &&
        number <= high) {
        target = number;
    }
}

}  // namespace

std::filesystem::path UpdateOptionsPath() {
    return ToPath(AppFolder() + u"/update.conf");
}

CUpdateOptions ReadUpdateOptions(std::string_view text) {
    CUpdateOptions options;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // After a last line without a newline the rest becomes empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        std::string_view key = Trim(line.substr(0, equals));
        std::string_view value = Trim(line.substr(equals + 1));
        if (key == "max-feed-mb") {
            ReadInt(value, 1, 1024, options.maxFeedMb);
        } else if (key == "feed-time-limit-s") {
            ReadInt(value, 1, 3600, options.feedTimeLimitS);
        } else if (key == "auto-update-minutes") {
            // -1 is not among the choices, so a value ReadInt refuses changes nothing. 45 passes
            // the range but is not in the list and is dropped too.
            int minutes = -1;
            ReadInt(value, 0, 180, minutes);
            if (std::find(std::begin(kAutoUpdateChoices), std::end(kAutoUpdateChoices), minutes) !=
                std::end(kAutoUpdateChoices)) {
                options.autoUpdateMinutes = minutes;
            }
        } else if (key == "update-at-start") {
            int flag = -1;
            ReadInt(value, 0, 1, flag);
            if (flag >= 0) {
                options.updateAtStart = flag == 1;
            }
        }
    }
    return options;
}

std::string WriteUpdateOptions(const CUpdateOptions& options) {
    return "max-feed-mb=" + std::to_string(options.maxFeedMb) + "\n" +
           "feed-time-limit-s=" + std::to_string(options.feedTimeLimitS) + "\n" +
           "auto-update-minutes=" + std::to_string(options.autoUpdateMinutes) + "\n" +
           "update-at-start=" + std::string(options.updateAtStart ? "1" : "0") + "\n";
}

CUpdateOptions LoadUpdateOptions() {
    // Reading a folder in the file's place would throw: it is no file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(UpdateOptionsPath(), ec)) {
        return {};
    }
    std::ifstream in(UpdateOptionsPath(), std::ios::binary);
    if (!in) {
        return {};
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadUpdateOptions(text);
}

bool SaveUpdateOptions(const CUpdateOptions& options) {
    return WriteFileAtomic(UpdateOptionsPath(), WriteUpdateOptions(options));
}

}  // namespace vantrel
