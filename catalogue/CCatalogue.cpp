/*
 * Holds the catalogue as a two-level tree under a hidden root and carries out the edits on it.
 * Parents own their children through unique_ptr, while the selection and the pending cut are raw
 * pointers into the tree, so an edit that destroys nodes has to reset them before observers run.
 * Moves shift ownership between slots without making a new node, which keeps pointers and ids
 * valid. Edits end in NotifyChanged, which stays silent while redraw is off. Only DeleteNode
 * reaches onFeedDeleted, through ReleaseSubtree.
 */
#include "catalogue/CCatalogue.h"

#include <algorithm>
#include <utility>

namespace vantrel {

namespace {

// A node's text as a tree control copies it: at most kMaxNodeText units.
void CutNodeText(CCatalogueNode& node) {
    if (node.text.size() > kMaxNodeText) {
        node.text.resize(kMaxNodeText);
    }
    for (const auto& child : node.Children()) {
        CutNodeText(*child);
    }
}

}  // namespace

// ---- Nodes

size_t CCatalogueNode::IndexInParent() const {
    // A node without a parent also yields 0, so 0 alone does not prove that it is a first child.
    if (!parent) {
        return 0;
    }
    const auto& siblings = parent->children;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return i;
        }
    }
    return 0;
}

CCatalogueNode* CCatalogueNode::PrevSibling() const {
    if (!parent) {
        return nullptr;
    }
    size_t i = IndexInParent();
    return i > 0 ? parent->children[i - 1].get() : nullptr;
}

CCatalogueNode* CCatalogueNode::NextSibling() const {
    if (!parent) {
        return nullptr;
    }
    size_t i = IndexInParent();
    return i + 1 < parent->children.size() ? parent->children[i + 1].get() : nullptr;
}

// ---- Catalogue

CCatalogue::CCatalogue() {
    root.isRoot = true;
}

// Destruction never runs the deletion rule: closing the program keeps every
// feed's item store.
CCatalogue::~CCatalogue() = default;

void CCatalogue::NotifyChanged() const {
    if (redraw && onChanged) {
        onChanged();
    }
}

void CCatalogue::SetRedraw(bool on) {
    redraw = on;
    if (on) {
        NotifyChanged();
    }
}

std::unique_ptr<CCatalogueNode> CCatalogue::NewNode(const std::u16string& text, int image) {
    auto node = std::make_unique<CCatalogueNode>();
    node->text = text;
    node->image = image;
    // Ids start at 1 and Clear does not reset the counter, so an id kept from a removed node finds
    // nothing later.
    node->id = nextId++;
    return node;
}

void CCatalogue::Clear() {
    root.children.clear();
    // Both pointers may now refer to destroyed nodes; they must be null before onChanged lets a
    // view read them.
    selected = nullptr;
    cutNode = nullptr;
    NotifyChanged();
}

CCatalogueNode* CCatalogue::AppendCategory(const std::u16string& name) {
    auto node = NewNode(name, IMAGE_CATEGORY);
    node->parent = &root;
    CCatalogueNode* result = node.get();
    root.children.push_back(std::move(node));
    NotifyChanged();
    return result;
}

CCatalogueNode* CCatalogue::FindOrAppendCategory(const std::u16string& name) {
    for (const auto& category : root.children) {
        if (category->text == name) {
            return category.get();
        }
    }
    return AppendCategory(name);
}

CCatalogueNode* CCatalogue::AppendFeed(CCatalogueNode* category, const std::u16string& title,
                                       std::shared_ptr<CFeedEntry> entry) {
    // The parent test also turns away a category that belongs to another catalogue.
    if (!category || category->IsFeed() || category->parent != &root) {
        return nullptr;
    }
    auto node = NewNode(title, IMAGE_FEED);
    node->entry = std::move(entry);
    node->parent = category;
    CCatalogueNode* result = node.get();
    category->children.push_back(std::move(node));
    NotifyChanged();
    return result;
}

void CCatalogue::ExpandAllCategories() {
    for (const auto& category : root.children) {
        category->expanded = true;
    }
    NotifyChanged();
}

void CCatalogue::Select(CCatalogueNode* node) {
    selected = node;
    NotifyChanged();
}

CCatalogueNode* CCatalogue::FirstVisible() const {
    return root.children.empty() ? nullptr : root.children.front().get();
}

