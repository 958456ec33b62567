/*
 * Ends the splash phase and can show splash pictures on the object's Image. Awake secures the
 * Image, and Start calls CompleteSplash on the first frame. ApplySplash is a separate path: it
 * sets the splash picture and starts a coroutine that later swaps in the default background and
 * calls CompleteSplash too. IsSplashComplete is shared by both paths, so whichever comes first
 * runs the action and the other does nothing.
 */
#include "Script.AOT/UI/UISplashScreen.h"

#include <fmt/format.h>

#include "engine/FrameWait.h"
#include "engine/Log.h"
#include "engine/SceneDescription.h"
#include "engine/SceneFields.h"
#include "image/PictureResources.h"
#include "image/Sprite.h"

namespace Qel::UI {

using platform::engine::Image;
using platform::engine::Log;
using platform::engine::Task;
using platform::image::PictureResources;
using platform::image::Sprite;

void UISplashScreen::ApplySceneFields(const platform::engine::SceneFields& fields) {
    // An absent field keeps the default false; a value of another type fails the load.
    if (const auto* value = fields.GetValue("IsSplashComplete")) {
        if (!value->is_boolean())
            throw platform::engine::SceneLoadError("field \"IsSplashComplete\" must be true or false");
        IsSplashComplete = value->get<bool>();
    }
}

void UISplashScreen::Awake() {
    _image = GetGameObject().GetComponent<Image>();
    if (!_image)
        _image = GetGameObject().AddComponent<Image>();
}

void UISplashScreen::Start() {
    CompleteSplash();
}

void UISplashScreen::CompleteSplash() {
    if (IsSplashComplete)
        return;
    // Set before the action runs, so an action that leads back here returns at the check above and
    // is not run twice.
    IsSplashComplete = true;
    if (_image && OnSplashComplete)
        OnSplashComplete();
}

void UISplashScreen::ApplySplash() {
    _loadedSprite = PictureResources::LoadSprite(SPLASH_RES_PATH);
    Log::Info(fmt::format("[SplashBg] 加载 Sprite {0} 结果: {1}", SPLASH_RES_PATH,
                          _loadedSprite ? "False" : "True"));
    bool found = true;
    // With no sprite under this path, a plain texture is tried and wrapped in a sprite that covers
    // all of it.
    if (!_loadedSprite) {
        auto texture = PictureResources::LoadTexture(SPLASH_RES_PATH);
        if (!texture) {
            Log::Warning("[UISplashScreen] Resources/splashBg 未找到，保留原图");
            found = false;
        } else {
            // The size is read here because the texture pointer is moved away in the Create call
            // below.
            platform::engine::Rect whole{0, 0, static_cast<float>(texture->width),
                                         static_cast<float>(texture->height)};
            _loadedSprite =
                Sprite::Create(std::move(texture), whole, {0.5f, 0.5f}, Sprite::DefaultPixelsPerUnit);
        }
    }
    if (found && _image) {
        _image->picture = _loadedSprite;
        _image->preserveAspect = false;
    }
    // Started even if no splash picture was found, so the default background still gets its turn.
    StartCoroutine(ShowDefaultBackgroundAfterDelay());
}

Task<> UISplashScreen::ShowDefaultBackgroundAfterDelay() {
    co_await platform::engine::WaitForSeconds(SPLASH_DURATION_SECONDS);
    if (auto sprite = PictureResources::LoadSprite(DEFAULT_BG_RES_PATH)) {
        if (_image) {
            _image->picture = std::move(sprite);
            _image->preserveAspect = false;
        }
    } else {
        Log::Warning("[UISplashScreen] Resources/default_bg 未找到，保留闪屏图");
    }
    CompleteSplash();
}

}  // namespace Qel::UI
