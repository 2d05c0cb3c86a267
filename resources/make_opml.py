#!/usr/bin/env python3
"""Writes opml.opml, the built-in feed directory, beside this script.

The directory lists the partner portal's feeds in eight categories. Every feed
is an empty outline with a title, its list page (htmlUrl) and its feed
(xmlUrl); the query key news_nc carries the portal's feed number. Run it again
after changing the lists below and commit both files.
"""
from pathlib import Path
from xml.sax.saxutils import quoteattr

# The partner portal. A reserved example domain: no real portal stands behind
# these addresses.
PORTAL = "http://news.example.com"

DIRECTORY = [
    ("新闻时事", [
        "国内要闻", "国际新闻", "社会新闻", "时政要闻", "军事观察", "港澳台新闻",
        "评论与观点", "图片新闻", "突发事件", "热点专题", "新闻人物", "环球视野",
        "两岸关系", "每日快讯",
    ]),
    ("生活实用", [
        "健康养生", "美食菜谱", "家居装修", "旅游指南", "汽车资讯", "房产动态",
        "育儿宝典", "女性时尚", "天气预报", "购物消费", "宠物天地", "医疗保健",
        "生活小窍门", "求职招聘",
    ]),
    ("娱乐体育", [
        "娱乐新闻", "明星动态", "电影资讯", "电视剧速递", "音乐排行", "综艺节目",
        "国内足球", "国际足球", "篮球天地", "排球赛场", "网球天地", "田径赛场",
        "棋牌天地", "网络游戏", "动漫世界", "搞笑幽默", "星座运势", "奥运专题",
        "赛车运动", "体育综合",
    ]),
    ("杂志时评", [
        "时事评论", "社论精选", "经济观察", "财经周刊", "文化周刊", "科学画报",
        "文摘精选", "青年文摘", "环球人物", "新知周刊", "南风周评", "人物周刊",
        "思想评论", "书评周刊", "管理评论", "城市画报", "生活周刊", "健康周刊",
        "时尚杂志", "汽车杂志", "旅游杂志", "数码杂志", "家庭杂志", "教育周刊",
        "法治周末", "军事周刊", "艺术评论", "影视评论", "体育周刊",
    ]),
    ("地方刊物", [
        "北京新闻", "上海新闻", "广州新闻", "深圳新闻", "天津新闻", "重庆新闻",
        "杭州新闻", "南京新闻", "武汉新闻", "成都新闻", "西安新闻", "沈阳新闻",
        "长沙新闻", "郑州新闻", "济南新闻", "厦门新闻",
    ]),
    ("读书学习", [
        "新书推荐", "畅销书榜", "文学连载", "散文随笔", "诗歌天地", "历史故事",
        "古典名著", "武侠小说", "言情小说", "科幻小说", "英语学习", "考研资讯",
        "高考指南", "留学动态", "职业培训", "公务员考试", "计算机等级考试", "外语角",
        "名人传记", "百科知识", "心理学堂", "作文园地", "校园生活",
    ]),
    ("法律财经", [
        "法律法规", "案例分析", "股市行情", "基金理财", "银行保险", "宏观经济",
        "产业动态", "外汇黄金", "创业投资", "税务会计",
    ]),
    ("科技数码", [
        "科技要闻", "互联网", "IT业界", "手机资讯", "数码相机", "笔记本电脑",
        "电脑硬件", "软件下载", "操作系统", "网络安全", "编程开发", "开源软件",
        "通信业界", "移动互联网", "电子商务", "人工智能", "科学探索", "航天航空",
        "生物医学", "环境能源", "家电资讯", "平板电脑", "智能穿戴", "游戏硬件",
        "数码影像", "网络应用", "搜索引擎", "社交网络", "云计算", "芯片半导体",
        "科普知识",
    ]),
]

EXPECTED_COUNTS = [14, 14, 20, 29, 16, 23, 10, 31]


def feed_line(number, title):
    html = f"{PORTAL}/news/list.php?news_nc={number}"
    xml = f"{PORTAL}/news/rss.php?news_nc={number}"
    return (f"\t\t\t<outline title={quoteattr(title)} htmlUrl={quoteattr(html)}"
            f" xmlUrl={quoteattr(xml)}/>\n")


def main():
    counts = [len(feeds) for _, feeds in DIRECTORY]
    assert counts == EXPECTED_COUNTS, counts
    lines = ['<?xml version="1.0" encoding="utf-8"?>\n', '<opml version="1.0">\n',
             "\t<body>\n"]
    number = 0
    for name, feeds in DIRECTORY:
        lines.append(f"\t\t<outline text={quoteattr(name)}>\n")
        for title in feeds:
            number += 1
            lines.append(feed_line(number, title))
        lines.append("\t\t</outline>\n")
    lines.append("\t</body>\n</opml>\n")
    data = "\ufeff" + "".join(lines)
    out = Path(__file__).resolve().parent / "opml.opml"
    out.write_bytes(data.encode("utf-8"))
    print(f"{out}: {len(data.encode('utf-8'))} bytes, {number} feeds")


if __name__ == "__main__":
    main()
