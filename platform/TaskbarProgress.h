// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// How far a long task is, shown on a window's taskbar button where the
// system has such a thing (Windows); elsewhere it shows nothing. The button
// shows no progress again once this is gone.
class TTaskbarProgress {
public:
    // `window` is the native window (QWidget::winId()).
    explicit TTaskbarProgress(quintptr window);
    ~TTaskbarProgress();
    TTaskbarProgress(const TTaskbarProgress&) = delete;
    TTaskbarProgress& operator=(const TTaskbarProgress&) = delete;

    void Show(int done, int total);

private:
#ifdef Q_OS_WIN
    quintptr fWindow;
    void* fTaskbar = nullptr; // the system's taskbar interface, where there is one
#endif
};
