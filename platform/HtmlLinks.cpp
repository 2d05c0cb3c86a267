#include "platform/HtmlLinks.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_set>

#include "platform/Encoding.h"
#include "platform/Text.h"
#include "platform/Url.h"

namespace vantrel {

namespace {

// NONET: nothing the page names is fetched. NOERROR and NOWARNING keep
// libxml2 from printing on standard error; RECOVER makes a tree of broken
// pages. The HTML parser never loads a DTD or an external entity.
// IGNORE_ENC: the page reaches libxml2 as UTF-8 whatever its <meta> says.
constexpr int kParseOptions = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                              HTML_PARSE_RECOVER | HTML_PARSE_IGNORE_ENC;

constexpr std::string_view kFeedTypes[] = {
    "application/rss+xml",   "application/atom+xml", "application/rdf+xml",
    "application/feed+json", "application/json",
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// The value of node's attribute name (given in lower case; the page's
// letter case does not count), or false when it has none.
bool Attribute(xmlNode* node, std::string_view name, std::string& value) {
    for (xmlAttr* a = node->properties; a; a = a->next) {
        if (!a->name || !EqualsNoCase(reinterpret_cast<const char*>(a->name), name)) {
            continue;
        }
        std::unique_ptr<xmlChar, XmlFree> text(xmlNodeListGetString(node->doc, a->children, 1));
        value = text ? reinterpret_cast<const char*>(text.get()) : "";
        return true;
    }
    return false;
}

bool IsElement(xmlNode* node, std::string_view name) {
    return node->type == XML_ELEMENT_NODE && node->name &&
           EqualsNoCase(reinterpret_cast<const char*>(node->name), name);
}

bool HasAlternate(std::string_view rel) {
    size_t i = 0;
    while (i < rel.size()) {
        while (i < rel.size() && IsSpace(rel[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < rel.size() && !IsSpace(rel[i])) {
            ++i;
        }
        if (EqualsNoCase(rel.substr(start, i - start), "alternate")) {
            return true;
        }
    }
    return false;
}

// The feed type type names, in lower case without parameters, or empty.
std::string FeedType(std::string_view type) {
    type = Trim(type.substr(0, type.find(';')));
    for (std::string_view known : kFeedTypes) {
        if (EqualsNoCase(type, known)) {
            return std::string(known);
        }
    }
    return {};
}

std::u16string CollapseSpace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (char c : text) {
        if (IsSpace(c)) {
            space = !out.empty();
            continue;
        }
        if (space) {
            out += ' ';
            space = false;
        }
        out += c;
    }
    return Utf8ToUtf16(out);
}

// ---------------------------------------------------------------------------
// Reading the page's bytes. The page is decoded here, not by libxml2: its
// iconv conversion stops the parse at the first byte sequence that is not
// valid in the encoding (and prints on standard error whatever the options
// say), and it reads GB2312 strictly, where Chinese pages labelled so often
// hold GBK characters. Decoded here, a bad sequence is one U+FFFD.

// How far the page's own declaration is looked for.
constexpr size_t kPrescanBytes = 8192;

// The decoder's name for an encoding label: GB2312 and GBK as their superset
// GB18030 (as the feed parser reads them), Latin-1 and ASCII as
// Windows-1252 (as browsers read them).
std::string DecoderName(std::string_view label) {
    label = Trim(label);
    if (label.size() >= 2 && (label.front() == '"' || label.front() == '\'') &&
        label.back() == label.front()) {
        label = Trim(label.substr(1, label.size() - 2));
    }
    for (std::string_view gb : {"gb2312", "gbk", "x-gbk", "cp936", "gb_2312-80", "chinese"}) {
        if (EqualsNoCase(label, gb)) {
            return "GB18030";
        }
    }
    for (std::string_view latin : {"iso-8859-1", "iso8859-1", "latin1", "us-ascii", "ascii"}) {
        if (EqualsNoCase(label, latin)) {
            return "CP1252";
        }
    }
    return std::string(label.substr(0, label.find('\0')));
}

// The attributes of the tag whose name ends at bytes[i], read as the HTML
// tokenizer reads them, up to its '>' (or the end of bytes); names in lower
// case. Calls onAttribute(name, value) for each.
template <typename OnAttribute>
void ReadAttributes(std::string_view bytes, size_t i, OnAttribute&& onAttribute) {
    const size_t n = bytes.size();
    auto skipSpace = [&] {
        while (i < n && IsSpace(bytes[i])) {
            ++i;
        }
    };
    std::string name;
    for (;;) {
        while (i < n && (IsSpace(bytes[i]) || bytes[i] == '/')) {
            ++i;
        }
        if (i == n || bytes[i] == '>') {
            return;
        }
        name.clear();
        do {
            name += Lower(bytes[i++]);
        } while (i < n && !IsSpace(bytes[i]) && bytes[i] != '/' && bytes[i] != '>' &&
                 bytes[i] != '=');
        std::string_view value;
        skipSpace();
        if (i < n && bytes[i] == '=') {
            ++i;
            skipSpace();
            if (i < n && (bytes[i] == '"' || bytes[i] == '\'')) {
                const size_t close = bytes.find(bytes[i], i + 1);
                if (close == std::string_view::npos) {
                    return;
                }
                value = bytes.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const size_t start = i;
                while (i < n && !IsSpace(bytes[i]) && bytes[i] != '>') {
                    ++i;
                }
                value = bytes.substr(start, i - start);
            }
        }
        onAttribute(name, value);
    }
}

// The charset named in a Content-Type value ("text/html; charset=gbk").
std::string_view CharsetOfContentType(std::string_view content) {
    for (size_t at = 0; at + 7 <= content.size(); ++at) {
        if (!EqualsNoCase(content.substr(at, 7), "charset")) {
            continue;
        }
        size_t i = at + 7;
        while (i < content.size() && IsSpace(content[i])) {
            ++i;
        }
        if (i == content.size() || content[i] != '=') {
            continue;
        }
        ++i;
        while (i < content.size() && IsSpace(content[i])) {
            ++i;
        }
        if (i < content.size() && (content[i] == '"' || content[i] == '\'')) {
            const size_t close = content.find(content[i], i + 1);
            return close == std::string_view::npos ? std::string_view()
                                                   : content.substr(i + 1, close - i - 1);
        }
        size_t end = i;
        while (end < content.size() && !IsSpace(content[end]) && content[end] != ';') {
            ++end;
        }
        return content.substr(i, end - i);
    }
    return {};
}

// The encoding the page declares in its first bytes: a <meta charset>, a
// <meta http-equiv="Content-Type" content="...; charset=...">, or the
// encoding of an XML declaration; empty when it declares none. Comments are
// skipped. A page that declares UTF-16 in ASCII is not in UTF-16: UTF-8.
std::string DeclaredEncoding(std::string_view bytes) {
    bytes = bytes.substr(0, kPrescanBytes);
    std::string found;
    if (bytes.substr(0, 5) == "<?xml") {
        const size_t end = bytes.find("?>");
        ReadAttributes(bytes.substr(0, end == std::string_view::npos ? bytes.size() : end), 5,
                       [&](const std::string& name, std::string_view value) {
                           if (name == "encoding" && found.empty()) {
                               found = value;
                           }
                       });
    }
    for (size_t i = bytes.find('<'); found.empty() && i != std::string_view::npos;
         i = bytes.find('<', i + 1)) {
        if (bytes.substr(i, 4) == "<!--") {
            const size_t end = bytes.find("-->", i + 4);
            if (end == std::string_view::npos) {
                break;
            }
            i = end + 2;
            continue;
        }
        if (i + 5 >= bytes.size() || !EqualsNoCase(bytes.substr(i + 1, 4), "meta") ||
            !(IsSpace(bytes[i + 5]) || bytes[i + 5] == '/')) {
            continue;
        }
        std::string charset, httpEquiv, content;
        ReadAttributes(bytes, i + 5, [&](const std::string& name, std::string_view value) {
            std::string* field = name == "charset"      ? &charset
                                 : name == "http-equiv" ? &httpEquiv
                                 : name == "content"    ? &content
                                                        : nullptr;
            if (field && field->empty()) {
                *field = value;
            }
        });
        if (!Trim(charset).empty()) {
            found = Trim(charset);
        } else if (EqualsNoCase(Trim(httpEquiv), "content-type")) {
            found = Trim(CharsetOfContentType(content));
        }
    }
    if (!found.empty() && EqualsNoCase(std::string_view(found).substr(0, 6), "utf-16")) {
        found = "UTF-8";
    }
    return found;
}

// The page as UTF-8 for libxml2: read in the encoding its byte-order mark
// names, else in charset, else in the encoding it declares, else in UTF-8;
// an encoding the decoder does not know is passed over. Zero bytes become
// spaces: libxml2's HTML parser would stop at them, a browser reads on.
std::string PageAsUtf8(std::string_view bytes, std::string_view charset) {
    std::string_view bom;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bom = "UTF-8";
        bytes.remove_prefix(3);
    } else if (bytes.substr(0, 2) == "\xFF\xFE") {
        bom = "UTF-16LE";
        bytes.remove_prefix(2);
    } else if (bytes.substr(0, 2) == "\xFE\xFF") {
        bom = "UTF-16BE";
        bytes.remove_prefix(2);
    }
    CTextDecoder decoder;
    const bool open = (!bom.empty() && decoder.Open(bom, CTextDecoder::Invalid::Replace)) ||
                      (!Trim(charset).empty() &&
                       decoder.Open(DecoderName(charset), CTextDecoder::Invalid::Replace));
    if (!open) {
        const std::string declared = DeclaredEncoding(bytes);
        if (declared.empty() ||
            !decoder.Open(DecoderName(declared), CTextDecoder::Invalid::Replace)) {
            decoder.Open("UTF-8", CTextDecoder::Invalid::Replace);
        }
    }
    std::u16string text;
    decoder.Decode(bytes.data(), bytes.size(), true, text);
    std::string utf8 = Utf16ToUtf8(text);
    std::replace(utf8.begin(), utf8.end(), '\0', ' ');
    return utf8;
}

}  // namespace

std::vector<CFeedLink> FindFeedLinks(std::string_view htmlBytes, std::string_view charset,
                                     std::u16string_view pageUrl) {
    std::vector<CFeedLink> links;
    if (htmlBytes.empty()) {
        return links;
    }
    const std::string page = PageAsUtf8(htmlBytes, charset);
    const int size = static_cast<int>(std::min<size_t>(page.size(), INT_MAX));
    std::unique_ptr<xmlDoc, DocFree> doc(
        htmlReadMemory(page.data(), size, nullptr, "UTF-8", kParseOptions));
    if (!doc) {
        return links;
    }

    // Elements in document order, walked without recursion (a page may nest
    // as deep as it likes).
    std::vector<xmlNode*> linkElements;
    std::u16string base(pageUrl);
    bool baseSeen = false;
    std::string value;
    xmlNode* const top = reinterpret_cast<xmlNode*>(doc.get());
    for (xmlNode* node = top->children; node;) {
        if (IsElement(node, "link")) {
            linkElements.push_back(node);
        } else if (!baseSeen && IsElement(node, "base") && Attribute(node, "href", value)) {
            baseSeen = true;
            base = ResolveUrl(pageUrl, Utf8ToUtf16(value));
        }
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node && node != top && !node->next) {
            node = node->parent;
        }
        node = node && node != top ? node->next : nullptr;
    }

    std::unordered_set<std::u16string> seen;
    std::string rel, type, href, title;
    for (xmlNode* node : linkElements) {
        if (!Attribute(node, "rel", rel) || !HasAlternate(rel) || !Attribute(node, "type", type)) {
            continue;
        }
        std::string feedType = FeedType(type);
        if (feedType.empty() || !Attribute(node, "href", href) || Trim(href).empty()) {
            continue;
        }
        std::u16string url = ResolveUrl(base, Utf8ToUtf16(href));
        if (!seen.insert(url).second) {
            continue;
        }
        title.clear();
        Attribute(node, "title", title);
        links.push_back({std::move(url), CollapseSpace(title), std::move(feedType)});
    }
    return links;
}

}  // namespace vantrel
