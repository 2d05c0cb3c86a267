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
    std::shared_ptr<CFeedEntry> entry;  // feeds only; may be null
    uint64_t id = 0;                    // unique within the process, never reused

    bool IsFeed() const { return image != IMAGE_CATEGORY; }
    // The category of a feed; null for a category.
    CCatalogueNode* Parent() const { return parent && !parent->isRoot ? parent : nullptr; }
    const std::vector<std::unique_ptr<CCatalogueNode>>& Children() const { return children; }
    // Null when there is no such sibling.
    CCatalogueNode* PrevSibling() const;
    CCatalogueNode* NextSibling() const;
    size_t IndexInParent() const;

private:
    friend class CCatalogue;
    CCatalogueNode* parent = nullptr;  // the catalogue's root for a category
    bool isRoot = false;
    std::vector<std::unique_ptr<CCatalogueNode>> children;
};

class CCatalogue {
public:
    CCatalogue();
    ~CCatalogue();
    CCatalogue(const CCatalogue&) = delete;
    CCatalogue& operator=(const CCatalogue&) = delete;

    const std::vector<std::unique_ptr<CCatalogueNode>>& Categories() const { return root.children; }
    bool Empty() const { return root.children.empty(); }
    void Clear();  // removes every node without the deletion rule

    // A category at the end of the top level (image 0), with the name as given.
    CCatalogueNode* AppendCategory(const std::u16string& name);
    // The first category whose text equals name exactly (case-sensitive, whole
    // text), else a new one at the end.
    CCatalogueNode* FindOrAppendCategory(const std::u16string& name);
    // A feed (image 1) as the last child of category; the node takes the
    // entry. Null (and nothing added) when category is null or not a category.
    CCatalogueNode* AppendFeed(CCatalogueNode* category, const std::u16string& title,
                               std::shared_ptr<CFeedEntry> entry);
    void ExpandAllCategories();

    // Selection, as the tree control kept it. Null when nothing is selected.
    CCatalogueNode* Selected() const { return selected; }
    void Select(CCatalogueNode* node);
    // The first visible node: the first category, or null.
    CCatalogueNode* FirstVisible() const;

    // Removes node and its subtree. Each feed removed goes through the
    // deletion rule: onFeedDeleted is called with its entry, unless the node
    // is the pending cut node (its entry is spared, and the cut is forgotten).
    // A selection inside the subtree moves as a tree control moves it: to the
    // node's next sibling, else its category, else its previous sibling.
    void DeleteNode(CCatalogueNode* node);
    // Swaps node with its previous (up) or next (down) sibling and selects it;
    // null when that sibling is missing. The nodes keep their identity, their
    // entries and their marks (a pending cut stays valid); the texts of the two
    // swapped subtrees are cut to kMaxNodeText, as a copied node's text is.
    enum class Direction { Up, Down };
    CCatalogueNode* MoveNode(CCatalogueNode* node, Direction direction);
    // The paste: moves feed to the end of category (also its own category),
    // with the same entry, its text cut to kMaxNodeText and its cut mark clear;
    // when it was the cut node, the cut is over. Null when feed is not a feed
    // of this catalogue or category not a category.
    CCatalogueNode* MoveFeedTo(CCatalogueNode* feed, CCatalogueNode* category);

    // The pending cut: the node whose cut mark is set, or null. It is a live
    // node of this catalogue whenever it is not null: deleting it clears it,
    // and moves keep the node object.
    CCatalogueNode* CutNode() const { return cutNode; }
    // Clears the cut mark of the previous cut node, marks node (a feed) and
    // makes it the cut node; null clears the cut.
    void SetCutNode(CCatalogueNode* node);
    // Forgets the cut node but leaves its mark (the delete command does this:
    // the feed stays dimmed but can no longer be pasted).
    void ForgetCutNode() { cutNode = nullptr; }

    // Finds a node by id anywhere in the tree; null when it no longer exists.
    CCatalogueNode* FindById(uint64_t id) const;

    // Redrawing off (as a tree control's): onChanged is held back until it is
    // switched on again, which notifies once. Used while loading many nodes.
    void SetRedraw(bool on);

    // The feeds' item stores live in the layer above the catalogue (update/,
    // whose ConnectFeedStores sets these three); unset, nothing is done.
    //
    // Called for each feed removed from the tree by DeleteNode (not for the
    // cut node, and never by Clear or destruction): deletes its item store.
    std::function<void(const CFeedEntry&)> onFeedDeleted;
    // Whether an item store of that name exists, and making an empty one for
    // a reserved name (ReserveFeedFileName); false when the store cannot.
    std::function<bool(const std::u16string& name)> feedStoreExists;
    std::function<bool(const std::u16string& name)> createFeedStore;
    // Called after any change of nodes, texts, images, marks or selection, so
    // that a view can repaint.
    std::function<void()> onChanged;
    void NotifyChanged() const;

private:
    std::unique_ptr<CCatalogueNode> NewNode(const std::u16string& text, int image);
    void ReleaseSubtree(CCatalogueNode* node, const CFeedEntry* spared);
    static bool Contains(const CCatalogueNode* ancestor, const CCatalogueNode* node);

    CCatalogueNode root;  // holds the categories; not a category itself
    CCatalogueNode* selected = nullptr;
    CCatalogueNode* cutNode = nullptr;
    uint64_t nextId = 1;
    bool redraw = true;
};

}  // namespace vantrel
