/*
 * Finds texts by number in a hash map that is built at the first lookup and not changed
 * afterwards. The lookup returns a reference into that map, or to one shared empty text, so a
 * result stays valid while the program runs and need not be copied.
 */
#include "base/Strings.h"

#include <unordered_map>

namespace vantrel {

namespace {
const std::unordered_map<int, std::u16string>& Table() {
    // A static inside the function is built once, even when threads race to the first call.
    static const std::unordered_map<int, std::u16string> kTable = {
        {32773, u"更新"},
        {32774, u"停止更新"},
        {32775, u"连接网络失败，请进行相应的网络设置"},
        {32778, u"Vantrel"},
        {40000, u"警告"},
        {40010, u"更新失败，请检查网络"},
        {40011, u"COM开启错误"},
        {40012, u"数据源错误，如果您刚刚添加Feed，请先更新!"},
        {40021, u"文件未更新，请先更新!"},
        {40023, u"编辑分类"},
        {40024, u"确定删除选定内容？"},
        {40025, u"请确定分类不为空"},
        {40026, u"确定删除该分类?"},
        {40041, u"获取新闻标题"},
        {40044, u".opml"},
        {40112, u"大小"},
        {40113, u"文件名"},
        {40114, u"目录"},
        {40120, u"打开"},
        {40121, u"请在更新后执行删除操作"},
        {40232, u"正在更新:%s"},
        {40239, u"打开数据库失败"},
        {40240, u"写入记录失败"},
        {40241, u"搜索数据库"},
        {40242, u"打开记录失败"},
        {40243, u"开始更新"},
        {40244, u"未分类"},
        {40245, u"欢迎使用Vantrel"},
        {40246, u"更新完毕"},
        {40249, u"您可以保存想要得新闻到收藏夹"},
        {40250, u"数据卷装载错误，程序将退出"},
        {40300, u"保存失败：磁盘空间不足或无法写入"},
        {40301, u"数据源有错误，已读取部分新闻"},
        {40302, u"该地址不是新闻源（RSS、Atom或JSON Feed）"},
    };
    return kTable;
}
}  // namespace

const std::u16string& LoadString(int id) {
    // This is static because a reference to it is returned; an ordinary local would be gone by
    // then.
    static const std::u16string kEmpty;
    auto it = Table().find(id);
    return it == Table().end() ? kEmpty : it->second;
}

}  // namespace vantrel
