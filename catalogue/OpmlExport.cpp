/*
 * Builds the whole OPML text in memory as one string and then replaces the target file with it.
 * WriteOpml walks the categories and their feeds in order and passes their texts through Escape,
 * which also converts them to UTF-8; the fixed markup is appended as it is. ExportOpml supplies
 * the current time and turns a failed write into a message.
 */
#include "catalogue/OpmlExport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace vantrel {

namespace {

// text as the value of a double-quoted attribute or as element content.
std::string Escape(std::u16string_view text) {
    // Escaped while still UTF-16 and converted once at the end, so both halves of a surrogate pair
    // reach Utf16ToUtf8 together.
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            case u'\t':
                out += u"&#9;";
                break;
            case u'\n':
                out += u"&#10;";
                break;
            case u'\r':
                out += u"&#13;";
                break;
            default:
                if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
                    break;  // not a character an XML 1.0 document may hold
                }
                if (c >= 0x7F && c <= 0x9F) {
                    // A reference such as "&#x9F;" takes 6 characters and the terminator, so 8
                    // bytes are enough for this range.
                    char reference[8];
                    std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(c));
                    out += Ascii(reference);
                    break;
                }
                out.push_back(c);
                break;
        }
    }
    return Utf16ToUtf8(out);
}

// An RFC 822 date in GMT, "Sat, 15 Jun 2024 08:30:00 GMT", with English
// names whatever the process's locale.
std::string Rfc822Date(std::time_t time) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm parts{};
    if (gmtime_r(&time, &parts) == nullptr) {
        // gmtime_r fails when the year does not fit tm_year. The fallback is the epoch, "Thu, 01
        // Jan 1970 00:00:00 GMT": tm_year counts from 1900 and tm_wday 4 is Thursday, neither of
        // which the zeroed struct would give.
        parts = std::tm{};
        parts.tm_mday = 1;
        parts.tm_year = 70;
        parts.tm_wday = 4;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d GMT", kDays[parts.tm_wday],
                  parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return text;
}

void AppendNameAttributes(std::string& out, std::u16string_view name) {
    const std::string escaped = Escape(name);
    out += "text=\"" + escaped + "\" title=\"" + escaped + "\"";
}

}  // namespace

std::string WriteOpml(const CCatalogue& catalogue, std::time_t created) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<opml version=\"2.0\">\n"
        "  <head>\n"
        "    <title>";
    // Goes out unescaped, so kOpmlTitle must hold no '&' or '<'.
    out += kOpmlTitle;
    out += "</title>\n    <dateCreated>" + Rfc822Date(created) + "</dateCreated>\n";
    out += "  </head>\n  <body>\n";
    for (const auto& category : catalogue.Categories()) {
        out += "    <outline ";
        AppendNameAttributes(out, category->text);
        // The category's start tag stays unfinished until the first feed that has an entry; only
        // then is it known whether it ends with ">" or "/>". A category whose feeds all lack an
        // entry thus comes out as an empty element.
        bool open = false;
        for (const auto& feed : category->Children()) {
            if (!feed->entry) {
                continue;
            }
            if (!open) {
                out += ">\n";
                open = true;
            }
            out += "      <outline ";
            AppendNameAttributes(out, feed->text);
            out += " type=\"rss\" xmlUrl=\"" + Escape(feed->entry->url) + "\"/>\n";
        }
        out += open ? "    </outline>\n" : "/>\n";
    }
    out += "  </body>\n</opml>\n";
    return out;
}

bool ExportOpml(const CCatalogue& catalogue, const std::u16string& path, std::string* errorText) {
    if (path.empty()) {
        if (errorText != nullptr) {
            *errorText = "cannot write the OPML file: no file name";
        }
        return false;
    }
    const std::string bytes = WriteOpml(catalogue, std::time(nullptr));
    // WriteFileAtomic tells only whether it succeeded; the step that failed
    // left its reason in errno (its clean-up calls succeed and keep it).
    errno = 0;
    if (WriteFileAtomic(ToPath(path), bytes)) {
        return true;
    }
    // Saved before the message is built, as the calls made there may change errno. A value still 0
    // means no step left a reason, and the general text is used.
    const int reason = errno;
    if (errorText != nullptr) {
        *errorText = "cannot write " + Utf16ToUtf8(path) + ": " +
                     (reason != 0 ? std::strerror(reason) : "the file could not be replaced");
    }
    return false;
}

}  // namespace vantrel
