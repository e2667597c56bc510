// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/uConversionRun.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A front end that writes into a folder and keeps whatever the run tells it.
class RecordingHost : public TConversionHost {
public:
    explicit RecordingHost(QString folder = {}) { Chosen.targetFolder = std::move(folder); }

    TRunOptions Options() const override { return Chosen; }
    void ShowStatus(const QString& text) override
    {
        Statuses << text;
        if (OnStatus)
            OnStatus(text);
    }
    void Warn(const QString& text) override { Warnings << text; }
    void PassedOver(const TPassedOver& passedOver) override { PassedOverEntries << passedOver; }
    void Pause(int) override {}

    // The paths passed over for the reason.
    QStringList PassedOverPaths(TPassOver reason) const
    {
        QStringList paths;
        for (const TPassedOver& entry : PassedOverEntries) {
            if (entry.reason == reason)
                paths << entry.path;
        }
        return paths;
    }

    // What a test does in the middle of a run: after a route's output folder
    // is made, before the route is read.
    std::function<void(const QString&)> OnStatus;
    TRunOptions Chosen;
    QStringList Statuses;
    QStringList Warnings;
    QList<TPassedOver> PassedOverEntries;
};
