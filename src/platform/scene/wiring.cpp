/*
 * Walks an object tree depth first and passes one visitor through its components to collect
 * required references left empty. The walk writes the current object path and class name into the
 * visitor before each component, so a reported field can be traced to its place. The scene version
 * joins the results of its roots in order.
 */
#include "platform/scene/wiring.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/scene/component.h"
#include "platform/scene/scene.h"

namespace zk {
namespace {

std::string typeName(const Component& c) {
    const char* raw = typeid(c).name();
    int status = 0;
    // The demangled name is a malloc buffer, so it is copied and then freed. On failure the raw
    // name is used.
    char* d = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string n = status == 0 && d ? d : raw;
    std::free(d);
    // The class name alone: namespaces only make the report longer.
    if (n.find('<') == std::string::npos)
        if (size_t k = n.rfind("::"); k != std::string::npos) n.erase(0, k + 2);
    return n;
}

std::string pathOf(const GameObject& g) {
    std::string p = g.name;
    for (const GameObject* a = g.parent(); a; a = a->parent()) p = a->name + "/" + p;
    return p;
}

struct Checker final : RefVisitor {
    Checker() { listsFields = true; }
    Object* map(Object* target) override { return target; }
    void field(const char* name, RefNeed need, bool isList, size_t count, size_t empty) override {
        if (need != RefNeed::Required) return;
        // A single field passes when nothing is empty, while a list must also have an element.
        // Three elements with one empty give "(empty element)".
        if (empty == 0 && (count > 0 || !isList)) return;
        out->push_back(where + "." + name + (isList ? (count == 0 ? " (empty list)" : " (empty element)") : ""));
    }
    std::vector<std::string>* out = nullptr;
    std::string where;
};

void walk(const GameObject& g, Checker& check) {
    for (const auto& c : g.components()) {
        // Destroyed components may still be listed, and are not reported.
        if (!c || c->isDestroyed()) continue;
        check.where = pathOf(g) + ": " + typeName(*c);
        c->visitRefs(check);
    }
    for (const auto& ch : g.children())
        if (ch) walk(*ch, check);
}

}  // namespace

std::vector<std::string> missingRequiredRefs(const GameObject& root) {
    std::vector<std::string> out;
    Checker check;
    check.out = &out;
    walk(root, check);
    return out;
}

std::vector<std::string> missingRequiredRefs(const Scene& scene) {
    std::vector<std::string> out;
    for (const auto& r : scene.roots())
        if (r) {
            auto part = missingRequiredRefs(*r);
            out.insert(out.end(), part.begin(), part.end());
        }
    return out;
}

}  // namespace zk
