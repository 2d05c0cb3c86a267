#pragma once
// The generated news items the benchmarks store: item k has a unique link, a
// title in Chinese and English, a 400-character description and a pubDate k
// minutes after a fixed time, so later k means newer.
#include <ctime>
#include <string>

#include "platform/Text.h"
#include "update/CNewsItem.h"

namespace vantrel::bench {

inline CNewsItem MakeItem(int k) {
    CNewsItem item;
    item.link = Ascii("https://news.example.org/articles/2024/" + std::to_string(k) + ".html");
    item.title = u"新闻标题 number " + Ascii(std::to_string(k)) + u" of the benchmark feed";
    item.description = u"<p>" + std::u16string(400, u'文') + u"</p>";
    std::time_t when = 1700000000 + static_cast<std::time_t>(k) * 60;
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    item.pubDate = Ascii(text);
    return item;
}

}  // namespace vantrel::bench
