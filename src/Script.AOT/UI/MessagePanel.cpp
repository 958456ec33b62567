/*
 * Runs one reusable message dialog per scene. Show builds it from the template if _instance is
 * empty, then Init replaces texts, actions and listeners, and PlayOpen scales the box up from
 * zero. A button press goes through its handler to PlayClose, which scales the box down, hides the
 * object and then runs the chosen action. Opening and closing animate the same _panel, so each
 * kills the running tween before it starts its own.
 */
#include "Script.AOT/UI/MessagePanel.h"

#include <utility>

#include "engine/Log.h"
#include "engine/SceneDescription.h"
#include "engine/SceneFields.h"
#include "engine/Template.h"
#include "tween/Tween.h"

namespace Qel::UI {

using platform::engine::Button;
using platform::engine::GameObject;
using platform::engine::Log;
using platform::engine::RectTransform;
using platform::engine::Ref;
using platform::engine::SceneFields;
using platform::engine::SceneLoadError;
using platform::engine::Template;
using platform::engine::Text;
using platform::engine::Vector3;
using platform::tween::Ease;
using platform::tween::Tween;

namespace {

constexpr const char* TemplateName = "messagePanel";
constexpr double OpenSeconds = 0.25;
constexpr double CloseSeconds = 0.2;

}  // namespace

Ref<MessagePanel> MessagePanel::_instance;

MessagePanel* MessagePanel::Show(std::optional<std::string> title, std::optional<std::string> message,
                                 std::function<void()> onConfirm, std::function<void()> onCancel,
                                 std::function<void()> onClose) {
    // The reference is weak, so it is empty again once the scene has destroyed the dialog, and a
    // new one is built.
    if (!_instance) {
        Ref<GameObject> root;
        try {
            root = Template::Load(TemplateName).Instantiate();
        } catch (const SceneLoadError& error) {
            Log::Error(std::string("MessagePanel: ") + error.what());
            return nullptr;
        }
        auto panel = root->GetComponent<MessagePanel>();
        auto box = root->GetChildCount() > 0 ? root->GetChild(0)->GetComponent<RectTransform>() : nullptr;
        // The texts and btnClose may be absent, as Init checks them; the box and these two buttons
        // are used unchecked later.
        if (!panel || !box || !panel->btnTrue || !panel->btnFalse) {
            Log::Error(std::string("MessagePanel: template ") + TemplateName +
                       ": expected the Qel.UI.MessagePanel component on the root, a first child with a "
                       "RectTransform, and the btnTrue and btnFalse buttons");
            // Removes the unusable object. _instance is still unset, so the next Show tries the
            // template again.
            GameObject::Destroy(root);
            return nullptr;
        }
        panel->_panel = box;
        _instance = panel;
    }
    _instance->Init(std::move(title), std::move(message), std::move(onConfirm), std::move(onCancel),
                    std::move(onClose));
    _instance->PlayOpen();
    return _instance.Get();
}

void MessagePanel::ResetForTests() {
    _instance = nullptr;
}

void MessagePanel::ApplySceneFields(const SceneFields& fields) {
    txtTitle = fields.GetComponent<Text>("txtTitle");
    txtMessage = fields.GetComponent<Text>("txtMessage");
    btnTrue = fields.GetComponent<Button>("btnTrue");
    btnFalse = fields.GetComponent<Button>("btnFalse");
    btnClose = fields.GetComponent<Button>("btnClose");
}

void MessagePanel::Init(std::optional<std::string> title, std::optional<std::string> message,
                        std::function<void()> onConfirm, std::function<void()> onCancel,
                        std::function<void()> onClose) {
    if (txtTitle)
        txtTitle->text = std::move(title).value_or("");
    if (txtMessage)
        txtMessage->text = std::move(message).value_or("");
    _onConfirm = std::move(onConfirm);
    _onCancel = std::move(onCancel);
    _onClose = std::move(onClose);
    Ref<MessagePanel> self(this);
    auto wire = [&](const Ref<Button>& button, void (MessagePanel::*handler)()) {
        // The dialog is reused, so without this each Show would add another listener and one press
        // would run the handler several times.
        button->onClick.RemoveAllListeners();
        // Captures a weak reference, so a press after the dialog is destroyed does nothing.
        button->onClick.AddListener([self, handler] {
            if (self)
                ((*self).*handler)();
        });
    };
    wire(btnTrue, &MessagePanel::OnConfirm);
    wire(btnFalse, &MessagePanel::OnCancel);
    if (btnClose)
        wire(btnClose, &MessagePanel::OnClose);
}

void MessagePanel::PlayOpen() {
    GetGameObject().SetActive(true);
    Tween::Kill(_panel);
    // Set after the kill, so the opening starts from zero even when it interrupts a close halfway.
    _panel->localScale = Vector3::Zero();
    Tween::ScaleTo(_panel, Vector3::One(), OpenSeconds, Ease::OutBack);
}

void MessagePanel::OnConfirm() {
    PlayClose(_onConfirm);
}

void MessagePanel::OnCancel() {
    PlayClose(_onCancel);
}

void MessagePanel::OnClose() {
    PlayClose(_onClose);
}

// Takes the action by value: the close keeps its own copy, whatever a later Init stores in the
// members.
void MessagePanel::PlayClose(std::function<void()> onComplete) {
    Tween::Kill(_panel);
    // The record of this close: the dialog and the action chosen for it.
    Ref<MessagePanel> self(this);
    Tween::ScaleTo(_panel, Vector3::Zero(), CloseSeconds, Ease::InBack)
        .OnComplete([self, onComplete = std::move(onComplete)] {
            // Hides the dialog before running the action. An action that calls Show again
            // therefore gets a visible dialog; in the reverse order this line would hide it.
            if (self)
                self->GetGameObject().SetActive(false);
            // Runs even if the dialog is gone by now; an empty action is skipped.
            if (onComplete)
                onComplete();
        });
}

}  // namespace Qel::UI
