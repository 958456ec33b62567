#include "engine/SceneDescription.h"

#include <algorithm>
#include <set>
#include <utility>

#include "engine/EngineCore.h"
#include "engine/SceneFields.h"
#include "reflection/Registry.h"

namespace platform::engine {

class SceneDescription::Reader {
public:
    explicit Reader(std::string_view origin) : _origin(origin) {}

    SceneDescription Read(std::string_view text) {
        nlohmann::json root;
        try {
            root = nlohmann::json::parse(text, [this](int depth, nlohmann::json::parse_event_t event, auto&) {
                // `depth` counts the arrays and objects around the one that starts.
                if ((event == nlohmann::json::parse_event_t::object_start ||
                     event == nlohmann::json::parse_event_t::array_start) &&
                    depth >= MaxNestingDepth)
                    Fail("nested deeper than " + std::to_string(MaxNestingDepth) + " levels");
                return true;
            });
        } catch (const nlohmann::json::exception& error) {
            Fail(error.what());
        }
        if (!root.is_object())
            Fail("expected an object with \"objects\"");
        CheckKeys(root, "the description", {"objects"});
        SceneDescription description;
        description._objects = ReadObjects(root, "objects", "");
        for (auto& [path, id] : _references)
            if (!_ids.contains(id))
                Fail(path + ": no object has the id \"" + id + "\"");
        return description;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw SceneLoadError(std::string(_origin) + ": " + what);
    }

    void CheckKeys(const nlohmann::json& object, const std::string& path,
                   std::initializer_list<std::string_view> known) {
        for (auto& [key, value] : object.items())
            if (std::find(known.begin(), known.end(), key) == known.end())
                Fail(path + ": unknown key \"" + key + "\"");
    }

    // The array under `key`, required at the top, optional in objects.
    const nlohmann::json* Array(const nlohmann::json& owner, const char* key, const std::string& path) {
        auto found = owner.find(key);
        if (found == owner.end()) {
            if (path.empty())
                Fail("missing \"" + std::string(key) + "\"");
            return nullptr;
        }
        if (!found->is_array())
            Fail(Join(path, key) + ": expected an array");
        return &*found;
    }

    static std::string Join(const std::string& path, const std::string& key) {
        return path.empty() ? key : path + "." + key;
    }

    std::vector<ObjectEntry> ReadObjects(const nlohmann::json& owner, const char* key,
                                         const std::string& path) {
        std::vector<ObjectEntry> objects;
        if (auto* array = Array(owner, key, path))
            for (std::size_t i = 0; i < array->size(); ++i)
                objects.push_back(ReadObject((*array)[i], Join(path, key) + "[" + std::to_string(i) + "]"));
        return objects;
    }

    ObjectEntry ReadObject(const nlohmann::json& json, const std::string& path) {
        if (!json.is_object())
            Fail(path + ": expected an object");
        CheckKeys(json, path, {"name", "id", "active", "components", "children"});
        ObjectEntry object;
        auto name = json.find("name");
        if (name == json.end() || !name->is_string())
            Fail(path + ": \"name\" must be a string");
        object.name = name->get<std::string>();
        if (auto id = json.find("id"); id != json.end()) {
            if (!id->is_string())
                Fail(path + ": \"id\" must be a string");
            object.id = id->get<std::string>();
            if (!_ids.insert(*object.id).second)
                Fail(path + ": the id \"" + *object.id + "\" is used twice");
        }
        if (auto active = json.find("active"); active != json.end()) {
            if (!active->is_boolean())
                Fail(path + ": \"active\" must be true or false");
            object.active = active->get<bool>();
        }
        if (auto* components = Array(json, "components", path))
            for (std::size_t i = 0; i < components->size(); ++i)
                object.components.push_back(
                    ReadComponent((*components)[i], path + ".components[" + std::to_string(i) + "]"));
        object.children = ReadObjects(json, "children", path);
        return object;
    }

    ComponentEntry ReadComponent(const nlohmann::json& json, const std::string& path) {
        if (!json.is_object())
            Fail(path + ": expected an object");
        CheckKeys(json, path, {"type", "fields"});
        auto typeName = json.find("type");
        if (typeName == json.end() || !typeName->is_string())
            Fail(path + ": \"type\" must be a string");
        auto& name = typeName->get_ref<const std::string&>();
        auto* type = reflection::Registry::FindType(name);
        if (!type)
            Fail(path + ": no type \"" + name + "\" is registered");
        if (!type->IsA<Component>())
            Fail(path + ": the type \"" + name + "\" is not registered as a Component");
        if (!type->IsConstructible())
            Fail(path + ": the type \"" + name + "\" has no constructor without arguments");
        ComponentEntry component{type, nlohmann::json::object()};
        if (auto fields = json.find("fields"); fields != json.end()) {
            if (!fields->is_object())
                Fail(path + ": \"fields\" must be an object");
            for (auto& [field, value] : fields->items()) {
                if (value.is_object() && value.contains("$ref")) {
                    if (!SceneFields::IsReference(value))
                        Fail(path + ".fields." + field + ": a reference is {\"$ref\": \"<id>\"} alone");
                    _references.emplace_back(path + ".fields." + field, value["$ref"].get<std::string>());
                }
            }
            component.fields = *fields;
        }
        return component;
    }

    std::string_view _origin;
    std::set<std::string, std::less<>> _ids;
    std::vector<std::pair<std::string, std::string>> _references;
};

SceneDescription SceneDescription::Parse(std::string_view text, std::string_view origin) {
    return Reader(origin).Read(text);
}

std::vector<Ref<GameObject>> SceneDescription::Instantiate() const {
    auto& core = EngineCore::Get();
    SceneFields::ObjectsById byId;
    std::vector<std::pair<const ObjectEntry*, Ref<GameObject>>> built;
    std::vector<Ref<GameObject>> roots;

    auto build = [&](auto& self, const ObjectEntry& entry, GameObject* parent) -> void {
        GameObject& object = core.CreateObject(entry.name);
        object.SetActive(entry.active);
        if (parent)
            core.SetParent(object, parent);
        if (entry.id)
            byId.emplace(*entry.id, &object);
        built.emplace_back(&entry, &object);
        for (auto& child : entry.children)
            self(self, child, &object);
    };
    for (auto& entry : _objects) {
        auto first = built.size();
        build(build, entry, nullptr);
        roots.push_back(built[first].second);
    }

    std::vector<std::pair<Ref<Component>, const nlohmann::json*>> added;
    for (auto& [entry, object] : built) {
        for (auto& component : entry->components) {
            try {
                auto instance = component.type->Construct().Share<Component>();
                Component* raw = instance.get();
                if (object && core.Attach(*object, std::move(instance)))
                    added.emplace_back(raw, &component.fields);
            } catch (...) {
                EngineCore::LogError(std::current_exception());
            }
        }
    }

    for (auto& [component, fields] : added) {
        if (!component)
            continue;
        SceneFields sceneFields(*fields, byId);
        core.Awake(*component, &sceneFields);
    }
    return roots;
}

}  // namespace platform::engine
