/*
 * Turns a screen density into toolbar sizes, damping the scale in two steps. The second step tests
 * the already reduced value.
 */
#include "shell/ToolbarMetrics.h"

namespace shell {

ToolbarMetrics ComputeToolbarMetrics(double dotsPerInch)
{
    float s = static_cast<float>(dotsPerInch) / 96.0f;
    if (s < 0.2f || s > 3.0f)
        s = 1.0f;
    if (s > 1.2f)
        s = s * 0.85f;
    // At 192 dpi, 2.0 becomes 1.7, then 1.53, so pictures are 137 x 73.
    if (s > 1.5f)
        s = s * 0.9f;

    ToolbarMetrics m;
    m.scale = s;
    if (s != 1.0f) {
        m.imageWidth = static_cast<int>(90 * s);
        m.imageHeight = static_cast<int>(48 * s);
    }
    m.buttonWidth = m.imageWidth + static_cast<int>(6 * s);
    m.buttonHeight = m.imageHeight + static_cast<int>(12 * s);
    m.bannerWidth = static_cast<int>(420 * s);
    return m;
}

}  // namespace shell
