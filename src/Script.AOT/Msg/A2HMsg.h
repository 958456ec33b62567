#pragma once

namespace AOT {

// Keys of the messages from the start-up layer to the hot-update code; there are none yet.
class A2HMsg {
public:
    A2HMsg() = delete;
};

}  // namespace AOT
