#include "content/ContentSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "content/CatalogParser.h"
#include "content/ContentBundle.h"
#include "content/ContentHash.h"
#include "engine/Engine.h"
#include "engine/EngineSettings.h"
#include "engine/Log.h"
#include "engine/Task.h"
#include "net/HttpRequest.h"

namespace platform::content {

namespace fs = std::filesystem;
using engine::Task;

namespace {

using LocatorPointer = std::shared_ptr<const ResourceLocator>;

constexpr const char* CatalogType = "Catalog";
constexpr const char* TextAssetType = "TextAsset";
constexpr std::string_view LogPrefix = "[ContentSystem] ";
// Room for the JSON parser's padding, so a catalog read is parsed where it lies.
constexpr std::size_t CatalogPadding = 64;

struct State {
    ContentSystem::InternalIdTransform transform;
    std::vector<LocatorPointer> locators;
};

State& Current() {
    static State state;
    return state;
}

double RequestTimeout() {
    const auto& shortened = engine::EngineSettings::Current().testNetworkTimeoutSeconds;
    return shortened ? std::min(*shortened, ContentSystem::RequestTimeoutSeconds)
                     : ContentSystem::RequestTimeoutSeconds;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}
bool IsRemote(std::string_view address) {
    return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}
// "file:///abs" reads "/abs", "file:////abs" reads "//abs" (the same file).
std::string LocalPath(std::string_view address) {
    if (StartsWithNoCase(address, "file://"))
        address.remove_prefix(7);
    return std::string(address);
}

struct Transformed {
    std::optional<std::string> id;
    std::string error;
};
Transformed Transform(const ResourceLocation& location) {
    const auto& transform = Current().transform;
    if (!transform)
        return {location.internalId, {}};
    try {
        auto id = transform(&location);
        if (!id)
            return {std::nullopt,
                    fmt::format("the internal-id transform gave no id for \"{}\"", location.primaryKey)};
        return {id->ToString(), {}};
    } catch (const std::exception& error) {
        return {std::nullopt, fmt::format("the internal-id transform failed for \"{}\": {}",
                                          location.primaryKey, error.what())};
    }
}

// Reads a whole file into `out` with `extraCapacity` spare bytes; the error text
// when it cannot.
template <class Buffer>
std::optional<std::string> ReadFile(const std::string& path, Buffer& out, std::size_t extraCapacity = 0) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return std::strerror(error);
    }
    out.reserve(static_cast<std::size_t>(info.st_size) + extraCapacity);
    out.resize(static_cast<std::size_t>(info.st_size));
    std::size_t total = 0;
    while (total < out.size()) {
        const ssize_t read = ::read(fd, reinterpret_cast<char*>(out.data()) + total, out.size() - total);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0) {
            const int error = read < 0 ? errno : 0;
            ::close(fd);
            return read < 0 ? std::strerror(error) : "the file shrank while it was read";
        }
        total += static_cast<std::size_t>(read);
    }
    ::close(fd);
    return std::nullopt;
}

void AddLocator(const LocatorPointer& locator) {
    auto& locators = Current().locators;
    auto same = std::find_if(locators.begin(), locators.end(),
                             [&](const LocatorPointer& loaded) { return loaded->Id() == locator->Id(); });
    if (same != locators.end())
        *same = locator;
    else
        locators.push_back(locator);
}

fs::path CacheFolder() {
    return engine::EngineSettings::Current().persistentDataFolder / ContentSystem::BundleCacheFolder;
}
fs::path CachePath(const std::string& name, const std::string& hash) {
    return CacheFolder() / name / hash;
}

// A bundle as the catalog describes it, owning its texts across the fetch's waits.
struct ExpectedBundle {
    std::string name;
    std::uint64_t size = 0;
    std::string hash;
};

std::optional<std::string> Verify(const ExpectedBundle& bundle, const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != bundle.size)
        return fmt::format("it has {} bytes where the catalog says {}", bytes.size(), bundle.size);
    const std::string hash = ContentHash(bytes);
    if (hash != bundle.hash)
        return fmt::format("its content hash {} does not match the catalog's {}", hash, bundle.hash);
    return std::nullopt;
}

// The cached copy when it is intact; a damaged one is deleted.
std::optional<std::vector<std::uint8_t>> ReadCached(const ExpectedBundle& bundle) {
    const fs::path path = CachePath(bundle.name, bundle.hash);
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path.string(), bytes) && !Verify(bundle, bytes))
        return bytes;
    fs::remove(path, error);
    return std::nullopt;
}

