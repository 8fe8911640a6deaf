#pragma once
// Screen profile bands chosen from the aspect ratio of the physical screen.
#include <string>
#include <vector>

struct ResourceSet {
    float width, height;  // pixels the set was drawn for
    const char* directory;
};

inline constexpr ResourceSet kWideResources{1136, 640, "i77"};
inline constexpr ResourceSet kTabletResources{1024, 768, "i33"};
inline constexpr ResourceSet kClassicResources{960, 640, "i5"};
inline constexpr float kDesignWidth = 480, kDesignHeight = 320;

struct ScreenProfile {
    char band = 0;                         // 'A', 'B', 'C'; 0 when the ratio matches no band
    std::vector<std::string> searchPaths;  // always ends with "fonts"
    float contentScaleFactor = 1;
    float screenScale = 0;
    std::string deviceProfile;
    // The band used when the ratio matches none: the nearest one.
    char fallbackBand = 0;
};

// Aspect ratio as the launch computes it: a single-precision quotient.
float aspectRatio(float widthPx, float heightPx);
// The band of the ratio; for ratios outside every band, `fallbackBand` names the nearest band
// and the other fields are those of that band.
ScreenProfile chooseScreenProfile(float widthPx, float heightPx);
