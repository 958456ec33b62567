/*
 * Redirects bundle addresses to the copies packaged with the application, or to one shared folder
 * in the flat layout. Initialize must run first: it reads the version, the layout switch and the
 * manifest of packaged bundle names into static state. TransformInternalId then uses that state
 * for each location, trying the packaged names first and the flat rewrite second. Until Initialize
 * has finished, ids pass through unchanged. The manifest is fetched through the HTTP client from a
 * file address, and the calling thread waits for it.
 */
#include "Script/Start/BuiltinBundleRedirect.h"

#include <cxxabi.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <typeinfo>

#include "Script.AOT/LocalSave/LocalStorage.h"
#include "Script.AOT/PackageInfo/BuildConfigReader.h"
#include "engine/EngineSettings.h"
#include "engine/Log.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"

using platform::content::InternalId;
using platform::content::ResourceLocation;
using platform::engine::Log;

namespace {

constexpr std::string_view PackagedFolder = "aa";
constexpr std::string_view ManifestName = "builtin_bundles.json";
constexpr const char* VersionKey = "RemoteVersionLink";
constexpr const char* DefaultVersion = "0";
constexpr std::string_view BundleSuffix = ".bundle";
constexpr std::string_view ResFolder = "/AARes/";
constexpr std::string_view SharedBundleFolder = "/AARes/bundles";

// The platform's path join of two parts.
std::string Join(std::string_view first, std::string_view second) {
    std::string joined;
    joined.reserve(first.size() + 1 + second.size());
    joined.append(first);
    if (!joined.empty() && joined.back() != '/')
        joined.push_back('/');
    joined.append(second);
    return joined;
}

// A file:// address of an absolute path, escaped so that the client reads the
// path as it is.
std::string FileUrl(std::string_view path) {
    std::string url = "file://";
    // The bytes are taken as unsigned so that those above 127 format as two hex digits. A space
    // becomes %20, and a percent sign becomes %25, so it is not read as an escape.
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '-' || c == '.' || c == '_' || c == '~')
            url.push_back(static_cast<char>(c));
        else
            url += fmt::format("%{:02X}", c);
    }
    return url;
}

std::string TypeName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails, the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

// The error in full: its type and message, then each nested cause.
std::string FullText(const std::exception& error) {
    std::string text = TypeName(error) + ": " + error.what();
    try {
        // Does nothing when there is no nested cause, which ends the recursion.
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        text += " ---> " + FullText(inner);
    } catch (...) {
        text += " ---> unknown error";
    }
    return text;
}

