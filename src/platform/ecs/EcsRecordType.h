// Run-time ids and names of record types, and the bit masks filters match on.
//
// Use: RecordType<T>() gives a record's id (assigned on first use, at most
// kMaxRecordTypes of them) and RecordTypeName its name for messages;
// RecordMask::Of<T...>() builds the masks filters match on. Ids depend on the
// order of first use, so they are never stored or hashed. Not here: storage.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

using RecordTypeId = std::uint32_t;
inline constexpr RecordTypeId kMaxRecordTypes = 256;

namespace detail {
RecordTypeId NextRecordTypeId(std::string_view name);
std::string_view RecordTypeNameOf(RecordTypeId id);

template <class T>
constexpr std::string_view PrettyTypeName() {
    std::string_view s = __PRETTY_FUNCTION__;
    // "... PrettyTypeName() [with T = Ecs::UnitComponent; ...]" (g++) or "[T = Ecs::UnitComponent]" (clang)
    auto start = s.find("T = ") + 4;
    auto end = s.find_first_of(";]", start);
    return s.substr(start, end - start);
}
}  // namespace detail

// Ids are handed out on first use; they index the world's pools and masks.
namespace detail {
template <class T>
[[gnu::noinline]] RecordTypeId RegisterRecordType() {
    return NextRecordTypeId(PrettyTypeName<T>());
}
}  // namespace detail
template <class T>
inline RecordTypeId RecordType() {
    static const RecordTypeId id = detail::RegisterRecordType<T>();
    return id;
}

inline std::string_view RecordTypeName(RecordTypeId id) { return detail::RecordTypeNameOf(id); }

struct RecordMask {
    std::array<std::uint64_t, kMaxRecordTypes / 64> words{};

    void Set(RecordTypeId id) { words[id >> 6] |= std::uint64_t{1} << (id & 63); }
    void Clear(RecordTypeId id) { words[id >> 6] &= ~(std::uint64_t{1} << (id & 63)); }
    bool Test(RecordTypeId id) const { return (words[id >> 6] >> (id & 63)) & 1; }
    bool ContainsAll(const RecordMask& other) const {
        for (std::size_t i = 0; i < words.size(); ++i)
            if ((words[i] & other.words[i]) != other.words[i]) return false;
        return true;
    }
    bool Intersects(const RecordMask& other) const {
        for (std::size_t i = 0; i < words.size(); ++i)
            if (words[i] & other.words[i]) return true;
        return false;
    }
    bool Empty() const {
        for (auto w : words)
            if (w) return false;
        return true;
    }
    bool operator==(const RecordMask&) const = default;

    template <class... T>
    static RecordMask Of() {
        RecordMask m;
        (m.Set(RecordType<T>()), ...);
        return m;
    }
};

}  // namespace Platform