// Written under a temporary name and renamed, so the cache never holds half a
// bundle under its hash; a failure only costs a later download.
void StoreInCache(const ExpectedBundle& bundle, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = CachePath(bundle.name, bundle.hash);
    fs::path temporary = path;
    temporary += ".tmp";
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (!error) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::size_t written = 0;
        while (fd >= 0 && written < bytes.size()) {
            const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            written += static_cast<std::size_t>(count);
        }
        const bool complete = fd >= 0 && written == bytes.size();
        const int writeError = errno;
        if (fd >= 0)
            ::close(fd);
        if (complete)
            fs::rename(temporary, path, error);
        else
            error = std::error_code(writeError, std::generic_category());
    }
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        engine::Log::Warning(
            fmt::format("{}cannot keep bundle {} in the cache: {}", LogPrefix, bundle.name, error.message()));
    }
}

struct Fetched {
    std::vector<std::uint8_t> bytes;
    // Set on failure.
    std::optional<std::string> error;
};

Task<Fetched> FetchBundle(ExpectedBundle bundle, std::string address) {
    if (!IsRemote(address)) {
        Fetched fetched;
        if (auto error = ReadFile(LocalPath(address), fetched.bytes))
            co_return Fetched{{},
                              fmt::format("cannot read bundle {} at {}: {}", bundle.name, address, *error)};
        if (auto error = Verify(bundle, fetched.bytes))
            co_return Fetched{
                {}, fmt::format("bundle {} at {} is not the catalog's: {}", bundle.name, address, *error)};
        co_return fetched;
    }
    if (auto cached = ReadCached(bundle))
        co_return Fetched{std::move(*cached), std::nullopt};
    auto request = net::HttpRequest::Get(address, RequestTimeout());
    co_await *request;
    if (request->result != net::HttpResult::Success)
        co_return Fetched{
            {}, fmt::format("cannot download bundle {} from {}: {}", bundle.name, address, request->error)};
    const auto body = request->Bytes();
    Fetched fetched{std::vector<std::uint8_t>(body.begin(), body.end()), std::nullopt};
    request.reset();
    if (auto error = Verify(bundle, fetched.bytes))
        co_return Fetched{
            {}, fmt::format("bundle {} from {} is not the catalog's: {}", bundle.name, address, *error)};
    StoreInCache(bundle, fetched.bytes);
    co_return fetched;
}

Task<> RunCatalogLoad(std::shared_ptr<detail::OperationState<LocatorPointer>> state, std::string address) {
    ResourceLocation location;
    location.internalId = address;
    location.primaryKey = address;
    location.resourceType = CatalogType;
    const Transformed transformed = Transform(location);
    if (!transformed.id) {
        state->Fail(transformed.error);
        co_return;
    }
    const std::string& id = *transformed.id;
    std::string text;
    if (IsRemote(id)) {
        auto request = net::HttpRequest::Get(id, RequestTimeout());
        co_await *request;
        if (request->result != net::HttpResult::Success) {
            state->Fail(fmt::format("cannot download catalog {}: {}", id, request->error));
            co_return;
        }
        text.reserve(request->Text().size() + CatalogPadding);
        text = request->Text();
    } else if (auto error = ReadFile(LocalPath(id), text, CatalogPadding)) {
        state->Fail(fmt::format("cannot read catalog {}: {}", id, *error));
        co_return;
    }
    auto parsed = CatalogParser::Parse(std::move(text));
    if (!parsed.locator) {
        state->Fail(fmt::format("invalid catalog {}: {}", id, parsed.error));
        co_return;
    }
    AddLocator(parsed.locator);
    state->Succeed(std::move(parsed.locator));
}

