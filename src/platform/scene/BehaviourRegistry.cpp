/*
 * Keeps one factory per class name in an ordered map, so each Create runs the factory anew and
 * Names comes out sorted.
 */
#include "platform/scene/BehaviourRegistry.h"

#include <stdexcept>

namespace Platform {

void BehaviourRegistry::Add(const std::string& name, Factory factory) {
    // When the name is taken, emplace leaves the first factory in place.
    if (!factories_.emplace(name, std::move(factory)).second)
        throw std::logic_error("behaviour class \"" + name + "\" registered twice");
}

std::unique_ptr<Behaviour> BehaviourRegistry::Create(const std::string& name) const {
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second();
}

std::vector<std::string> BehaviourRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, factory] : factories_) names.push_back(name);
    return names;
}

}  // namespace Platform
