#pragma once
// The string table: every text the user sees, by its number.
#include <string>

namespace vantrel {

// Text of string id; an empty text for an unknown id.
const std::u16string& LoadString(int id);

// String numbers used by name in the code.
enum StringId : int {
    IDS_UPDATE = 32773,             // "更新"
    IDS_STOP_UPDATE = 32774,        // "停止更新"
    IDS_CONNECT_FAILED = 32775,     // "连接网络失败，请进行相应的网络设置"
    IDS_APP_TITLE = 32778,          // "Vantrel"
    IDS_WARNING = 40000,            // "警告"
    IDS_UPDATE_FAILED = 40010,      // "更新失败，请检查网络"
    IDS_COM_ERROR = 40011,          // "COM开启错误"
    IDS_DATA_SOURCE_ERROR = 40012,  // "数据源错误，如果您刚刚添加Feed，请先更新!"
    IDS_NOT_UPDATED = 40021,        // "文件未更新，请先更新!"
    IDS_EDIT_CATEGORY = 40023,      // "编辑分类"
    IDS_CONFIRM_DELETE = 40024,     // "确定删除选定内容？"
    IDS_CATEGORY_NOT_EMPTY = 40025,       // "请确定分类不为空"
    IDS_CONFIRM_DELETE_CATEGORY = 40026,  // "确定删除该分类?"
    IDS_FETCHING_TITLE = 40041,           // "获取新闻标题"
    IDS_OPML_FILTER = 40044,              // ".opml"
    IDS_SIZE = 40112,                     // "大小"
    IDS_FILE_NAME = 40113,                // "文件名"
    IDS_FOLDER = 40114,                   // "目录"
    IDS_OPEN = 40120,                     // "打开"
    IDS_DELETE_AFTER_UPDATE = 40121,      // "请在更新后执行删除操作"
    IDS_UPDATING = 40232,                 // "正在更新:%s"
    IDS_OPEN_DATABASE_FAILED = 40239,     // "打开数据库失败"
    IDS_WRITE_RECORD_FAILED = 40240,      // "写入记录失败"
    IDS_SEEK_DATABASE = 40241,            // "搜索数据库"
    IDS_OPEN_RECORD_FAILED = 40242,       // "打开记录失败"
    IDS_START_UPDATE = 40243,             // "开始更新"
    IDS_UNCATEGORISED = 40244,            // "未分类"
    IDS_WELCOME = 40245,                  // "欢迎使用Vantrel"
    IDS_UPDATE_DONE = 40246,              // "更新完毕"
    IDS_FAVOURITES_HINT = 40249,          // "您可以保存想要得新闻到收藏夹"
    IDS_VOLUME_MOUNT_ERROR = 40250,       // "数据卷装载错误，程序将退出"
    // A file could not be written (a full disk, a folder that cannot be
    // written): a settings or catalogue save, or a download's local copy.
    IDS_SAVE_FAILED = 40300,  // "保存失败：磁盘空间不足或无法写入"
    // A damaged feed of which the title or some complete items were read.
    IDS_FEED_DAMAGED = 40301,  // "数据源有错误，已读取部分新闻"
    // A document that is no feed: a web page, an image, an empty answer.
    IDS_NOT_A_FEED = 40302,  // "该地址不是新闻源（RSS、Atom或JSON Feed）"
    // The update (40310-40329). A status about one feed: its title, then the
    // text ("%1：%2", placed as plain text, never read as a format).
    IDS_FEED_STATUS = 40310,  // "%1：%2"
    // The last status of an update in which feeds failed (damaged ones too).
    IDS_UPDATE_DONE_FAILURES = 40311,  // "更新完毕，%d个源更新失败"
    IDS_FEED_NOT_MODIFIED = 40312,     // "没有新内容"
    // A permanent redirect: the feed keeps its items under the new address.
    IDS_FEED_MOVED = 40313,  // "更新完毕，地址已改为%s"
    // A 410 answer, and later updates that skip the feed for it.
    IDS_FEED_GONE = 40314,  // "该源已停止（410），以后不再更新；修改地址或单独更新可重试"
    IDS_FEED_SKIPPED_GONE = 40315,  // "该源已停止，跳过"
    // A 429 or 503 with Retry-After, and later updates that wait for it.
    IDS_FEED_RETRY_LATER = 40316,  // "服务器繁忙，%s之前不再请求"
    IDS_FEED_TOO_LARGE = 40317,    // "源的内容超过%d MB，已放弃"
    IDS_FEED_TIMED_OUT = 40318,    // "下载超时，已放弃"
    // The desktop notification after an update the user did not watch.
    IDS_NOTIFY_NEW_ITEMS = 40319,  // "%d条新内容"
    // The automatic-update settings.
    IDS_AUTO_UPDATE = 40321,        // "自动更新"
    IDS_AUTO_UPDATE_OFF = 40322,    // "关闭"
    IDS_AUTO_UPDATE_30MIN = 40323,  // "每30分钟"
    IDS_AUTO_UPDATE_1H = 40324,     // "每1小时"
    IDS_AUTO_UPDATE_3H = 40325,     // "每3小时"
    IDS_UPDATE_AT_START = 40326,    // "启动时更新"
    // Menu: mark every item of the selected feed read.
    IDS_MARK_FEED_READ = 40330,  // "本源全部标为已读"
    // Menu: every feed of the selected category.
    IDS_MARK_CATEGORY_READ = 40331,  // "本分类全部标为已读"
    // Menu: every feed, and the favourites.
    IDS_MARK_ALL_READ = 40332,  // "全部标为已读"
    // Asked before any of the three.
    IDS_CONFIRM_MARK_READ = 40333,  // "确定将选定内容全部标为已读？"
    // Menu of the item list and item page; also the N key.
    IDS_NEXT_UNREAD = 40334,  // "下一条未读"
    IDS_NO_UNREAD = 40335,    // "没有未读新闻"
    // Menu of the favourites' list and page.
    IDS_REMOVE_FAVOURITE = 40336,  // "从我的收藏中删除"
    // Menu entry, dialog title and its button (Ctrl+F).
    IDS_SEARCH = 40337,  // "搜索"
    // While older items are still indexed.
    IDS_SEARCH_INDEXING = 40338,  // "正在建立搜索索引，结果可能不完整"
    IDS_SEARCH_NOTHING = 40339,   // "没有找到相关新闻"
    // Menu entry and the file dialog's title.
    IDS_EXPORT_OPML = 40340,  // "导出OPML"
    IDS_EXPORT_DONE = 40341,  // "已导出：%s"
    // Retention could not switch the store to giving space back.
    IDS_VACUUM_NO_ROOM = 40342,  // "磁盘空间不足，无法整理数据库以归还空间"
    // Import: feeds whose address the catalogue already holds.
    IDS_IMPORT_SKIPPED = 40343,  // "已跳过%d个已有的新闻源"
    // Search scopes.
    IDS_SEARCH_SCOPE_ALL = 40344,       // "全部新闻源"
    IDS_SEARCH_SCOPE_CATEGORY = 40345,  // "本分类"
    IDS_SEARCH_SCOPE_FEED = 40346,      // "本源"
    // Settings: how many read items a feed keeps.
    IDS_RETENTION = 40347,        // "保留新闻"
    IDS_RETENTION_ALL = 40348,    // "全部保留"
    IDS_RETENTION_LIMIT = 40349,  // "保留%d天，每个源最多%d条"
    // The sync with a feed server (sync/).
    IDS_SYNC_ACCOUNT = 40370,          // "同步账户"
    IDS_SYNC_UNAUTHORIZED = 40371,     // "同步失败：服务器拒绝了用户名或密码"
    IDS_SYNC_NETWORK = 40372,          // "同步失败：无法连接同步服务器"
    IDS_SYNC_SERVER_ERROR = 40373,     // "同步失败：同步服务器出错"
    IDS_SYNC_NO_SECRET_STORE = 40374,  // "没有密钥服务：密码只在本次运行中保存"
    IDS_SYNC_DONE = 40375,             // "同步完毕"
    IDS_SYNC_STORE_FAILED = 40376,     // "同步失败：无法读写本地数据"
    IDS_SYNC_ADDRESS_REFUSED = 40377,  // "同步服务器地址不安全：只有本机地址可以用HTTP"
    IDS_SYNC_PLAIN_LOOPBACK = 40378,  // "同步服务器使用未加密的HTTP（仅限本机）"
    IDS_SYNC_NO_ACCOUNT = 40379,      // "尚未设置同步账户"
    IDS_SYNCING = 40380,              // "正在同步"
    IDS_SYNC_SERVER = 40385,          // "服务器地址"
    IDS_SYNC_USER = 40386,            // "用户名"
    IDS_SYNC_PASSWORD = 40387,        // "API密码"
    IDS_SYNC_TEST = 40388,            // "测试连接"
    IDS_SYNC_TEST_OK = 40389,         // "连接成功"
    IDS_SYNC_REMOVE = 40390,          // "删除账户"
    IDS_SYNC_ASK_PASSWORD = 40391,    // "服务器拒绝了密码，请重新输入API密码"
};

// Fixed texts that are not in the string table.
inline constexpr char16_t kTextTestSucceeded[] = u"网络测试成功";
inline constexpr char16_t kTextTestFailed[] = u"网络测试失败，请检查网络设置";
inline constexpr char16_t kTextViewOffline[] = u"查看离线内容";
inline constexpr char16_t kTextViewFullText[] = u"查看全文";
inline constexpr char16_t kTextAboutName[] = u"Vantrel v0.45";

}  // namespace vantrel