Task<> RunTextAssetLoad(std::shared_ptr<detail::OperationState<TextAsset>> state, std::string key) {
    LocatorPointer locator;
    std::optional<ResourceLocator::AssetEntry> entry;
    for (const auto& loaded : Current().locators) {
        entry = loaded->FindAsset(key, TextAssetType);
        if (entry) {
            locator = loaded;
            break;
        }
    }
    if (!entry) {
        state->Fail(fmt::format("no TextAsset has the key \"{}\" in the loaded catalogs", key));
        co_return;
    }
    const Transformed name = Transform(entry->location);
    if (!name.id) {
        state->Fail(name.error);
        co_return;
    }
    std::vector<std::uint8_t> ownBundle;
    for (std::size_t i = 0; i < entry->bundles.size(); ++i) {
        const Transformed address = Transform(entry->location.dependencies[i]);
        if (!address.id) {
            state->Fail(address.error);
            co_return;
        }
        const auto& info = entry->bundles[i];
        // Named, not braced into the call: GCC 12 destroys a braced temporary
        // argument of a coroutine twice.
        ExpectedBundle bundle{std::string(info.name), info.size, std::string(info.hash)};
        Fetched fetched = co_await FetchBundle(std::move(bundle), *address.id);
        if (fetched.error) {
            state->Fail(*fetched.error);
            co_return;
        }
        if (i == 0)
            ownBundle = std::move(fetched.bytes);
    }
    const std::string bundleName(entry->bundles.front().name);
    auto opened = ContentBundle::Open(std::move(ownBundle));
    if (!opened.bundle) {
        state->Fail(fmt::format("cannot open bundle {}: {}", bundleName, opened.error));
        co_return;
    }
    auto read = opened.bundle->Read(*name.id);
    if (!read.bytes) {
        state->Fail(fmt::format("cannot load \"{}\" from bundle {}: {}", key, bundleName, read.error));
        co_return;
    }
    state->Succeed(TextAsset{*name.id, std::move(*read.bytes)});
}

// Deletes what no loaded locator names; stray temporaries go too.
std::optional<std::string> CleanCache() {
    std::set<std::pair<std::string, std::string>, std::less<>> kept;
    for (const auto& locator : Current().locators) {
        for (std::size_t i = 0; i < locator->BundleCount(); ++i) {
            const auto bundle = locator->BundleAt(i);
            kept.emplace(bundle.name, bundle.hash);
        }
    }
    std::error_code error;
    const fs::path folder = CacheFolder();
    if (!fs::exists(folder, error))
        return error ? std::optional(error.message()) : std::nullopt;
    for (fs::directory_iterator names(folder, error), end; !error && names != end; names.increment(error)) {
        const fs::path nameFolder = names->path();
        const std::string name = nameFolder.filename().string();
        if (!names->is_directory(error)) {
            if (!error)
                fs::remove(nameFolder, error);
            continue;
        }
        bool empty = true;
        for (fs::directory_iterator files(nameFolder, error); !error && files != end;
             files.increment(error)) {
            if (kept.contains(std::pair(name, files->path().filename().string()))) {
                empty = false;
                continue;
            }
            fs::remove_all(files->path(), error);
        }
        if (!error && empty)
            fs::remove(nameFolder, error);
    }
    if (error)
        return error.message();
    return std::nullopt;
}

template <class T>
std::shared_ptr<detail::OperationState<T>> NewState(bool autoRelease) {
    auto state = std::make_shared<detail::OperationState<T>>();
    state->autoRelease = autoRelease;
    return state;
}

}  // namespace

OperationHandle<bool> ContentSystem::InitializeAsync() {
    auto state = NewState<bool>(true);
    OperationHandle<bool> handle(state);
    std::error_code error;
    fs::create_directories(CacheFolder(), error);
    if (error)
        state->Fail(
            fmt::format("cannot prepare the bundle cache {}: {}", CacheFolder().string(), error.message()));
    else
        state->Succeed(true);
    return handle;
}

void ContentSystem::SetInternalIdTransform(InternalIdTransform transform) {
    Current().transform = std::move(transform);
}

OperationHandle<std::shared_ptr<const ResourceLocator>> ContentSystem::LoadContentCatalogAsync(
    std::string address, bool autoReleaseHandle) {
    auto state = NewState<LocatorPointer>(autoReleaseHandle);
    OperationHandle<LocatorPointer> handle(state);
    engine::Engine::StartTask(RunCatalogLoad(state, std::move(address)));
    return handle;
}

OperationHandle<TextAsset> ContentSystem::LoadTextAssetAsync(std::string key) {
    auto state = NewState<TextAsset>(false);
    OperationHandle<TextAsset> handle(state);
    engine::Engine::StartTask(RunTextAssetLoad(state, std::move(key)));
    return handle;
}

OperationHandle<bool> ContentSystem::CleanBundleCacheAsync() {
    auto state = NewState<bool>(false);
    OperationHandle<bool> handle(state);
    if (auto error = CleanCache())
        state->Fail(fmt::format("cannot clean the bundle cache {}: {}", CacheFolder().string(), *error));
    else
        state->Succeed(true);
    return handle;
}

std::vector<std::shared_ptr<const ResourceLocator>> ContentSystem::ResourceLocators() {
    return Current().locators;
}

void ContentSystem::ResetForTests() {
    Current().transform = nullptr;
    Current().locators.clear();
}

}  // namespace platform::content
