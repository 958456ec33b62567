#include "content/CatalogLoad.h"

#include <fmt/format.h>

#include <utility>

#include "content/CatalogParser.h"
#include "content/ContentAddress.h"
#include "content/ContentFileSystem.h"
#include "content/LoadedContent.h"
#include "net/HttpAddress.h"
#include "net/HttpRequest.h"

namespace platform::content {

namespace {

constexpr const char* CatalogType = "Catalog";
// Room for the JSON parser's padding, so a catalog read is parsed where it lies.
constexpr std::size_t CatalogPadding = 64;

}  // namespace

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
    std::string text;
    if (net::IsHttpAddress(id)) {
        auto request = net::HttpRequest::Get(id, RequestTimeoutSeconds());
        co_await *request;
        if (request->result != net::HttpResult::Success) {
            operation->Fail(fmt::format("cannot download catalog {}: {}", id, request->error));
            co_return;
        }
        text.reserve(request->Text().size() + CatalogPadding);
        text = request->Text();
    } else {
        auto read = ContentFileSystem::ReadText(LocalPath(id), CatalogPadding);
        if (!read) {
            operation->Fail(fmt::format("cannot read catalog {}: {}", id, read.Error()));
            co_return;
        }
        text = std::move(read.Value());
    }
    auto parsed = CatalogParser::Parse(std::move(text));
    if (!parsed.locator) {
        operation->Fail(fmt::format("invalid catalog {}: {}", id, parsed.error));
        co_return;
    }
    LoadedContent::Add(parsed.locator);
    operation->Succeed(std::move(parsed.locator));
}

}  // namespace platform::content
