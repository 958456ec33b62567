#include "content/CatalogLoad.h"

#include <fmt/format.h>

#include <utility>

#include "content/CatalogParser.h"
#include "content/ContentAddress.h"
#include "content/ContentFileSystem.h"
#include "content/ContentSystem.h"
#include "content/LoadedContent.h"
#include "engine/WorkerPool.h"
#include "net/HttpAddress.h"
#include "net/HttpRequest.h"

namespace platform::content {

namespace {

constexpr const char* CatalogType = "Catalog";

// What the worker hands back: the catalog's bytes as read and the parse.
struct ReadCatalog {
    std::shared_ptr<const std::string> bytes;
    CatalogParser::Result parsed;
    // Set when the local file could not be read.
    std::optional<std::string> readError;
};

// On a worker: the parser reads the text in place when it has room for the
// padding, so that room is made here rather than on the main thread.
ReadCatalog Parse(std::string text) {
    if (text.capacity() - text.size() < CatalogParser::Padding)
        text.reserve(text.size() + CatalogParser::Padding);
    auto bytes = std::make_shared<const std::string>(std::move(text));
    auto parsed = CatalogParser::Parse(*bytes);
    return {std::move(bytes), std::move(parsed), std::nullopt};
}

ReadCatalog ReadAndParse(const std::string& path) {
    auto read = ContentFileSystem::ReadText(path, CatalogParser::Padding);
    if (!read)
        return {nullptr, {}, read.Error()};
    return Parse(std::move(read.Value()));
}

}  // namespace

const std::uint64_t ContentSystem::MaxCatalogBytes = CONTENT_MAX_CATALOG_BYTES;

engine::Task<> RunCatalogLoad(std::shared_ptr<CatalogOperation> operation, std::string address) {
    ResourceLocation location;
    location.internalId = address;
    location.primaryKey = address;
    location.resourceType = CatalogType;
    const auto transformed = LoadedContent::Transform(location);
    if (!transformed.id) {
        operation->Fail(transformed.error);
        co_return;
    }
    const std::string& id = *transformed.id;
    ReadCatalog read;
    if (net::IsHttpAddress(id)) {
        auto request = net::HttpRequest::Get(id, RequestTimeoutSeconds(), ContentSystem::MaxCatalogBytes);
        co_await *request;
        if (request->result != net::HttpResult::Success) {
            operation->Fail(fmt::format("cannot download catalog {}: {}", id, request->error));
            co_return;
        }
        // Jobs are named, not built inside the co_await: GCC 12 destroys a
        // lambda temporary of a co_await expression twice.
        auto parse = [text = request->TakeText()]() mutable { return Parse(std::move(text)); };
        request.reset();
        read = co_await engine::RunOnWorker(std::move(parse));
    } else {
        auto readAndParse = [path = LocalPath(id)] { return ReadAndParse(path); };
        read = co_await engine::RunOnWorker(std::move(readAndParse));
        if (read.readError) {
            operation->Fail(fmt::format("cannot read catalog {}: {}", id, *read.readError));
            co_return;
        }
    }
    if (!read.parsed.locator) {
        operation->Fail(fmt::format("invalid catalog {}: {}", id, read.parsed.error));
        co_return;
    }
    LoadedContent::Add(read.parsed.locator);
    operation->loadedBytes = std::move(read.bytes);
    operation->Succeed(std::move(read.parsed.locator));
}

}  // namespace platform::content
