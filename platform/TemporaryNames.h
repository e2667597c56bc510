// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <atomic>

// A temporary name of a file being written, which a signal that ends the
// program (Ctrl+C on Windows) removes first. Its place is registered when
// the file is made and it is marked taken while the name exists, so that
// giving a file its temporary name needs no memory.
struct TTemporaryName {
#ifdef Q_OS_WIN
    const wchar_t* path = nullptr;
#else
    int folder = -1;
    const char* name = nullptr;
#endif
    std::atomic<bool> taken{false};
};

// Every registered name is known to the handler, however many there are;
// registering may take memory (and raise std::bad_alloc), and a name stays
// registered until it is unregistered.
void RegisterTemporaryName(TTemporaryName& name);
void UnregisterTemporaryName(TTemporaryName& name);

// Removes every name marked taken. Safe in a signal handler, on any thread.
void RemoveTemporaryNames();
