/*
 * Turns the feed list's bytes into catalogue nodes and back. Loading reads the whole file into
 * memory, and ReadFeedList then walks its lines as a small state machine that carries the current
 * category and the open record from line to line. Saving builds the full text first and hands it
 * to WriteFileAtomic. The two directions meet only in the line order: a feed's "E" has to be
 * written last, because that line is what makes the reader add it.
 */
#include "catalogue/CFeedListFile.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "platform/Paths.h"

namespace vantrel {

namespace {

// A read of the file gives at most this many UTF-16 units (a buffer of 260
// with its terminator); a longer line goes on in the next read.
constexpr size_t kReadUnits = 259;

std::u16string ToUnits(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // A trailing odd byte is dropped. The unsigned casts stop bytes from 0x80 up from being
    // sign-extended over the other half: 2A 67 gives 0x672A.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto lo = static_cast<unsigned char>(bytes[i]);
        auto hi = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return units;
}

void AppendUnits(std::string& out, std::u16string_view text) {
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
}

void AppendLine(std::string& out, char16_t tag, std::u16string_view value) {
    out.push_back(static_cast<char>(tag));
    out.push_back('\0');
    AppendUnits(out, value);
    AppendUnits(out, u"\r\n");
}

std::u16string_view NodeText(const CCatalogueNode& node) {
    return std::u16string_view(node.text).substr(0, kMaxNodeText);
}

}  // namespace

std::filesystem::path FeedListPath() {
    return ToPath(AppFolder() + u"/feedlist.lst");
}

void ReadFeedList(std::string_view bytes, CCatalogue& catalogue) {
    // The length test is needed because substr throws when its start lies past the end; a file of
    // 0 or 1 bytes reads as an empty list.
    const std::u16string units = ToUnits(bytes.size() >= 2 ? bytes.substr(2) : std::string_view());
    CCatalogueNode* category = nullptr;
    std::shared_ptr<CFeedEntry> record;  // the open record, between "A" and "E"
    size_t pos = 0;
    while (pos < units.size()) {
        size_t end = pos;
        // Takes at least one unit, so line is never empty below and the outer loop advances. A
        // 300-unit line comes as pieces of 259 and 41 units, and its 260th unit is then taken as a
        // tag.
        while (end < units.size() && end - pos < kReadUnits) {
            if (units[end++] == u'\n') {
                break;
            }
        }
        std::u16string_view line(units.data() + pos, end - pos);
        pos = end;

        std::u16string_view value = line.substr(1);
        // The explicit length 3 keeps the NUL in the set; a view built from the literal alone
        // would end before it.
        value = value.substr(0, value.find_first_of(std::u16string_view(u"\r\n\0", 3)));
        switch (line[0]) {
            case u'[':
                if (!value.empty()) {
                    category = catalogue.AppendCategory(std::u16string(value));
                }
                break;
            case u'A':
                record = std::make_shared<CFeedEntry>();
                record->url = value;
                break;
            case u'B':
                if (record) {
                    record->fileName = value;
                }
                break;
            case u'E':
                if (record && !value.empty() && category) {
                    catalogue.AppendFeed(category, std::u16string(value), std::move(record));
                }
                // The record is closed even when the feed was dropped, so a later "B" or "E"
                // cannot pick it up.
                record.reset();
                break;
            default:
                break;
        }
    }
}

std::string WriteFeedList(const CCatalogue& catalogue) {
    std::string out = "\xFF\xFE";
    for (const auto& category : catalogue.Categories()) {
        AppendLine(out, u'[', NodeText(*category));
        for (const auto& feed : category->Children()) {
            if (!feed->entry) {
                continue;
            }
            AppendLine(out, u'A', feed->entry->url);
            AppendLine(out, u'B', feed->entry->fileName);
            AppendLine(out, u'E', NodeText(*feed));
        }
    }
    return out;
}

bool CFeedListFile::LoadFeedList(CCatalogue& catalogue) const {
    const std::filesystem::path path = FeedListPath();
    if (!FileExists(path.u16string())) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return false;
    }
    catalogue.SetRedraw(false);
    ReadFeedList(bytes, catalogue);
    if (CCatalogueNode* first = catalogue.FirstVisible()) {
        catalogue.Select(first);
    }
    catalogue.SetRedraw(true);
    return true;
}

bool CFeedListFile::SaveFeedList(const CCatalogue& catalogue) const {
    return WriteFileAtomic(FeedListPath(), WriteFeedList(catalogue));
}

}  // namespace vantrel
