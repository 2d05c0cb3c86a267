#!/usr/bin/env python3
"""Writes resources/feedlist.lst, the feed list a new data folder starts with.

The file is UTF-16LE with the byte-order mark FF FE and CR CR LF line ends:
for each category a "[" line, then for each feed its "A" (address), "B" (item
store name) and "E" (title) lines. Every feed serves RSS 2.0 or RSS 1.0.
Run it again after changing the list below and commit both files.
"""
import pathlib

CATALOGUE = [
    ("新闻", [
        ("BBC News 国际", "https://feeds.bbci.co.uk/news/world/rss.xml", "1"),
        ("BBC 中文网", "https://feeds.bbci.co.uk/zhongwen/simp/rss.xml", "2"),
        ("德国之声中文网", "https://rss.dw.com/rdf/rss-chi-all", "497994301"),
        ("NPR News", "https://feeds.npr.org/1001/rss.xml", "-2011041433"),
    ]),
    ("科技", [
        ("Ars Technica", "https://feeds.arstechnica.com/arstechnica/index", "4"),
        ("Slashdot", "https://rss.slashdot.org/Slashdot/slashdotMain", "-2009037795"),
        ("Hacker News", "https://news.ycombinator.com/rss", "985393573"),
    ]),
    ("标准组织", [
        ("W3C 新闻", "https://www.w3.org/news/feed/", "-1065729658"),
        ("RFC Editor 新发布的 RFC", "https://www.rfc-editor.org/rfcrss.xml", "-1122948103"),
        ("Unicode 博客", "https://blog.unicode.org/feeds/posts/default?alt=rss", "-1409047195"),
    ]),
    ("开源软件", [
        ("Debian 新闻", "https://www.debian.org/News/news", "5"),
        ("Debian 安全公告", "https://www.debian.org/security/dsa", "-1910644116"),
        ("Planet Debian", "https://planet.debian.org/rss20.xml", "793909687"),
        ("LWN.net", "https://lwn.net/headlines/rss", "1172892040"),
        ("Linux 内核发布", "https://www.kernel.org/feeds/kdist.xml", "558819079"),
        ("Planet GNU", "https://planet.gnu.org/rss20.xml", "-928683865"),
        ("自由软件基金会新闻", "https://www.fsf.org/static/fsforg/rss/news.xml", "674027051"),
        ("PostgreSQL 新闻", "https://www.postgresql.org/news.rss", "1421050749"),
        ("Planet Python", "https://planetpython.org/rss20.xml", "576033913"),
        ("Mozilla Hacks", "https://hacks.mozilla.org/feed/", "1088970079"),
        ("Planet GNOME", "https://planet.gnome.org/rss20.xml", "-149424973"),
        ("Phoronix", "https://www.phoronix.com/rss.php", "1731559837"),
    ]),
    ("科学", [
        ("Nature", "https://www.nature.com/nature.rss", "6"),
    ]),
    ("中文资讯", [
        ("Solidot 奇客资讯", "https://www.solidot.org/index.rss", "-1642851223"),
    ]),
    ("体育", [
        ("BBC Sport", "https://feeds.bbci.co.uk/sport/rss.xml", "-1965886786"),
    ]),
]

LINE_END = "\r\r\n"


def main():
    lines = []
    for name, feeds in CATALOGUE:
        lines.append("[" + name)
        for title, url, number in feeds:
            lines += ["A" + url, "B" + number + ".xml", "E" + title]
    data = b"\xff\xfe" + "".join(line + LINE_END for line in lines).encode("utf-16-le")
    target = pathlib.Path(__file__).with_name("feedlist.lst")
    target.write_bytes(data)
    print(f"{target}: {len(lines)} lines, {len(data)} bytes")


if __name__ == "__main__":
    main()
