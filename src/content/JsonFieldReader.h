// Fills a behaviour's or record's authored fields from one JSON object.
#pragma once

#include <functional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "content/DataError.h"
#include "platform/scene/Engine.h"
#include "platform/scene/FieldVisitor.h"

namespace Content {

// Where references in a file point: paths walk down from `root` (a template's
// root, or a scene container whose children are the scene's roots).
struct ReferenceContext {
    Platform::Engine* engine = nullptr;
    Platform::ObjectRef root;
    bool rootIsContainer = false;  // a scene: "." names nothing, the first name is a root
};

class JsonFieldReader final : public Platform::FieldVisitor {
public:
    JsonFieldReader(const nlohmann::json& object, std::string file, std::string pointer, ReferenceContext context,
                    DataErrors& errors);

    using FieldVisitor::Visit;
#define THRONG_READER_VISIT(T)                       \
    void Visit(const char* name, T& value) override; \
    void Visit(const char* name, std::vector<T>& value) override;
    THRONG_FIELD_KINDS(THRONG_READER_VISIT)
#undef THRONG_READER_VISIT

    // Keys of the object that no field took, other than those listed.
    void ReportUnknownKeys(const std::set<std::string>& allowed);
    const std::set<std::string>& Seen() const { return seen_; }
    // Keys whose value could not be taken (the field kept its default), or a
    // list with an entry that could not.
    bool Failed(const std::string& key) const { return failed_.count(key) != 0; }

private:
    template <class T>
    void Read(const char* name, T& value);
    template <class T>
    void ReadList(const char* name, std::vector<T>& value);
    template <class T>
    bool Parse(const nlohmann::json& j, const std::string& pointer, T& out);

    bool ResolvePath(const nlohmann::json& j, const std::string& pointer, Platform::ObjectRef& out);
    void Error(const std::string& pointer, const std::string& reason);

    const nlohmann::json& object_;
    std::string file_;
    std::string pointer_;
    ReferenceContext context_;
    DataErrors& errors_;
    std::set<std::string> seen_;
    std::set<std::string> failed_;
};

// Reads a 3-vector, colour or plain number outside a field visit (parts, transforms).
bool ReadVec3(const nlohmann::json& j, Platform::Vec3& out);

}  // namespace Content
