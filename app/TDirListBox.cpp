// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TDirListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeWidgetItemIterator>

namespace {

// Each item keeps its folder's path, with '/' separators, under this role.
constexpr int PathRole = Qt::UserRole;

// A clean absolute path as its root ("/", "C:/") and the folder names below it.
struct SplitPath {
    // The root runs up to and including the first '/': "/data/routes" gives "/" and {"data",
    // "routes"}, "C:/Users" gives "C:/" and {"Users"}.
    explicit SplitPath(const QString& path)
        : root(path.left(path.indexOf(u'/') + 1)),
          folders(path.sliced(root.size()).split(u'/', Qt::SkipEmptyParts))
    {
    }
    QString root;
    QStringList folders;
};

} // namespace

TDirListBox::TDirListBox(QWidget* parent)
    : QTreeWidget(parent), fDirectory(QDir::currentPath())
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setEditTriggers(NoEditTriggers);
    setIndentation(12);
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](const QTreeWidgetItem* item) { OpenItem(item); });
    // A burst of changes to the folder brings one Refresh, 250 ms after the first change, since
    // the timer is only started when idle.
    fRefreshSoon.setSingleShot(true);
    fRefreshSoon.setInterval(250);
    connect(&fRefreshSoon, &QTimer::timeout, this, &TDirListBox::Refresh);
    connect(&fWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!fRefreshSoon.isActive())
            fRefreshSoon.start();
    });
    Fill();
}

// A path that is no folder leaves the current folder as it was, yet the list is filled anew from
// the disk.
void TDirListBox::SetDirectory(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        fDirectory = QDir::cleanPath(info.absoluteFilePath());
    Fill();
    UpdateDirLabel();
}

void TDirListBox::SetDirLabel(QLabel* label)
{
    fDirLabel = label;
    UpdateDirLabel();
}

void TDirListBox::keyPressEvent(QKeyEvent* event)
{
    // Enter or Return opens the current item as a double-click does; other keys go to the tree.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        OpenItem(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// The label's path is shortened to the list's width, so each resize shortens it again.
void TDirListBox::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    UpdateDirLabel();
}

void TDirListBox::OpenItem(const QTreeWidgetItem* item)
{
    SetDirectory(item->data(0, PathRole).toString());
}

void TDirListBox::Refresh()
{
    // The selected path is remembered across the refill and chosen again if it still exists;
    // otherwise the folder itself stays current.
    const QString on = currentItem() ? currentItem()->data(0, PathRole).toString() : QString();
    Fill();
    for (QTreeWidgetItemIterator item(this); *item; ++item) {
        if ((*item)->data(0, PathRole).toString() == on) {
            setCurrentItem(*item);
            break;
        }
    }
}

void TDirListBox::Fill()
{
    clear();
    // The watcher is pointed anew only when the folder changed, so a refresh of the same folder
    // keeps its watch.
    if (const QStringList watched = fWatcher.directories(); watched != QStringList{fDirectory}) {
        if (!watched.isEmpty())
            fWatcher.removePaths(watched);
        // A folder that is gone has nothing to watch, and the watcher would say so on stderr.
        if (QFileInfo(fDirectory).isDir())
            fWatcher.addPath(fDirectory);
    }
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    // A chain from the root down, each folder the child of the one above, its path growing "/",
    // "/data", "/data/routes"; the last item is the current folder.
    const SplitPath split(fDirectory);
    auto* parent = new QTreeWidgetItem(this, QStringList{QDir::toNativeSeparators(split.root)});
    parent->setIcon(0, openIcon);
    parent->setData(0, PathRole, split.root);
    QString path = split.root;
    for (const QString& folder : split.folders) {
        path += folder;
        parent = new QTreeWidgetItem(parent, QStringList{folder});
        parent->setIcon(0, openIcon);
        parent->setData(0, PathRole, path);
        path += u'/';
    }
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QDir current(fDirectory);
    // Only subfolders, without "." and "..", ordered by name, ignoring case and by the locale.
    const QFileInfoList subFolders = current.entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QFileInfo& sub : subFolders) {
        auto* item = new QTreeWidgetItem(parent);
        item->setText(0, sub.fileName());
        item->setIcon(0, closedIcon);
        item->setData(0, PathRole, sub.absoluteFilePath());
    }
    // The user cannot fold items, so all are shown open, with the current folder chosen and in
    // view.
    expandAll();
    setCurrentItem(parent);
    scrollToItem(parent);
}

void TDirListBox::UpdateDirLabel()
{
    if (fDirLabel)
        fDirLabel->setText(ShortenedPath(fDirectory, fDirLabel->fontMetrics(), width()));
}

QString ShortenedPath(const QString& path, const QFontMetrics& metrics, int width)
{
    const QString full = QDir::toNativeSeparators(path);
    if (metrics.horizontalAdvance(full) <= width)
        return full;
    const QString separator = QDir::separator();
    const SplitPath split(QDir::fromNativeSeparators(path));
    QString shortened;
    // Leading folders are dropped one by one until the text fits: "/data/routes/north/sea" tries
    // "/.../routes/north/sea", then "/.../north/sea", then "/.../sea". The last folder always
    // stays, even when too wide, and a path of fewer than two folders comes back whole.
    for (qsizetype first = 1; first < split.folders.size(); ++first) {
        shortened = QDir::toNativeSeparators(split.root) + QStringLiteral("...") + separator
                    + split.folders.sliced(first).join(separator);
        if (metrics.horizontalAdvance(shortened) <= width)
            break;
    }
    return shortened.isEmpty() ? full : shortened;
}
