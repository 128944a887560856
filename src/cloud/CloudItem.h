#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <vector>

namespace cloud {

// One file or folder of a cloud account, as a listing reports it.
struct CloudItem {
    QString path; // from the account's top, "/"-separated, no leading "/"
    QString name; // the service's name for the item (never a local path)
    QString id;   // the service's own identifier, empty when it has none
    bool isFolder = false;
    qint64 size = 0;   // bytes; 0 for folders, -1 when the service does not know
    QDateTime created; // invalid when the service does not report it
    QDateTime modified;
};

// What the account reports about its space; -1 for a figure it does not give.
struct CloudDriveInfo {
    qint64 total = -1;
    qint64 used = -1;
    qint64 free = -1;
    qint64 trashed = -1;
    qint64 objects = -1;
};

// The items as a tree, for a tree view: folders and files under their folder.
struct CloudTreeNode {
    CloudItem item;
    std::vector<CloudTreeNode> children;
};

// Two entries are the same item when the service gives both the same
// identifier or, where it gives none, the same kind and path.
QString cloudItemIdentity(const CloudItem& item);

// Builds the tree from a flat listing; entries keep the listing's order.
// Every item becomes exactly one node, so the tree never has more nodes than
// the listing has entries, however many folders share a name: an item goes
// under the first folder of its parent's path. Items whose folder is missing
// from the listing hang at the top.
std::vector<CloudTreeNode> buildCloudTree(const QList<CloudItem>& items);

} // namespace cloud

Q_DECLARE_METATYPE(cloud::CloudItem)
Q_DECLARE_METATYPE(cloud::CloudDriveInfo)
