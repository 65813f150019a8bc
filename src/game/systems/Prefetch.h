// Asking memory ahead for what a loop over many entities will read: the
// records and scene objects of a crowd of thousands lie apart, and a loop
// that waits for each in turn spends most of its time waiting. A loop asks
// for its entry some entries ahead (kAhead) and reads it when it gets there.
// Nothing here reads or checks anything: a wrong guess costs only bandwidth.
#pragma once

#include <cstddef>

#include "platform/scene/Scene.h"

namespace Ecs {

// How many entries ahead of its reading an entry is asked for.
inline constexpr std::size_t kAhead = 8;

// The lines of one record (records are at most a few lines long).
template <class T>
void PrefetchRecord(const T& record) {
    const char* at = reinterpret_cast<const char*>(&record);
    for (std::size_t offset = 0; offset < sizeof(T); offset += 64) __builtin_prefetch(at + offset);
    __builtin_prefetch(at + sizeof(T) - 1);
}

// The first lines of a scene object, where its liveness, parent and local
// transform are kept.
inline void PrefetchObject(const Platform::Scene& scene, Platform::ObjectRef ref) {
    const char* at = reinterpret_cast<const char*>(scene.Slot(ref.index));
    if (!at) return;
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
}

}  // namespace Ecs
