#pragma once
// The feeds a web page announces: its <link rel="alternate"> elements whose
// type is a feed format. Read with libxml2's HTML parser, which makes a tree
// of any bytes (broken HTML included) and never touches the network.
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct CFeedLink {
    std::u16string url;    // absolute when the page's address (or base) is
    std::u16string title;  // white space collapsed; empty when the link has none
    std::string type;      // in lower case, without parameters
};

// The feed links of the page in htmlBytes, in page order, each address once
// (the first link to it counts). A link counts when its rel list (separated
// by white space, any letter case) holds "alternate" and its type is
// application/rss+xml, application/atom+xml, application/rdf+xml,
// application/feed+json or application/json (any letter case, parameters
// such as "; charset=utf-8" ignored), and it has a non-empty href. The href
// is resolved against the page's first <base href> (itself resolved against
// pageUrl) or else against pageUrl.
//
// The page is read in the encoding its byte-order mark names, else in
// charset (the encoding named by the HTTP answer; may be empty), else in the
// encoding it declares in its first 8 KB (<meta charset>, <meta http-equiv=
// "Content-Type">, an XML declaration), else in UTF-8; an encoding unknown
// to iconv is passed over. GB2312 and GBK are read as their superset
// GB18030, Latin-1 as Windows-1252. A byte sequence that is not valid in the
// encoding reads as U+FFFD and the rest of the page is still read. Any bytes
// give a result: broken HTML gives the links libxml2 could make out, bytes
// that are no HTML give none.
std::vector<CFeedLink> FindFeedLinks(std::string_view htmlBytes, std::string_view charset,
                                     std::u16string_view pageUrl);

}  // namespace vantrel
