#include "cloud/CloudItem.h"

#include <QHash>

namespace cloud {
namespace {

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// Nodes are collected by index first, so that growing vectors never leave a
// dangling pointer, and linked into their parents afterwards.
void attachChildren(CloudTreeNode& node, const QList<CloudItem>& items,
                    const QHash<QString, QList<qsizetype>>& childrenOf)
{
    const auto found = childrenOf.constFind(node.item.path);
    if (found == childrenOf.constEnd())
        return;
    for (qsizetype index : *found) {
        CloudTreeNode child{items[index], {}};
        if (child.item.isFolder)
            attachChildren(child, items, childrenOf);
        node.children.push_back(std::move(child));
    }
}

} // namespace

std::vector<CloudTreeNode> buildCloudTree(const QList<CloudItem>& items)
{
    QHash<QString, bool> folders;
    for (const CloudItem& item : items) {
        if (item.isFolder)
            folders.insert(item.path, true);
    }
    QHash<QString, QList<qsizetype>> childrenOf;
    QList<qsizetype> top;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString parent = parentOf(items[i].path);
        if (!parent.isEmpty() && folders.contains(parent) && parent != items[i].path)
            childrenOf[parent].append(i);
        else
            top.append(i);
    }
    std::vector<CloudTreeNode> roots;
    for (qsizetype index : top) {
        CloudTreeNode node{items[index], {}};
        if (node.item.isFolder)
            attachChildren(node, items, childrenOf);
        roots.push_back(std::move(node));
    }
    return roots;
}

} // namespace cloud
