#pragma once

#include <optional>
#include <string>
#include <string_view>

// Android signing settings for packaging the application; nothing in the start-up layer reads them. The
// passwords have no built-in value: they come from the environment variables KEYSTORE_PASS and
// KEYALIAS_PASS at creation and are absent when those are unset.
class Keystore {
public:
    // Creation-menu entry, default file name and menu order of the settings asset.
    static constexpr std::string_view CreateMenuName = "ScriptableObjects/Packager/Keystore";
    static constexpr std::string_view DefaultFileName = "Keystore_Loc";
    static constexpr int CreateMenuOrder = 1;

    Keystore();

    // Path of the keystore file in the project.
    std::string keystoreName = "Assets/Plugins/keystore/tamsk.keystore";
    std::optional<std::string> keystorePass;
    // Alias of the signing key.
    std::string keyaliasName = "tamsk";
    std::optional<std::string> keyaliasPass;
};
