// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TaskbarProgress.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shobjidl.h>

namespace {

// The taskbar's class; spelled out so that no import library is needed for it.
constexpr CLSID kTaskbarList = {0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};

ITaskbarList3* Taskbar(void* taskbar) { return static_cast<ITaskbarList3*>(taskbar); }
HWND Window(quintptr window) { return reinterpret_cast<HWND>(window); }

} // namespace

// A taskbar that is not there (an older shell, a session without one) shows nothing.
TTaskbarProgress::TTaskbarProgress(quintptr window) : fWindow(window)
{
    ITaskbarList3* taskbar = nullptr;
    if (FAILED(CoCreateInstance(kTaskbarList, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskbarList3),
                                reinterpret_cast<void**>(&taskbar))))
        return;
    if (FAILED(taskbar->HrInit())) {
        taskbar->Release();
        return;
    }
    fTaskbar = taskbar;
}

TTaskbarProgress::~TTaskbarProgress()
{
    if (!fTaskbar)
        return;
    Taskbar(fTaskbar)->SetProgressState(Window(fWindow), TBPF_NOPROGRESS);
    Taskbar(fTaskbar)->Release();
}

void TTaskbarProgress::Show(int done, int total)
{
    if (!fTaskbar)
        return;
    Taskbar(fTaskbar)->SetProgressValue(Window(fWindow), ULONGLONG(done), ULONGLONG(total));
}

#else

TTaskbarProgress::TTaskbarProgress(quintptr) {}

TTaskbarProgress::~TTaskbarProgress() = default;

void TTaskbarProgress::Show(int, int) {}

#endif
