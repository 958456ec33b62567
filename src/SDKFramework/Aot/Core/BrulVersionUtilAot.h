#pragma once

// The version of the SDK framework layer, for the hot-update code.
class BrulVersionUtilAot {
public:
    static int getVersion() { return 1; }
};