bool CCatalogue::Contains(const CCatalogueNode* ancestor, const CCatalogueNode* node) {
    // The walk starts at node itself, so a node contains itself; a null node gives false, which
    // lets callers pass an empty selection or cut.
    for (; node; node = node->parent) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

// The deletion rule for every feed of a removed subtree. The cut node's entry
// is spared: its item store belongs to the feed the paste will put back.
void CCatalogue::ReleaseSubtree(CCatalogueNode* node, const CFeedEntry* spared) {
    for (const auto& child : node->children) {
        ReleaseSubtree(child.get(), spared);
    }
    if (node->IsFeed() && node->entry && node->entry.get() != spared && onFeedDeleted) {
        onFeedDeleted(*node->entry);
    }
}

void CCatalogue::DeleteNode(CCatalogueNode* node) {
    if (!node || node == &root || !node->parent || !Contains(&root, node)) {
        return;
    }
    // Parent() is null for a category, so the last fallback serves only categories: with A and B,
    // deleting B selects A, and deleting a sole category selects nothing.
    if (Contains(node, selected)) {
        CCatalogueNode* next = node->NextSibling();
        if (!next) {
            next = node->Parent();
        }
        if (!next) {
            next = node->PrevSibling();
        }
        selected = next;
    }
    // Taken before the cut is forgotten below; otherwise deleting the cut feed would also delete
    // the store its entry names.
    const CFeedEntry* spared = cutNode ? cutNode->entry.get() : nullptr;
    if (Contains(node, cutNode)) {
        cutNode = nullptr;
    }
    auto& siblings = node->parent->children;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [node](const auto& n) { return n.get() == node; });
    // Ownership moves out before the slot is erased, so the subtree lives until this function
    // returns and its entries can still be read when onFeedDeleted runs.
    std::unique_ptr<CCatalogueNode> removed = std::move(*it);
    siblings.erase(it);
    ReleaseSubtree(removed.get(), spared);
    NotifyChanged();
}

CCatalogueNode* CCatalogue::MoveNode(CCatalogueNode* node, Direction direction) {
    if (!node || !node->parent || !Contains(&root, node)) {
        return nullptr;
    }
    CCatalogueNode* sibling =
        direction == Direction::Up ? node->PrevSibling() : node->NextSibling();
    if (!sibling) {
        return nullptr;
    }
    auto& siblings = node->parent->children;
    // Only the owning slots change places: moving index 2 up swaps slots 2 and 1. Parent pointers
    // stay right because both nodes share one parent.
    std::swap(siblings[node->IndexInParent()], siblings[sibling->IndexInParent()]);
    CutNodeText(*node);
    CutNodeText(*sibling);
    selected = node;
    NotifyChanged();
    return node;
}

CCatalogueNode* CCatalogue::MoveFeedTo(CCatalogueNode* feed, CCatalogueNode* category) {
    if (!feed || !feed->IsFeed() || !feed->parent || !Contains(&root, feed) || !category ||
        category->IsFeed() || category->parent != &root) {
        return nullptr;
    }
    auto& siblings = feed->parent->children;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [feed](const auto& n) { return n.get() == feed; });
    std::unique_ptr<CCatalogueNode> moved = std::move(*it);
    siblings.erase(it);
    CutNodeText(*moved);
    // Cleared even when this is not the cut node, since ForgetCutNode leaves the mark set.
    moved->cut = false;
    if (cutNode == feed) {
        cutNode = nullptr;
    }
    moved->parent = category;
    // The old slot is already gone, so pasting into the feed's own category just puts it last.
    category->children.push_back(std::move(moved));
    NotifyChanged();
    return feed;
}

void CCatalogue::SetCutNode(CCatalogueNode* node) {
    if (cutNode) {
        cutNode->cut = false;
    }
    cutNode = nullptr;
    // A category or a node outside this tree is not marked, but the earlier cut has still been
    // cancelled.
    if (node && node->IsFeed() && Contains(&root, node)) {
        node->cut = true;
        cutNode = node;
    }
    NotifyChanged();
}

CCatalogueNode* CCatalogue::FindById(uint64_t id) const {
    // Two loops reach the whole tree because AppendFeed and MoveFeedTo accept only top-level
    // categories as parents.
    for (const auto& category : root.children) {
        if (category->id == id) {
            return category.get();
        }
        for (const auto& feed : category->children) {
            if (feed->id == id) {
                return feed.get();
            }
        }
    }
    return nullptr;
}

}  // namespace vantrel
