#pragma once

#include <functional>
#include <memory>

#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Ref.h"
#include "engine/Task.h"

namespace platform::image {
class Sprite;
}

namespace Qel::UI {

// Marks the end of the splash phase (type name "Qel.UI.UISplashScreen"): on its first frame it sets
// `IsSplashComplete` and runs `OnSplashComplete` once. Adding it to an object adds an Image when there is
// none. Main thread.
// Description field: "IsSplashComplete": true/false (a component stored as complete never runs its action).
class UISplashScreen final : public platform::engine::Component {
public:
    // The splash phase has ended; set once, never reset.
    bool IsSplashComplete = false;
    // Run once when the splash phase ends, if set before the component's first frame.
    std::function<void()> OnSplashComplete;

protected:
    void ApplySceneFields(const platform::engine::SceneFields& fields) override;
    void Awake() override;
    void Start() override;

private:
    friend class UISplashScreenTestAccess;

    static constexpr const char* SPLASH_RES_PATH = "splashBg";
    static constexpr const char* DEFAULT_BG_RES_PATH = "default_bg";
    static constexpr float SPLASH_DURATION_SECONDS = 2.0f;

    void CompleteSplash();
    // Shows the packaged splash picture stretched over the element (or keeps the picture, with a warning,
    // when there is none) and starts ShowDefaultBackgroundAfterDelay. Nothing in the start-up layer calls it.
    void ApplySplash();
    // After SPLASH_DURATION_SECONDS of game time shows the packaged default background (or keeps the
    // splash picture, with a warning), then completes the splash.
    platform::engine::Task<> ShowDefaultBackgroundAfterDelay();
    bool NeedChannelSplash() const { return false; }

    platform::engine::Ref<platform::engine::Image> _image;
    std::shared_ptr<const platform::image::Sprite> _loadedSprite;
};

}  // namespace Qel::UI
