#include "platform/Url.h"

namespace vantrel {

namespace {

// The parts of a reference as RFC 3986's appendix B splits them; a part
// that is absent differs from an empty one ("x?" has an empty query).
struct UrlParts {
    std::u16string_view scheme;
    std::u16string_view authority;
    std::u16string_view path;
    std::u16string_view query;
    std::u16string_view fragment;
    bool hasScheme = false;
    bool hasAuthority = false;
    bool hasQuery = false;
    bool hasFragment = false;
};

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The length of the scheme at the start of text (a letter, then letters,
// digits, '+', '-' and '.', then ':'), or 0 when text has none.
size_t SchemeLength(std::u16string_view text) {
    if (text.empty() || !IsAsciiLetter(text[0])) {
        return 0;
    }
    for (size_t i = 1; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u':') {
            return i;
        }
        if (!IsAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') {
            return 0;
        }
    }
    return 0;
}

UrlParts Split(std::u16string_view text) {
    UrlParts parts;
    if (const size_t scheme = SchemeLength(text); scheme != 0) {
        parts.hasScheme = true;
        parts.scheme = text.substr(0, scheme);
        text.remove_prefix(scheme + 1);
    }
    if (const size_t hash = text.find(u'#'); hash != std::u16string_view::npos) {
        parts.hasFragment = true;
        parts.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (const size_t question = text.find(u'?'); question != std::u16string_view::npos) {
        parts.hasQuery = true;
        parts.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    if (text.substr(0, 2) == u"//") {
        parts.hasAuthority = true;
        const size_t slash = text.find(u'/', 2);
        const size_t end = slash == std::u16string_view::npos ? text.size() : slash;
        parts.authority = text.substr(2, end - 2);
        text.remove_prefix(end);
    }
    parts.path = text;
    return parts;
}

// Drops the last segment and the '/' before it from out.
void DropLastSegment(std::u16string& out) {
    const size_t slash = out.rfind(u'/');
    out.resize(slash == std::u16string::npos ? 0 : slash);
}

// Appends path to out with its "." and ".." segments worked out, step for
// step as RFC 3986's remove_dot_segments does (section 5.2.4), in one pass.
void AppendWithoutDotSegments(std::u16string_view path, std::u16string& out) {
    std::u16string result;  // apart from out: ".." must not reach into the authority
    result.reserve(path.size());
    size_t i = 0;
    const size_t n = path.size();
    auto startsWith = [&](std::u16string_view prefix) {
        return path.substr(i, prefix.size()) == prefix;
    };
    auto rest = [&] { return path.substr(i); };
    while (i < n) {
        if (startsWith(u"../")) {
            i += 3;
        } else if (startsWith(u"./")) {
            i += 2;
        } else if (startsWith(u"/./")) {
            i += 2;  // the input now starts with the second '/'
        } else if (rest() == u"/.") {
            result += u'/';
            break;
        } else if (startsWith(u"/../")) {
            i += 3;
            DropLastSegment(result);
        } else if (rest() == u"/..") {
            DropLastSegment(result);
            result += u'/';
            break;
        } else if (rest() == u"." || rest() == u"..") {
            break;
        } else {
            const size_t next = path.find(u'/', i + 1);
            const size_t end = next == std::u16string_view::npos ? n : next;
            result.append(path.substr(i, end - i));
            i = end;
        }
    }
    out += result;
}

bool IsUrlSpace(char16_t c) {
    return c <= u' ';
}

}  // namespace

std::u16string_view TrimUrl(std::u16string_view text) {
    while (!text.empty() && IsUrlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsUrlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::u16string ResolveUrl(std::u16string_view base, std::u16string_view reference) {
    reference = TrimUrl(reference);
    base = TrimUrl(base);
    if (SchemeLength(reference) != 0 || SchemeLength(base) == 0) {
        return std::u16string(reference);
    }
    const UrlParts b = Split(base);
    const UrlParts r = Split(reference);

    std::u16string out;
    out.reserve(base.size() + reference.size());
    out.append(b.scheme);
    out += u':';
    std::u16string_view query;
    bool hasQuery = false;
    if (r.hasAuthority) {
        out += u"//";
        out.append(r.authority);
        AppendWithoutDotSegments(r.path, out);
        query = r.query;
        hasQuery = r.hasQuery;
    } else {
        if (b.hasAuthority) {
            out += u"//";
            out.append(b.authority);
        }
        if (r.path.empty()) {
            out.append(b.path);
            query = r.hasQuery ? r.query : b.query;
            hasQuery = r.hasQuery || b.hasQuery;
        } else {
            if (r.path.front() == u'/') {
                AppendWithoutDotSegments(r.path, out);
            } else {
                // The merge of RFC 3986 section 5.2.3: the base's path up to
                // its last '/', or "/" for a base with an authority and no path.
                std::u16string merged;
                if (b.hasAuthority && b.path.empty()) {
                    merged = u"/";
                } else if (const size_t slash = b.path.rfind(u'/');
                           slash != std::u16string_view::npos) {
                    merged = b.path.substr(0, slash + 1);
                }
                merged.append(r.path);
                AppendWithoutDotSegments(merged, out);
            }
            query = r.query;
            hasQuery = r.hasQuery;
        }
    }
    if (hasQuery) {
        out += u'?';
        out.append(query);
    }
    if (r.hasFragment) {
        out += u'#';
        out.append(r.fragment);
    }
    return out;
}

}  // namespace vantrel
