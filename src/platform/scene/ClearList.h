// Emptying a list that a few items a frame go through, but that a level's
// build may have filled with every object made: the room the build needed
// goes back to the heap once the list has been read, so it is not kept for
// the rest of the level. A list that stays small keeps its room.
#pragma once

#include <cstddef>
#include <vector>

namespace Platform {

template <class T>
void ClearList(std::vector<T>& list) {
    constexpr std::size_t kKept = 1024;  // items whose room a list keeps
    if (list.capacity() > kKept)
        std::vector<T>().swap(list);
    else
        list.clear();
}

}  // namespace Platform
