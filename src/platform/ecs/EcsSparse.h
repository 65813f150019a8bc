// A number per entity index, for the few indices that have one: pools keep
// their record slots here and filters their members' positions.
//
// Indices go in pages of kPageSize; a page exists only while one of its
// entries is set, so a range of indices with nothing set costs one pointer.
// An emptied page is kept as a spare for the next one needed, so an entity
// that gains and loses a record every frame does not allocate every frame.
//
// Use: Find for any index (kNone when unset), At only for an index known to be
// set, Set and Reset to change one. Not here: what the numbers mean.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace Platform {

class EcsSparse {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t kPageShift = 8;
    static constexpr std::size_t kPageSize = std::size_t{1} << kPageShift;

    std::uint32_t Find(std::uint32_t index) const {
        const std::size_t page = index >> kPageShift;
        if (page >= pages_.size() || !pages_[page]) return kNone;
        return pages_[page]->values[index & (kPageSize - 1)];
    }
    // Only for an index that is set.
    std::uint32_t At(std::uint32_t index) const { return pages_[index >> kPageShift]->values[index & (kPageSize - 1)]; }

    void Set(std::uint32_t index, std::uint32_t value) {
        const std::size_t page = index >> kPageShift;
        if (page >= pages_.size()) pages_.resize(page + 1);
        if (!pages_[page]) pages_[page] = NewPage();
        std::uint32_t& slot = pages_[page]->values[index & (kPageSize - 1)];
        if (slot == kNone) ++pages_[page]->count;
        slot = value;
    }
    void Reset(std::uint32_t index) {
        const std::size_t page = index >> kPageShift;
        if (page >= pages_.size() || !pages_[page]) return;
        std::uint32_t& slot = pages_[page]->values[index & (kPageSize - 1)];
        if (slot == kNone) return;
        slot = kNone;
        if (--pages_[page]->count == 0) spare_ = std::move(pages_[page]);
    }

private:
    struct Page {
        std::uint32_t values[kPageSize];
        std::uint32_t count = 0;
    };
    std::unique_ptr<Page> NewPage() {
        std::unique_ptr<Page> page = spare_ ? std::move(spare_) : std::make_unique<Page>();
        std::fill(std::begin(page->values), std::end(page->values), kNone);
        page->count = 0;
        return page;
    }

    std::vector<std::unique_ptr<Page>> pages_;
    std::unique_ptr<Page> spare_;
};

}  // namespace Platform
