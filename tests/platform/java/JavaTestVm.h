#pragma once

#include "java/JavaVm.h"

namespace platform::java {

// Starts the test VM with the channel SDK stand-in on its class path.
inline void StartTestVm() {
    JavaVm::Start({STAND_IN_JAR});
}

}  // namespace platform::java
