/*
 * Implements the object side of the hierarchy and of component lookup, leaving changes to shared
 * lists to EngineCore. Adding a component runs from construction through Attach to Awake, and only
 * then returns to the caller. Destroyed components can remain in the list for a while, so lookups
 * test for life.
 */
#include "engine/GameObject.h"

#include <stdexcept>
#include <typeindex>
#include <typeinfo>

#include "engine/EngineCore.h"
#include "reflection/Registry.h"
#include "reflection/Type.h"

namespace platform::engine {

GameObject::GameObject(std::string name, Scene scene) : _name(std::move(name)), _scene(std::move(scene)) {}

GameObject::~GameObject() = default;

Ref<GameObject> GameObject::Create(std::string name) {
    return &EngineCore::Get().CreateObject(std::move(name));
}

Ref<GameObject> GameObject::Find(std::string_view name) {
    for (auto& object : EngineCore::Get().Objects())
        if (EngineCore::IsAlive(*object) && object->_name == name && object->IsActiveInHierarchy())
            return object.get();
    return nullptr;
}

bool GameObject::IsActiveInHierarchy() const {
    for (auto* object = this; object; object = object->_parent)
        if (!object->_activeSelf)
            return false;
    return true;
}

void GameObject::SetParent(const Ref<GameObject>& parent) {
    if (!EngineCore::IsAlive(*this))
        return;
    GameObject* target = parent.Get();
    // Walks up from the new parent. With A above B above C, putting A under C visits C, B and A,
    // and throws before any link changes.
    for (auto* object = target; object; object = object->_parent)
        if (object == this)
            throw std::invalid_argument("GameObject::SetParent: an object cannot go under itself");
    EngineCore::Get().SetParent(*this, target);
}

Ref<GameObject> GameObject::GetChild(std::size_t index) const {
    if (index >= _children.size())
        throw std::out_of_range("GameObject::GetChild: no child at this index");
    return _children[index];
}

Ref<Component> GameObject::AddComponent(std::string_view typeFullName) {
    auto* type = reflection::Registry::FindType(typeFullName);
    return type ? AddComponent(*type) : nullptr;
}

Ref<Component> GameObject::AddComponent(const reflection::Type& type) {
    if (!type.IsA<Component>() || !EngineCore::IsAlive(*this))
        return nullptr;
    auto component = type.Construct().Share<Component>();
    Component* added = component.get();
    if (!AddAndAwake(std::move(component)))
        return nullptr;
    // Still a valid pointer if Awake destroyed the component, because its memory is released only
    // at a later collection.
    return added;
}

Ref<Component> GameObject::GetComponent(const reflection::Type& type) const {
    for (auto& component : _components) {
        const Component& candidate = *component;
        // typeid on a reference gives the dynamic type, so a class derived from the requested one
        // does not match. The Ref test skips destroyed components.
        if (std::type_index(typeid(candidate)) == type.CppType() && Ref<Component>(component.get()))
            return component.get();
    }
    return nullptr;
}

bool GameObject::AddAndAwake(std::shared_ptr<Component> component) {
    auto& core = EngineCore::Get();
    // Taken before the move empties the pointer. After a successful Attach the object's list owns
    // the component; after a failed one this reference must not be used.
    Component& added = *component;
    if (!core.Attach(*this, std::move(component)))
        return false;
    core.Awake(added, nullptr);
    return true;
}

}  // namespace platform::engine
