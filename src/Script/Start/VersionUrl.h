#pragma once

#include <string>

// The built-in root of the version files on the content server and the application identifier.
class VersionUrl {
public:
    // "https://" + the build setting VERSION_URL_HOST + "/zub", without a "/" at the end; or the player's
    // run-time setting of the root, when OverrideUrl was called.
    static const std::string& Url;
    // The application identifier, a path segment of the version and content addresses.
    static const std::string Identifier;

    // The player's run-time setting of the version root (for a local content server), called before the
    // first scene loads; nothing else calls it. Main thread.
    static void OverrideUrl(std::string url);
    // Test-only: back to the built-in root.
    static void ResetForTests();

private:
    static std::string _url;
};
