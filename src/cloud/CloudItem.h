#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <vector>

namespace cloud {

// One file or folder of a cloud account, as a listing reports it.
struct CloudItem {
    QString path;        // from the account's top, "/"-separated, no leading "/"
    QString name;        // the service's name for the item (never a local path)
    bool isFolder = false;
    qint64 size = 0;     // bytes; 0 for folders, -1 when the service does not know
    QDateTime created;   // invalid when the service does not report it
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

// Builds the tree from a flat listing; entries keep the listing's order.
// Items whose folder is missing from the listing hang at the top.
std::vector<CloudTreeNode> buildCloudTree(const QList<CloudItem>& items);

} // namespace cloud

Q_DECLARE_METATYPE(cloud::CloudItem)
Q_DECLARE_METATYPE(cloud::CloudDriveInfo)
