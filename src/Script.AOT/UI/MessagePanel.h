#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/Ref.h"
#include "engine/Text.h"

namespace Qel::UI {

// The start-up layer's message dialog: a title, a message, a confirm, a cancel
// and an optional close button. It opens with a scale-in and closes with a
// scale-out, after which it runs the action of the button pressed last; each
// opening ends with at most one action. Built from the packaged template
// "messagePanel" on the first Show in a scene and reused by every later Show
// in that scene; the scene owns it. Main thread only; writes no log line
// except when the template is unusable.
class MessagePanel final : public platform::engine::Component {
public:
    // Opens the dialog with these texts (an absent one clears its text
    // element) and actions (empty: none), replacing those of any earlier
    // Show; restarts the open animation from scale 0 and drops the action of
    // a close animation in flight. Returns the dialog, the same object for
    // every call within one scene (valid until that scene unloads), or
    // nullptr, with an error line, when the template "messagePanel" is
    // missing or lacks the component, the root's first child rectangle or one
    // of the two required buttons: then no action will ever run.
    static MessagePanel* Show(std::optional<std::string> title, std::optional<std::string> message,
                              std::function<void()> onConfirm, std::function<void()> onCancel,
                              std::function<void()> onClose);

    // Test-only: forgets the dialog, so the next Show builds a new one.
    static void ResetForTests();

protected:
    // "txtTitle", "txtMessage", "btnTrue", "btnFalse", "btnClose":
    // references to the objects that carry the Text or Button.
    void ApplySceneFields(const platform::engine::SceneFields& fields) override;

private:
    void Init(std::optional<std::string> title, std::optional<std::string> message,
              std::function<void()> onConfirm, std::function<void()> onCancel, std::function<void()> onClose);
    void PlayOpen();
    void PlayClose(std::function<void()> onComplete);
    void OnConfirm();
    void OnCancel();
    void OnClose();

    platform::engine::Ref<platform::engine::Text> txtTitle;
    platform::engine::Ref<platform::engine::Text> txtMessage;
    platform::engine::Ref<platform::engine::Button> btnTrue;
    platform::engine::Ref<platform::engine::Button> btnFalse;
    platform::engine::Ref<platform::engine::Button> btnClose;
    std::function<void()> _onConfirm;
    std::function<void()> _onCancel;
    std::function<void()> _onClose;
    platform::engine::Ref<platform::engine::RectTransform> _panel;

    // The dialog Show created last; weak: the scene owns it.
    static platform::engine::Ref<MessagePanel> _instance;
};

}  // namespace Qel::UI
