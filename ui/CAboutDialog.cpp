/*
 * Builds the whole box in its constructor; its labels are children of the content widget, which
 * owns and deletes them, and commands are left to CShellDialog.
 */
#include "ui/CAboutDialog.h"

#include <QIcon>
#include <QLabel>
#include <algorithm>

#include "base/Strings.h"
#include "platform_qt/QtText.h"
#include "ui/Commands.h"
#include "ui/DialogLayout.h"

namespace vantrel {

namespace {
constexpr char16_t kCaption[] = u"关于";
}  // namespace

const char16_t kAboutCredits[] =
    u"一款为小屏幕设计的 RSS 新闻阅读器：按分类整理新闻源，后台更新，"
    u"离线阅读。\n感谢每一位试用并提出建议的朋友。";

CAboutDialog::CAboutDialog(QWidget* owner) : CShellDialog(BAR_OK, owner) {
    setWindowTitle(ToQString(kCaption));
    QWidget* content = Content();

    auto* icon = new QLabel(content);
    PlaceControl(icon, IDC_ABOUT_ICON, 8, 4, 20, 20);
    // Read after PlaceControl, since the picture is fitted to the placed label: the shorter side
    // keeps it square, so 40 by 38 gives 38.
    const QSize iconSize = icon->size();
    const int side = std::min(iconSize.width(), iconSize.height());
    icon->setPixmap(QIcon(QStringLiteral(":/artwork/vantrel.svg")).pixmap(QSize(side, side)));

    auto* name = new QLabel(ToQString(kTextAboutName), content);
    PlaceControl(name, IDC_ABOUT_NAME, 35, 5, 81, 8);

    auto* credits = new QLabel(ToQString(kAboutCredits), content);
    // The text has one line break of its own; the rest must wrap at the label's width.
    credits->setWordWrap(true);
    credits->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceControl(credits, IDC_ABOUT_CREDITS, 7, 29, 106, 58);
}

}  // namespace vantrel
