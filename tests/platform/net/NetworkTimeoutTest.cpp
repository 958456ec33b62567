/*
 * Checks NetworkTimeout against a table of limits and optional test settings, each case writing
 * its setting into the shared EngineSettings before the call.
 */
#include "net/NetworkTimeout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/EngineSettings.h"

namespace platform::net {
namespace {

struct TimeoutCase {
    // Becomes the suffix of the generated test name, so it must be unique and made of letters and
    // digits.
    std::string name;
    double limit;
    std::optional<double> testSetting;
    double timeout;
};

void PrintTo(const TimeoutCase& timeout, std::ostream* out) {
    *out << timeout.name;
}

class NetworkTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {
protected:
    // Without the reset, one case's setting would still apply to later tests in the same process.
    void TearDown() override { engine::EngineSettings::ResetForTests(); }
};

// The test setting only ever shortens a limit.
TEST_P(NetworkTimeoutTest, IsTheSmallerOfTheLimitAndTheTestSetting) {
    engine::EngineSettings::Current().testNetworkTimeoutSeconds = GetParam().testSetting;
    EXPECT_EQ(NetworkTimeout(GetParam().limit), GetParam().timeout);
}

// A limit of 0 stands for no limit: with a setting of 2 the result is 2, not the smaller number 0.
INSTANTIATE_TEST_SUITE_P(Cases, NetworkTimeoutTest,
                         ::testing::Values(TimeoutCase{"NoSetting", 10, std::nullopt, 10},
                                           TimeoutCase{"Shorter", 10, 0.3, 0.3},
                                           TimeoutCase{"Longer", 10, 15, 10},
                                           TimeoutCase{"Equal", 30, 30, 30},
                                           TimeoutCase{"NoLimitTakesTheSetting", 0, 2, 2},
                                           TimeoutCase{"NoLimitWithoutSetting", 0, std::nullopt, 0}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace platform::net
