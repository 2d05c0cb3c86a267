/*
 * Turns the preferences record into one line of comma-terminated numbers and back. Loading reads
 * the bytes, converts them to UTF-16 and hands each field to Assign by its position, so the cases
 * in Assign and the list in WriteSettings must keep the same order. When the file is missing or
 * cannot be opened, loading fills in defaults and saves them at once. Parsing and formatting touch
 * no disk; they work on plain strings.
 */
#include "base/CSettings.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace vantrel {

namespace {

// The first line is read with a buffer of 259 characters and its terminator.
constexpr size_t kMaxLine = 258;
constexpr int kFieldCount = 10;
// The fields from this one on are whole numbers.
constexpr int kFirstNumberField = 8;

// One field in file order.
void Assign(CSettings& settings, int position, int value) {
    switch (position) {
        case 0:
            settings.connection = value;
            break;
        case 1:
            settings.storeOffline = value != 0;
            break;
        case 2:
            settings.updatePictures = value != 0;
            break;
        case 3:
            settings.useGateway = value != 0;
            break;
        case 4:
            settings.clearType = value != 0;
            break;
        case 5:
            settings.allowScripts = value != 0;
            break;
        case 6:
            // Only the upper end needs a limit: ReadSettings passes a single digit here, so 7
            // becomes 4 and a negative value cannot arrive.
            settings.fontSize = value > kMaxFontSize ? kMaxFontSize : value;
            break;
        case 7:
            settings.fullScreen = value != 0;
            break;
        case 8:
            settings.keepDays = value;
            break;
        case 9:
            settings.keepItems = value;
            break;
        default:
            break;
    }
}

// Reading and writing both go through UTF-8 text: the file is ASCII as
// written, and whatever a hand edit put in reads as characters.
bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes) {
    if (!FileExists(path.u16string())) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

std::filesystem::path SettingsPath() {
    return ToPath(AppFolder() + u"/config.conf");
}

void ReadSettings(std::string_view bytes, CSettings& settings) {
    std::u16string line = Utf8ToUtf16(bytes);
    const size_t end = line.find(u'\n');
    line.resize(std::min(end == std::u16string::npos ? line.size() : end + 1, kMaxLine));
    int position = 0;
    size_t fieldStart = 0;
    for (size_t i = 0; i < line.size() && position < kFieldCount; ++i) {
        // A field is assigned only when its comma is met, so "1,0,1" sets two fields and the
        // unfinished third is left as it was.
        if (line[i] != u',') {
            continue;
        }
        // Only the field's first character counts; an empty field's first
        // character is the comma itself, which reads as 0.
        char16_t first = line[fieldStart];
        int value = first >= u'0' && first <= u'9' ? first - u'0' : 0;
        if (position >= kFirstNumberField) {
            value = 0;
            for (size_t d = fieldStart; d < i && line[d] >= u'0' && line[d] <= u'9'; ++d) {
                // Capping at each digit keeps the sum within an int however long the run of digits
                // is: the largest value before the cap is 1000000 * 10 + 9.
                value = std::min(value * 10 + (line[d] - u'0'), kMaxRetention);
            }
        }
        Assign(settings, position++, value);
        fieldStart = i + 1;
    }
}

std::string WriteSettings(const CSettings& settings) {
    std::string text;
    for (int value : {settings.connection, int(settings.storeOffline), int(settings.updatePictures),
                      int(settings.useGateway), int(settings.clearType), int(settings.allowScripts),
                      settings.fontSize, int(settings.fullScreen)}) {
        text += std::to_string(value) + ",";
    }
    // Position alone gives a field its meaning, so both limits are written when either is set:
    // keepDays 0 and keepItems 50 append "0,50,".
    if (settings.keepDays != 0 || settings.keepItems != 0) {
        text += std::to_string(settings.keepDays) + "," + std::to_string(settings.keepItems) + ",";
    }
    return text;
}

void LoadSettings(CSettings& settings) {
    std::string bytes;
    if (ReadFileBytes(SettingsPath(), bytes)) {
        ReadSettings(bytes, settings);
    } else {
        settings.connection = 0;
        settings.fontSize = 2;
        settings.useGateway = false;
        settings.updatePictures = false;
        settings.storeOffline = false;
        settings.allowScripts = true;
        settings.clearType = true;
        SaveSettings(settings);
    }
    // The overload with an error code does not throw when the folder cannot be made, and a folder
    // that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(ToPath(AppFolder() + u"/LocalFeeds"), ec);
}

bool SaveSettings(const CSettings& settings) {
    return WriteFileAtomic(SettingsPath(), WriteSettings(settings));
}

}  // namespace vantrel
