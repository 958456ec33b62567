#include "hotupdate/RuntimeApi.h"

#include <algorithm>
#include <mutex>

namespace platform::hotupdate {

namespace {

struct Registrations {
    std::mutex mutex;
    std::vector<MetadataImage> images;
};

Registrations& State() {
    static Registrations state;
    return state;
}

}  // namespace

LoadImageErrorCode RuntimeApi::LoadMetadataForAOTAssembly(std::span<const std::uint8_t> bytes,
                                                          HomologousImageMode mode) {
    if (mode != HomologousImageMode::SuperSet)
        return LoadImageErrorCode::INVALID_HOMOLOGOUS_MODE;
    auto result = ReadMetadataImage(bytes);
    if (result.code != LoadImageErrorCode::OK)
        return result.code;

    auto& state = State();
    std::lock_guard lock(state.mutex);
    bool loaded = std::any_of(state.images.begin(), state.images.end(),
                              [&](const MetadataImage& image) { return image.mvid == result.image.mvid; });
    if (loaded)
        return LoadImageErrorCode::HOMOLOGOUS_ASSEMBLY_HAS_LOADED;
    state.images.push_back(std::move(result.image));
    return LoadImageErrorCode::OK;
}

std::vector<MetadataImage> RuntimeApi::RegisteredMetadataImages() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.images;
}

void RuntimeApi::ResetForTests() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.images.clear();
}

}  // namespace platform::hotupdate
