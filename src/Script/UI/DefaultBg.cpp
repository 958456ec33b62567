/*
 * Puts a background picture on an image and replaces it when the server names another version.
 * Start leads to LoadBg, which shows a local or packaged picture and then starts the version
 * check, which may go on to DownloadBg. These coroutines run on the main thread and hand reading,
 * decoding and encoding to worker jobs, which own copies of their input because the component may
 * end before they do. The static flags, sprite and file-step token are shared by all components of
 * the process.
 */
#include "Script/UI/DefaultBg.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>
#include <utility>

#include "Script/Start/GameLauncher.h"
#include "Script/Start/VersionUrl.h"
#include "engine/Application.h"
#include "engine/Color.h"
#include "engine/FrameWait.h"
#include "engine/WhiteSpace.h"
#include "engine/WorkerPool.h"
#include "image/PictureResources.h"
#include "image/Sprite.h"
#include "image/Texture.h"
#include "net/HttpRequest.h"
#include "net/HttpResult.h"

using platform::engine::Application;
using platform::engine::Color;
using platform::engine::Image;
using platform::engine::RunOnWorker;
using platform::engine::Task;
using platform::engine::WaitUntil;
using platform::image::PictureResources;
using platform::image::Sprite;
using platform::image::Texture;
using platform::net::HttpRequest;
using platform::net::HttpResult;

namespace fs = std::filesystem;

bool DefaultBg::_downloading = false;
bool DefaultBg::_downloaded = false;
std::shared_ptr<const Sprite> DefaultBg::_sprite;
std::weak_ptr<const void> DefaultBg::_fileSteps;

namespace {

constexpr Color OpaqueWhite{1, 1, 1, 1};

std::shared_ptr<const Texture> Decode(std::span<const std::uint8_t> bytes) {
    auto texture = Texture::Decode(bytes);
    return texture ? std::make_shared<const Texture>(std::move(*texture)) : nullptr;
}

// The span only views the text, so the string must outlive every use of the result.
std::span<const std::uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::shared_ptr<const Sprite> WholeSprite(std::shared_ptr<const Texture> texture) {
    // The texture must not be null, and its size is read before the pointer is moved away below. A
    // 640 by 360 texture gives the rectangle 0, 0, 640, 360, with the pivot at its centre.
    platform::engine::Rect whole{0, 0, static_cast<float>(texture->width),
                                 static_cast<float>(texture->height)};
    return Sprite::Create(std::move(texture), whole, {0.5f, 0.5f}, Sprite::DefaultPixelsPerUnit);
}

fs::path PersistentFile(const char* fileName) {
    return Application::GetPersistentDataFolder() / fileName;
}

bool FileExists(const fs::path& path) {
    std::error_code error;
    // With an error_code the call returns false instead of throwing when the path cannot be
    // examined. A folder of that name counts as no file too.
    return fs::is_regular_file(path, error);
}

bool WriteWholeFile(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closed before the test, since buffered bytes may fail only when they are flushed. A failed
    // open shows up in the same test.
    file.close();
    return !file.fail();
}

// Worker: the decoded picture of a file; none when it cannot be read or decoded. The file is read by its
// path, not through an address, so that no character of the data folder's path can change what is read.
std::shared_ptr<const Texture> ReadPicture(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened sets the fail bit, not the bad bit, so it reaches Decode as
    // empty bytes.
    return file.bad() ? nullptr : Decode(BytesOf(bytes));
}

// What the worker made of a downloaded picture.
struct CachedPicture {
    // None when the bytes are no picture: then nothing was written.
    std::shared_ptr<const Texture> texture;
    // The picture encoded as PNG into the temporary file.
    bool written = false;
};

// Worker: decodes the downloaded bytes, encodes the picture as PNG and writes it to the temporary path.
CachedPicture DecodeAndWriteTemporary(const std::string& bytes, const std::string& tempPath) {
    auto texture = Decode(BytesOf(bytes));
    if (!texture)
        return {};
    auto png = texture->EncodeToPng();
    // The encoding is tested first, so a failed one writes nothing. The texture is returned in
    // either case, and the flag alone tells the caller whether the file may be moved into place.
    const bool written = png && WriteWholeFile(tempPath, png->data(), png->size());
    return {std::move(texture), written};
}

}  // namespace

void DefaultBg::ResetForTests() {
    _downloading = false;
    _downloaded = false;
    _sprite.reset();
    _fileSteps.reset();
}

void DefaultBg::Start() {
    _image = GetGameObject().GetComponent<Image>();
    if (!_image)
        return;
    // A picture kept by an earlier component needs no file read. This path also starts no version
    // check, because the check hangs on the end of LoadBg.
    if (_sprite) {
        Show(_sprite);
        _image->color = OpaqueWhite;
        return;
    }
    StartCoroutine(LoadBg());
}

