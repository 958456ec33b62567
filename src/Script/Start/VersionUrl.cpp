/*
 * Keeps the version root in one private string to which the public read-only reference is bound,
 * so an override or a reset shows through that reference at once.
 */
#include "Script/Start/VersionUrl.h"

#include <utility>

namespace {

constexpr const char* BuiltInUrl = "https://" VERSION_URL_HOST "/zub";

}  // namespace

std::string VersionUrl::_url = BuiltInUrl;
const std::string& VersionUrl::Url = VersionUrl::_url;
const std::string VersionUrl::Identifier = "com.fensdk.trelk.a1";

void VersionUrl::OverrideUrl(std::string url) {
    _url = std::move(url);
}

void VersionUrl::ResetForTests() {
    _url = BuiltInUrl;
}
