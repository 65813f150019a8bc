#include "content/JsonFieldReader.h"

#include <cmath>
#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "platform/BuiltForSize.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Content {

using namespace Platform;
using nlohmann::json;

std::string PointerAppend(const std::string& pointer, const std::string& key) {
    std::string escaped;
    for (char c : key) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return pointer + "/" + escaped;
}

namespace {

bool Number(const json& j, float& out) {
    if (!j.is_number()) return false;
    double v = j.get<double>();
    if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(v);
    return true;
}

template <int N>
bool Floats(const json& j, float (&out)[N]) {
    if (!j.is_array() || j.size() != N) return false;
    for (int i = 0; i < N; ++i)
        if (!Number(j[i], out[i])) return false;
    return true;
}

std::string Describe(const json& j) {
    std::string s = j.dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

template <class T>
struct PartKindOf;
template <class K>
struct PartKindOf<PartRef<K>> {
    using type = K;
};

template <class K>
constexpr const char* PartName() {
    if constexpr (std::is_same_v<K, CapsuleColliderKind>) return "capsule";
    if constexpr (std::is_same_v<K, SphereColliderKind>) return "sphere";
    if constexpr (std::is_same_v<K, LineRendererKind>) return "line";
    if constexpr (std::is_same_v<K, TextLabelKind>) return "text";
    if constexpr (std::is_same_v<K, AnimatorKind>) return "animator";
    if constexpr (std::is_same_v<K, ParticleEffectKind>) return "particles";
    if constexpr (std::is_same_v<K, CameraKind>) return "camera";
    if constexpr (std::is_same_v<K, ToggleKind>) return "toggle";
    if constexpr (std::is_same_v<K, TextFieldKind>) return "textField";
    return nullptr;
}

template <class K>
bool HasPart(const SceneObject& o) {
    if constexpr (std::is_same_v<K, CapsuleColliderKind>) return o.capsule() != nullptr;
    if constexpr (std::is_same_v<K, SphereColliderKind>) return o.sphere() != nullptr;
    if constexpr (std::is_same_v<K, LineRendererKind>) return o.line() != nullptr;
    if constexpr (std::is_same_v<K, TextLabelKind>) return o.text() != nullptr;
    if constexpr (std::is_same_v<K, AnimatorKind>) return o.animator() != nullptr;
    if constexpr (std::is_same_v<K, ParticleEffectKind>) return o.particles() != nullptr;
    if constexpr (std::is_same_v<K, CameraKind>) return o.camera() != nullptr;
    if constexpr (std::is_same_v<K, ToggleKind>) return o.toggle() != nullptr;
    if constexpr (std::is_same_v<K, TextFieldKind>) return o.textField() != nullptr;
    return true;
}

}  // namespace

bool ReadVec3(const json& j, Vec3& out) {
    float f[3];
    if (!Floats(j, f)) return false;
    out = Vec3(f[0], f[1], f[2]);
    return true;
}

JsonFieldReader::JsonFieldReader(const json& object, std::string file, std::string pointer, ReferenceContext context,
                                 DataErrors& errors)
    : object_(object), file_(std::move(file)), pointer_(std::move(pointer)), context_(context), errors_(errors) {}

void JsonFieldReader::Error(const std::string& pointer, const std::string& reason) {
    errors_.push_back(DataError{file_, pointer, reason});
}

void JsonFieldReader::ReportUnknownKeys(const std::set<std::string>& allowed) {
    for (auto it = object_.begin(); it != object_.end(); ++it)
        if (!seen_.count(it.key()) && !allowed.count(it.key()))
            Error(PointerAppend(pointer_, it.key()), "unknown field");
}

bool JsonFieldReader::ResolvePath(const json& j, const std::string& pointer, ObjectRef& out) {
    if (j.is_null()) {
        out = {};
        return true;
    }
    if (!j.is_string()) {
        Error(pointer, "must be a path of object names, is " + Describe(j));
        return false;
    }
    const std::string path = j.get<std::string>();
    const Scene& scene = context_.engine->scene;
    ObjectRef found;
    if (path == ".")
        found = context_.rootIsContainer ? ObjectRef{} : context_.root;
    else if (!path.empty())
        found = scene.FindPath(context_.root, path);
    if (found.IsNull()) {
        Error(pointer, "no object at path \"" + path + "\"");
        return false;
    }
    out = found;
    return true;
}

template <class T>
bool JsonFieldReader::Parse(const json& j, const std::string& pointer, T& out) {
    auto fail = [&](const std::string& what) {
        Error(pointer, "must be " + what + ", is " + Describe(j));
        return false;
    };
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) return fail("true or false");
        out = j.get<bool>();
    } else if constexpr (std::is_same_v<T, int>) {
        if (!j.is_number()) return fail("a whole number");
        double v = j.get<double>();
        if (j.is_number_float() && v != std::floor(v)) return fail("a whole number");
        if (j.is_number_unsigned()
                ? j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                : (j.is_number_integer() ? (j.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                            j.get<std::int64_t>() > std::numeric_limits<int>::max())
                                         : std::abs(v) > std::numeric_limits<int>::max()))
            return fail("a whole number in int range");
        out = j.is_number_float() ? static_cast<int>(v) : j.get<int>();
    } else if constexpr (std::is_same_v<T, float>) {
        if (!Number(j, out)) return fail("a finite number");
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) return fail("a string");
        out = j.get<std::string>();
    } else if constexpr (std::is_same_v<T, Platform::Interned>) {
        if (!j.is_string()) return fail("a string");
        out = j.get<std::string>();
    } else if constexpr (std::is_same_v<T, Vec2>) {
        float f[2];
        if (!Floats(j, f)) return fail("[x, y]");
        out = Vec2(f[0], f[1]);
    } else if constexpr (std::is_same_v<T, Vec3>) {
        if (!ReadVec3(j, out)) return fail("[x, y, z]");
    } else if constexpr (std::is_same_v<T, Quat>) {
        Vec3 euler;
        if (!ReadVec3(j, euler)) return fail("[x, y, z] in degrees");
        out = Quat(glm::radians(euler));
    } else if constexpr (std::is_same_v<T, Color>) {
        float f[4];
        if (!Floats(j, f)) return fail("[r, g, b, a]");
        for (float c : f)
            if (c < 0 || c > 1) return fail("[r, g, b, a] with each channel from 0 to 1");
        out = Color{f[0], f[1], f[2], f[3]};
    } else if constexpr (std::is_same_v<T, Color32>) {
        float f[4];
        if (!Floats(j, f)) return fail("[r, g, b, a]");
        for (float c : f)
            if (c < 0 || c > 255 || c != std::floor(c))
                return fail("[r, g, b, a] with each channel a whole number from 0 to 255");
        out = Color32{static_cast<std::uint8_t>(f[0]), static_cast<std::uint8_t>(f[1]), static_cast<std::uint8_t>(f[2]),
                      static_cast<std::uint8_t>(f[3])};
    } else if constexpr (std::is_same_v<T, ObjectRef>) {
        return ResolvePath(j, pointer, out);
    } else if constexpr (std::is_same_v<T, TemplateRef>) {
        if (j.is_null()) {
            out = {};
            return true;
        }
        if (!j.is_string()) return fail("a template name");
        out = context_.engine->FindTemplate(j.get<std::string>());
        if (out.IsNull()) {
            Error(pointer, "no template named \"" + j.get<std::string>() + "\"");
            return false;
        }
    } else if constexpr (std::is_same_v<T, BehaviourRef>) {
        if (j.is_null()) {
            out = {};
            return true;
        }
        if (!j.is_string() || j.get<std::string>().find('#') == std::string::npos)
            return fail("\"path#BehaviourClass\"");
        const std::string text = j.get<std::string>();
        const auto hash = text.find('#');
        ObjectRef object;
        if (!ResolvePath(json(text.substr(0, hash)), pointer, object)) return false;
        const std::string cls = text.substr(hash + 1);
        const auto& behaviours = context_.engine->scene.Get(object).behaviours;
        for (std::uint32_t slot = 0; slot < behaviours.size(); ++slot)
            if (behaviours[slot] && behaviours[slot]->ClassName() == cls) {
                out = BehaviourRef{object, slot};
                return true;
            }
        Error(pointer, "object \"" + text.substr(0, hash) + "\" has no behaviour " + cls);
        return false;
    } else if constexpr (std::is_same_v<T, Entity>) {
        Error(pointer, "entity handles cannot be authored");
        return false;
    } else {
        // Transforms and the parts an object carries.
        ObjectRef object;
        if (!ResolvePath(j, pointer, object)) return false;
        using K = typename PartKindOf<T>::type;
        if (!object.IsNull() && !HasPart<K>(context_.engine->scene.Get(object))) {
            Error(pointer, "object \"" + j.get<std::string>() + "\" has no " + PartName<K>() + " part");
            return false;
        }
        out = T{object};
    }
    return true;
}

