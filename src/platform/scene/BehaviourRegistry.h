// Behaviour classes by name, so authored data can attach them.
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
