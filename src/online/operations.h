#pragma once
// The operations that the remote command channel may call, looked up by name at run time.
//
// Each class that offers any declares its table once, naming the class whose table it inherits:
//
//   declareOperations<Node>()
//       .add("command", [](Node& n, const JsonValue& m) { n.command(m); return std::string(); });
//   declareOperations<RootWS, Node>()
//       .override("command", ...);
//
// The table is the allowlist: a peer reaches nothing that is not listed in the table of the
// target's own class. Every operation takes one parameter, a JSON object; a null value reaches it
// as the empty argument (its members all missing). An operation answers "" when it was done, or
// says why it could not be done (a value it cannot take, a screen that is not showing).
//
// Inherited entries come first, in their class's order. An override replaces its base's entry;
// `add` under a name the table already has makes that name ambiguous, and looking it up fails.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/scene/component.h"
#include "platform/services/json_value.h"

namespace zk {

struct Operation {
    std::string name;
    std::function<std::string(Component& target, const JsonValue& argument)> call;
};

class OperationTable {
public:
    // The operation of that name; nullptr when there is none, or (with `error`) when two
    // different operations share it.
    const Operation* find(std::string_view name, std::string& error) const;
    // In table order; an ambiguous name appears once per operation.
    const std::vector<Operation>& operations() const { return ops_; }

    void add(std::string name, std::function<std::string(Component&, const JsonValue&)> call, bool overrides);
    void inherit(const OperationTable& base);

private:
    std::vector<Operation> ops_;
    std::set<std::string, std::less<>> ambiguous_;
};

namespace detail {
OperationTable& declareTable(const std::type_info& type, const std::type_info* base);
}

// Builds the table of T; each call of add or override appends one entry.
template <class T>
class OperationsOf {
public:
    using Fn = std::function<std::string(T&, const JsonValue&)>;
    explicit OperationsOf(OperationTable& t) : table_(t) {}
    OperationsOf& add(std::string name, Fn f) { return put(std::move(name), std::move(f), false); }
    OperationsOf& override(std::string name, Fn f) { return put(std::move(name), std::move(f), true); }

private:
    OperationsOf& put(std::string name, Fn f, bool overrides) {
        // The table is found by the target's exact class, so the target is a T (or, for an
        // inherited entry, a class derived from T).
        table_.add(std::move(name),
                   [f = std::move(f)](Component& c, const JsonValue& a) { return f(static_cast<T&>(c), a); },
                   overrides);
        return *this;
    }
    OperationTable& table_;
};

// (Re)declares the table of T, starting from a copy of Base's table (declare Base first).
template <class T, class Base = void>
OperationsOf<T> declareOperations() {
    static_assert(std::is_base_of_v<Component, T>);
    if constexpr (std::is_void_v<Base>) {
        return OperationsOf<T>(detail::declareTable(typeid(T), nullptr));
    } else {
        static_assert(std::is_base_of_v<Base, T>);
        return OperationsOf<T>(detail::declareTable(typeid(T), &typeid(Base)));
    }
}

// The table of the component's own class; nullptr when that class offers nothing.
const OperationTable* operationsOf(const Component& c);

// ---- reading an argument -------------------------------------------------------------------

// A whole number member in lo..hi (a missing member reads as 0); false with `error` otherwise.
bool intArgument(const JsonValue& argument, const char* name, int lo, int hi, int& out, std::string& error);

}  // namespace zk
