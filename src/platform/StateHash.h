// A 64-bit FNV-1a hash over the simulation state: every entity's records and
// every object's transform. Two runs that agree bit for bit give the same value.
//
// Use: make one StateHasher, feed it the game's entity world (EcsWorld::Hash)
// and the scene (Engine::HashScene), and compare Value() between runs. Records
// are hashed through their THRONG_REFLECT fields, with sizes fixed so the
// desktop and the browser agree. Not here: deciding what counts as state (the
// game hashes what it must reproduce) or anything to do with security.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Handles.h"
#include "platform/Math.h"
#include "platform/Reflect.h"
#include "platform/ecs/EcsEntity.h"

namespace Platform {

class StateHasher {
public:
    void Bytes(const void* data, std::size_t size) {
        auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value_ ^= p[i];
            value_ *= 0x100000001b3ull;
        }
    }
    // Every value goes in at a width fixed on every target, so the desktop
    // (64-bit) and the browser (32-bit WebAssembly) hash the same state alike:
    // long and unsigned long (and so std::size_t) go in as 64 bits, which is
    // their width on the desktop.
    template <class T>
        requires std::is_arithmetic_v<T>
    void Scalar(T v) {
        static_assert(!std::is_same_v<T, long double>, "long double differs in size and padding between targets");
        if constexpr (std::is_same_v<T, bool>) {
            unsigned char b = v ? 1 : 0;
            Bytes(&b, 1);
        } else if constexpr (std::is_same_v<T, long> || std::is_same_v<T, long long>) {
            const std::int64_t wide = v;
            Bytes(&wide, sizeof wide);
        } else if constexpr (std::is_same_v<T, unsigned long> || std::is_same_v<T, unsigned long long>) {
            const std::uint64_t wide = v;
            Bytes(&wide, sizeof wide);
        } else {
            Bytes(&v, sizeof v);
        }
    }
    std::uint64_t Value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

inline void HashValue(StateHasher& h, bool v) { h.Scalar(v); }
template <class T>
    requires std::is_arithmetic_v<T>
void HashValue(StateHasher& h, T v) { h.Scalar(v); }
inline void HashValue(StateHasher& h, const std::string& s) {
    h.Scalar(static_cast<std::uint64_t>(s.size()));
    h.Bytes(s.data(), s.size());
}
inline void HashValue(StateHasher& h, const Vec2& v) { h.Scalar(v.x), h.Scalar(v.y); }
inline void HashValue(StateHasher& h, const Vec3& v) { h.Scalar(v.x), h.Scalar(v.y), h.Scalar(v.z); }
inline void HashValue(StateHasher& h, const Quat& q) { h.Scalar(q.w), h.Scalar(q.x), h.Scalar(q.y), h.Scalar(q.z); }
inline void HashValue(StateHasher& h, const Color& c) { h.Scalar(c.r), h.Scalar(c.g), h.Scalar(c.b), h.Scalar(c.a); }
inline void HashValue(StateHasher& h, const Color32& c) { h.Scalar(c.r), h.Scalar(c.g), h.Scalar(c.b), h.Scalar(c.a); }
inline void HashValue(StateHasher& h, const ObjectRef& r) { h.Scalar(r.index), h.Scalar(r.generation); }
template <class K>
void HashValue(StateHasher& h, const PartRef<K>& r) {
    HashValue(h, r.object);
}
inline void HashValue(StateHasher& h, const BehaviourRef& r) { HashValue(h, r.object), h.Scalar(r.slot); }
// The world id is left out: it counts worlds made by the process, not game state.
inline void HashValue(StateHasher& h, const Entity& e) { h.Scalar(e.index), h.Scalar(e.generation); }

template <class T>
void HashValue(StateHasher& h, const std::vector<T>& list);
template <class T, std::size_t N>
void HashValue(StateHasher& h, const std::array<T, N>& list);

template <class T>
    requires Reflectable<T>
void HashValue(StateHasher& h, const T& record) {
    Reflect(record, [&h](const char*, const auto& field) { HashValue(h, field); });
}

template <class T>
void HashValue(StateHasher& h, const std::vector<T>& list) {
    h.Scalar(static_cast<std::uint64_t>(list.size()));
    for (const auto& item : list) HashValue(h, item);
}
template <class T, std::size_t N>
void HashValue(StateHasher& h, const std::array<T, N>& list) {
    for (const auto& item : list) HashValue(h, item);
}

}  // namespace Platform
