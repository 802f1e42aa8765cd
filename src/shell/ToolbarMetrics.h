#pragma once
// Sizes of the main toolbar for a screen density: the pictures are 90 x 48 at 96 dots per
// inch and grow more slowly than the density on dense screens.
namespace shell {

struct ToolbarMetrics {
    float scale = 1.0f;
    int imageWidth = 90;
    int imageHeight = 48;
    int buttonWidth = 96;
    int buttonHeight = 60;
    int bannerWidth = 420;   // width of the banner's place in the toolbar
};

// `dotsPerInch`: the screen's horizontal pixels per inch.
ToolbarMetrics ComputeToolbarMetrics(double dotsPerInch);

}  // namespace shell
