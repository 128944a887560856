#pragma once

#include <QFileSystemModel>
#include <QHash>

// The folder tree's model: the file system as Qt watches and loads it off
// the window's thread, shown in five columns: name, display name, creation
// date, modification date, and free space and total size (for the roots of
// mounted volumes).
class FolderTreeModel : public QFileSystemModel {
    Q_OBJECT
public:
    enum Column { NameColumn, DisplayNameColumn, CreatedColumn, ModifiedColumn, SpaceColumn, ColumnCount };

    explicit FolderTreeModel(QObject* parent = nullptr);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QString spaceText(const QString& path) const;

    // Mount points with their space text, read once: asking the system per
    // row would cost a call for every folder shown.
    QHash<QString, QString> m_volumes;
};
