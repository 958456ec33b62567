#include "Script/UI/DefaultBg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "ContentServer/ContentServer.h"
#include "Script/Start/GameLauncher.h"
#include "Script/Start/VersionUrl.h"
#include "engine/Engine.h"
#include "engine/EngineSettings.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/WorkerPool.h"
#include "image/Sprite.h"
#include "image/Texture.h"
#include "net/HttpClient.h"
#include "support/EngineTestScope.h"
#include "support/LogCapture.h"

class DefaultBgTestAccess {
public:
    static bool Downloading() { return DefaultBg::_downloading; }
    static bool Downloaded() { return DefaultBg::_downloaded; }
    static std::shared_ptr<const platform::image::Sprite> Sprite() { return DefaultBg::_sprite; }
};

namespace {

namespace fs = std::filesystem;
using platform::engine::Color;
using platform::engine::Engine;
using platform::engine::EngineObject;
using platform::engine::GameObject;
using platform::engine::Image;
using platform::engine::Ref;
using platform::engine::WorkerPool;
using platform::image::Texture;
using platform::net::HttpClient;
using Access = DefaultBgTestAccess;

// Pictures told apart by the red of their pixels.
constexpr int PackagedRed = 10;
constexpr int CachedRed = 20;
constexpr int ServerRed = 30;
constexpr Color SceneTint{0.5f, 0.5f, 0.5f, 1};
constexpr Color OpaqueWhite{1, 1, 1, 1};

constexpr const char* VersionPath = "/zub/DefaultUpdate/default_bg_version.txt";
constexpr const char* PicturePath = "/zub/DefaultUpdate/default_bg.png";

std::string Png(int red) {
    Texture texture{4, 2, {}};
    for (int i = 0; i < 8; ++i)
        texture.pixels.insert(texture.pixels.end(), {std::uint8_t(red), 1, 2, 255});
    auto png = *texture.EncodeToPng();
    return std::string(png.begin(), png.end());
}

// The last byte of the pixel data's zlib checksum flipped (just before the data chunk's CRC and the 12-byte
// IEND chunk): the pixels still inflate, but neither checksum matches.
std::string DamagedPicture(std::string png) {
    png[png.size() - 12 - 4 - 1] ^= 0x01;
    return png;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> ReadFile(const fs::path& path) {
    if (!fs::is_regular_file(path))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The red of a PNG file, or -1 when there is none or it does not decode.
int RedOfFile(const fs::path& path) {
    auto bytes = ReadFile(path);
    if (!bytes)
        return -1;
    auto texture =
        Texture::Decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    return texture ? texture->pixels[0] : -1;
}

int RedOf(const std::shared_ptr<const platform::image::Sprite>& sprite) {
    return sprite ? sprite->GetTexture().pixels[0] : -1;
}

// A content server under the version root "zub", the packaged picture, and the persistent data folder.
class DefaultBgTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(ServerFolder());
        _server = std::make_unique<tools::ContentServer>(_scope.Folder() / "server");
        _server->Start();
        VersionUrl::OverrideUrl(_server->BaseUrl() + "/zub");
        _scope.WriteResource("default_bg.png", Png(PackagedRed));
    }
    void TearDown() override {
        DefaultBg::ResetForTests();
        VersionUrl::ResetForTests();
        HttpClient::ResetForTests();
    }

    fs::path ServerFolder() const { return _scope.Folder() / "server/zub/DefaultUpdate"; }
    fs::path Data() const { return _scope.Folder() / "data"; }
    fs::path CachedPicture() const { return Data() / "default_bg.png"; }
    fs::path CachedVersion() const { return Data() / "default_bg_version.txt"; }
    fs::path TempPicture() const { return Data() / "default_bg.png.tmp"; }

    void Publish(std::string_view version, std::string_view picture) {
        WriteFile(ServerFolder() / "default_bg_version.txt", version);
        WriteFile(ServerFolder() / "default_bg.png", picture);
    }
    void Cache(int red, std::optional<std::string> version) {
        WriteFile(CachedPicture(), Png(red));
        if (version)
            WriteFile(CachedVersion(), *version);
    }

    // An object as a scene gives it: an image with its own picture name and a grey tint, then the component.
    Ref<Image> AddBackground() {
        auto object = GameObject::Create("DefaultBg");
        auto image = object->AddComponent<Image>();
        image->sprite = "scene_picture";
        image->color = SceneTint;
        object->AddComponent<DefaultBg>();
        return image;
    }
    // Runs the first frame, then until the component's chain of requests and worker jobs has ended: each
    // starts within the step that ended the one before, so nothing is pending only once all are done.
    static void RunUntilIdle() {
        Engine::RunFrame();
        Engine::RunFrame();
        ASSERT_TRUE(Engine::RunUntil(
            [] { return !HttpClient::Instance().HasPendingWork() && WorkerPool::PendingJobs() == 0; }));
    }
    void RunUntilRequested(const char* path) {
        ASSERT_TRUE(Engine::RunUntil([&] { return _server->RequestCount(path) > 0; }));
        Engine::AdvanceSeconds(0.2);
    }

    platform::engine::EngineTestScope _scope;
    std::unique_ptr<tools::ContentServer> _server;
};

TEST_F(DefaultBgTest, ShowsThePackagedPictureThenDownloadsCachesAndShowsTheNewOne) {
    Publish("v2", Png(ServerRed));
    _server->SetFault(PicturePath, tools::Fault::Stall());
    auto image = AddBackground();

    RunUntilRequested(PicturePath);
    EXPECT_EQ(RedOf(image->picture), PackagedRed);
    EXPECT_EQ(image->color, OpaqueWhite);
    EXPECT_TRUE(Access::Downloading());

    _server->ClearFault(PicturePath);
    RunUntilIdle();
    EXPECT_EQ(RedOf(image->picture), ServerRed);
    EXPECT_EQ(RedOf(Access::Sprite()), ServerRed);
    EXPECT_EQ(RedOfFile(CachedPicture()), ServerRed);
    EXPECT_EQ(ReadFile(CachedVersion()), "v2");
    EXPECT_FALSE(fs::exists(TempPicture()));
    EXPECT_FALSE(Access::Downloading());
    EXPECT_TRUE(Access::Downloaded());
}

TEST_F(DefaultBgTest, TheCachedPictureIsShownAndTheSameVersionIsNotDownloaded) {
    Cache(CachedRed, "v1");
    Publish(" v1\r\n", Png(ServerRed));
    platform::engine::LogCapture log;
    auto image = AddBackground();
    RunUntilIdle();

    EXPECT_EQ(RedOf(image->picture), CachedRed);
    EXPECT_EQ(image->color, OpaqueWhite);
    EXPECT_EQ(_server->RequestCount(VersionPath), 1u);
    EXPECT_EQ(_server->RequestCount(PicturePath), 0u);
    EXPECT_EQ(ReadFile(CachedVersion()), "v1");
    EXPECT_FALSE(Access::Downloaded());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DefaultBgTest, ALaterComponentShowsTheProcessPictureWithoutRequestsOrFiles) {
    Publish("v1", Png(ServerRed));
    AddBackground();
    RunUntilIdle();
    ASSERT_TRUE(Access::Downloaded());
    // Another version on the server and another cache: the process picture still wins.
    Publish("v2", Png(ServerRed + 1));
    Cache(CachedRed, "v0");
    _server->ClearRequests();

    auto image = AddBackground();
    RunUntilIdle();
    EXPECT_EQ(RedOf(image->picture), ServerRed);
    EXPECT_EQ(image->color, OpaqueWhite);
    EXPECT_TRUE(_server->Requests().empty());
    EXPECT_EQ(RedOfFile(CachedPicture()), CachedRed);
}

TEST_F(DefaultBgTest, ADownloadHappensExactlyWhenTheTrimmedRemoteTextDiffersFromTheLocalText) {
    struct Case {
        std::optional<std::string> local;
        std::string remote;
        bool downloads;
    };
    const Case cases[] = {
        {"v1", " v1 \n", false},  // the remote text is trimmed
        {"v1\n", "v1", true},     // the local one is not
        {"2.0", "1.0", true},     // any difference, also an older-looking one
        {"v1", "V1", true},       // case counts
        {std::nullopt, "v1", true}, {"v1", "", false},
        {"v1", " \n\t", false},     {"v1", "v1", false},  // even though no cached picture exists
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("local " + c.local.value_or("(none)") + ", remote '" + c.remote + "'");
        DefaultBg::ResetForTests();
        fs::remove_all(Data());
        fs::create_directories(Data());
        if (c.local)
            WriteFile(CachedVersion(), *c.local);
        Publish(c.remote, Png(ServerRed));
        _server->ClearRequests();

        auto image = AddBackground();
        RunUntilIdle();
        EXPECT_EQ(_server->RequestCount(PicturePath), c.downloads ? 1u : 0u);
        EXPECT_EQ(RedOf(image->picture), c.downloads ? ServerRed : PackagedRed);
        if (c.downloads)
            EXPECT_EQ(ReadFile(CachedVersion()), c.remote.substr(c.remote.find_first_not_of(" \n")));
        else
            EXPECT_EQ(ReadFile(CachedVersion()), c.local);
    }
}

TEST_F(DefaultBgTest, FailedFetchesKeepThePictureAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool pictureRequested;
    };
    const Case cases[] = {
        {"server down", [this] { _server->Stop(); }, false},
        {"version 404", [this] { _server->SetFault(VersionPath, tools::Fault::Status(404)); }, false},
        {"picture 404", [this] { _server->SetFault(PicturePath, tools::Fault::Status(404)); }, true},
        {"picture cut short", [this] { _server->SetFault(PicturePath, tools::Fault::Cut()); }, true},
        {"picture bytes that do not decode", [this] { Publish("v2", "<html>not a picture</html>"); }, true},
        {"picture whose checksums do not match", [this] { Publish("v2", DamagedPicture(Png(ServerRed))); },
         true},
        {"version text over its limit",
         [this] { Publish(std::string(GameLauncher::VersionFileMaxBytes + 1, 'v'), Png(ServerRed)); }, false},
        // Sparse on disk; refused on its announced length, before any of it is held.
        {"picture longer than any picture the decoder takes",
         [this] { fs::resize_file(ServerFolder() / "default_bg.png", Texture::MaxFileBytes + 1); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultBg::ResetForTests();
        _server->ClearFaults();
        _server->Start();
        fs::remove_all(Data());
        fs::create_directories(Data());
        Publish("v2", Png(ServerRed));
        _server->ClearRequests();
        c.arrange();

        auto image = AddBackground();
        RunUntilIdle();
        EXPECT_EQ(RedOf(image->picture), PackagedRed);
        EXPECT_EQ(image->color, OpaqueWhite);
        EXPECT_EQ(_server->RequestCount(PicturePath), c.pictureRequested ? 1u : 0u);
        EXPECT_TRUE(fs::is_empty(Data()));
        EXPECT_FALSE(Access::Downloading());
        EXPECT_FALSE(Access::Downloaded());
    }
}

TEST_F(DefaultBgTest, AVersionRootWithOrWithoutATrailingSlashGivesTheSameAddresses) {
    Publish("v2", Png(ServerRed));
    for (const char* end : {"", "/"}) {
        SCOPED_TRACE(std::string("root ending '") + end + "'");
        DefaultBg::ResetForTests();
        fs::remove_all(Data());
        fs::create_directories(Data());
        VersionUrl::OverrideUrl(_server->BaseUrl() + "/zub" + end);
        _server->ClearRequests();

        AddBackground();
        RunUntilIdle();
        ASSERT_EQ(_server->Requests().size(), 2u);
        EXPECT_EQ(_server->Requests()[0].target, VersionPath);
        EXPECT_EQ(_server->Requests()[1].target, PicturePath);
    }
}

TEST_F(DefaultBgTest, UnusablePicturesLeaveTheScenePictureWithTheWhiteTintAndTheCheckStillRuns) {
    struct Case {
        const char* name;
        std::optional<std::string> cached;
        bool packaged;
    };
    const Case cases[] = {
        {"cached picture that does not decode", "garbage", true},
        {"no cached picture, no packaged one", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultBg::ResetForTests();
        fs::remove_all(Data());
        if (c.cached)
            WriteFile(CachedPicture(), *c.cached);
        if (!c.packaged)
            fs::remove(_scope.Folder() / "resources/default_bg.png");
        // The server's text equals the local one, so that the files stay as they are.
        WriteFile(CachedVersion(), "v1");
        Publish("v1", Png(ServerRed));
        _server->ClearRequests();

        auto image = AddBackground();
        RunUntilIdle();
        EXPECT_EQ(image->picture, nullptr);
        EXPECT_EQ(image->sprite, "scene_picture");
        EXPECT_EQ(image->color, OpaqueWhite);
        EXPECT_EQ(Access::Sprite(), nullptr);
        EXPECT_EQ(ReadFile(CachedPicture()), c.cached);
        EXPECT_EQ(_server->RequestCount(VersionPath), 1u);
    }
}

TEST_F(DefaultBgTest, WithoutAnImageNothingIsReadOrRequested) {
    Publish("v2", Png(ServerRed));
    GameObject::Create("Bare")->AddComponent<DefaultBg>();
    RunUntilIdle();
    EXPECT_TRUE(_server->Requests().empty());
    EXPECT_FALSE(fs::exists(CachedPicture()));
    EXPECT_EQ(Access::Sprite(), nullptr);
}

TEST_F(DefaultBgTest, ADownloadEndingAfterTheImageIsGoneUpdatesTheFilesButNotTheProcessPicture) {
    Publish("v2", Png(ServerRed));
    _server->SetFault(PicturePath, tools::Fault::Stall());
    auto image = AddBackground();
    RunUntilRequested(PicturePath);
    ASSERT_EQ(RedOf(Access::Sprite()), PackagedRed);

    EngineObject::Destroy(image);
    _server->ClearFault(PicturePath);
    RunUntilIdle();
    EXPECT_EQ(RedOfFile(CachedPicture()), ServerRed);
    EXPECT_EQ(ReadFile(CachedVersion()), "v2");
    EXPECT_TRUE(Access::Downloaded());
    EXPECT_EQ(RedOf(Access::Sprite()), PackagedRed);
}

TEST_F(DefaultBgTest, AFailedFileStepBlocksTheProcessAndTheNextLaunchRecovers) {
    struct Case {
        const char* name;
        // A folder with a file in it stands where a file must be written or deleted.
        const char* obstacle;
    };
    const Case cases[] = {
        {"temporary file cannot be written", "default_bg.png.tmp"},
        {"old picture cannot be deleted", "default_bg.png"},
    };
    // Without a packaged picture no process picture is set, so a later component runs its check.
    fs::remove(_scope.Folder() / "resources/default_bg.png");
    Publish("v2", Png(ServerRed));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultBg::ResetForTests();
        fs::remove_all(Data());
        WriteFile(Data() / c.obstacle / "keep", "x");
        _server->ClearRequests();

        auto image = AddBackground();
        RunUntilIdle();
        EXPECT_EQ(image->picture, nullptr);
        EXPECT_EQ(_server->RequestCount(PicturePath), 1u);
        EXPECT_TRUE(Access::Downloading());
        EXPECT_FALSE(Access::Downloaded());
        EXPECT_FALSE(fs::exists(CachedVersion()));

        // Later checks of this process end at once.
        _server->ClearRequests();
        AddBackground();
        RunUntilIdle();
        EXPECT_TRUE(_server->Requests().empty());

        // The next launch: a new process state, the obstacle gone.
        DefaultBg::ResetForTests();
        fs::remove_all(Data() / c.obstacle);
        auto next = AddBackground();
        RunUntilIdle();
        EXPECT_EQ(RedOf(next->picture), ServerRed);
        EXPECT_EQ(RedOfFile(CachedPicture()), ServerRed);
        EXPECT_EQ(ReadFile(CachedVersion()), "v2");
        EXPECT_FALSE(fs::exists(TempPicture()));
    }
}

TEST_F(DefaultBgTest, TwoOverlappingDownloadsEachCompleteOneAfterTheOther) {
    // Without a packaged picture no process picture is set, so the second component runs its check too.
    fs::remove(_scope.Folder() / "resources/default_bg.png");
    Publish("v2", Png(ServerRed));
    // Both checks find the version new before either download ends.
    _server->SetFault(PicturePath, tools::Fault::Stall());
    auto first = AddBackground();
    auto second = AddBackground();
    ASSERT_TRUE(Engine::RunUntil([&] { return _server->RequestCount(PicturePath) == 2; }));
    _server->ClearFault(PicturePath);
    // One download waits a frame or more for the other's file steps, with no request or job pending.
    ASSERT_TRUE(Engine::RunUntil(
        [&] { return RedOf(first->picture) == ServerRed && RedOf(second->picture) == ServerRed; }));
    RunUntilIdle();

    EXPECT_EQ(_server->RequestCount(PicturePath), 2u);
    EXPECT_EQ(RedOf(first->picture), ServerRed);
    EXPECT_EQ(RedOf(second->picture), ServerRed);
    EXPECT_EQ(RedOfFile(CachedPicture()), ServerRed);
    EXPECT_EQ(ReadFile(CachedVersion()), "v2");
    EXPECT_FALSE(fs::exists(TempPicture()));
    EXPECT_FALSE(Access::Downloading());
    EXPECT_TRUE(Access::Downloaded());
}

TEST_F(DefaultBgTest, AComponentDestroyedWhileItsPictureIsOnTheWorkerDropsTheResult) {
    Publish("v2", Png(ServerRed));
    auto image = AddBackground();
    // The worker job starts in the step that completes the picture's request.
    ASSERT_TRUE(Engine::RunUntil(
        [&] { return _server->RequestCount(PicturePath) > 0 && !HttpClient::Instance().HasPendingWork(); }));
    EngineObject::Destroy(&image->GetGameObject());
    RunUntilIdle();

    EXPECT_EQ(RedOf(Access::Sprite()), PackagedRed);
    EXPECT_EQ(RedOfFile(TempPicture()), ServerRed);
    EXPECT_FALSE(fs::exists(CachedPicture()));
    EXPECT_FALSE(fs::exists(CachedVersion()));
    EXPECT_TRUE(Access::Downloading());
    EXPECT_FALSE(Access::Downloaded());
}

// Data folders whose paths a file address would have to escape: the cached picture is shown from each.
struct FolderCase {
    const char* name;
    const char* folder;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class DefaultBgFolderTest : public DefaultBgTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(DefaultBgFolderTest, TheCachedPictureIsShown) {
    const auto data = _scope.Folder() / GetParam().folder;
    platform::engine::EngineSettings::Current().persistentDataFolder = data;
    WriteFile(data / "default_bg.png", Png(CachedRed));
    WriteFile(data / "default_bg_version.txt", "v1");
    Publish("v1", Png(ServerRed));

    auto image = AddBackground();
    RunUntilIdle();
    EXPECT_EQ(RedOf(image->picture), CachedRed);
    EXPECT_EQ(_server->RequestCount(PicturePath), 0u);
}

INSTANTIATE_TEST_SUITE_P(Folders, DefaultBgFolderTest,
                         ::testing::Values(FolderCase{"Space", "my data"}, FolderCase{"Hash", "data#1"},
                                           FolderCase{"Percent", "100%"},
                                           FolderCase{"PercentEscape", "data%20x"},
                                           FolderCase{"QuestionMark", "data?x"},
                                           FolderCase{"NonAscii", "数据-données"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
