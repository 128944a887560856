#include "cloud/CloudItem.h"

#include <QHash>
#include <QSet>

namespace cloud {
namespace {

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// Moves the collected children into their parents, deepest folders first
// (a parent's path is always shorter than its children's), so that a node
// is complete before it is moved.
CloudTreeNode takeNode(std::vector<CloudTreeNode>& nodes, const std::vector<std::vector<qsizetype>>& childrenOf,
                       qsizetype index)
{
    // An explicit stack keeps deep accounts from exhausting the call stack.
    struct Frame {
        qsizetype index;
        std::size_t next;
    };
    std::vector<Frame> stack{{index, 0}};
    std::vector<std::vector<CloudTreeNode>> built(1);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto& children = childrenOf[static_cast<std::size_t>(frame.index)];
        if (frame.next < children.size()) {
            stack.push_back({children[frame.next++], 0});
            built.emplace_back();
            continue;
        }
        CloudTreeNode node = std::move(nodes[static_cast<std::size_t>(frame.index)]);
        node.children = std::move(built.back());
        built.pop_back();
        stack.pop_back();
        if (stack.empty())
            return node;
        built.back().push_back(std::move(node));
    }
    return {};
}

} // namespace

QString cloudItemIdentity(const CloudItem& item)
{
    if (!item.id.isEmpty())
        return QStringLiteral("id:") + item.id;
    return (item.isFolder ? QStringLiteral("d:") : QStringLiteral("f:")) + item.path;
}

std::vector<CloudTreeNode> buildCloudTree(const QList<CloudItem>& items)
{
    // One node per distinct item, in the listing's order.
    std::vector<CloudTreeNode> nodes;
    nodes.reserve(static_cast<std::size_t>(items.size()));
    QSet<QString> seen;
    QHash<QString, qsizetype> folderAt; // path -> first folder node of that path
    for (const CloudItem& item : items) {
        if (!seen.contains(cloudItemIdentity(item))) {
            seen.insert(cloudItemIdentity(item));
            if (item.isFolder && !folderAt.contains(item.path))
                folderAt.insert(item.path, static_cast<qsizetype>(nodes.size()));
            nodes.push_back({item, {}});
        }
    }
    std::vector<std::vector<qsizetype>> childrenOf(nodes.size());
    std::vector<qsizetype> top;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const QString parent = parentOf(nodes[i].item.path);
        const auto found = parent.isEmpty() ? folderAt.constEnd() : folderAt.constFind(parent);
        if (found != folderAt.constEnd())
            childrenOf[static_cast<std::size_t>(*found)].push_back(static_cast<qsizetype>(i));
        else
            top.push_back(static_cast<qsizetype>(i));
    }
    std::vector<CloudTreeNode> roots;
    roots.reserve(top.size());
    for (qsizetype index : top)
        roots.push_back(takeNode(nodes, childrenOf, index));
    return roots;
}

} // namespace cloud
