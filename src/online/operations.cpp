/*
 * Keeps one table of named operations per component class, keyed by the exact run-time type.
 * declareTable starts a class's table as a copy of its base's, add then extends it or replaces
 * entries, and operationsOf followed by find leads from a target object to the callable.
 */
#include "online/operations.h"

#include <cmath>
#include <map>
#include <memory>

#include "platform/services/json_text.h"
#include "platform/services/log.h"

namespace zk {

// The tables of the channel's own nodes and of the game's classes (remote.cpp, game_operations.cpp).
void declareNodeOperations();
void declareGameOperations();

namespace {

std::map<std::type_index, std::unique_ptr<OperationTable>>& tables() {
    static std::map<std::type_index, std::unique_ptr<OperationTable>> t;
    return t;
}

// Declared on first use, on the main thread; marked first, as declaring them comes back here.
void declareBuiltIn() {
    static bool declared = false;
    if (declared) return;
    declared = true;
    declareNodeOperations();
    declareGameOperations();
}

}  // namespace

// An unknown name returns nullptr with error untouched; only an ambiguous one fills it. The
// pointer goes into ops_, so a later add or inherit may invalidate it.
const Operation* OperationTable::find(std::string_view name, std::string& error) const {
    if (ambiguous_.count(name)) {
        error = "more than one operation is named " + jsonQuote(name);
        return nullptr;
    }
    for (const Operation& op : ops_)
        if (op.name == name) return &op;
    return nullptr;
}

void OperationTable::add(std::string name, std::function<std::string(Component&, const JsonValue&)> call,
                         bool overrides) {
    for (Operation& op : ops_) {
        if (op.name != name) continue;
        // Replaced in place, so the operation keeps its position in the table. An override that
        // matches no entry is appended like an add.
        if (overrides) {
            op.call = std::move(call);
            return;
        }
        ambiguous_.insert(name);
        break;
    }
    ops_.push_back({std::move(name), std::move(call)});
}

void OperationTable::inherit(const OperationTable& base) {
    ops_ = base.ops_;
    ambiguous_ = base.ambiguous_;
}

namespace detail {

OperationTable& declareTable(const std::type_info& type, const std::type_info* base) {
    // The built-in tables first, so a class declared later may inherit from them.
    declareBuiltIn();
    auto& t = tables()[std::type_index(type)];
    t = std::make_unique<OperationTable>();
    if (base) {
        auto it = tables().find(std::type_index(*base));
        if (it != tables().end()) t->inherit(*it->second);
        else logLine(std::string("remote: the operations of ") + type.name() + " name a base without a table");
    }
    return *t;
}

}  // namespace detail

const OperationTable* operationsOf(const Component& c) {
    declareBuiltIn();
    // typeid gives the object's real class: a derived class without its own table gets nullptr,
    // not its base's table.
    auto it = tables().find(std::type_index(typeid(c)));
    return it == tables().end() ? nullptr : it->second.get();
}

bool intArgument(const JsonValue& argument, const char* name, int lo, int hi, int& out, std::string& error) {
    const JsonValue* v = argument.find(name);
    double d = 0;
    if (v && !v->isNull()) {
        const double* n = v->asNumber();
        if (!n) {
            error = std::string("\"") + name + "\" must be a number";
            return false;
        }
        // The fraction is dropped before the range test: with 0..5, 5.9 is taken as 5.
        d = std::trunc(*n);
    }
    // Negated so that NaN fails too. A missing or null member is tested as 0, so it is refused
    // when lo is 1.
    if (!(d >= lo && d <= hi)) {
        error = std::string("\"") + name + "\" must be a whole number in " + std::to_string(lo) + ".." +
                std::to_string(hi);
        return false;
    }
    out = static_cast<int>(d);
    return true;
}

}  // namespace zk
