// Behaviour classes by name, so authored data can attach them.
//
// Use: Add<YourBehaviour>() once for each class authored data may name, before
// the data is loaded; the loader calls Create with the name it reads (nothing
// for a name never added, which it reports). Not here: which classes a game
// registers (the game's own table) or filling their fields (the loader, through
// FieldVisitor.h).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"

namespace Platform {

class BehaviourRegistry {
public:
    using Factory = std::function<std::unique_ptr<Behaviour>()>;

    template <class B>
    void Add() {
        B probe;
        Add(std::string(probe.ClassName()), [] { return std::make_unique<B>(); });
    }
    void Add(const std::string& name, Factory factory);

    // Null when no class has that name.
    std::unique_ptr<Behaviour> Create(const std::string& name) const;
    bool Has(const std::string& name) const { return factories_.count(name) != 0; }
    std::vector<std::string> Names() const;

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace Platform
