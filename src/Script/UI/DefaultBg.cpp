#include "Script/UI/DefaultBg.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "Script/Start/GameLauncher.h"
#include "Script/Start/VersionUrl.h"
#include "Script/Start/WhiteSpace.h"
#include "engine/Application.h"
#include "engine/Color.h"
#include "image/PictureResources.h"
#include "image/Sprite.h"
#include "image/Texture.h"
#include "net/HttpRequest.h"
#include "net/HttpResult.h"

using platform::engine::Application;
using platform::engine::Color;
using platform::engine::Image;
using platform::engine::Task;
using platform::image::PictureResources;
using platform::image::Sprite;
using platform::image::Texture;
using platform::net::HttpRequest;
using platform::net::HttpResult;

namespace fs = std::filesystem;

bool DefaultBg::_downloading = false;
bool DefaultBg::_downloaded = false;
std::shared_ptr<const Sprite> DefaultBg::_sprite;

namespace {

constexpr Color OpaqueWhite{1, 1, 1, 1};

// The decoded picture of a finished request; none unless it succeeded with picture bytes.
std::shared_ptr<const Texture> TakeTexture(const HttpRequest& request) {
    if (request.result != HttpResult::Success)
        return nullptr;
    auto texture = Texture::Decode(request.Bytes());
    return texture ? std::make_shared<const Texture>(std::move(*texture)) : nullptr;
}

std::shared_ptr<const Sprite> WholeSprite(std::shared_ptr<const Texture> texture) {
    platform::engine::Rect whole{0, 0, static_cast<float>(texture->width),
                                 static_cast<float>(texture->height)};
    return Sprite::Create(std::move(texture), whole, {0.5f, 0.5f}, Sprite::DefaultPixelsPerUnit);
}

fs::path PersistentFile(const char* fileName) {
    return Application::GetPersistentDataFolder() / fileName;
}

bool FileExists(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool WriteWholeFile(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    file.close();
    return !file.fail();
}

}  // namespace

void DefaultBg::ResetForTests() {
    _downloading = false;
    _downloaded = false;
    _sprite.reset();
}

void DefaultBg::Start() {
    _image = GetGameObject().GetComponent<Image>();
    if (!_image)
        return;
    if (_sprite) {
        Show(_sprite);
        _image->color = OpaqueWhite;
        return;
    }
    StartCoroutine(LoadBg());
}

void DefaultBg::Show(std::shared_ptr<const Sprite> sprite) {
    _sprite = sprite;
    _image->picture = std::move(sprite);
}

Task<> DefaultBg::LoadBg() {
    auto localPath = PersistentFile(BgFileName).string();
    if (FileExists(localPath))
        co_await LoadFromLocal(localPath);
    else
        LoadFromResources();
    if (_image)
        _image->color = OpaqueWhite;
    StartCoroutine(CheckAndDownloadInBackground(localPath));
}

Task<> DefaultBg::LoadFromLocal(std::string path) {
    auto request = HttpRequest::Get("file://" + path, 0);
    co_await *request;
    if (auto texture = TakeTexture(*request); texture && _image)
        Show(WholeSprite(std::move(texture)));
}

void DefaultBg::LoadFromResources() {
    if (auto sprite = PictureResources::LoadSprite("default_bg"); sprite && _image)
        Show(std::move(sprite));
}

Task<> DefaultBg::CheckAndDownloadInBackground(std::string localPath) {
    if (_downloading || _downloaded)
        co_return;
    std::optional<std::string> remoteVersion;
    co_await CheckRemoteVersion(
        [&remoteVersion](std::optional<std::string> version) { remoteVersion = std::move(version); });
    if (!remoteVersion || remoteVersion->empty())
        co_return;
    if (*remoteVersion != GetLocalVersion())
        co_await DownloadBg(localPath, *remoteVersion);
}

Task<> DefaultBg::CheckRemoteVersion(std::function<void(std::optional<std::string>)> callback) {
    auto request = HttpRequest::Get(ServerAddress("DefaultUpdate/default_bg_version.txt"), 0);
    co_await *request;
    if (callback) {
        if (request->result == HttpResult::Success)
            callback(TrimWhiteSpace(request->Text()));
        else
            callback(std::nullopt);
    }
}

std::string DefaultBg::GetLocalVersion() {
    auto path = PersistentFile(VersionFileName);
    if (!FileExists(path))
        return "";
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return file.bad() ? "" : text;
}

bool DefaultBg::SaveLocalVersion(const std::string& version) {
    return WriteWholeFile(PersistentFile(VersionFileName), version.data(), version.size());
}

Task<> DefaultBg::DownloadBg(std::string savePath, std::string version) {
    auto address = ServerAddress("DefaultUpdate/default_bg.png");
    _downloading = true;
    auto tempPath = savePath + ".tmp";
    auto request = HttpRequest::Get(address, 0);
    co_await *request;
    if (auto texture = TakeTexture(*request)) {
        // A failed step leaves `_downloading` set, so that no later check in this process tries again.
        auto png = texture->EncodeToPng();
        if (!png || !WriteWholeFile(tempPath, png->data(), png->size()))
            co_return;
        std::error_code error;
        if (fs::exists(savePath, error) && !fs::remove(savePath, error))
            co_return;
        if (error)
            co_return;
        fs::rename(tempPath, savePath, error);
        if (error)
            co_return;
        if (!SaveLocalVersion(version))
            co_return;
        _downloaded = true;
        if (_image)
            Show(WholeSprite(std::move(texture)));
    }
    request.reset();
    _downloading = false;
}

std::string DefaultBg::ServerAddress(const char* relativePath) {
    return GameLauncher::UrlCombine({VersionUrl::Url, relativePath});
}
