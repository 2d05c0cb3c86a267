// ApplyCatalogueChanges: what a sync changed in its copy of the catalogue
// reaches the catalogue, and what the user changed there meanwhile stays.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "catalogue/CCatalogue.h"
#include "catalogue/CatalogueMerge.h"
#include "platform/Text.h"

namespace vantrel {
namespace {

// A catalogue written "News:a,b;Tech:d": categories with their feeds. A
// feed is its store name, its title when it is not that name ("a=Title") and
// its address when it is not http://h/<name> ("a@other").
void Build(CCatalogue& catalogue, const std::string& text) {
    // Splits in three steps: ";" between categories, ":" after the name, "," between feeds.
    // "News:" gives a category without feeds, because getline finds nothing in an empty text.
    std::stringstream categories(text);
    std::string category;
    while (std::getline(categories, category, ';')) {
        // The colon is required. Without one, colon + 1 wraps to 0 and the name would be read
        // again as a feed.
        const size_t colon = category.find(':');
        CCatalogueNode* node = catalogue.AppendCategory(Ascii(category.substr(0, colon)));
        std::stringstream feeds(category.substr(colon + 1));
        std::string feed;
        while (std::getline(feeds, feed, ',')) {
            std::string url;
            // The address is cut off before the title is looked for, so "a=T@x" gives store "a",
            // title "T" and address "x".
            if (size_t at = feed.find('@'); at != std::string::npos) {
                url = feed.substr(at + 1);
                feed.resize(at);
            }
            std::string title;
            if (size_t eq = feed.find('='); eq != std::string::npos) {
                title = feed.substr(eq + 1);
                feed.resize(eq);
            }
            catalogue.AppendFeed(
                node, Ascii(title.empty() ? feed : title),
                std::make_shared<CFeedEntry>(CFeedEntry{
                    Ascii("http://h/" + (url.empty() ? feed : url)), Ascii(feed + ".xml")}));
        }
    }
}

// The reverse of Build: title and address are printed only where they differ from the store name,
// so an unchanged feed comes out as "a" and the result can be compared with a case's text
// directly.
std::string Dump(const CCatalogue& catalogue) {
    std::string text;
    for (const auto& category : catalogue.Categories()) {
        text += (text.empty() ? "" : ";") + Utf16ToUtf8(category->text) + ":";
        bool first = true;
        for (const auto& feed : category->Children()) {
            std::string store = Utf16ToUtf8(feed->entry->fileName);
            // Relies on names made by Build; one shorter than four characters would wrap the size.
            store.resize(store.size() - 4);  // ".xml"
            const std::string title = Utf16ToUtf8(feed->text);
            const std::string url = Utf16ToUtf8(feed->entry->url).substr(9);  // "http://h/"
            text += (first ? "" : ",") + store + (title != store ? "=" + title : "") +
                    (url != store ? "@" + url : "");
            first = false;
        }
    }
    return text;
}

// Each case is a three-way merge: the difference between before and after is applied to into,
// which may have changed on its own. A feed missing from into is not brought back by a rename in
// the copy, while one the user moved is still found and renamed in its new category.
TEST(CatalogueMergeTest, TheCopysChangesReachTheCatalogueAndTheUsersStay) {
    struct Case {
        const char* what;
        const char* before;  // the copy as taken
        const char* after;   // the copy after the sync
        const char* into;    // the catalogue when the sync ends
        const char* expected;
        bool changed;
    } cases[] = {
        {"added, beside a feed the user added", "News:a", "News:a;Sync:s", "News:a,u",
         "News:a,u;Sync:s", true},
        {"added to a category the user holds", "News:a", "News:a,s", "Tech:d;News:a",
         "Tech:d;News:a,s", true},
        {"added, but the user added the address meanwhile", "News:a", "News:a,s", "News:a,u@s",
         "News:a,u@s", false},
        {"renamed, and another renamed by the user", "News:a,b", "News:a=A,b", "News:a,b=B",
         "News:a=A,b=B", true},
        {"an address changed", "News:a", "News:a@x", "News:a", "News:a@x", true},
        {"moved to a new category", "News:a,b", "News:b;Sync:a", "News:a,b", "News:b;Sync:a", true},
        {"removed", "News:a,b", "News:b", "News:a,b", "News:b", true},
        {"the user's title stays where the copy left it", "News:a", "News:a", "News:a=Mine",
         "News:a=Mine", false},
        {"a feed the user deleted stays deleted", "News:a,b", "News:a=A,b", "News:b", "News:b",
         false},
        {"the user moved a feed the copy renamed", "News:a;Tech:d", "News:a=A;Tech:d",
         "News:;Tech:d,a", "News:;Tech:d,a=A", true},
    };
    for (const Case& c : cases) {
        CCatalogue before;
        CCatalogue after;
        CCatalogue into;
        Build(before, c.before);
        Build(after, c.after);
        Build(into, c.into);
        int deleted = 0;
        int notified = 0;
        // Both callbacks are set after Build, so nothing done while building is counted. The merge
        // must keep this rule from running when it removes or moves a feed, as the count of 0
        // below requires even for the case "removed".
        into.onFeedDeleted = [&](const CFeedEntry&) { ++deleted; };
        into.onChanged = [&] { ++notified; };
        EXPECT_EQ(ApplyCatalogueChanges(before, after, into), c.changed) << c.what;
        EXPECT_EQ(Dump(into), c.expected) << c.what;
        EXPECT_EQ(deleted, 0) << c.what << ": the items of a removed feed stay";
        // One notification or several are accepted for a change, but none when the merge changed
        // nothing.
        EXPECT_EQ(notified > 0, c.changed) << c.what;
        // The callback must still be set afterwards, or later deletions by the user would leave
        // their stores behind.
        EXPECT_TRUE(into.onFeedDeleted) << c.what << ": the deletion rule is back";
    }
}

}  // namespace
}  // namespace vantrel
