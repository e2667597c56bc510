// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed inputs of every fuzz target into DIR/<target>/.
#include "fuzz/FuzzTargets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

// Writes every fuzz target's seeds as files DIR/<target>/seed-NN, creating each target's folder
// first, from the single argument DIR. Exits with 2 on wrong usage, with 1 at the first folder or
// file that cannot be made or fully written, and with 0 otherwise.
int main(int argc, char* argv[])
{
    const QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fputs("usage: make-fuzz-seeds DIR\n", stderr);
        return 2;
    }
    const QDir root(app.arguments().at(1));
    for (const TFuzzTarget& target : FuzzTargets()) {
        const QString name = QString::fromLatin1(target.Name);
        if (!root.mkpath(name)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(root.filePath(name)));
            return 1;
        }
        const QList<QByteArray> seeds = target.Seeds();
        for (qsizetype i = 0; i < seeds.size(); ++i) {
            // The index is padded to two digits: seed 7 becomes seed-07, and from 100 on the name
            // simply grows to three digits.
            QFile file(root.filePath(QStringLiteral("%1/seed-%2").arg(name).arg(i, 2, 10, QLatin1Char('0'))));
            if (!file.open(QIODevice::WriteOnly) || file.write(seeds.at(i)) != seeds.at(i).size()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
        }
    }
    return 0;
}
