#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/EngineObject.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

namespace platform::reflection {
class Type;
}

namespace platform::engine {

// An object of a scene: a name, an active flag, a place in the hierarchy and
// the components on it. The engine owns every object; code holds Refs. An
// object is active in the hierarchy when it and all its ancestors are active;
// only then do its components get Start and Update. Main thread.
class GameObject final : public EngineObject {
public:
    ~GameObject() override;

    // A new active top-level object in the active scene.
    static Ref<GameObject> Create(std::string name);
    // The first live object, in creation order, that is active in the
    // hierarchy and is named exactly `name` (kept objects included); none
    // otherwise.
    static Ref<GameObject> Find(std::string_view name);

    const std::string& GetName() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    void SetActive(bool active) { _activeSelf = active; }
    bool IsActiveSelf() const { return _activeSelf; }
    bool IsActiveInHierarchy() const;

    // The scene the object belongs to: the one it was made in, the kept scene
    // after DontDestroyOnLoad, or its parent's after SetParent.
    Scene GetScene() const { return _scene; }

    Ref<GameObject> GetParent() const { return _parent; }
    // Moves the object under `parent` (as its last child), or to the top level
    // for none; the object and everything under it take the parent's scene.
    // Raises std::invalid_argument when `parent` is the object itself or one of
    // its descendants, or a destroyed object.
    void SetParent(const Ref<GameObject>& parent);
    std::size_t GetChildCount() const { return _children.size(); }
    // Raises std::out_of_range for an index past the last child.
    Ref<GameObject> GetChild(std::size_t index) const;

    // Adds a new T and runs its Awake before returning. Gives none when this
    // object is destroyed (nothing is added) or the Awake destroyed it.
    template <class T>
    Ref<T> AddComponent() {
        static_assert(std::is_base_of_v<Component, T>, "T must derive from Component");
        auto component = std::make_shared<T>();
        T* added = component.get();
        if (!AddAndAwake(std::move(component)))
            return nullptr;
        return Ref<T>(added);
    }
    // Adds a component of the type registered with reflection under exactly
    // this full name. None when no such type is registered, when it is not
    // registered as a Component, or as above. Raises the type's construction
    // error (reflection::ReflectionError for a type without a constructor
    // without arguments).
    Ref<Component> AddComponent(std::string_view typeFullName);
    Ref<Component> AddComponent(const reflection::Type& type);

    // The first live component that is a T, in the order they were added.
    template <class T>
    Ref<T> GetComponent() const {
        for (auto& component : _components)
            if (auto* found = dynamic_cast<T*>(component.get()); found && Ref<T>(found))
                return found;
        return nullptr;
    }
    // The first live component whose C++ type is exactly the registered type,
    // or none (for types found by name, such as a hot-update type).
    Ref<Component> GetComponent(const reflection::Type& type) const;

private:
    friend class EngineCore;

    explicit GameObject(std::string name, Scene scene);
    bool AddAndAwake(std::shared_ptr<Component> component);

    std::string _name;
    bool _activeSelf = true;
    Scene _scene;
    GameObject* _parent = nullptr;
    std::vector<GameObject*> _children;
    std::vector<std::shared_ptr<Component>> _components;
};

}  // namespace platform::engine
