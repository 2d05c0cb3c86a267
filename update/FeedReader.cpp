/*
 * Turns a downloaded feed file into a CFeedDocument. ReadFeedFile judges the file by its first
 * significant byte and hands it to the markup or the JSON path, which has a mapping from
 * FeedMapping.h fill in the title and items. The result starts as Unreadable, so a path that
 * returns early without setting an outcome reports just that. Markup that is not well formed is
 * loaded a second time under stricter terms, and what is salvaged replaces the result only if it
 * holds a title or an item.
 */
#include "update/FeedReader.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "markup/CXmlDoc.h"
#include "markup/XmlElement.h"
#include "platform/Paths.h"
#include "platform/Url.h"
#include "update/FeedMapping.h"
#include "update/HtmlText.h"

namespace vantrel {

namespace {

// How a file begins, past a byte-order mark and white space.
enum class Opening { Empty, Markup, Json, Other };

bool IsSpaceByte(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A file that cannot be opened would also come out as Empty here, so ReadFeedFile probes for that
// first.
Opening ReadOpening(const std::u16string& path) {
    std::ifstream in(ToPath(path), std::ios::binary);
    char buffer[4096];
    in.read(buffer, sizeof buffer);
    std::string_view head(buffer, static_cast<size_t>(in.gcount()));
    // Tested on the first block only: a byte-order mark counts at the very start of the file and
    // nowhere else.
    if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        head.remove_prefix(3);
    }
    for (;;) {
        size_t i = 0;
        while (i < head.size() && IsSpaceByte(static_cast<unsigned char>(head[i]))) {
            ++i;
        }
        if (i < head.size()) {
            head.remove_prefix(i);
            break;
        }
        // Only white space so far: read on (a long run of blank lines).
        in.read(buffer, sizeof buffer);
        // A short read leaves the stream failed, so the next read yields 0 bytes. A file of 10
        // blanks gives 10, then 0, and ends here as Empty.
        if (in.gcount() == 0) {
            return Opening::Empty;
        }
        head = std::string_view(buffer, static_cast<size_t>(in.gcount()));
    }
    // The loop is left only with a non-empty head, so front() is valid.
    if (head.front() == '<') {
        return Opening::Markup;
    }
    if (head.front() == '{' || head.front() == '[') {
        return Opening::Json;
    }
    return Opening::Other;
}

bool EqualsAsciiNoCase(std::u16string_view a, std::u16string_view b) {
    // Equal lengths also make b[i] valid for every index of a.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Looks at direct children only and compares the whole tag name, prefix included. Element 0 means
// none and ends the walk.
bool HasChildNamed(const CXmlDoc& doc, uint32_t element, std::u16string_view name) {
    for (uint32_t c = FirstChildElement(doc, element); c != 0; c = NextSiblingElement(doc, c)) {
        if (doc.ReadTagName(c) == name) {
            return true;
        }
    }
    return false;
}

// The format a document's root element names. A root of another name that
// holds a channel is read as RSS, as it always was.
FeedFormat FormatOfRoot(const CXmlDoc& doc, uint32_t root) {
    if (root == 0) {
        return FeedFormat::None;
    }
    const std::u16string_view name = doc.ReadTagName(root);
    const std::u16string_view local = LocalName(name);
    if (local == u"rss") {
        return FeedFormat::Rss;
    }
    if (local == u"RDF") {
        return FeedFormat::Rdf;
    }
    if (local == u"feed") {
        return FeedFormat::Atom;
    }
    if (HasChildNamed(doc, root, u"channel")) {
        return FeedFormat::Rss;
    }
    return FeedFormat::None;
}

bool IsWebPage(const CXmlDoc& doc, uint32_t root) {
    if (root != 0 && EqualsAsciiNoCase(LocalName(doc.ReadTagName(root)), u"html")) {
        return true;
    }
    // A page whose markup the parser could not make a tree of still says
    // what it is in its document type.
    const std::u16string& text = doc.Text();
    const size_t doctype = text.find(u"<!");
    // The bound is tested first because substr would throw for npos. 14 is the length of the
    // literal, so a longer document type that begins this way matches too, in any letter case.
    return doctype < 1024 &&  // also when there is none (npos)
           EqualsAsciiNoCase(std::u16string_view(text).substr(doctype, 14), u"<!DOCTYPE html");
}

// Anything but Atom goes to MapRss, so callers rule out None beforehand.
void Map(const CXmlDoc& doc, uint32_t root, FeedFormat format, const CMappingContext& context,
         CFeedDocument& out) {
    out.format = format;
    if (format == FeedFormat::Atom) {
        MapAtom(doc, root, context, out);
    } else {
        MapRss(doc, root, context, out);
    }
}

void ReadMarkup(const std::u16string& path, const CFeedSource& source,
                const CMappingContext& context, CFeedDocument& out) {
    CXmlDoc doc;
    const bool wellFormed = doc.LoadFromFile(path, source.charset);
    uint32_t root = FirstChildElement(doc, 0);
    // Must come before the feed tests: a well-formed page would otherwise end as "XML document
    // that is no feed", without the webPage flag that leads to its feed links.
    if (IsWebPage(doc, root)) {
        out.outcome = FeedOutcome::NotAFeed;
        out.notAFeedReason = "HTML page";
        out.webPage = true;
        return;
    }
    if (wellFormed) {
        const FeedFormat format = FormatOfRoot(doc, root);
        if (format == FeedFormat::None) {
            out.outcome = FeedOutcome::NotAFeed;
            out.notAFeedReason = "XML document that is no feed";
            return;
        }
        Map(doc, root, format, context, out);
        out.outcome = FeedOutcome::Read;
        return;
    }
    // Not well formed: what can be read comes only from a reading whose every
    // byte is valid in the document's own encoding, never from a re-reading
    // of damaged text in another one.
    out.errorText = doc.ErrorText();
    CXmlDoc valid;
    if (!valid.LoadValidReading(path, source.charset)) {
        // The outcome is still Unreadable here, and errorText holds the first load's error.
        return;
    }
    root = FirstChildElement(valid, 0);
    const FeedFormat format = FormatOfRoot(valid, root);
    if (format == FeedFormat::None) {
        return;
    }
    CMappingContext damaged = context;
    damaged.damaged = true;
    // Mapped into a separate document, so that a salvage that yields nothing leaves out's format
    // at None and its errorText in place.
    CFeedDocument salvaged;
    Map(valid, root, format, damaged, salvaged);
    if (salvaged.title.empty() && salvaged.items.empty()) {
        return;
    }
    salvaged.outcome = FeedOutcome::ReadWithDamage;
    salvaged.damage = valid.ErrorText();  // a valid reading carries no load note
    out = std::move(salvaged);
}

void ReadJson(const std::u16string& path, const CMappingContext& context, CFeedDocument& out) {
    std::ifstream in(ToPath(path), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.format = FeedFormat::Json;
    MapJsonFeed(bytes, context, out);
    // Only NotAFeed drops the format; damaged or unreadable JSON is still reported as Json.
    if (out.outcome == FeedOutcome::NotAFeed) {
        out.format = FeedFormat::None;
    }
}

bool IsSpace16(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

}  // namespace

// Returns string literals: never null, and not to be freed.
const char* FeedFormatName(FeedFormat format) {
    switch (format) {
        case FeedFormat::Rss:
            return "rss";
        case FeedFormat::Rdf:
            return "rdf";
        case FeedFormat::Atom:
            return "atom";
        case FeedFormat::Json:
            return "json";
        case FeedFormat::None:
            break;
    }
    return "";
}

CFeedDocument ReadFeedFile(const std::u16string& path, const CFeedSource& source,
                           const std::u16string& storeName) {
    CFeedDocument out;
    CMappingContext context;
    context.baseUrl = source.url;
    context.storeName = storeName;
    std::error_code ec;
    // On some platforms a directory opens as a stream but yields no bytes, and would pass for an
    // empty document. With the error code the test does not throw; on an error it is false and the
    // probe decides.
    if (std::filesystem::is_directory(ToPath(path), ec)) {
        return out;  // cannot be read as a file
    }
    {
        std::ifstream probe(ToPath(path), std::ios::binary);
        if (!probe) {
            return out;
        }
    }
    switch (ReadOpening(path)) {
        case Opening::Empty:
            out.outcome = FeedOutcome::NotAFeed;
            out.notAFeedReason = "empty document";
            break;
        case Opening::Other:
            out.outcome = FeedOutcome::NotAFeed;
            out.notAFeedReason = "neither markup nor JSON";
            break;
        case Opening::Json:
            ReadJson(path, context, out);
            break;
        case Opening::Markup:
            ReadMarkup(path, source, context, out);
            break;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Shared by the mappings

std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && IsSpace16(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace16(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Unlike TitleFromText, this also collapses no-break spaces and form feeds, which HtmlToText
// counts as white space.
std::u16string TitleFromHtml(std::u16string_view html) {
    return HtmlToText(html);
}

std::u16string TitleFromText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    bool space = false;
    // A run of white space is only noted, and written as one space before the next character: "a
    // \n b" becomes "a b". Trimming first keeps a space from the front.
    for (char16_t c : Trimmed(text)) {
        if (IsSpace16(c)) {
            space = true;
            continue;
        }
        if (space) {
            out.push_back(u' ');
            space = false;
        }
        out.push_back(c);
    }
    return out;
}

// written must not point into item.link or item.linkAsWritten, as both are changed before it is
// last read.
void SetItemLink(CNewsItem& item, std::u16string_view written, std::u16string_view base) {
    item.link = base.empty() ? std::u16string(Trimmed(written)) : ResolveUrl(base, written);
    item.linkAsWritten.clear();
    // Compared with the untrimmed text, so trimming alone also keeps the written form. IsStored
    // looks that form up to recognise items stored under it.
    if (item.link != written) {
        item.linkAsWritten = written;
    }
}

std::u16string DescriptionWithBase(std::u16string html, std::u16string_view base) {
    // With nothing to resolve, the parameter is moved out rather than copied.
    if (base.empty() || html.empty()) {
        return html;
    }
    return ResolveHtmlAddresses(html, base);
}

}  // namespace vantrel
