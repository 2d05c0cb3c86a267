#pragma once
// The catalogue: categories at the top level, feeds below them, each feed
// with its CFeedEntry. The model also keeps what the tree control kept for
// each node (image, cut mark, expanded state) and the selection, so that the
// catalogue operations work the same with a window (the feed tree paints this
// model) and without one (the command-line tool).
//
// All operations run on one thread: the user-interface thread in the
// program. Nodes are owned by their parent; a CFeedEntry is shared, so a
// worker that holds one keeps it valid even when its node goes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantrel {

struct CFeedEntry {
    std::u16string url;       // the feed's address as typed or imported; may be empty
    std::u16string fileName;  // its item store's name, a decimal number + ".xml"
};

// Image indexes of the shared image list.
enum NodeImage : int {
    IMAGE_CATEGORY = 0,
    IMAGE_FEED = 1,
    IMAGE_FEED_UPDATING = 2,
    IMAGE_FEED_FAILED = 3,
    IMAGE_ITEM_UNREAD = 4,
    IMAGE_ITEM_READ = 5,
};

// Longest node text written to the feed list or copied to another node.
inline constexpr size_t kMaxNodeText = 259;

class CCatalogueNode {
public:
    std::u16string text;         // category name or feed title
    int image = IMAGE_CATEGORY;  // 0 category; 1, 2 or 3 feed
    bool cut = false;            // dimmed by the cut command
    bool expanded = false;
    std::shared_ptr<CFeedEntry> entry;  // feeds only
    uint64_t id = 0;                    // unique within the process, never reused

    bool IsFeed() const { return image != IMAGE_CATEGORY; }
    CCatalogueNode* Parent() const { return parent; }
    const std::vector<std::unique_ptr<CCatalogueNode>>& Children() const { return children; }
    CCatalogueNode* PrevSibling() const;
    CCatalogueNode* NextSibling() const;
    size_t IndexInParent() const;

private:
    friend class CCatalogue;
    CCatalogueNode* parent = nullptr;  // null for a category
    std::vector<std::unique_ptr<CCatalogueNode>> children;
};

class CCatalogue {
public:
    CCatalogue();
    ~CCatalogue();

    const std::vector<std::unique_ptr<CCatalogueNode>>& Categories() const { return root.children; }
    bool Empty() const { return root.children.empty(); }
    void Clear();  // removes every node without the deletion rule

    // AppendCategory: a category at the end of the top level (image 0).
    CCatalogueNode* AppendCategory(const std::u16string& name);
    // The first category whose text equals name exactly, else a new one.
    CCatalogueNode* FindOrAppendCategory(const std::u16string& name);
    // A feed (image 1) as the last child of category; the node takes the entry.
    CCatalogueNode* AppendFeed(CCatalogueNode* category, const std::u16string& title,
                               std::shared_ptr<CFeedEntry> entry);
    void ExpandAllCategories();

    // Selection, as the tree control kept it. Null when nothing is selected.
    CCatalogueNode* Selected() const { return selected; }
    void Select(CCatalogueNode* node);
    // The first visible node: the first category, or null.
    CCatalogueNode* FirstVisible() const;

    // Removes node and its subtree. Each feed node removed goes through the
    // deletion rule: onFeedDeleted is called with its entry, unless the node
    // is the pending cut node. Clears the selection and the cut node when
    // they were inside the subtree.
    void DeleteNode(CCatalogueNode* node);
    // Swaps node with its previous (up) or next (down) sibling and selects it;
    // null when that sibling is missing. Entries stay with their feeds.
    enum class Direction { Up, Down };
    CCatalogueNode* MoveNode(CCatalogueNode* node, Direction direction);
    // Moves node (a feed) to the end of category; the entry stays the same.
    CCatalogueNode* MoveFeedTo(CCatalogueNode* feed, CCatalogueNode* category);

    // The pending cut (Part of catalogue editing): the node whose cut mark is
    // set, or null. Cleared when that node is deleted.
    CCatalogueNode* CutNode() const { return cutNode; }
    void SetCutNode(CCatalogueNode* node);

    // Finds a node by id anywhere in the tree; null when it no longer exists.
    CCatalogueNode* FindById(uint64_t id) const;

    // Called for each feed removed from the tree by DeleteNode (not for the
    // cut node, and never by Clear or destruction): deletes its item store.
    std::function<void(const CFeedEntry&)> onFeedDeleted;
    // Called after any change of nodes, texts, images, marks or selection, so
    // that a view can repaint.
    std::function<void()> onChanged;
    void NotifyChanged() const;

private:
    CCatalogueNode root;  // holds the categories; not a category itself
    CCatalogueNode* selected = nullptr;
    CCatalogueNode* cutNode = nullptr;
    uint64_t nextId = 1;
};

}  // namespace vantrel
