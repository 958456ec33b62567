// The main thread's frames while the launch background downloads a 4096 x 4096 picture, decodes it and
// caches it re-encoded as PNG, and while a later launch shows that cached picture, against the frames of an
// idle engine; beside them the same decode and re-encode run inside one frame, as they would on the main
// thread. Then the decoders' refusal of a few bytes that claim a picture of the largest size.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ContentServer/ContentServer.h"
#include "FrameLoopHarness.h"
#include "Script/Start/VersionUrl.h"
#include "Script/UI/DefaultBg.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/WorkerPool.h"
#include "image/Sprite.h"
#include "image/Texture.h"
#include "net/HttpClient.h"
#include "support/EngineTestScope.h"

namespace {

namespace fs = std::filesystem;
using frame_loop::Clock;
using platform::engine::GameObject;
using platform::engine::Image;
using platform::engine::Ref;
using platform::engine::WorkerPool;
using platform::image::Texture;

constexpr int Side = Texture::MaxSide;

// Smooth gradients with a little noise, as a photograph compresses: neither trivial nor random.
std::vector<std::uint8_t> PicturePng() {
    Texture texture{Side, Side, std::vector<std::uint8_t>(std::size_t(Side) * Side * 4)};
    std::mt19937 random(7);
    for (std::size_t i = 0; i < texture.pixels.size(); i += 4) {
        const std::size_t x = (i / 4) % Side;
        const std::size_t y = (i / 4) / Side;
        texture.pixels[i] = std::uint8_t(x / 16 + random() % 4);
        texture.pixels[i + 1] = std::uint8_t(y / 16 + random() % 4);
        texture.pixels[i + 2] = std::uint8_t((x + y) / 32);
        texture.pixels[i + 3] = 255;
    }
    return *texture.EncodeToPng();
}

void WriteFile(const fs::path& path, const void* data, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

Ref<Image> AddBackground() {
    auto object = GameObject::Create("DefaultBg");
    auto image = object->AddComponent<Image>();
    object->AddComponent<DefaultBg>();
    return image;
}

bool ShowsTheLargePicture(const Ref<Image>& image) {
    return image && image->picture && image->picture->GetTexture().width == Side;
}

double Milliseconds(Clock::time_point start) {
    return frame_loop::MillisecondsSince(start);
}

constexpr int Rounds = 5;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Worst(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

// The rounds' longest frames (median and worst) against the median idle round.
void PrintRounds(const char* what, const std::vector<frame_loop::FrameMeasure>& rounds, double idle) {
    std::vector<double> longest;
    for (const auto& round : rounds)
        longest.push_back(round.longest);
    std::printf("  %-50s longest frame: median %7.2f ms (idle +%6.2f ms), worst %7.2f ms\n", what,
                Median(longest), Median(longest) - idle, Worst(longest));
    frame_loop::PrintFrames("  last round:", rounds.back(), idle);
}

}  // namespace

int main() {
    platform::engine::EngineTestScope scope;
    const auto png = PicturePng();
    const auto server = scope.Folder() / "server/zub/DefaultUpdate";
    WriteFile(server / "default_bg_version.txt", "v2", 2);
    WriteFile(server / "default_bg.png", png.data(), png.size());
    tools::ContentServer content(scope.Folder() / "server");
    content.Start();
    VersionUrl::OverrideUrl(content.BaseUrl() + "/zub");

    // Each measure in several rounds, for the machine's noise: the median and the worst round.
    std::vector<double> idle;
    std::vector<frame_loop::FrameMeasure> inlineWork, downloaded, fromCache;
    // Of the download: the frames that began while its decode, re-encode and write ran on the worker.
    std::vector<double> onWorker;
    for (int round = 0; round < Rounds; ++round) {
        idle.push_back(frame_loop::IdleLongestFrame(2));

        // The same work inside one frame: decode, re-encode, write.
        inlineWork.push_back(frame_loop::MeasureFramesUntil([&, done = false]() mutable {
            if (done)
                return true;
            auto texture = Texture::Decode(png);
            auto encoded = texture->EncodeToPng();
            WriteFile(scope.Folder() / "inline.png", encoded->data(), encoded->size());
            done = true;
            return false;
        }));

        DefaultBg::ResetForTests();
        fs::remove_all(platform::engine::Application::GetPersistentDataFolder());
        fs::create_directories(platform::engine::Application::GetPersistentDataFolder());
        auto download = AddBackground();
        frame_loop::FrameIntervals whileOnWorker;
        downloaded.push_back(frame_loop::MeasureFramesUntil([&] {
            whileOnWorker.Frame(WorkerPool::PendingJobs() > 0);
            return ShowsTheLargePicture(download);
        }));
        onWorker.push_back(whileOnWorker.Longest());

        // The next launch: a new process state, the cached picture read and decoded.
        DefaultBg::ResetForTests();
        auto cached = AddBackground();
        fromCache.push_back(frame_loop::MeasureFramesUntil([&] { return ShowsTheLargePicture(cached); }));
    }

    std::printf("Frames while the launch background takes a %d x %d picture (%.1f MB PNG), %d rounds\n", Side,
                Side, double(png.size()) / (1 << 20), Rounds);
    std::printf("  longest idle frame: median %.2f ms, worst %.2f ms\n", Median(idle), Worst(idle));
    PrintRounds("decode + re-encode + write inside one frame", inlineWork, Median(idle));
    PrintRounds("download, decode, re-encode, cache, show", downloaded, Median(idle));
    std::printf(
        "    of which while on the worker: longest frame: median %7.2f ms (idle +%6.2f ms), worst %7.2f ms\n",
        Median(onWorker), Median(onWorker) - Median(idle), Worst(onWorker));
    PrintRounds("next launch: cached picture read, decoded, shown", fromCache, Median(idle));

    // Complete headers of a progressive JPEG of 4096 x 4096 and no coded data.
    const std::vector<std::uint8_t> claim = {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x10, 0x00,
                                             0x10, 0x00, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xDA, 0x00,
                                             0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00};
    const int tries = 1000;
    const auto start = Clock::now();
    int refused = 0;
    for (int i = 0; i < tries; ++i)
        refused += !Texture::Decode(claim);
    std::printf("A %zu-byte progressive JPEG claiming %d x %d: %d of %d refused, %.3f ms each\n",
                claim.size(), Side, Side, refused, tries, Milliseconds(start) / tries);
    platform::net::HttpClient::ResetForTests();
    return 0;
}