template <class T>
void JsonFieldReader::Read(const char* name, T& value) {
    auto it = object_.find(name);
    if (it == object_.end()) return;
    seen_.insert(name);
    T parsed = value;
    if (Parse(*it, PointerAppend(pointer_, name), parsed))
        value = parsed;
    else
        failed_.insert(name);
}

template <class T>
void JsonFieldReader::ReadList(const char* name, std::vector<T>& value) {
    auto it = object_.find(name);
    if (it == object_.end()) return;
    seen_.insert(name);
    const std::string pointer = PointerAppend(pointer_, name);
    if (!it->is_array()) {
        Error(pointer, "must be a list, is " + Describe(*it));
        failed_.insert(name);
        return;
    }
    // A bad entry is reported and left at its default, so the list keeps its
    // length and checks of its size do not report the same fault again.
    std::vector<T> parsed(it->size());
    for (std::size_t i = 0; i < it->size(); ++i) {
        T element{};
        if (Parse((*it)[i], PointerAppend(pointer, i), element))
            parsed[i] = element;
        else
            failed_.insert(name);
    }
    value = std::move(parsed);
}

#define THRONG_READER_DEFINE(T)                                                    \
    void JsonFieldReader::Visit(const char* name, T& value) { Read(name, value); } \
    void JsonFieldReader::Visit(const char* name, std::vector<T>& value) { ReadList(name, value); }
THRONG_FIELD_KINDS(THRONG_READER_DEFINE)
#undef THRONG_READER_DEFINE

}  // namespace Content

THRONG_BUILT_FOR_SIZE_END
