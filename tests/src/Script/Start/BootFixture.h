#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LauncherFixture.h"
#include "Script.AOT/LocalSave/LocalStorage.h"
#include "hotupdate/AssemblySignature.h"
#include "support/MetadataImageBuilder.h"
#include "support/PackCatalog.h"

namespace launcher_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (bytes.empty())
        throw std::runtime_error("cannot read " + path);
    return bytes;
}
inline Bytes ToBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// A metadata image of its own module version id for each name.
inline Bytes MetadataImage(const std::string& moduleName) {
    platform::hotupdate::MetadataImageRecipe recipe;
    recipe.moduleName = moduleName;
    std::uint8_t mark = 0;
    for (unsigned char c : moduleName)
        mark = static_cast<std::uint8_t>(mark * 31 + c);
    for (std::size_t i = 0; i < recipe.mvid.size(); ++i)
        recipe.mvid[i] = static_cast<std::uint8_t>(mark + i * 7);
    return platform::hotupdate::BuildMetadataImage(recipe).bytes;
}

// The key hot-update images are signed with in these tests, made once per run; the fixture trusts it.
inline const platform::hotupdate::SigningKey& TestKey() {
    static const platform::hotupdate::SigningKey key = platform::hotupdate::GenerateSigningKey();
    return key;
}
inline Bytes Signed(const Bytes& image) {
    return platform::hotupdate::SignImage(image, TestKey().privateKeyPem);
}
inline Bytes SignedModule(const char* path = BOOT_TEST_MODULE) {
    return Signed(ReadBytes(path));
}

using test_support::PackedAsset;

// A complete boot against the local server: version files of either layout, a shared-dependency catalog
// holding the hot-update assembly and the metadata images, a main catalog, served under the content root
// BaseUrl() + "/cdn". The launcher trusts TestKey.
class BootFixture : public LauncherFixture {
protected:
    static constexpr const char* Folder = "ver12";

    void SetUp() override {
        LauncherFixture::SetUp();
        platform::hotupdate::AssemblyVerifier::SetTrustedPublicKey(TestKey().publicKey);
        // Switched off: the crash-report client plays no part here.
        WriteBuglyConfig("{}");
    }

    std::string ContentRoot() const { return BaseUrl() + "/cdn"; }
    // The content base of a release build on Android.
    std::string ContentBase() const { return ContentRoot() + "/Android/com.fensdk.trelk.a1/Release/AARes"; }
    static std::string ContentBasePath() { return "/cdn/Android/com.fensdk.trelk.a1/Release/AARes"; }
    // Where a catalog lies, without extension.
    std::string CatalogUrl(const std::string& name) const {
        return ContentBase() + "/" + Folder + "/" + name + "/" + name;
    }
    static std::string CatalogPath(const std::string& name) {
        return ContentBasePath() + "/" + Folder + "/" + name + "/" + name;
    }

    // The version data of a complete boot; tests change what they need.
    nlohmann::json VersionData() const {
        return {{"remotePath", ContentRoot()},
                {"dllAddress", "HotUpdate.dll"},
                {"catalogName", "Catalog_Main"},
                {"hasCatalogDependency", true},
                {"metadataDllList", {"mscorlib.dll", "System.dll"}}};
    }
    static std::vector<PackedAsset> DependencyAssets(Bytes hotUpdateImage = SignedModule()) {
        return {{"HotUpdate.dll", "HotUpdate.dll", std::move(hotUpdateImage)},
                {"mscorlib.dll", "mscorlib.dll", MetadataImage("mscorlib.dll")},
                {"System.dll", "System.dll", MetadataImage("System.dll")}};
    }
    static std::vector<PackedAsset> MainAssets() { return {{"Texts/hello", "hello.txt", ToBytes("hello")}}; }

    // The build configuration and the version files of the layout, naming `version`.
    void WriteVersionFiles(bool flat, const nlohmann::json& version,
                           const std::string& folder = Folder) const {
        WriteBuildConfig(flat ? R"({"UseFlatBundle": true})" : "{}");
        if (flat) {
            nlohmann::json file = {
                {"remoteVersionLink", folder}, {"version", version}, {"config", {{"enableBugly", false}}}};
            WriteFlatFile(file.dump());
        } else {
            WriteClassicTree(folder, folder, version.dump(), R"({"enableBugly": false})");
        }
    }
    // Packs a catalog with one bundle per asset into the version folder; its bundles lie where the layout
    // loads them from (the version folder, or "bundles" for the flat layout). Gives the catalog's hash.
    std::string PackCatalog(const std::string& name, const std::vector<PackedAsset>& assets,
                            bool flat) const {
        auto base = Served() / fs::path(ContentBasePath()).relative_path();
        return test_support::PackCatalog(name, assets,
                                         {.workFolder = Served().parent_path() / "pack",
                                          .versionFolder = base / Folder,
                                          .bundleFolder = base / (flat ? "bundles" : Folder),
                                          .baseAddress = ContentBase() + "/" + Folder})
            .catalogHash;
    }
    // Everything a complete boot needs.
    void WriteBootContent(bool flat) const {
        WriteVersionFiles(flat, VersionData());
        PackCatalog("Catalog_Dependency", DependencyAssets(), flat);
        PackCatalog("Catalog_Main", MainAssets(), flat);
    }

    // Runs until the boot has handed over and the main catalog has an outcome.
    bool RunUntilBootEnded() {
        return platform::engine::Engine::RunUntil([this] {
            return HasLine(HandOverLine) &&
                   AOT::LocalSave::LocalStorage::GetInt("CatalogLoaded_Catalog_Main", 0) != 0;
        });
    }
    // The lines of the metadata images, from the launcher and its worker, in order.
    std::vector<std::string> MetadataLines() const {
        std::vector<std::string> lines;
        for (const auto& line : Lines())
            for (const char* prefix :
                 {"I [GameLauncher] 开始加载元数据dll：", "I 加载到的元数据dll：",
                  "E [GameLauncher] 加载资源失败，", "W [GameLauncher] 元数据dll重名", "I 加载dll，"})
                if (line.starts_with(prefix))
                    lines.push_back(line);
        return lines;
    }
};

}  // namespace launcher_test
