// The bundle router's TransformInternalId per call, for a pass-through id, a
// shipped bundle and a flat-bundle rewrite, against a baseline of the bare work
// of the pass-through path (a suffix test and a set lookup of the file name),
// with the heap allocations per call counted by a replaced operator new.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

#include "HeapCounter.h"
#include "Script.AOT/LocalSave/LocalStorage.h"
#include "Script.AOT/PackageInfo/BuildConfigReader.h"
#include "Script/Start/BuiltinBundleRedirect.h"
#include "engine/EngineSettings.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::content::ResourceLocation;

// Timed calls per case; a tenth as many, 200,000, run untimed first.
constexpr int Calls = 2'000'000;

struct Figures {
    double nanoseconds;
    double allocationsPerCall;
};

// Runs the call untimed to warm caches, then times it. The allocation counter covers the whole
// program, so another thread allocating meanwhile would be counted too. Allocations are averaged:
// 2,000,000 over the loop print as 1.00, a handful as 0.00.
template <class F>
Figures Measure(F&& call) {
    for (int i = 0; i < Calls / 10; ++i)
        call();
    const std::size_t before = heap_counter::Allocations();
    const auto start = Clock::now();
    for (int i = 0; i < Calls; ++i)
        call();
    const double total = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return {total / Calls, static_cast<double>(heap_counter::Allocations() - before) / Calls};
}

// Keeps the optimiser from dropping a result.
template <class T>
void Use(const T& value) {
    // Emits no instruction of its own, but the compiler must assume that the value is read through
    // its address, so it has to compute and store it on every call.
    asm volatile("" : : "g"(&value) : "memory");
}

// Together with std::equal_to<>, is_transparent lets find take a string_view directly. Without it
// each baseline lookup would have to build a std::string, adding work and possibly an allocation
// to the baseline.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

}  // namespace

int main() {
    platform::engine::Log::SetConsoleEnabled(false);
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string;
    // afterwards it holds the path of the new folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "redirect-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    const std::filesystem::path folder = pattern;
    auto& settings = platform::engine::EngineSettings::Current();
    // The folders are set before storage and the redirect are first used below, so that the run
    // works on the temporary folder.
    settings.resourcesFolder = folder / "resources";
    settings.streamingAssetsFolder = folder / "assets";
    settings.persistentDataFolder = folder / "data";
    std::filesystem::create_directories(folder / "resources");
    std::filesystem::create_directories(folder / "assets/aa");
    std::filesystem::create_directories(folder / "data");
    std::ofstream(folder / "resources/buildconfig.json") << R"({"UseFlatBundle":true})";
    std::string manifest = R"({"bundles":[)";
    std::unordered_set<std::string, NameHash, std::equal_to<>> baselineSet;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "shipped_" + std::to_string(i) + ".bundle";
        // Every entry but the first gets a leading comma, which keeps the JSON valid. The baseline
        // set receives the same 200 names.
        manifest += (i ? ",\"" : "\"") + name + "\"";
        baselineSet.insert(name);
    }
    std::ofstream(folder / "assets/aa/builtin_bundles.json") << manifest + "]}";
    // Stored before Initialize. It equals the version folder in the shipped and rewritten ids
    // below and differs from the 1.0.4 of the pass-through id.
    AOT::LocalSave::LocalStorage::SetString("RemoteVersionLink", "1.0.3");
    BuiltinBundleRedirect::Initialize();

    ResourceLocation passThrough;
    passThrough.internalId =
        "http://cdn.example.com/Android/com.example.game/Release/AARes/1.0.4/ui_main.bundle";
    // shipped_42.bundle is one of the 200 names in the manifest.
    ResourceLocation shipped;
    shipped.internalId =
        "http://cdn.example.com/Android/com.example.game/Release/AARes/1.0.3/shipped_42.bundle";
    // Differs from the pass-through id only in its version folder, 1.0.3 instead of 1.0.4;
    // ui_main.bundle is not in the manifest.
    ResourceLocation rewritten;
    rewritten.internalId =
        "http://cdn.example.com/Android/com.example.game/Release/AARes/1.0.3/ui_main.bundle";

    const Figures baseline = Measure([&] {
        const std::string_view id = passThrough.internalId;
        bool found = false;
        if (id.ends_with(".bundle")) {
            // Leaves ui_main.bundle here. For an id without a separator find_last_of gives npos,
            // and npos + 1 wraps to 0, so the whole id would be the name.
            const std::string_view name = id.substr(id.find_last_of("/\\") + 1);
            found = baselineSet.find(name) != baselineSet.end();
        }
        Use(found);
    });
    // The inner lambda keeps a reference, so the location must outlive the measurement; all three
    // are locals of main.
    auto transform = [](const ResourceLocation& location) {
        return [&location] { Use(BuiltinBundleRedirect::TransformInternalId(&location)); };
    };
    const Figures pass = Measure(transform(passThrough));
    const Figures ship = Measure(transform(shipped));
    // The flat-bundle cases have to be measured before the config file is rewritten below.
    const Figures flat = Measure(transform(rewritten));
    // The same pass-through outside flat-bundle mode: no search for the version folder.
    std::ofstream(folder / "resources/buildconfig.json") << R"({"UseFlatBundle":false})";
    // Both resets come after the file is rewritten and before the second Initialize, so that the
    // set-up starts afresh with the new setting. The manifest and the stored version stay as they
    // were.
    BuiltinBundleRedirect::ResetForTests();
    Qel::BuildConfigReader::ResetForTests();
    BuiltinBundleRedirect::Initialize();
    const Figures classic = Measure(transform(passThrough));

    std::printf("%-34s %10s %8s %14s\n", "TransformInternalId", "ns/call", "ratio", "allocs/call");
    std::printf("%-34s %10.1f %8s %14.2f\n", "baseline: suffix test + set lookup", baseline.nanoseconds,
                "1.00", baseline.allocationsPerCall);
    // Each row's ratio is its time over the baseline's: 60 ns against 20 ns would print 3.00.
    const std::pair<const char*, Figures> rows[] = {{"pass-through, flat-bundle mode", pass},
                                                    {"pass-through, classic mode", classic},
                                                    {"shipped bundle", ship},
                                                    {"flat rewrite", flat}};
    for (const auto& [name, figures] : rows)
        std::printf("%-34s %10.1f %8.2f %14.2f\n", name, figures.nanoseconds,
                    figures.nanoseconds / baseline.nanoseconds, figures.allocationsPerCall);
    std::filesystem::remove_all(folder);
    return 0;
}
