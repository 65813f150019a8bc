// Field lists for plain records, so that loading authored values, remapping
// template references and hashing the game state all walk the same fields.
//   struct DamageComponent { int damage = 0; float attackRadius = 0; };
//   THRONG_REFLECT(DamageComponent, damage, attackRadius)
// defines Reflect(record, visitor), which calls visitor("damage", record.damage), ...
// in declaration order. A record with no fields uses THRONG_REFLECT_EMPTY.
//
// Use: write THRONG_REFLECT after a record or behaviour, in the same namespace,
// listing every authored field; the loader, the template copier and the state
// hash (StateHash.h) then find it through Reflect. A field left out is neither
// loaded, remapped nor hashed. Not here: how a field is read or written
// (scene/FieldVisitor.h and the content loader).
#pragma once

#include <concepts>

// Returns its 49th argument, whatever that is. The 48 named parameters before N only use up
// places, so this length, the number list in THRONG_REFLECT_COUNT and the highest THRONG_REFLECT_E
// macro must grow together.
#define THRONG_REFLECT_NTH(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, \
                           _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38,  \
                           _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, N, ...)                                  \
    N
// The fields push the descending numbers to the right, so the number that lands in place 49 is the
// field count. For (a, b, c) the three names take places 1 to 3 and place 49 holds the 46th number
// of the list, which is 3. An empty list still counts as one empty argument and gives 1, not 0.
#define THRONG_REFLECT_COUNT(...)                                                                                    \
    THRONG_REFLECT_NTH(__VA_ARGS__, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29,  \
                       28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, \
                       3, 2, 1)
// Pastes its arguments exactly as written, because ## stops them from being expanded first.
#define THRONG_REFLECT_CAT_(a, b) a##b
// The extra level lets THRONG_REFLECT_COUNT become a number before the paste; without it the
// macro's own name would be glued on instead of its result.
#define THRONG_REFLECT_CAT(a, b) THRONG_REFLECT_CAT_(a, b)
// `visit` and `record` are the parameter names of the Reflect functions below, so renaming them
// there breaks this line. The semicolon belongs here, since the chain sets these calls side by
// side with nothing between them.
#define THRONG_REFLECT_F(f) visit(#f, record.f);
// Ends the chain. A macro cannot expand itself again, so each field count needs a macro of its own
// that hands the rest to the next smaller one.
#define THRONG_REFLECT_E1(f) THRONG_REFLECT_F(f)
// Emits the first field before passing on the rest, which keeps the visits in list order.
#define THRONG_REFLECT_E2(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E1(__VA_ARGS__)
#define THRONG_REFLECT_E3(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E2(__VA_ARGS__)
#define THRONG_REFLECT_E4(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E3(__VA_ARGS__)
#define THRONG_REFLECT_E5(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E4(__VA_ARGS__)
#define THRONG_REFLECT_E6(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E5(__VA_ARGS__)
#define THRONG_REFLECT_E7(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E6(__VA_ARGS__)
#define THRONG_REFLECT_E8(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E7(__VA_ARGS__)
#define THRONG_REFLECT_E9(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E8(__VA_ARGS__)
#define THRONG_REFLECT_E10(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E9(__VA_ARGS__)
#define THRONG_REFLECT_E11(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E10(__VA_ARGS__)
#define THRONG_REFLECT_E12(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E11(__VA_ARGS__)
#define THRONG_REFLECT_E13(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E12(__VA_ARGS__)
#define THRONG_REFLECT_E14(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E13(__VA_ARGS__)
#define THRONG_REFLECT_E15(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E14(__VA_ARGS__)
#define THRONG_REFLECT_E16(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E15(__VA_ARGS__)
#define THRONG_REFLECT_E17(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E16(__VA_ARGS__)
#define THRONG_REFLECT_E18(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E17(__VA_ARGS__)
#define THRONG_REFLECT_E19(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E18(__VA_ARGS__)
#define THRONG_REFLECT_E20(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E19(__VA_ARGS__)
#define THRONG_REFLECT_E21(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E20(__VA_ARGS__)
#define THRONG_REFLECT_E22(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E21(__VA_ARGS__)
#define THRONG_REFLECT_E23(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E22(__VA_ARGS__)
#define THRONG_REFLECT_E24(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E23(__VA_ARGS__)
#define THRONG_REFLECT_E25(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E24(__VA_ARGS__)
#define THRONG_REFLECT_E26(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E25(__VA_ARGS__)
#define THRONG_REFLECT_E27(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E26(__VA_ARGS__)
#define THRONG_REFLECT_E28(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E27(__VA_ARGS__)
#define THRONG_REFLECT_E29(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E28(__VA_ARGS__)
#define THRONG_REFLECT_E30(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E29(__VA_ARGS__)
#define THRONG_REFLECT_E31(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E30(__VA_ARGS__)
#define THRONG_REFLECT_E32(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E31(__VA_ARGS__)
#define THRONG_REFLECT_E33(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E32(__VA_ARGS__)
#define THRONG_REFLECT_E34(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E33(__VA_ARGS__)
#define THRONG_REFLECT_E35(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E34(__VA_ARGS__)
#define THRONG_REFLECT_E36(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E35(__VA_ARGS__)
#define THRONG_REFLECT_E37(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E36(__VA_ARGS__)
#define THRONG_REFLECT_E38(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E37(__VA_ARGS__)
#define THRONG_REFLECT_E39(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E38(__VA_ARGS__)
#define THRONG_REFLECT_E40(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E39(__VA_ARGS__)
#define THRONG_REFLECT_E41(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E40(__VA_ARGS__)
#define THRONG_REFLECT_E42(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E41(__VA_ARGS__)
#define THRONG_REFLECT_E43(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E42(__VA_ARGS__)
#define THRONG_REFLECT_E44(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E43(__VA_ARGS__)
#define THRONG_REFLECT_E45(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E44(__VA_ARGS__)
#define THRONG_REFLECT_E46(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E45(__VA_ARGS__)
#define THRONG_REFLECT_E47(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E46(__VA_ARGS__)
// The longest list supported. With 49 fields the count would come out as the last field's name,
// and the paste would form a macro that does not exist.
#define THRONG_REFLECT_E48(f, ...) THRONG_REFLECT_F(f) THRONG_REFLECT_E47(__VA_ARGS__)
// For (damage, attackRadius) the count is 2, so this becomes THRONG_REFLECT_E2(damage,
// attackRadius) and then one visit call for each.
#define THRONG_REFLECT_EACH(...) THRONG_REFLECT_CAT(THRONG_REFLECT_E, THRONG_REFLECT_COUNT(__VA_ARGS__))(__VA_ARGS__)