// Where the flat-bundle pattern "/AARes/" + version starts at or after `from`.
std::size_t FindVersionFolder(std::string_view id, std::string_view version, std::size_t from) {
    for (std::size_t at = id.find(ResFolder, from); at != std::string_view::npos;
         at = id.find(ResFolder, at + 1)) {
        // A "/AARes/" followed by something else is skipped, and the search resumes one character
        // later.
        if (id.substr(at + ResFolder.size()).starts_with(version))
            return at;
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<BuiltinBundleRedirect::NameSet> BuiltinBundleRedirect::_builtinBundles;
std::optional<std::string> BuiltinBundleRedirect::_streamingAssetsAAPath;
bool BuiltinBundleRedirect::_initialized = false;
std::optional<std::string> BuiltinBundleRedirect::_version;
bool BuiltinBundleRedirect::_useFlatBundleOptimization = false;

void BuiltinBundleRedirect::Initialize() {
    if (_initialized)
        return;
    _version = AOT::LocalSave::LocalStorage::GetString(VersionKey, DefaultVersion);
    // May raise BuildConfigException. _initialized is still false then, so a later call starts
    // over.
    _useFlatBundleOptimization = Qel::BuildConfigReader::GetUseFlatBundle();
    Log::Info(fmt::format("[BuiltinBundleRedirect] 扁平化Bundle优化: {}",
                          _useFlatBundleOptimization ? "True" : "False"));
    // Created before the manifest is read, so that lookups find an empty set, not an absent one,
    // when there is no manifest.
    _builtinBundles.emplace();
    _streamingAssetsAAPath = Join(
        std::filesystem::absolute(platform::engine::EngineSettings::Current().streamingAssetsFolder).string(),
        PackagedFolder);
    const auto text = ReadStreamingAssetsText(Join(*_streamingAssetsAAPath, ManifestName));
    if (!text || text->empty()) {
        Log::Info("[BuiltinBundleRedirect] 未发现 builtin_bundles.json，全部走 CDN");
        // A missing manifest still counts as initialised: no bundle is packaged, but the flat
        // rewrite stays active.
        _initialized = true;
        return;
    }
    try {
        if (auto manifest = platform::engine::JsonUtility::FromJson<BuiltinBundlesManifest>(*text)) {
            for (const auto& name : manifest->bundles) {
                if (!name.empty())
                    _builtinBundles->insert(name);
            }
        }
    } catch (const std::exception& error) {
        // A broken manifest is logged and not raised; start-up continues with no packaged names
        // from it.
        Log::Error("[BuiltinBundleRedirect] 清单解析失败: " + FullText(error));
    }
    _initialized = true;
    Log::Info(fmt::format("[BuiltinBundleRedirect] 已加载 {} 个内置 bundle", _builtinBundles->size()));
}

std::optional<InternalId> BuiltinBundleRedirect::TransformInternalId(const ResourceLocation* location) {
    if (!location)
        return std::nullopt;
    const std::string_view id = location->internalId;
    // Only bundle files are redirected; catalogs and other ids keep their address.
    if (!_initialized || id.empty() || !id.ends_with(BundleSuffix))
        return InternalId::Borrow(id);
    const std::string_view fileName = GetFileName(id);
    // Matches by file name alone, whatever the folder: with "ui.bundle" in the set,
    // "cdn/AARes/12/ui.bundle" becomes "ui.bundle" in the packaged folder. This comes before the
    // flat rewrite, so a packaged copy wins.
    if (_builtinBundles->find(fileName) != _builtinBundles->end())
        return InternalId(Join(*_streamingAssetsAAPath, fileName));
    if (_useFlatBundleOptimization) {
        // Finding "/AARes/" + version also tells whether the id holds "/AARes/" at all.
        const std::string_view version = *_version;
        std::size_t at = FindVersionFolder(id, version, 0);
        if (at == std::string_view::npos)
            return InternalId::Borrow(id);
        std::string rewritten;
        rewritten.reserve(id.size() + SharedBundleFolder.size());
        std::size_t copied = 0;
        // Replaces each match. With version "12", "cdn/AARes/12/a.bundle" matches at 3, so "cdn"
        // and "/AARes/bundles" are appended and copied becomes 3 + 7 + 2 = 12. The rest,
        // "/a.bundle", follows after the loop and gives "cdn/AARes/bundles/a.bundle".
        while (at != std::string_view::npos) {
            rewritten.append(id.substr(copied, at - copied)).append(SharedBundleFolder);
            copied = at + ResFolder.size() + version.size();
            // Continues behind the replaced part of the source id, so inserted text is never
            // searched again.
            at = FindVersionFolder(id, version, copied);
        }
        rewritten.append(id.substr(copied));
        return InternalId(std::move(rewritten));
    }
    return InternalId::Borrow(id);
}

void BuiltinBundleRedirect::ResetForTests() {
    _builtinBundles.reset();
    _streamingAssetsAAPath.reset();
    _initialized = false;
    _version.reset();
    _useFlatBundleOptimization = false;
}

std::optional<std::string> BuiltinBundleRedirect::ReadStreamingAssetsText(const std::string& path) {
    try {
        // The request makes progress only while the client is polled, so the loop below has to
        // drive it.
        auto request = platform::net::HttpRequest::Get(FileUrl(path), 0);
        // A synchronous wait on purpose: the set must be complete before the hook is installed.
        while (request->result == platform::net::HttpResult::InProgress)
            platform::net::HttpClient::Instance().Poll(std::chrono::milliseconds(10));
        // Any failure counts as no manifest; Initialize treats none and empty text alike.
        if (request->result != platform::net::HttpResult::Success)
            return std::nullopt;
        return request->Text();
    } catch (const std::exception& error) {
        Log::Warning(std::string("[BuiltinBundleRedirect] 读清单失败: ") + error.what());
        return std::nullopt;
    }
}

std::string_view BuiltinBundleRedirect::GetFileName(std::string_view path) {
    if (path.empty())
        return path;
    const std::size_t slash = path.rfind('/');
    const std::size_t backslash = path.rfind('\\');
    std::size_t last = std::string_view::npos;
    if (slash != std::string_view::npos)
        last = slash;
    // The later of the two separators counts, so "a/b\c.bundle" gives "c.bundle". A path with
    // neither is returned whole, and one ending in a separator gives an empty name.
    if (backslash != std::string_view::npos && (last == std::string_view::npos || backslash > last))
        last = backslash;
    return last == std::string_view::npos ? path : path.substr(last + 1);
}