void DefaultBg::Show(std::shared_ptr<const Sprite> sprite) {
    // Copied for later components before the argument is moved into the image. Callers test
    // `_image` first.
    _sprite = sprite;
    _image->picture = std::move(sprite);
}

Task<> DefaultBg::LoadBg() {
    auto localPath = PersistentFile(BgFileName).string();
    if (FileExists(localPath))
        co_await LoadFromLocal(localPath);
    else
        LoadFromResources();
    // Tested again because the image can disappear while the local file is being read.
    if (_image)
        _image->color = OpaqueWhite;
    // Started only after the local picture is settled: a slow local read could otherwise finish
    // after the download and put the older picture back.
    StartCoroutine(CheckAndDownloadInBackground(localPath));
}

Task<> DefaultBg::LoadFromLocal(std::string path) {
    // Named, not a temporary of the co_await: GCC 12 destroys such a lambda's captures twice.
    auto read = [path] { return ReadPicture(path); };
    auto texture = co_await RunOnWorker(std::move(read));
    if (texture && _image)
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
    // Capturing the local by reference works because the callback runs before the awaited task
    // ends, while this coroutine still holds the variable.
    co_await CheckRemoteVersion(
        [&remoteVersion](std::optional<std::string> version) { remoteVersion = std::move(version); });
    // An empty answer is treated like a failed request. With "3" saved it would otherwise count as
    // a different version and start a download.
    if (!remoteVersion || remoteVersion->empty())
        co_return;
    // The texts are compared for equality, not order: a server text "2" replaces a saved "3". A
    // missing version file reads as "", so a first run downloads.
    if (*remoteVersion != GetLocalVersion())
        co_await DownloadBg(localPath, *remoteVersion);
}

Task<> DefaultBg::CheckRemoteVersion(std::function<void(std::optional<std::string>)> callback) {
    auto request = HttpRequest::Get(ServerAddress("DefaultUpdate/default_bg_version.txt"), 0,
                                    GameLauncher::VersionFileMaxBytes);
    co_await *request;
    if (callback) {
        if (request->result == HttpResult::Success)
            callback(platform::engine::TrimWhiteSpace(request->Text()));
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
    // The saved text was trimmed before it was written, so an exact comparison fits. A file edited
    // to hold "3" and a line break would differ from "3" and cause a download.
    return file.bad() ? "" : text;
}

bool DefaultBg::SaveLocalVersion(const std::string& version) {
    return WriteWholeFile(PersistentFile(VersionFileName), version.data(), version.size());
}

Task<> DefaultBg::DownloadBg(std::string savePath, std::string version) {
    auto address = ServerAddress("DefaultUpdate/default_bg.png");
    // Set before the first wait, so a check that begins from here on ends at once.
    _downloading = true;
    auto tempPath = savePath + ".tmp";
    auto request = HttpRequest::Get(address, 0, platform::image::Texture::MaxFileBytes);
    co_await *request;
    if (request->result == HttpResult::Success) {
        // The worker writes the temporary file: another download waits until this one's file steps are done.
        co_await WaitUntil([] { return _fileSteps.expired(); });
        // The number has no meaning; only the pointer's lifetime counts. The task and the job each
        // hold a copy, so `_fileSteps` stays alive while the job writes, even if the component and
        // its task have already ended.
        auto turn = std::make_shared<const int>();
        _fileSteps = turn;
        auto decodeAndWrite = [bytes = request->TakeText(), tempPath, turn] {
            return DecodeAndWriteTemporary(bytes, tempPath);
        };
        auto cached = co_await RunOnWorker(std::move(decodeAndWrite));
        // Bytes that are no picture skip the file steps and reach the end, where the flag is
        // cleared, just as after a failed request. A later check may then try again.
        if (cached.texture) {
            // A failed step leaves `_downloading` set, so that no later check in this process tries again.
            if (!cached.written)
                co_return;
            std::error_code error;
            if (fs::exists(savePath, error) && !fs::remove(savePath, error))
                co_return;
            // `exists` also returns false when it cannot look at the path, and only `error` tells
            // that apart from a missing file.
            if (error)
                co_return;
            fs::rename(tempPath, savePath, error);
            if (error)
                co_return;
            // Saved after the move so that the text never runs ahead of the picture. If the
            // process ends in between, the old text remains and the next run's check sees a
            // difference again.
            if (!SaveLocalVersion(version))
                co_return;
            _downloaded = true;
            if (_image)
                Show(WholeSprite(std::move(cached.texture)));
        }
    }
    request.reset();
    _downloading = false;
}

std::string DefaultBg::ServerAddress(const char* relativePath) {
    return GameLauncher::UrlCombine({VersionUrl::Url, relativePath});
}