// The two overloads share one list, so a visitor that writes and one that only reads a const
// record see the same fields in the same order. That order is the list's, even where the struct
// declares its fields differently, so reordering the list changes any result that depends on
// order. These are free functions, so the fields must be accessible from outside, and the visitor
// must accept the type of each one.
#define THRONG_REFLECT(Type, ...)                              \
    template <class Visitor>                                   \
    inline void Reflect(Type& record, Visitor&& visit) {       \
        THRONG_REFLECT_EACH(__VA_ARGS__)                       \
    }                                                          \
    template <class Visitor>                                   \
    inline void Reflect(const Type& record, Visitor&& visit) { \
        THRONG_REFLECT_EACH(__VA_ARGS__)                       \
    }

// Needed because an empty list passed to THRONG_REFLECT would count as one field and expand to a
// member access with no name. The functions do nothing but still exist, so generic code can call
// Reflect on such a record too.
#define THRONG_REFLECT_EMPTY(Type)           \
    template <class Visitor>                 \
    inline void Reflect(Type&, Visitor&&) {} \
    template <class Visitor>                 \
    inline void Reflect(const Type&, Visitor&&) {}

namespace Platform {

// True for records that declared their fields with THRONG_REFLECT.
template <class T>
concept Reflectable = requires(T& record) {
    // Only checks that the call would compile; nothing runs. Reflect is found through the record's
    // own namespace, which is why the macro has to be used there. A type derived from a reflected
    // record also passes, through its base, and then only the base's fields are visited unless it
    // has a list of its own.
    Reflect(record, [](const char*, auto&) {});
};

}  // namespace Platform
