/*
 * Finds the open dialog by walking the engine's objects from the back of the list, and takes a
 * snapshot of its texts and buttons. FindOpenDialog tries a root, Collect descends from it depth
 * first, and at a button CollectTexts takes over the subtree, so a caption is never also listed as
 * a dialog text. An inactive object is skipped with everything below it.
 */
#include "engine/OpenDialog.h"

#include "engine/Canvas.h"
#include "engine/EngineCore.h"
#include "engine/Text.h"

namespace platform::engine {

namespace {

bool IsLive(const Ref<GameObject>& object) {
    return static_cast<bool>(object);
}

// The texts of an active subtree, in hierarchy order.
void CollectTexts(GameObject& object, std::vector<std::string>& texts) {
    if (!object.IsActiveSelf())
        return;
    if (auto text = object.GetComponent<Text>(); text && !text->text.empty())
        texts.push_back(text->text);
    for (std::size_t i = 0; i < object.GetChildCount(); ++i)
        CollectTexts(*object.GetChild(i), texts);
}

std::string Join(const std::vector<std::string>& parts) {
    std::string joined;
    // Parts arrive non-empty from CollectTexts, so "Buy" and "now" give "Buy now" with no stray
    // space.
    for (auto& part : parts)
        joined += (joined.empty() ? "" : " ") + part;
    return joined;
}

void Collect(GameObject& object, OpenDialog& presentation) {
    if (!object.IsActiveSelf())
        return;
    if (auto button = object.GetComponent<Button>()) {
        std::vector<std::string> caption;
        CollectTexts(object, caption);
        // The three lists grow together, so one index means the same button in each; a button
        // nested under this one gets no entry.
        presentation.buttons.push_back(button);
        presentation.captions.push_back(Join(caption));
        presentation.generations.push_back(button->onClick.GetGeneration());
        return;
    }
    if (auto text = object.GetComponent<Text>(); text && !text->text.empty())
        presentation.texts.push_back(text->text);
    for (std::size_t i = 0; i < object.GetChildCount(); ++i)
        Collect(*object.GetChild(i), presentation);
}

}  // namespace

OpenDialog FindOpenDialog() {
    auto& objects = EngineCore::Get().Objects();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        GameObject& object = **it;
        if (!EngineCore::IsAlive(object) || IsLive(object.GetParent()) || !object.IsActiveSelf() ||
            !object.GetComponent<Canvas>())
            continue;
        OpenDialog presentation;
        Collect(object, presentation);
        // A canvas without an active button is passed over, and the search goes on to earlier
        // objects.
        if (!presentation.buttons.empty()) {
            presentation.root = &object;
            return presentation;
        }
    }
    return {};
}

}  // namespace platform::engine
