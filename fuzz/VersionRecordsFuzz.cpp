// The version files and the build configuration come from outside: mapping any
// text onto their records gives a record, none, or a JsonException.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Script.AOT/PackageInfo/GameInfoStruct.h"
#include "Script.AOT/PackageInfo/GameSwitchConfig.h"
#include "Script.AOT/PackageInfo/VersionFileData.h"
#include "engine/JsonUtility.h"

namespace {

template <class Record>
void Map(std::string_view text) {
    try {
        if (auto record = platform::engine::JsonUtility::FromJson<Record>(text))
            platform::engine::JsonUtility::ToJson(*record);
    } catch (const platform::engine::JsonException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Map<Qel::VersionFileData>(text);
    Map<Qel::GameSwitchConfig>(text);
    Map<Qel::GameInfoStruct>(text);
    return 0;
}
