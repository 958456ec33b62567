// The main thread's frames while the launcher's worker registers eight 4 MB metadata images, against the
// frames of an idle engine: the longest frame interval (real clock, 60 frames a second) that begins after
// the worker has started and ends by the frame that shows its last posted line, and over two seconds of
// idle frames.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BootBenchHarness.h"
#include "FrameLoopHarness.h"
#include "support/MetadataImageBuilder.h"

namespace {

using namespace boot_bench;

constexpr int Boots = 5;
constexpr std::size_t Images = 8;
constexpr std::size_t ImageSize = 4u << 20;

// A valid image padded with random bytes (which no compression shrinks) to ImageSize.
Bytes Image(std::size_t index) {
    platform::hotupdate::MetadataImageRecipe recipe;
    recipe.moduleName = "Aot" + std::to_string(index) + ".dll";
    recipe.mvid.fill(static_cast<std::uint8_t>(index + 1));
    Bytes bytes = platform::hotupdate::BuildMetadataImage(recipe).bytes;
    std::mt19937 random(static_cast<unsigned>(index));
    while (bytes.size() < ImageSize)
        bytes.push_back(static_cast<std::uint8_t>(random()));
    return bytes;
}

std::size_t Count(const platform::engine::LogCapture& log, std::string_view prefix) {
    std::size_t count = 0;
    for (const auto& text : log.Texts())
        count += text.starts_with(prefix);
    return count;
}

double IdleLongestFrame(double seconds) {
    platform::engine::EngineTestScope scope;
    return frame_loop::IdleLongestFrame(seconds);
}

}  // namespace

int main() {
    BootContent content;
    for (std::size_t i = 0; i < Images; ++i)
        content.metadata.emplace_back("Aot" + std::to_string(i) + ".dll", Image(i));
    BootHarness harness(content);

    std::vector<double> worker;
    std::vector<double> windows;
    std::size_t frames = 0;
    for (int boot = 0; boot < Boots; ++boot) {
        frame_loop::FrameIntervals intervals;
        std::optional<Clock::time_point> started;
        double window = 0;
        const auto data = harness.Folder() / ("data-" + std::to_string(boot));
        harness.RunBoot(data, [&](const platform::engine::LogCapture& log) {
            // The worker starts in the frame in which the last image was kept.
            bool running = Count(log, "加载到的元数据dll：") == Images && Count(log, "加载dll，") < Images;
            if (running && !started)
                started = Clock::now();
            if (started && !running && window == 0)
                window = MillisecondsSince(*started);
            intervals.Frame(running);
        });
        fs::remove_all(data);
        worker.push_back(intervals.Longest());
        windows.push_back(window);
        frames += intervals.Frames();
    }
    const double idleSeconds = 2;
    const double idle = IdleLongestFrame(idleSeconds);

    std::printf("Main-thread frames while the worker registers %zu metadata images of %zu MB (%d boots)\n",
                Images, ImageSize >> 20, Boots);
    std::printf("  longest frame during registration: %7.2f ms (worst boot; %zu frames in all windows)\n",
                *std::max_element(worker.begin(), worker.end()), frames);
    std::printf("  registration window:               %7.2f ms (longest, worker start to its last line)\n",
                *std::max_element(windows.begin(), windows.end()));
    std::printf("  longest idle frame:                %7.2f ms (%.0f s of an idle engine)\n", idle,
                idleSeconds);
    std::printf("  ratio:                             %7.2f\n",
                *std::max_element(worker.begin(), worker.end()) / idle);
    return 0;
}
