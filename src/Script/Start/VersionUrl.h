#pragma once

#include <string>

// The built-in root of the version files on the content server and the application identifier.
class VersionUrl {
public:
    // "https://" + the build setting VERSION_URL_HOST + "/zub", without a "/" at the end.
    static const std::string Url;
    // The application identifier, a path segment of the version and content addresses.
    static const std::string Identifier;
};
