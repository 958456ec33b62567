#include "tween/Ease.h"

#include <algorithm>

namespace platform::tween {

double Evaluate(Ease ease, double t) {
    t = std::clamp(t, 0.0, 1.0);
    constexpr double s = BackOvershoot;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InBack:
            return t * t * ((s + 1) * t - s);
        case Ease::OutBack: {
            double u = t - 1;
            return 1 + u * u * ((s + 1) * u + s);
        }
    }
    return t;
}

}  // namespace platform::tween
