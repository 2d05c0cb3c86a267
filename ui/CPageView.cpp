#include "ui/CPageView.h"

// The page viewer comes with the reading screens; until then a blank view.
namespace vantrel {

namespace {
class CBlankView : public CHtmlView {
public:
    using CHtmlView::CHtmlView;
    void Clear() override {}
    void AddHtml(const QString&) override {}
    void EndOfSource() override {}
    void SetShrinkToFit(bool) override {}
    void SetClearType(bool) override {}
    void SetScripting(bool) override {}
    void SetZoomLevel(int) override {}
    void Navigate(const QString&) override {}
    void Stop() override {}
};
}  // namespace

QString ComposeItemPage(const CNewsItem&) {
    return {};
}
CHtmlView* CreatePageView(QWidget* parent) {
    return new CBlankView(parent);
}

}  // namespace vantrel
