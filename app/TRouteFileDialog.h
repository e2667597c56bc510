// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QStringList>

class QLineEdit;

// The file dialog of a run: routes or tracks, several at once, names of
// files that do not exist taken as well. What the user typed or picked is
// taken name by name: each one counts, with the default extension "RTE"
// where it has none. One name that is a folder opens that folder instead.
class TRouteFileDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit TRouteFileDialog(QWidget* parent = nullptr);

    // Shows the dialog, its name field empty; the full paths of the names
    // taken, in their order, or none when the user cancels.
    QStringList Choose();

    void accept() override;

private:
    QLineEdit* NameEdit() const;
    void HideCompletions();

    QStringList fChosen;
};
