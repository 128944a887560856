#pragma once

#include "cloud/CloudItem.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace cloud {

// The account's items as a tree for a tree view, one node per item of the
// listing (see buildCloudTree), so its size follows the listing's.
class CloudItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { ItemPathRole = Qt::UserRole + 1, IsFolderRole };

    explicit CloudItemModel(QObject* parent = nullptr);
    ~CloudItemModel() override;

    void setItems(const QList<CloudItem>& items);
    void clear();
    // Removes the item's entry and everything under it; false when the tree
    // does not hold it.
    bool removeItem(const CloudItem& item);

    std::optional<CloudItem> itemAt(const QModelIndex& index) const;
    QModelIndex indexOf(const CloudItem& item) const;
    int nodeCount() const { return static_cast<int>(m_byIdentity.size()); }

    // What ForegroundRole gives for the top entries and those directly under
    // them (a colour or brush of the caller's choice); invalid: the style's.
    void setNearTopForeground(const QVariant& foreground);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Node {
        CloudItem item;
        Node* parent = nullptr;
        int row = 0;
        int depth = 0;
        std::vector<std::unique_ptr<Node>> children;
    };

    void adopt(Node* parent, std::vector<CloudTreeNode>& from, std::vector<std::unique_ptr<Node>>& into, int depth);
    void forget(const Node& node);
    Node* nodeAt(const QModelIndex& index) const;
    std::vector<std::unique_ptr<Node>>& siblingsOf(Node* node);

    std::vector<std::unique_ptr<Node>> m_roots;
    QHash<QString, Node*> m_byIdentity;
    QVariant m_nearTopForeground;
};

} // namespace cloud
