/*
 * Presents a cloud listing as a Qt item model for tree views. setItems arranges the flat listing
 * with buildCloudTree and copies it into owned Nodes, and every QModelIndex carries the pointer to
 * its Node. Each Node keeps its parent pointer, its row among its siblings and its depth. A hash
 * from item identity to Node lets removeItem and indexOf find an item without walking the tree.
 * The hash holds raw pointers, so every Node dropped from the tree must leave the hash first.
 */
#include "cloud/CloudItemModel.h"

namespace cloud {

CloudItemModel::CloudItemModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

CloudItemModel::~CloudItemModel() = default;

void CloudItemModel::setItems(const QList<CloudItem>& items)
{
    // The tree is built before the reset begins, so views keep seeing the old contents while the
    // listing is arranged.
    std::vector<CloudTreeNode> tree = buildCloudTree(items);
    beginResetModel();
    m_roots.clear();
    m_byIdentity.clear();
    // Moves the items out of the local tree, which is discarded on return.
    adopt(nullptr, tree, m_roots, 0);
    endResetModel();
}

void CloudItemModel::clear()
{
    beginResetModel();
    m_roots.clear();
    m_byIdentity.clear();
    endResetModel();
}

// Iterative over the siblings, recursive over the depth: a folder depth
// beyond a few hundred levels is not a listing any service produces.
void CloudItemModel::adopt(Node* parent, std::vector<CloudTreeNode>& from, std::vector<std::unique_ptr<Node>>& into,
                           int depth)
{
    into.reserve(from.size());
    for (CloudTreeNode& source : from) {
        auto node = std::make_unique<Node>();
        node->item = std::move(source.item);
        node->parent = parent;
        // A node's row is the count of siblings already placed before it, so siblings get 0, 1, 2
        // and so on in listing order.
        node->row = static_cast<int>(into.size());
        node->depth = depth;
        // Identities do not collide here because buildCloudTree keeps one node per identity.
        m_byIdentity.insert(cloudItemIdentity(node->item), node.get());
        adopt(node.get(), source.children, node->children, depth + 1);
        into.push_back(std::move(node));
    }
}

void CloudItemModel::forget(const Node& node)
{
    // Recurses over the subtree so that no hash entry outlives the Node it points to.
    m_byIdentity.remove(cloudItemIdentity(node.item));
    for (const auto& child : node.children)
        forget(*child);
}

std::vector<std::unique_ptr<CloudItemModel::Node>>& CloudItemModel::siblingsOf(Node* node)
{
    return node->parent ? node->parent->children : m_roots;
}

bool CloudItemModel::removeItem(const CloudItem& item)
{
    Node* node = m_byIdentity.value(cloudItemIdentity(item));
    if (!node)
        return false;
    const int row = node->row;
    // The parent index is taken before the erase, while the node is still alive.
    const QModelIndex parentIndex = node->parent ? createIndex(node->parent->row, 0, node->parent) : QModelIndex();
    auto& siblings = siblingsOf(node);
    beginRemoveRows(parentIndex, row, row);
    // Must run before the erase, because erasing destroys the node and its whole subtree.
    forget(*node);
    siblings.erase(siblings.begin() + row);
    // Later siblings move up by one: removing row 1 of four renumbers the old rows 2 and 3 to 1
    // and 2.
    for (std::size_t i = static_cast<std::size_t>(row); i < siblings.size(); ++i)
        siblings[i]->row = static_cast<int>(i);
    endRemoveRows();
    return true;
}

std::optional<CloudItem> CloudItemModel::itemAt(const QModelIndex& index) const
{
    const Node* node = nodeAt(index);
    if (!node)
        return std::nullopt;
    return node->item;
}

QModelIndex CloudItemModel::indexOf(const CloudItem& item) const
{
    Node* node = m_byIdentity.value(cloudItemIdentity(item));
    return node ? createIndex(node->row, 0, node) : QModelIndex();
}

void CloudItemModel::setNearTopForeground(const QVariant& foreground)
{
    m_nearTopForeground = foreground;
    // Signals a ForegroundRole change for the top rows. With no rows, index(0, 0) would be
    // invalid, so the signal is skipped.
    if (!m_roots.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::ForegroundRole});
}

CloudItemModel::Node* CloudItemModel::nodeAt(const QModelIndex& index) const
{
    // Indexes of another model are refused, so the internal pointer is only cast when this model
    // created it.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex CloudItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const Node* parentNode = nodeAt(parent);
    const auto& children = parentNode ? parentNode->children : m_roots;
    if (static_cast<std::size_t>(row) >= children.size())
        return {};
    return createIndex(row, 0, children[static_cast<std::size_t>(row)].get());
}

QModelIndex CloudItemModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeAt(child);
    if (!node || !node->parent)
        return {};
    return createIndex(node->parent->row, 0, node->parent);
}

int CloudItemModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const Node* node = nodeAt(parent);
    return static_cast<int>(node ? node->children.size() : m_roots.size());
}

int CloudItemModel::columnCount(const QModelIndex& /*parent*/) const
{
    return 1;
}

QVariant CloudItemModel::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return node->item.name;
    case Qt::ToolTipRole: return node->item.path;
    // Depth 0 is the top level and depth 1 lies directly under it; deeper rows get an invalid
    // value and so use the style's colour.
    case Qt::ForegroundRole: return node->depth <= 1 ? m_nearTopForeground : QVariant();
    case ItemPathRole: return node->item.path;
    case IsFolderRole: return node->item.isFolder;
    default: return {};
    }
}

} // namespace cloud
