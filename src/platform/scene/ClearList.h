// The room of the lists that grow with a level's objects.
//
// ClearList empties a list that a few items a frame go through, but that a
// level's build may have filled with every object made: the room the build
// needed goes back to the heap once the list has been read, so it is not kept
// for the rest of the level. A list that stays small keeps its room.
//
// MakeRoom and GrowToCover grow a list that keeps an item per object (or per
// object index) by an eighth at a time instead of doubling it: a doubled list
// of 650,000 items has room for 1,048,576. The copies cost about nine times
// the list's final size over all its growth, once, while the level is built.
#pragma once

#include <algorithm>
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

// Room for at least `size` items.
template <class T>
void MakeRoom(std::vector<T>& list, std::size_t size) {
    if (size <= list.capacity()) return;
    constexpr std::size_t kLeast = 64;  // items added at a time at least
    list.reserve(std::max(size, list.capacity() + std::max(list.capacity() / 8, kLeast)));
}

// Long enough to hold an item at `index`, the new ones `fill`.
template <class T>
void GrowToCover(std::vector<T>& list, std::size_t index, const T& fill = T{}) {
    if (index < list.size()) return;
    MakeRoom(list, index + 1);
    list.resize(index + 1, fill);
}

}  // namespace Platform
