#include "hotupdate/LoadImageErrorCode.h"

namespace platform::hotupdate {

std::string ToString(LoadImageErrorCode code) {
    switch (code) {
        case LoadImageErrorCode::OK:
            return "OK";
        case LoadImageErrorCode::BAD_IMAGE:
            return "BAD_IMAGE";
        case LoadImageErrorCode::UNKNOWN_IMAGE_FORMAT:
            return "UNKNOWN_IMAGE_FORMAT";
        case LoadImageErrorCode::UNSUPPORT_FORMAT_VERSION:
            return "UNSUPPORT_FORMAT_VERSION";
        case LoadImageErrorCode::UNMATCH_FORMAT_VARIANT:
            return "UNMATCH_FORMAT_VARIANT";
        case LoadImageErrorCode::INVALID_HOMOLOGOUS_MODE:
            return "INVALID_HOMOLOGOUS_MODE";
        case LoadImageErrorCode::HOMOLOGOUS_ASSEMBLY_HAS_LOADED:
            return "HOMOLOGOUS_ASSEMBLY_HAS_LOADED";
    }
    return "UNKNOWN(" + std::to_string(static_cast<int>(code)) + ")";
}

}  // namespace platform::hotupdate
