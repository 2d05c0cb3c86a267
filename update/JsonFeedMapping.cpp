// JSON Feed 1.0 and 1.1 (a JSON document whose "version" starts with
// "https://jsonfeed.org/version/"). The JSON is read with nlohmann-json
// through its event interface, building the tree ourselves, so that a
// document cut off or damaged part way still gives what came before the
// problem: the feed's title and every item that was complete.
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/Text.h"
#include "update/FeedMapping.h"
#include "update/HtmlText.h"

namespace vantrel {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kVersionPrefix = "https://jsonfeed.org/version/";

// Builds the tree of a JSON text event by event and keeps it when the text
// turns out damaged. Counts the items (objects of the root's "items" array)
// that were ended, so a half-read last item can be left out.
class CJsonTreeBuilder : public nlohmann::json_sax<Json> {
public:
    // A null tree allocates nothing; the check cannot see that through the
    // library's constructor. NOLINTNEXTLINE(bugprone-exception-escape)
    CJsonTreeBuilder() = default;
    // It holds pointers into its own tree: never copied or moved.
    CJsonTreeBuilder(const CJsonTreeBuilder&) = delete;
    CJsonTreeBuilder& operator=(const CJsonTreeBuilder&) = delete;

    Json root;
    size_t completeItems = 0;
    bool damaged = false;
    std::string problem;

    bool null() override { return Add(nullptr); }
    bool boolean(bool value) override { return Add(value); }
    bool number_integer(number_integer_t value) override { return Add(value); }
    bool number_unsigned(number_unsigned_t value) override { return Add(value); }
    bool number_float(number_float_t value, const string_t&) override { return Add(value); }
    bool string(string_t& value) override { return Add(std::move(value)); }
    bool binary(binary_t&) override { return Add(nullptr); }

    bool start_object(std::size_t) override {
        Json* made = Add(Json::object());
        stack.push_back(made);
        return true;
    }
    bool key(string_t& name) override {
        pendingKey = std::move(name);
        if (stack.size() == 1) {
            rootKey = pendingKey;
        }
        return true;
    }
    bool end_object() override {
        stack.pop_back();
        if (stack.size() == 2 && stack.back() == itemsArray) {
            ++completeItems;
        }
        return true;
    }
    bool start_array(std::size_t) override {
        Json* made = Add(Json::array());
        if (stack.size() == 1 && rootKey == "items") {
            itemsArray = made;
        }
        stack.push_back(made);
        return true;
    }
    bool end_array() override {
        stack.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        damaged = true;
        // The library's message without its "[json.exception...]" tag.
        problem = error.what();
        if (problem.rfind("[json.exception.", 0) == 0) {
            const size_t end = problem.find("] ");
            if (end != std::string::npos) {
                problem.erase(0, end + 2);
            }
        }
        return false;
    }

private:
    // Puts value where the text has it: the root, the next element of the
    // innermost array, or the member named by the last key.
    template <typename T>
    Json* Add(T&& value) {
        if (stack.empty()) {
            root = Json(std::forward<T>(value));
            return &root;
        }
        Json& parent = *stack.back();
        if (parent.is_array()) {
            parent.push_back(Json(std::forward<T>(value)));
            return &parent.back();
        }
        Json& member = parent[pendingKey];
        member = Json(std::forward<T>(value));
        return &member;
    }

    std::vector<Json*> stack;
    std::string pendingKey;
    std::string rootKey;
    Json* itemsArray = nullptr;
};

std::u16string TextMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end()) {
        return {};
    }
    if (it->is_string()) {
        return Utf8ToUtf16(it->get_ref<const std::string&>());
    }
    if (it->is_number()) {
        return Utf8ToUtf16(it->dump());  // JSON Feed 1.0 allowed numeric ids
    }
    return {};
}

CNewsItem MapItem(const Json& object, const CMappingContext& context) {
    CNewsItem item;
    item.storeName = context.storeName;
    item.title = TitleFromText(TextMember(object, "title"));
    const std::u16string url = TextMember(object, "url");
    if (!Trimmed(url).empty()) {
        SetItemLink(item, url, context.baseUrl);
    }
    std::u16string html = TextMember(object, "content_html");
    if (Trimmed(html).empty()) {
        html = EscapeHtml(TextMember(object, "content_text"));
    }
    item.description = DescriptionWithBase(std::move(html), context.baseUrl);
    item.pubDate = TextMember(object, "date_published");
    if (Trimmed(item.pubDate).empty()) {
        item.pubDate = TextMember(object, "date_modified");
    }
    item.guid = Trimmed(TextMember(object, "id"));
    return item;
}

}  // namespace

void MapJsonFeed(std::string_view bytes, const CMappingContext& context, CFeedDocument& out) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    CJsonTreeBuilder tree;
    Json::sax_parse(bytes.begin(), bytes.end(), &tree);
    const Json& root = tree.root;
    const bool isFeed = root.is_object() && root.contains("version") &&
                        root["version"].is_string() &&
                        root["version"].get_ref<const std::string&>().rfind(kVersionPrefix, 0) == 0;
    if (!isFeed) {
        if (tree.damaged) {
            out.outcome = FeedOutcome::Unreadable;
            out.errorText = Utf8ToUtf16(tree.problem);
        } else {
            out.outcome = FeedOutcome::NotAFeed;
            out.notAFeedReason = "JSON that is no JSON Feed";
        }
        return;
    }
    out.title = TitleFromText(TextMember(root, "title"));
    const auto items = root.find("items");
    if (items != root.end() && items->is_array()) {
        const size_t count =
            tree.damaged ? std::min(tree.completeItems, items->size()) : items->size();
        for (size_t i = 0; i < count; ++i) {
            if ((*items)[i].is_object()) {
                out.items.push_back(MapItem((*items)[i], context));
            }
        }
    }
    if (!tree.damaged) {
        out.outcome = FeedOutcome::Read;
        return;
    }
    if (out.title.empty() && out.items.empty()) {
        out.outcome = FeedOutcome::Unreadable;
        out.errorText = Utf8ToUtf16(tree.problem);
        return;
    }
    out.outcome = FeedOutcome::ReadWithDamage;
    out.damage = Utf8ToUtf16(tree.problem);
}

}  // namespace vantrel
