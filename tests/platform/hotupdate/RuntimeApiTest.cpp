#include "hotupdate/RuntimeApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <latch>
#include <thread>
#include <vector>

#include "hotupdate/Assembly.h"
#include "hotupdate/AssemblySignature.h"
#include "hotupdate/AssemblyVerifier.h"
#include "reflection/Registry.h"
#include "support/MetadataImageBuilder.h"

namespace platform::hotupdate {

namespace {

MetadataImageRecipe Recipe(std::string moduleName, std::uint8_t mvidMark, std::uint8_t mvidSeries = 0) {
    MetadataImageRecipe recipe;
    recipe.moduleName = std::move(moduleName);
    recipe.mvid[0] = mvidMark;
    recipe.mvid[1] = mvidSeries;
    return recipe;
}

class RuntimeApiTest : public ::testing::Test {
protected:
    void SetUp() override { RuntimeApi::ResetForTests(); }
    void TearDown() override { RuntimeApi::ResetForTests(); }

    static LoadImageErrorCode Register(const MetadataImageRecipe& recipe) {
        return RuntimeApi::LoadMetadataForAOTAssembly(BuildMetadataImage(recipe).bytes,
                                                      HomologousImageMode::SuperSet);
    }
    static MetadataImage Image(const MetadataImageRecipe& recipe) { return {recipe.moduleName, recipe.mvid}; }
};

TEST_F(RuntimeApiTest, RegistersEachModuleVersionIdOnce) {
    using enum LoadImageErrorCode;
    auto core = Recipe("mscorlib.dll", 1);
    auto system = Recipe("System.dll", 2);
    EXPECT_EQ(Register(core), OK);
    EXPECT_EQ(Register(core), HOMOLOGOUS_ASSEMBLY_HAS_LOADED);
    // Other bytes, but the same module version id.
    EXPECT_EQ(Register(Recipe("renamed.dll", 1)), HOMOLOGOUS_ASSEMBLY_HAS_LOADED);
    EXPECT_EQ(Register(system), OK);
    EXPECT_EQ(ToString(HOMOLOGOUS_ASSEMBLY_HAS_LOADED), "HOMOLOGOUS_ASSEMBLY_HAS_LOADED");
    EXPECT_EQ(RuntimeApi::RegisteredMetadataImages(),
              (std::vector<MetadataImage>{Image(core), Image(system)}));
}

TEST_F(RuntimeApiTest, ABadImageOrModeGivesItsCodeAndRegistersNothing) {
    auto image = BuildMetadataImage().bytes;
    auto bad = image;
    bad[0] = 'X';
    EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(bad, HomologousImageMode::SuperSet),
              LoadImageErrorCode::UNKNOWN_IMAGE_FORMAT);
    EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly({}, HomologousImageMode::SuperSet),
              LoadImageErrorCode::UNKNOWN_IMAGE_FORMAT);
    auto mode = static_cast<HomologousImageMode>(0);
    EXPECT_EQ(RuntimeApi::LoadMetadataForAOTAssembly(image, mode),
              LoadImageErrorCode::INVALID_HOMOLOGOUS_MODE);
    EXPECT_TRUE(RuntimeApi::RegisteredMetadataImages().empty());
    EXPECT_EQ(ToString(static_cast<LoadImageErrorCode>(99)), "UNKNOWN(99)");
}

// Four workers register at once, each its own images and one image they all
// share, while the main thread loads a hot-update assembly.
TEST_F(RuntimeApiTest, RegistersFromSeveralThreadsWhileTheMainThreadLoadsAnAssembly) {
    constexpr int Threads = 4;
    constexpr int ImagesPerThread = 25;
    auto shared = BuildMetadataImage(Recipe("shared.dll", 0xFF)).bytes;
    std::vector<std::vector<std::vector<std::uint8_t>>> own(Threads);
    for (int t = 0; t < Threads; ++t)
        for (int i = 0; i < ImagesPerThread; ++i)
            own[t].push_back(BuildMetadataImage(Recipe("own.dll", static_cast<std::uint8_t>(t),
                                                       static_cast<std::uint8_t>(i)))
                                 .bytes);

    auto key = GenerateSigningKey();
    AssemblyVerifier::SetTrustedPublicKey(key.publicKey);
    std::ifstream stream(TEST_MODULE, std::ios::binary);
    std::vector<std::uint8_t> module{std::istreambuf_iterator<char>(stream),
                                     std::istreambuf_iterator<char>()};
    auto signedModule = SignImage(module, key.privateKeyPem);
    reflection::Registry::ResetForTests();

    std::latch start(Threads + 1);
    std::atomic<int> sharedOk = 0;
    std::atomic<int> sharedLoaded = 0;
    std::atomic<int> ownOk = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < ImagesPerThread; ++i) {
                if (RuntimeApi::LoadMetadataForAOTAssembly(own[t][i], HomologousImageMode::SuperSet) ==
                    LoadImageErrorCode::OK)
                    ++ownOk;
                if (i == ImagesPerThread / 2) {
                    auto code = RuntimeApi::LoadMetadataForAOTAssembly(shared, HomologousImageMode::SuperSet);
                    ++(code == LoadImageErrorCode::OK ? sharedOk : sharedLoaded);
                }
            }
        });
    }
    start.arrive_and_wait();
    Assembly assembly = Assembly::Load(signedModule);
    EXPECT_NE(assembly.GetType("EntryScene"), nullptr);
    for (auto& worker : workers)
        worker.join();

    EXPECT_EQ(ownOk, Threads * ImagesPerThread);
    EXPECT_EQ(sharedOk, 1);
    EXPECT_EQ(sharedLoaded, Threads - 1);
    EXPECT_EQ(RuntimeApi::RegisteredMetadataImages().size(), std::size_t{Threads * ImagesPerThread + 1});
    AssemblyVerifier::ResetForTests();
    reflection::Registry::ResetForTests();
}

}  // namespace

}  // namespace platform::hotupdate
