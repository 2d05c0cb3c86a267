#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/CCatalogue.h"
#include "platform/Text.h"

namespace vantrel {
namespace {

// A catalogue "News" {a, b, c}, "Tech" {d}, "Empty" {}, whose deleted item
// stores are recorded.
struct Fixture {
    CCatalogue catalogue;
    std::vector<std::u16string> deleted;
    CCatalogueNode* news;
    CCatalogueNode* tech;
    CCatalogueNode* empty;

    Fixture() {
        catalogue.onFeedDeleted = [this](const CFeedEntry& e) { deleted.push_back(e.fileName); };
        news = catalogue.AppendCategory(u"News");
        tech = catalogue.AppendCategory(u"Tech");
        empty = catalogue.AppendCategory(u"Empty");
        for (const char16_t* t : {u"a", u"b", u"c"}) {
            Feed(news, t);
        }
        Feed(tech, u"d");
    }
    CCatalogueNode* Feed(CCatalogueNode* category, std::u16string title) {
        auto entry = std::make_shared<CFeedEntry>(CFeedEntry{u"u", title + u".xml"});
        return catalogue.AppendFeed(category, title, entry);
    }
    CCatalogueNode* Node(std::u16string_view text) const {
        for (const auto& category : catalogue.Categories()) {
            if (category->text == text) {
                return category.get();
            }
            for (const auto& feed : category->Children()) {
                if (feed->text == text) {
                    return feed.get();
                }
            }
        }
        return nullptr;
    }
    // "News(a,b,c) Tech(d) Empty()"
    std::string Shape() const {
        std::string out;
        for (const auto& category : catalogue.Categories()) {
            out += (out.empty() ? "" : " ") + Utf16ToUtf8(category->text) + "(";
            for (const auto& feed : category->Children()) {
                out += (feed.get() == category->Children().front().get() ? "" : ",") +
                       Utf16ToUtf8(feed->text);
            }
            out += ")";
        }
        return out;
    }
};

TEST(Catalogue, DeleteRunsDeletionRuleButSparesCutNode) {
    Fixture f;
    f.catalogue.SetCutNode(f.Node(u"b"));
    f.catalogue.Select(f.Node(u"a"));
    f.catalogue.DeleteNode(f.Node(u"a"));
    EXPECT_EQ(f.deleted, std::vector<std::u16string>{u"a.xml"});
    EXPECT_EQ(f.catalogue.Selected(), f.Node(u"b"));  // the next sibling

    // The cut node's store belongs to the feed a paste puts back.
    CCatalogueNode* b = f.Node(u"b");
    uint64_t bId = b->id;
    f.catalogue.DeleteNode(b);
    EXPECT_EQ(f.deleted.size(), 1u);
    EXPECT_EQ(f.catalogue.CutNode(), nullptr);
    EXPECT_EQ(f.catalogue.FindById(bId), nullptr);

    // The last feed: the selection goes to its category. A category goes
    // with its feeds, each through the rule.
    f.catalogue.Select(f.Node(u"c"));
    f.catalogue.DeleteNode(f.Node(u"c"));
    EXPECT_EQ(f.catalogue.Selected(), f.news);
    f.catalogue.DeleteNode(f.tech);
    EXPECT_EQ(f.deleted, (std::vector<std::u16string>{u"a.xml", u"c.xml", u"d.xml"}));
    EXPECT_EQ(f.Shape(), "News() Empty()");

    // Clearing (or destroying) the catalogue deletes no store.
    f.Feed(f.news, u"e");
    f.catalogue.Clear();
    EXPECT_EQ(f.deleted.size(), 3u);
}

TEST(Catalogue, MoveNodeSwapsWithSiblingAndRefusesAtEdges) {
    Fixture f;
    CCatalogueNode* a = f.Node(u"a");
    CCatalogueNode* c = f.Node(u"c");
    EXPECT_EQ(f.catalogue.MoveNode(a, CCatalogue::Direction::Up), nullptr);
    EXPECT_EQ(f.catalogue.MoveNode(c, CCatalogue::Direction::Down), nullptr);
    EXPECT_EQ(f.catalogue.MoveNode(f.empty, CCatalogue::Direction::Down), nullptr);
    EXPECT_EQ(f.Shape(), "News(a,b,c) Tech(d) Empty()");

    EXPECT_EQ(f.catalogue.MoveNode(c, CCatalogue::Direction::Up), c);
    EXPECT_EQ(f.catalogue.Selected(), c);
    EXPECT_EQ(f.catalogue.MoveNode(a, CCatalogue::Direction::Down), a);
    EXPECT_EQ(f.Shape(), "News(c,a,b) Tech(d) Empty()");

    // A category moves with its feeds; nodes, entries and a pending cut stay.
    f.catalogue.SetCutNode(f.Node(u"d"));
    auto entry = f.Node(u"d")->entry;
    f.tech->text = std::u16string(300, u't');
    EXPECT_EQ(f.catalogue.MoveNode(f.tech, CCatalogue::Direction::Up), f.tech);
    EXPECT_EQ(f.tech->text.size(), kMaxNodeText);  // cut as a copied node's text
    EXPECT_EQ(f.catalogue.Categories().front().get(), f.tech);
    EXPECT_EQ(f.catalogue.CutNode(), f.Node(u"d"));
    EXPECT_EQ(f.Node(u"d")->entry, entry);
    EXPECT_TRUE(f.deleted.empty());
}

TEST(Catalogue, CutAndPaste) {
    Fixture f;
    CCatalogueNode* a = f.Node(u"a");
    CCatalogueNode* d = f.Node(u"d");
    f.catalogue.SetCutNode(a);
    f.catalogue.SetCutNode(d);  // a new cut takes the mark from the old one
    EXPECT_FALSE(a->cut);
    EXPECT_TRUE(d->cut);
    f.catalogue.SetCutNode(f.news);  // a category cannot be cut
    EXPECT_EQ(f.catalogue.CutNode(), nullptr);
    EXPECT_FALSE(d->cut);

    f.catalogue.SetCutNode(a);
    auto entry = a->entry;
    EXPECT_EQ(f.catalogue.MoveFeedTo(a, f.empty), a);
    EXPECT_EQ(f.Shape(), "News(b,c) Tech(d) Empty(a)");
    EXPECT_EQ(a->entry, entry);
    EXPECT_FALSE(a->cut);
    EXPECT_EQ(f.catalogue.CutNode(), nullptr);

    // Into its own category: to the end. Onto a feed: refused.
    EXPECT_EQ(f.catalogue.MoveFeedTo(f.Node(u"b"), f.news), f.Node(u"b"));
    EXPECT_EQ(f.catalogue.MoveFeedTo(f.Node(u"b"), f.Node(u"c")), nullptr);
    EXPECT_EQ(f.Shape(), "News(c,b) Tech(d) Empty(a)");
    EXPECT_TRUE(f.deleted.empty());

    // The delete command forgets the cut but leaves the feed dimmed.
    f.catalogue.SetCutNode(d);
    f.catalogue.ForgetCutNode();
    EXPECT_EQ(f.catalogue.CutNode(), nullptr);
    EXPECT_TRUE(d->cut);
}

}  // namespace
}  // namespace vantrel
