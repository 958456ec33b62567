#include "engine/Component.h"

namespace platform::engine {

Component::Component() = default;
Component::~Component() = default;

void Component::ApplySceneFields(const SceneFields&) {}
void Component::Awake() {}
void Component::Start() {}
void Component::Update() {}

}  // namespace platform::engine
