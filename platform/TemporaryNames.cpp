// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TemporaryNames.h"

#include <memory>
#include <mutex>
#include <vector>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The registered names in a table of slots that the handler reads without a
// lock: a full table is copied into one twice its size, which then replaces
// it whole, and the old one is kept for a handler still reading it.
class TRegistry {
public:
    // A run has an archive and its documents in progress: the first table
    // holds them without growing.
    TRegistry()
    {
        fKept.push_back(std::make_unique<TTable>(16));
        fCurrent.store(fKept.front().get());
    }

    void Register(TTemporaryName* name)
    {
        const std::lock_guard lock(fLock);
        TTable* table = fCurrent.load();
        for (std::size_t i = 0; i < table->size; ++i) {
            TTemporaryName* empty = nullptr;
            if (table->slots[i].compare_exchange_strong(empty, name))
                return;
        }
        auto larger = std::make_unique<TTable>(table->size * 2);
        std::size_t used = 0;
        for (std::size_t i = 0; i < table->size; ++i)
            larger->slots[used++].store(table->slots[i].load());
        larger->slots[used].store(name);
        fKept.reserve(fKept.size() + 1);
        fCurrent.store(larger.get());
        fKept.push_back(std::move(larger));
    }

    void Unregister(TTemporaryName* name)
    {
        const std::lock_guard lock(fLock);
        TTable* table = fCurrent.load();
        for (std::size_t i = 0; i < table->size; ++i) {
            TTemporaryName* expected = name;
            if (table->slots[i].compare_exchange_strong(expected, nullptr))
                return;
        }
    }

    template <typename Remove>
    void RemoveTaken(Remove remove)
    {
        const TTable* table = fCurrent.load();
        for (std::size_t i = 0; i < table->size; ++i) {
            const TTemporaryName* name = table->slots[i].load();
            if (name && name->taken.load())
                remove(*name);
        }
    }

private:
    struct TTable {
        explicit TTable(std::size_t count) : size(count), slots(new std::atomic<TTemporaryName*>[count])
        {
            for (std::size_t i = 0; i < count; ++i)
                slots[i].store(nullptr);
        }
        std::size_t size;
        std::unique_ptr<std::atomic<TTemporaryName*>[]> slots;
    };

    std::mutex fLock;
    std::vector<std::unique_ptr<TTable>> fKept; // the current table last
    std::atomic<TTable*> fCurrent{nullptr};
};

// Made before the program starts, so that no handler finds it half made,
// and never destroyed: a signal may come while the program's statics go.
TRegistry* const gRegistry = new TRegistry;

TRegistry& Registry() { return *gRegistry; }

} // namespace

void RegisterTemporaryName(TTemporaryName& name) { Registry().Register(&name); }

void UnregisterTemporaryName(TTemporaryName& name) { Registry().Unregister(&name); }

void RemoveTemporaryNames()
{
#ifdef Q_OS_WIN
    Registry().RemoveTaken([](const TTemporaryName& name) { DeleteFileW(name.path); });
#else
    Registry().RemoveTaken([](const TTemporaryName& name) { ::unlinkat(name.folder, name.name, 0); });
#endif
}
