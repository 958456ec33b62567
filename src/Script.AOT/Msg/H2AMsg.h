#pragma once

#include <string_view>

namespace AOT {

// Keys of the messages from the hot-update code to the start-up layer on AOTEventCenter.
class H2AMsg {
public:
    H2AMsg() = delete;

    // The hot-update code has started; the start-up layer's handler does nothing.
    static constexpr std::string_view GameInitSucc = "GameInitSucc";
    static constexpr std::string_view InjectWxShowKeyboardCallback = "InjectWxShowKeyboardCallback";
    static constexpr std::string_view InjectWxHideKeyboardCallback = "InjectWxHideKeyboardCallback";
};

}  // namespace AOT
