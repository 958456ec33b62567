#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Ref.h"
#include "engine/Task.h"

namespace platform::image {
class Sprite;
}

// The launch background on the image of its object (type name "DefaultBg"). On its first frame it shows the
// picture already loaded in this process, else the cached download "default_bg.png" in the persistent data
// folder, else the packaged picture "default_bg"; then, in the background, it asks the content server
// (version root + "DefaultUpdate/") for the picture's version text and, when that differs from the cached
// one, downloads the picture, caches it as PNG (through a ".tmp" file, the version text written last) and
// shows it at once.
//
// Main thread; the pictures are read, decoded, encoded and written to the temporary file on the engine's
// worker pool, and shown on the main thread when ready. Writes no log line and shows no error: every
// failure leaves the picture on screen. Its tasks end with the component, releasing their requests; a
// worker job then still ends, and its result is dropped.
class DefaultBg final : public platform::engine::Component {
public:
    // Test-only: forgets the process-wide picture and the download flags.
    static void ResetForTests();

protected:
    void Start() override;

private:
    friend class DefaultBgTestAccess;

    static constexpr const char* BgFileName = "default_bg.png";
    static constexpr const char* VersionFileName = "default_bg_version.txt";
    // Reserved key; the local version lives in VersionFileName.
    static constexpr const char* VersionPrefsKey = "DefaultBg_Version";

    // The cached picture, or else the packaged one; the opaque white tint; then the background check.
    platform::engine::Task<> LoadBg();
    // The cached picture, read and decoded on a worker; any failure leaves the image as it is.
    platform::engine::Task<> LoadFromLocal(std::string path);
    void LoadFromResources();
    // Once per process at most while no download is under way or done: compares the server's version text
    // with the local one and downloads on any difference.
    platform::engine::Task<> CheckAndDownloadInBackground(std::string localPath);
    // Hands the callback the server's version text trimmed, or none when the request fails.
    platform::engine::Task<> CheckRemoteVersion(std::function<void(std::optional<std::string>)> callback);
    // The whole text of the local version file, not trimmed; "" when there is none or it cannot be read.
    static std::string GetLocalVersion();
    // False when the file cannot be written.
    static bool SaveLocalVersion(const std::string& version);
    // Downloads the picture; on success a worker decodes it and writes it as PNG to savePath + ".tmp", then
    // the task moves that to savePath, saves the version and shows the picture. A failed file step ends the
    // task there and keeps `_downloading` set.
    platform::engine::Task<> DownloadBg(std::string savePath, std::string version);

    // The server address of a file under the version root.
    static std::string ServerAddress(const char* relativePath);
    void Show(std::shared_ptr<const platform::image::Sprite> sprite);

    platform::engine::Ref<platform::engine::Image> _image;

    static bool _downloading;
    static bool _downloaded;
    static std::shared_ptr<const platform::image::Sprite> _sprite;
    // Alive while a download's file steps run, from its worker's write of the temporary file to the move
    // and the version text: held by that worker job and by the download's task.
    static std::weak_ptr<const void> _fileSteps;
};
