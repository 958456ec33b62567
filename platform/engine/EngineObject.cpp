/*
 * Forwards destruction and keeping to EngineCore, and holds the liveness flag that outlives the
 * object for as long as something shares it.
 */
#include "engine/EngineObject.h"

#include "engine/EngineCore.h"
#include "engine/Ref.h"

namespace platform::engine {

EngineObject::EngineObject() : _life(std::make_shared<detail::ObjectLife>()) {}

EngineObject::~EngineObject() {
    _life->alive = false;
}

void EngineObject::Destroy(const Ref<EngineObject>& object) {
    if (auto* target = object.Get())
        EngineCore::Get().Destroy(*target);
}

void EngineObject::DontDestroyOnLoad(const Ref<EngineObject>& object) {
    auto* target = object.Get();
    // A cast of null gives null, so for none both branches fail and nothing happens.
    if (auto* gameObject = dynamic_cast<GameObject*>(target))
        EngineCore::Get().KeepAcrossLoads(*gameObject);
    else if (auto* component = dynamic_cast<Component*>(target))
        EngineCore::Get().KeepAcrossLoads(component->GetGameObject());
}

}  // namespace platform::engine
