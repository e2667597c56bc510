// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TRouteFileDialog.h"

#include "util/uFileUtils.h"

#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>

namespace {

QString DefaultExtension() { return QStringLiteral("RTE"); }

// The names in the name field: several in double quotes, as the dialog
// writes what is picked in its list, or the whole text as one.
QStringList TypedNames(const QString& text)
{
    if (!text.contains(u'"'))
        return text.trimmed().isEmpty() ? QStringList() : QStringList{text};
    QStringList names;
    const QStringList parts = text.split(u'"');
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        if (!parts.at(i).isEmpty())
            names << parts.at(i);
    }
    return names;
}

// A name typed without extension gets the dialog's "RTE", which a file
// system that minds letter case does not find beside "Amstel.rte": the one
// file whose name differs from it only in the extension's letter case is
// taken instead.
QString WithExtensionAsFound(const QString& path)
{
    const QFileInfo typed(path);
    const QString name = typed.fileName();
    const QString extension = ExtractFileExt(name);
    if (extension.isEmpty() || typed.exists())
        return path;
    const QString stem = name.chopped(extension.size());
    QStringList found;
    for (const QString& entry : typed.dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.size() == name.size() && entry.startsWith(stem)
            && QStringView(entry).mid(stem.size()).compare(extension, Qt::CaseInsensitive) == 0)
            found << entry;
    }
    return found.size() == 1 ? typed.dir().filePath(found.front()) : path;
}

QString WithDefaultExtension(const QString& path)
{
    if (!ExtractFileExt(QFileInfo(path).fileName()).isEmpty())
        return path;
    return path + u'.' + DefaultExtension();
}

} // namespace

TRouteFileDialog::TRouteFileDialog(QWidget* parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("OpenDialog"));
    // Layer files of marks have any name.
    setNameFilters({QStringLiteral("Nautiva Routes (*.rte)"), QStringLiteral("Nautiva Tracks (*.trk)"),
                    QStringLiteral("Alle bestanden (*)")});
    setDefaultSuffix(DefaultExtension());
    setAcceptMode(QFileDialog::AcceptOpen);
    // Names of files that do not exist are taken as well, and several at
    // once: AnyFile, whose lists Qt leaves at single selection, with its two
    // file views switched to multiple selection. That needs Qt's own dialog;
    // the native ones know no such mode.
    setOption(QFileDialog::DontUseNativeDialog);
    // The entries read as names; the patterns filter all the same.
    setOption(QFileDialog::HideNameFilterDetails);
    setFileMode(QFileDialog::AnyFile);
    for (const QString& view : {QStringLiteral("listView"), QStringLiteral("treeView")})
        if (auto* fileView = findChild<QAbstractItemView*>(view))
            fileView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSizeGripEnabled(true);
    // The details' columns fit what they show, however wide the font, and
    // the name takes the width left, so no column is cut or out of sight.
    if (auto* details = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    const QFontMetrics metrics = fontMetrics();
    resize(std::max(width(), metrics.averageCharWidth() * 110), std::max(height(), metrics.lineSpacing() * 28));
    // Enter would leave it up over the main window.
    connect(this, &QDialog::finished, this, &TRouteFileDialog::HideCompletions);
}

// The completion list of a typed name is a window of its own: Enter leaves
// it up, showing the entries of whatever folder the dialog shows next.
void TRouteFileDialog::HideCompletions()
{
    for (const QCompleter* completer : findChildren<QCompleter*>())
        completer->popup()->hide();
}

QLineEdit* TRouteFileDialog::NameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

QStringList TRouteFileDialog::Choose()
{
    fChosen.clear();
    if (QLineEdit* edit = NameEdit())
        edit->clear();
    return exec() == QDialog::Accepted ? fChosen : QStringList();
}

// The dialog's own way keeps only the names its list shows as files, so
// that a name typed without extension or for no file at all would be lost
// as soon as another name is a file; each name is taken here instead.
void TRouteFileDialog::accept()
{
    QLineEdit* edit = NameEdit();
    QStringList names = TypedNames(edit ? edit->text() : QString());
    // What is picked in the list while the name field keeps the focus.
    if (names.isEmpty())
        names = selectedFiles();
    if (names.isEmpty())
        return;
    const QDir folder = directory();
    const auto pathOf = [&folder](const QString& name) { return folder.filePath(QDir::fromNativeSeparators(name)); };
    if (names.size() == 1 && QFileInfo(pathOf(names.front())).isDir()) {
        setDirectory(pathOf(names.front()));
        edit->clear();
        HideCompletions();
        return;
    }
    fChosen.clear();
    for (const QString& name : names)
        fChosen << WithExtensionAsFound(WithDefaultExtension(pathOf(name)));
    edit->clear();
    QDialog::accept();
}
