/*
 * Checks Evaluate twice: against a table of single points, and against the shape of the two back
 * curves over a fine sweep.
 */
#include "tween/Ease.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform::tween {

namespace {

// One row of the table. For example, InBack at 0.5 is 0.25 * (2.70158 * 0.5 - 1.70158) =
// -0.0876975, and OutBack at 0.5 is one minus that, 1.0876975.
struct CurvePoint {
    Ease ease;
    double t;
    double expected;
};

// Values worked out by hand from the curve formulas with s = 1.70158.
const CurvePoint Points[] = {
    {Ease::Linear, 0, 0},
    {Ease::Linear, 0.3, 0.3},
    {Ease::Linear, 1, 1},
    {Ease::InBack, 0, 0},
    {Ease::InBack, 0.5, -0.0876975},
    {Ease::InBack, 1, 1},
    {Ease::OutBack, 0, 0},
    {Ease::OutBack, 0.5, 1.0876975},
    {Ease::OutBack, 1, 1},
    {Ease::OutBack, 0.25, 0.8174096875},
    {Ease::InBack, 0.75, 0.1825903125},
    // Outside [0, 1] the curves hold their ends.
    {Ease::OutBack, -0.5, 0},
    {Ease::OutBack, 1.5, 1},
    {Ease::InBack, 2, 1},
};

TEST(EaseTest, CurveValues) {
    for (auto& point : Points)
        EXPECT_NEAR(Evaluate(point.ease, point.t), point.expected, 1e-9)
            << "ease " << static_cast<int>(point.ease) << " at t=" << point.t;
}

TEST(EaseTest, OutBackOvershootsToAboutOnePointOneAndInBackDipsAsMuch) {
    double peak = 0;
    double dip = 0;
    // Samples both ends and steps of 0.001 between them. The extremes found are those of the
    // samples, hence the wider tolerance on peak and dip below.
    for (int i = 0; i <= 1000; ++i) {
        double t = i / 1000.0;
        peak = std::max(peak, Evaluate(Ease::OutBack, t));
        dip = std::min(dip, Evaluate(Ease::InBack, t));
        // The two back curves mirror each other.
        EXPECT_NEAR(Evaluate(Ease::OutBack, t), 1 - Evaluate(Ease::InBack, 1 - t), 1e-12);
    }
    EXPECT_NEAR(peak, 1.1, 1e-3);
    EXPECT_NEAR(dip, -0.1, 1e-3);
}

}  // namespace

}  // namespace platform::tween
