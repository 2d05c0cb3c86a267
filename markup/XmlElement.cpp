/*
 * Answers questions about one element from the offsets GetElement fills in and, where those are
 * not enough, from the document's text. The child and sibling steps return element indexes, so a
 * caller walks one level by taking the first child and following siblings until 0. Attributes have
 * no index of their own: each lookup scans the start tag again. InnerMarkup returns a view into
 * the text, while ElementAttribute returns a decoded string.
 */
#include "markup/XmlElement.h"

namespace vantrel {

namespace {

bool IsSpace(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

uint32_t FirstChildElement(const CXmlDoc& doc, uint32_t element) {
    CXmlDoc::ElementInfo info;
    return doc.GetElement(element, info) ? info.firstChild : 0;
}

// Index 0 is turned away here, unlike in FirstChildElement, where it stands for the top level.
uint32_t NextSiblingElement(const CXmlDoc& doc, uint32_t element) {
    CXmlDoc::ElementInfo info;
    return element != 0 && doc.GetElement(element, info) ? info.nextSibling : 0;
}

// Cuts at the first colon only: "a:b:c" gives "b:c".
std::u16string_view LocalName(std::u16string_view tagName) {
    const size_t colon = tagName.find(u':');
    return colon == std::u16string_view::npos ? tagName : tagName.substr(colon + 1);
}

std::u16string_view NamePrefix(std::u16string_view tagName) {
    const size_t colon = tagName.find(u':');
    return colon == std::u16string_view::npos ? std::u16string_view() : tagName.substr(0, colon);
}

bool IsComplete(const CXmlDoc& doc, uint32_t element) {
    CXmlDoc::ElementInfo info;
    if (element == 0 || !doc.GetElement(element, info)) {
        return false;
    }
    if (info.endTagLength > 0) {
        return true;
    }
    // An empty-element tag ends with "/>"; an unended element keeps only its
    // start tag, which ends with a plain '>'.
    const std::u16string& text = doc.Text();
    // For "<x/>" at offset 10, end is 14 and the two units tested are 12 and 13. Testing end >= 2
    // first keeps end - 2 from wrapping.
    const size_t end = size_t{info.start} + info.startTagLength;
    return info.length == info.startTagLength && end >= 2 && end <= text.size() &&
           text[end - 2] == u'/' && text[end - 1] == u'>';
}

std::u16string ElementAttribute(const CXmlDoc& doc, uint32_t element, std::u16string_view name,
                                bool* found) {
    if (found) {
        *found = false;
    }
    CXmlDoc::ElementInfo info;
    if (element == 0 || name.empty() || !doc.GetElement(element, info)) {
        return {};
    }
    const std::u16string& text = doc.Text();
    // Every read below is checked against this end, so a malformed tag cannot lead the scan into
    // the text after it.
    const size_t end = std::min(text.size(), size_t{info.start} + info.startTagLength);
    const char16_t* t = text.data();
    size_t i = size_t{info.start} + 1;
    // Past the tag name.
    while (i < end && !IsSpace(t[i]) && t[i] != u'>' && t[i] != u'/') {
        ++i;
    }
    while (i < end) {
        while (i < end && (IsSpace(t[i]) || t[i] == u'/')) {
            ++i;
        }
        const size_t nameStart = i;
        while (i < end && !IsSpace(t[i]) && t[i] != u'=' && t[i] != u'>' && t[i] != u'/') {
            ++i;
        }
        const std::u16string_view attrName(t + nameStart, i - nameStart);
        if (attrName.empty()) {
            break;  // the '>' that ends the tag, or markup we cannot read
        }
        while (i < end && IsSpace(t[i])) {
            ++i;
        }
        // The spaces are already skipped, so i stands on the next name: in <a b c="1">, b is
        // passed over and c is read next.
        if (i >= end || t[i] != u'=') {
            continue;  // an attribute without a value
        }
        ++i;
        while (i < end && IsSpace(t[i])) {
            ++i;
        }
        size_t valueStart = i;
        size_t valueEnd;
        if (i < end && (t[i] == u'"' || t[i] == u'\'')) {
            const char16_t quote = t[i];
            valueStart = ++i;
            // Only the opening quote character ends the value; spaces, '>' and the other quote
            // belong to it.
            while (i < end && t[i] != quote) {
                ++i;
            }
            valueEnd = i;
            if (i < end) {
                ++i;
            }
        } else {
            while (i < end && !IsSpace(t[i]) && t[i] != u'>') {
                ++i;
            }
            valueEnd = i;
        }
        // The first match wins when a name is repeated.
        if (attrName == name) {
            if (found) {
                *found = true;
            }
            return CXmlDoc::DecodeEntities(t + valueStart, valueEnd - valueStart);
        }
    }
    return {};
}

std::u16string_view InnerMarkup(const CXmlDoc& doc, uint32_t element) {
    CXmlDoc::ElementInfo info;
    if (element == 0 || !doc.GetElement(element, info) || info.endTagLength == 0) {
        return {};
    }
    const std::u16string& text = doc.Text();
    // For "<a>hi</a>" at offset 0, from is 3 and to is 9 - 4 = 5. In "<a></a>" both are 3, which
    // gives an empty view.
    const size_t from = size_t{info.start} + info.startTagLength;
    const size_t to = size_t{info.start} + info.length - info.endTagLength;
    if (from >= to || to > text.size()) {
        return {};
    }
    return std::u16string_view(text).substr(from, to - from);
}

}  // namespace vantrel
