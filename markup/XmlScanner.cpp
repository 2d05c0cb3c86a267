#include "markup/XmlScanner.h"

#include "markup/XmlText.h"

namespace vantrel::scan {

namespace {

// Makes node bad for the markup item at fault whose '<' is at faultOffset,
// with the message "Incorrect <what> at offset <messageOffset>".
void SetIncorrect(NodeInfo& node, const char16_t* what, size_t faultOffset, size_t messageOffset) {
    node.kind = NodeKind::Bad;
    node.message = u"Incorrect ";
    node.message += what;
    node.message += u" at offset ";
    AppendNumber(node.message, messageOffset);
    node.faultOffset = faultOffset;
    node.cutOff = false;
}

enum class Terminator { Gt, PiEnd, CommentEnd, CDataEnd };
enum class ScanStop { Ended, AtLt, EndOfText };

// Scans from q for the end of one markup item. Ended: q is just past it;
// AtLt: q is at the '<' that ends a bad item; EndOfText: q is n. Every '>'
// met is noted in lastGt when given (messages inside a document type
// declaration use it).
ScanStop ScanItem(const char16_t* t, size_t n, size_t& q, Terminator term, bool quotes, bool bad,
                  size_t* lastGt) {
    if (!quotes && !bad && !lastGt) {
        // Comments, CDATA sections, processing instructions and end tags:
        // only a '>' can end them, so jump from one to the next.
        for (;;) {
            q = FindUnit(t, q, n, u'>');
            if (q >= n) {
                return ScanStop::EndOfText;
            }
            bool ends =
                term == Terminator::Gt || (term == Terminator::PiEnd && q > 2 && t[q - 1] == '?') ||
                (term == Terminator::CommentEnd && q > 3 && t[q - 1] == '-' && t[q - 2] == '-') ||
                (term == Terminator::CDataEnd && q > 3 && t[q - 1] == ']' && t[q - 2] == ']');
            ++q;
            if (ends) {
                return ScanStop::Ended;
            }
        }
    }
    bool dq = false;
    bool sq = false;
    for (; q < n; ++q) {
        const char16_t c = t[q];
        if (c == '>') {
            if (lastGt) {
                *lastGt = q;
            }
            if (dq || sq) {
                continue;
            }
            bool ends = false;
            switch (term) {
                case Terminator::Gt:
                    ends = true;
                    break;
                case Terminator::PiEnd:
                    ends = q > 2 && t[q - 1] == '?';
                    break;
                case Terminator::CommentEnd:
                    ends = q > 3 && t[q - 1] == '-' && t[q - 2] == '-';
                    break;
                case Terminator::CDataEnd:
                    ends = q > 3 && t[q - 1] == ']' && t[q - 2] == ']';
                    break;
            }
            if (ends) {
                ++q;
                return ScanStop::Ended;
            }
        } else if (c == '<') {
            if (bad) {
                return ScanStop::AtLt;
            }
        } else if (quotes) {
            if (c == '"' && !sq) {
                dq = !dq;
            } else if (c == '\'' && !dq) {
                sq = !sq;
            }
        }
    }
    return ScanStop::EndOfText;
}

// How the code units after a '<' classify a markup item.
struct ItemClass {
    NodeKind kind;
    Terminator term;
    bool quotes;
    size_t from;                   // where the terminator scan begins
    const char16_t* badWhat;       // for a bad item
    const char16_t* unterminated;  // what a cut-off item is called
    bool doctype;                  // "<!D" outside a declaration
};

ItemClass Classify(const char16_t* t, size_t n, size_t lt, bool inDoctype) {
    auto item = [](NodeKind kind, Terminator term, bool quotes, size_t from,
                   const char16_t* unterminated) {
        return ItemClass{kind, term, quotes, from, nullptr, unterminated, false};
    };
    auto bad = [](const char16_t* what, size_t from) {
        return ItemClass{NodeKind::Bad, Terminator::Gt, true, from, what, u"tag", false};
    };
    using K = NodeKind;
    using T = Terminator;
    const size_t q = lt + 1;
    if (q >= n) {
        return bad(u"tag name character", q);
    }
    const char16_t c = t[q];
    if (StartsElementName(c)) {
        return item(K::StartTag, T::Gt, true, SkipName(t, n, q), u"Element tag");
    }
    if (c == '/') {
        return item(K::EndTag, T::Gt, false, SkipName(t, n, q + 1), u"Element end tag");
    }
    if (c == '?') {
        return item(K::ProcessingInstruction, T::PiEnd, false, SkipName(t, n, q + 1),
                    u"Processing instruction");
    }
    if (c != '!') {
        return bad(u"tag name character", q);
    }
    // Only the code unit after "<!" (and for comments and CDATA one more)
    // is looked at: "<![CDATA[" is known by its 'C', "<!DOCTYPE" by its 'D'.
    const char16_t d = q + 1 < n ? t[q + 1] : 0;
    const char16_t e = q + 2 < n ? t[q + 2] : 0;
    if (q + 1 < n && d == '-') {
        return e == '-' && q + 2 < n ? item(K::Comment, T::CommentEnd, false, q + 3, u"Comment")
                                     : bad(u"comment tag", q + 2);
    }
    if (q + 1 < n && d == '[' && !inDoctype) {
        return e == 'C' && q + 2 < n ? item(K::CData, T::CDataEnd, false, q + 3, u"CDATA Section")
                                     : bad(u"tag", q + 2);
    }
    if (q + 1 < n && d == 'D' && !inDoctype) {
        ItemClass doctype = item(K::Declaration, T::Gt, false, q + 1, u"Doctype");
        doctype.doctype = true;
        return doctype;
    }
    if (q + 1 < n && (d == 'E' || d == 'A' || d == 'N')) {
        return item(K::Declaration, T::Gt, true, q + 1, u"Doctype");
    }
    return bad(u"! tag", q + 1);
}

// A document type declaration starting at lt: nested markup items end at
// their own terminators, a '>' of its own level ends it. Returns its end.
size_t ScanDoctype(const char16_t* t, size_t n, size_t lt, size_t q, NodeInfo& node) {
    size_t lastGt = lt;
    bool bad = false;
    while (q < n) {
        const char16_t c = t[q];
        if (c == '>') {
            node.kind = bad ? NodeKind::Bad : NodeKind::Declaration;
            return q + 1;
        }
        if (c != '<') {
            ++q;
            continue;
        }
        ItemClass item = Classify(t, n, q, true);
        const bool itemBad = item.kind == NodeKind::Bad;
        if (itemBad && !bad) {
            bad = true;
            SetIncorrect(node, item.badWhat, q, lastGt);
        }
        q = item.from;
        ScanStop stop = ScanItem(t, n, q, item.term, item.quotes, itemBad, &lastGt);
        if (stop == ScanStop::AtLt) {
            node.kind = NodeKind::Bad;
            return q;
        }
    }
    SetUnterminated(node, u"Doctype", lt);
    return n;
}

}  // namespace

void SetUnterminated(NodeInfo& node, const char16_t* what, size_t lt) {
    node.kind = NodeKind::Bad;
    node.message = what;
    node.message += u" at offset ";
    AppendNumber(node.message, lt);
    node.message += u" unterminated";
    node.faultOffset = lt;
    node.cutOff = true;
}

void ScanOtherMarkup(ScanCursor& cursor, NodeInfo& node) {
    const char16_t* t = cursor.text.data();
    const size_t n = cursor.text.size();
    const size_t lt = cursor.offset;
    ItemClass item = Classify(t, n, lt, false);
    node.kind = item.kind;
    if (item.kind == NodeKind::ProcessingInstruction) {
        node.nameStart = lt + 2;
        node.nameLength = item.from - node.nameStart;
    }
    if (item.kind == NodeKind::Bad) {
        SetIncorrect(node, item.badWhat, lt, lt);
    }
    size_t end;
    if (item.doctype) {
        end = ScanDoctype(t, n, lt, item.from, node);
    } else {
        size_t q = item.from;
        ScanStop stop =
            ScanItem(t, n, q, item.term, item.quotes, item.kind == NodeKind::Bad, nullptr);
        end = q;
        if (stop == ScanStop::EndOfText) {
            SetUnterminated(node, item.unterminated, lt);
        }
    }
    cursor.offset = end;
    node.length = end - lt;
}

}  // namespace vantrel::scan

namespace vantrel {

void ScanNode(ScanCursor& cursor, NodeInfo& node) {
    const char16_t* t = cursor.text.data();
    const size_t n = cursor.text.size();
    const size_t p = cursor.offset;
    node.start = p;
    node.empty = false;
    node.nameStart = 0;
    node.nameLength = 0;
    node.message.clear();
    node.faultOffset = 0;
    node.cutOff = false;
    if (p >= n) {
        node.kind = NodeKind::EndOfDocument;
        node.length = 0;
        return;
    }
    if (t[p] == '<') {
        ScanMarkup(cursor, node);
        return;
    }
    size_t q = p + 1;
    if (scan::IsSpace(t[p])) {
        while (q < n && scan::IsSpace(t[q])) {
            ++q;
        }
        if (q >= n || t[q] == '<') {
            node.kind = NodeKind::Whitespace;
            cursor.offset = q;
            node.length = q - p;
            return;
        }
        ++q;  // the first other code unit makes it text
    }
    node.kind = NodeKind::Text;
    while (q < n) {
        const char16_t c = t[q];
        if (c == '<') {
            break;
        }
        ++q;
        if (c == '>') {
            break;
        }
    }
    cursor.offset = q;
    node.length = q - p;
}

}  // namespace vantrel
