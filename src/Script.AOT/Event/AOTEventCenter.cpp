#include "Script.AOT/Event/AOTEventCenter.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "Script.AOT/Event/EventArgumentException.h"

namespace AOT {

struct AOTEventCenter::HandlerList {
    HandlerKind kind;
    std::vector<Delegate> handlers;
};

namespace {

std::string_view RequireKey(std::optional<std::string_view> key) {
    if (!key)
        throw EventArgumentException("AOTEventCenter: the event key is absent");
    return *key;
}

std::string Demangle(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (name == nullptr)
        return type.name();
    std::string readable(name);
    std::free(name);
    return readable;
}

}  // namespace

AOTEventCenter::EventMap& AOTEventCenter::Events() {
    static EventMap events;
    return events;
}

namespace {

template <class Kind>
bool SameKind(const Kind& a, const Kind& b) {
    if (a.argumentType == nullptr || b.argumentType == nullptr)
        return a.argumentType == b.argumentType;
    return *a.argumentType == *b.argumentType;
}

template <class Kind>
std::string KindName(const Kind& kind) {
    if (kind.argumentType == nullptr)
        return "Action";
    return fmt::format("Action<{}>", Demangle(*kind.argumentType));
}

template <class Kind>
[[noreturn]] void RaiseKindMismatch(std::string_view key, const Kind& stored, const Kind& given) {
    throw EventArgumentException(fmt::format("AOTEventCenter: key \"{}\" holds handlers of kind {}, not {}",
                                             key, KindName(stored), KindName(given)));
}

}  // namespace

void AOTEventCenter::Subscribe(std::optional<std::string_view> key, const Action<>& handler) {
    AddHandler(key, HandlerKind{nullptr, nullptr}, handler.GetDelegate());
}

void AOTEventCenter::Unsubscribe(std::optional<std::string_view> key, const Action<>& handler) {
    RemoveHandler(key, HandlerKind{nullptr, nullptr}, handler.GetDelegate());
}

void AOTEventCenter::Publish(std::optional<std::string_view> key) {
    Run(key, nullptr);
}

void AOTEventCenter::ResetForTests() {
    Events().clear();
}

void AOTEventCenter::AddHandler(std::optional<std::string_view> key, const HandlerKind& kind,
                                const Delegate& handler) {
    auto name = RequireKey(key);
    auto& events = Events();
    auto entry = events.find(name);
    if (entry == events.end())
        entry = events.emplace(std::string(name), nullptr).first;
    if (!handler)
        return;
    auto& list = entry->second;
    if (!list) {
        list = std::make_shared<const HandlerList>(HandlerList{kind, {handler}});
        return;
    }
    if (!SameKind(list->kind, kind))
        RaiseKindMismatch(name, list->kind, kind);
    auto handlers = list->handlers;
    handlers.push_back(handler);
    list = std::make_shared<const HandlerList>(HandlerList{list->kind, std::move(handlers)});
}

void AOTEventCenter::RemoveHandler(std::optional<std::string_view> key, const HandlerKind& kind,
                                   const Delegate& handler) {
    auto name = RequireKey(key);
    auto& events = Events();
    auto entry = events.find(name);
    if (entry == events.end() || !handler || !entry->second)
        return;
    auto& list = entry->second;
    if (!SameKind(list->kind, kind))
        RaiseKindMismatch(name, list->kind, kind);
    auto last = std::find(list->handlers.rbegin(), list->handlers.rend(), handler);
    if (last == list->handlers.rend())
        return;
    auto handlers = list->handlers;
    handlers.erase(handlers.begin() + (last.base() - list->handlers.begin() - 1));
    if (handlers.empty())
        list = nullptr;
    else
        list = std::make_shared<const HandlerList>(HandlerList{list->kind, std::move(handlers)});
}

void AOTEventCenter::Run(std::optional<std::string_view> key, const Object* argument) {
    auto name = RequireKey(key);
    auto& events = Events();
    auto entry = events.find(name);
    if (entry == events.end() || !entry->second)
        return;
    // Held here: handlers may replace the stored list while this one runs.
    std::shared_ptr<const HandlerList> list = entry->second;
    const void* value = nullptr;
    if (argument == nullptr) {
        if (list->kind.argumentType != nullptr)
            return;
    } else {
        if (list->kind.argumentType == nullptr)
            return;
        value = list->kind.accept(*argument);
        if (value == nullptr)
            return;
    }
    for (const auto& handler : list->handlers)
        handler.Invoke(value);
}

}  // namespace AOT
