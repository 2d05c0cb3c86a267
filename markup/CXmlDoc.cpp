/*
 * Keeps a document as its text plus an index of offsets into that text, and answers navigation and
 * content queries by reading the text again. Setting or loading a text leads to Parse, which
 * resets the cursor, rebuilds the index and stores a fresh result. Entry 0 stands for the document
 * itself, so 0 can also mean "none" in the links and the cursor. Offsets fit only the text they
 * were built from, so a changed text needs a new Parse before it is queried.
 */
#include "markup/CXmlDoc.h"

#include <algorithm>
#include <exception>

#include "markup/CXmlIndexBuilder.h"
#include "markup/XmlLoad.h"

namespace vantrel {

namespace {

constexpr size_t kMaxDocument = 0xFFFFFFF0u;  // offsets and lengths are 32-bit

using Entry = CXmlIndex::Entry;

}  // namespace

// ---------------------------------------------------------------------------
// Parsing

CXmlDoc::CXmlDoc() {
    // Goes through Parse even for no text, which sets up entry 0 and the Empty result before a
    // first load.
    SetText({});
}

bool CXmlDoc::SetText(std::u16string newText) {
    text = std::move(newText);
    Parse();
    return CheckStructure();
}

// Parses the text into the index and the result, and puts the navigation
// cursor before the first element.
void CXmlDoc::Parse() {
    currentParent = currentElement = currentChild = 0;
    result = CParseResult{};
    const size_t n = text.size();
    // Guesses one element per 64 code units and a few more: 6400 units ask for 108 entries. This
    // is a starting size, not a limit. The 64-bit minimum keeps the cast below from wrapping, as
    // the length is checked only later.
    const uint64_t presize = std::min<uint64_t>(n / 64 + 8, UINT32_MAX);
    if (!index.Restart(static_cast<uint32_t>(presize))) {
        // No entry 0: every query of the index fails.
        SetResult(ParseStatus::OutOfMemory, 0, u"Not enough memory for the element index");
        return;
    }
    if (n == 0) {
        SetResult(ParseStatus::Empty, 0, u"Empty document");
        return;
    }
    if (n > kMaxDocument) {
        SetResult(ParseStatus::TooLarge, 0, u"Document too large");
        return;
    }
    CXmlIndexBuilder builder(text, index);
    const uint32_t first = builder.Build();
    result = std::move(builder.Result());
    // Fetched only after Build, because growing the index replaces blocks and would leave an
    // earlier reference dangling.
    Entry& document = index.At(0);
    document.length = static_cast<uint32_t>(n);
    // A document without one root is reported as such, whatever else the
    // builder met.
    if (first == 0) {
        SetResult(ParseStatus::NoRootElement, 0, u"No root element");
        return;
    }
    document.firstChild = first;
    // Top-level elements are chained like other siblings, so a second root shows up as the first
    // one's next. If the first root takes units 0 to 3 and another follows directly, the offset
    // reported is 4.
    const uint32_t sibling = index.At(first).next;
    if (sibling != 0) {
        SetResult(ParseStatus::RootHasSibling, index.At(sibling).start,
                  u"Root element has sibling");
    }
}

void CXmlDoc::SetResult(ParseStatus status, uint32_t offset, const char16_t* errorText) {
    result.status = status;
    result.offset = offset;
    result.errorText = errorText;
}

// Puts what a load has to say in front of the parse's error text.
void CXmlDoc::AddLoadNote(std::u16string note) {
    if (!result.errorText.empty()) {
        note += u", ";
        note += result.errorText;
    }
    result.errorText = std::move(note);
}

bool CXmlDoc::LoadFromFile(const std::u16string& path, std::string_view charsetHint) {
    CXmlFile file = OpenXmlFile(path);
    // Returns before the text or the result is touched. CmdXml relies on this: it takes an
    // unchanged error text to mean that the file was not opened.
    if (!file.file) {
        return false;
    }
    try {
        // First reading: UTF-8, kept only when every byte is valid UTF-8 and
        // the document is well formed.
        std::string head;
        const CTextReading utf8 = ReadUtf8(file, readBuffer, text, head);
        if (utf8.valid) {
            Parse();
            AddLoadNote(LoadNote(utf8.bytes, text.size()));
            if (CheckStructure()) {
                return true;
            }
        }
        // Reached when a byte was not valid UTF-8 and also when valid text was not well formed.
        // This parse replaces the first result and its note, so after two bad readings the error
        // text describes the legacy one.
        const CTextReading legacy = ReadLegacy(file, head, charsetHint, readBuffer, text);
        Parse();
        AddLoadNote(LoadNote(legacy.bytes, text.size()));
    } catch (const std::exception&) {  // no memory for the text
        text = std::u16string();
        // Parsing the empty text brings index and cursor back in step with it. Only afterwards is
        // the status replaced by the real cause, since Parse resets the result.
        Parse();
        result.status = ParseStatus::OutOfMemory;
        result.offset = 0;
        AddLoadNote(u"Not enough memory for the document");
    }
    return CheckStructure();
}

// Unlike LoadFromFile, this parses even when the file did not open, so the previous document is
// gone either way. The return value speaks of the bytes, not of the markup, and no load note is
// added.
bool CXmlDoc::LoadValidReading(const std::u16string& path, std::string_view charsetHint) {
    CXmlFile file = OpenXmlFile(path);
    bool valid = false;
    try {
        text.clear();
        if (file.file) {
            valid = ReadOwnEncoding(file, charsetHint, readBuffer, text).valid;
        }
        if (!valid) {
            text.clear();
        }
    } catch (const std::exception&) {  // no memory for the text
        text = std::u16string();
        valid = false;
    }
    Parse();
    return valid;
}

// ---------------------------------------------------------------------------
// The document and its index

bool CXmlDoc::CheckStructure() const {
    return result.status == ParseStatus::Ok;
}

const CParseResult& CXmlDoc::Result() const {
    return result;
}

const std::u16string& CXmlDoc::ErrorText() const {
    return result.errorText;
}

const std::u16string& CXmlDoc::Text() const {
    return text;
}

uint32_t CXmlDoc::ElementCount() const {
    // After a failed Restart there is no entry 0, and the unsigned subtraction would wrap to
    // 4294967295.
    return index.Size() ? index.Size() - 1 : 0;
}

bool CXmlDoc::GetElement(uint32_t element, ElementInfo& info) const {
    if (!index.Valid(element)) {
        return false;
    }
    const Entry& e = index.At(element);
    info.start = e.start;
    info.length = e.length;
    info.startTagLength = index.StartTagLength(element);
    info.endTagLength = index.EndTagLength(element);
    info.parent = e.parent;
    info.firstChild = e.firstChild;
    info.nextSibling = e.next;
    info.previousSibling = e.prev;
    return true;
}

// ---------------------------------------------------------------------------
// Navigation

void CXmlDoc::SetCursor(uint32_t parent, uint32_t current, uint32_t child) {
    currentParent = parent;
    currentElement = current;
    currentChild = child;
}

uint32_t CXmlDoc::CurrentParent() const {
    return currentParent;
}

uint32_t CXmlDoc::CurrentElement() const {
    return currentElement;
}

uint32_t CXmlDoc::CurrentChild() const {
    return currentChild;
}

std::u16string_view CXmlDoc::ReadTagName(uint32_t element) const {
    if (!index.Valid(element) || element == 0) {
        return {};
    }
    const char16_t* t = text.data();
    const size_t n = text.size();
    size_t p = static_cast<size_t>(index.At(element).start) + 1;
    while (p < n && scan::IsSpace(t[p])) {
        ++p;
    }
    size_t q = p;
    for (; q < n; ++q) {
        const char16_t c = t[q];
        // The name ends at white space or at one of these characters, so an empty-element tag
        // written "item/" still gives "item".
        if (scan::IsSpace(c) || c == '<' || c == '>' || c == '=' || c == '\\' || c == '/' ||
            c == '?' || c == '!') {
            break;
        }
    }
    return std::u16string_view(t + p, q - p);
}

// With after 0 the search begins at the parent's first child, otherwise just behind after. In the
// second case the chain of after itself is followed, whatever parent was passed. Returns 0 when
// nothing matches.
uint32_t CXmlDoc::SiblingSearch(uint32_t parent, uint32_t after, std::u16string_view name) const {
    if (!index.Valid(parent)) {
        return 0;
    }
    uint32_t e;
    if (after == 0) {
        e = index.At(parent).firstChild;
    } else {
        if (!index.Valid(after)) {
            return 0;
        }
        e = index.At(after).next;
    }
    for (; e != 0; e = index.At(e).next) {
        if (name.empty() || MatchName(ReadTagName(e), name)) {
            return e;
        }
    }
    return 0;
}

// Repeated calls step through the matching siblings. A failed search leaves the cursor where it
// was, so another name can be tried from the same place.
bool CXmlDoc::SeekElement(std::u16string_view name) {
    const uint32_t found = SiblingSearch(currentParent, currentElement, name);
    if (found == 0) {
        return false;
    }
    currentElement = found;
    currentChild = 0;
    return true;
}

bool CXmlDoc::SeekChild(std::u16string_view name) {
    if (currentElement == 0) {
        // Takes the first element under the current parent. That move stays even if no child is
        // then found.
        SeekElement();
    }
    const uint32_t found = SiblingSearch(currentElement, currentChild, name);
    if (found == 0) {
        return false;
    }
    currentChild = found;
    // Both upper levels are read back from the found entry, so the three fields agree even if
    // SetCursor had combined unrelated elements.
    currentElement = index.At(found).parent;
    currentParent = index.At(currentElement).parent;
    return true;
}

bool CXmlDoc::Descend() {
    if (currentElement == 0) {
        return false;
    }
    // With element 3 and child 7 the cursor becomes parent 3, element 7. With no child set the
    // element becomes 0, so the next SeekElement starts at the first child.
    currentParent = currentElement;
    currentElement = currentChild;
    currentChild = 0;
    return true;
}

bool CXmlDoc::Ascend() {
    if (currentParent == 0 || !index.Valid(currentParent)) {
        return false;
    }
    // The element being left becomes the child position, so a following SeekChild goes on behind
    // it instead of starting over.
    currentChild = currentElement;
    currentElement = currentParent;
    currentParent = index.At(currentElement).parent;
    return true;
}

// ---------------------------------------------------------------------------
// Text extraction

std::u16string CXmlDoc::ElementText(uint32_t element) const {
    if (!index.Valid(element)) {
        return {};
    }
    const Entry& e = index.At(element);
    const uint32_t startTag = index.StartTagLength(element);
    if (e.firstChild != 0 || e.length == startTag) {
        return {};
    }
    const size_t n = text.size();
    // An element at 10 with length 20, a start tag of 6 and an end tag of 7 has its content from
    // 16 up to 23. Both ends are held within the text.
    const size_t from = std::min<size_t>(size_t{e.start} + startTag, n);
    const size_t endTag = index.EndTagLength(element);
    size_t to = size_t{e.start} + e.length;
    to = to >= endTag ? to - endTag : 0;
    to = std::min(to, n);
    if (from >= to) {
        return {};
    }
    const char16_t* t = text.data();
    // Without a '<' the content is a single run and is decoded in one go. Otherwise it is walked
    // node by node, and only text and CDATA nodes add to the result.
    if (std::u16string_view(t + from, to - from).find(u'<') == std::u16string_view::npos) {
        return DecodeEntities(t + from, to - from);
    }
    std::u16string result;
    ScanCursor cursor;
    cursor.text = text;
    cursor.offset = from;
    NodeInfo node;
    while (cursor.offset < to) {
        ScanNode(cursor, node);
        if (node.kind == NodeKind::EndOfDocument) {
            break;
        }
        if (node.kind == NodeKind::Text) {
            // The cursor scans the whole document text and does not know where the content ends,
            // so the length is cut at to.
            const size_t len = std::min(node.length, to - node.start);
            result += DecodeEntities(t + node.start, len);
        } else if (node.kind == NodeKind::CData) {
            // A CDATA section opens with 9 units and closes with 3, so a 15-unit node yields the 3
            // between. They are appended undecoded, because XML recognises no character references
            // there.
            if (node.length >= 12) {
                const size_t innerStart = node.start + 9;
                const size_t innerEnd = std::min(node.start + node.length - 3, n);
                if (innerStart < innerEnd) {
                    result.append(t + innerStart, innerEnd - innerStart);
                }
            }
        }
    }
    return result;
}

}  // namespace vantrel
