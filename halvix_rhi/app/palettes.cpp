/*
 * Turns a colour scale kind into concrete colours. The fixed Wave and Glow stop lists are blended
 * in Oklab, while the 20-entry Custom tables are blended linearly on gamma-encoded sRGB channels.
 * scaleColor is the one sampler; sampleColors and scaleImage only call it at evenly spaced values.
 * The classic tables and the block colours are fixed defaults, built fresh on every call.
 */
#include "palettes.h"

#include <algorithm>
#include <cmath>

#include "math_binding.h"

namespace halvix {

namespace {

// Parses "#rrggbb" text; text that does not parse gives an invalid QColor.
QColor hex(const char* text) { return QColor::fromString(QLatin1String(text)); }

// One colour in Oklab: lightness L and the two opponent axes a and b.
struct Lab {
    double L, a, b;
};

// The sRGB transfer function, decoding a gamma-encoded channel in 0..1 to linear light, which is
// what the Oklab matrices expect.
double linearise(double c) { return c <= 0.04045 ? c / 12.92 : qor_pow((c + 0.055) / 1.055, 2.4); }

// Clamps to 0..1 first, because a colour blended in Oklab can come back slightly outside the RGB
// cube after the inverse matrix, and the encoding only covers 0..1.
double encode(double c) {
    if (c < 0.0) c = 0.0;
    if (c > 1.0) c = 1.0;
    return c <= 0.0031308 ? 12.92 * c : 1.055 * qor_pow(c, 1.0 / 2.4) - 0.055;
}

// Standard conversion from linear sRGB to Oklab: a matrix into three cone-like responses, a cube
// root of each, then a second matrix. std::cbrt also accepts negative sums.
Lab toOklab(const QColor& color) {
    const double r = linearise(color.redF());
    const double g = linearise(color.greenF());
    const double b = linearise(color.blueF());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Inverse of toOklab: cubing undoes the cube root, the inverse matrix gives linear RGB, and encode
// clamps and gamma-encodes each channel.
QColor fromOklab(const Lab& lab) {
    const double l = qor_pow(lab.L + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3.0);
    const double m = qor_pow(lab.L - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3.0);
    const double s = qor_pow(lab.L - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3.0);
    const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    const double b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    return QColor::fromRgbF(float(encode(r)), float(encode(g)), float(encode(b)), 1.0f);
}

}  // namespace

// Auto, Wave and Custom all reach the nine-stop diverging list. Its middle stop (index 4) is the
// dark panel colour, so x = 0.5 is the zero of a symmetric range.
QVector<QColor> scaleStops(ScaleKind kind) {
    if (kind == ScaleKind::Glow)
        return {hex("#0a0e16"), hex("#1b2550"), hex("#3a3384"), hex("#7a55d6"),
                hex("#b07cff"), hex("#34e3c4"), hex("#ffcf5c"), hex("#fff3d6")};
    return {hex("#f1e8ff"), hex("#d7bdff"), hex("#9b6cf0"), hex("#4a3590"), hex("#131a28"),
            hex("#0f4f45"), hex("#1a9a83"), hex("#34e3c4"), hex("#c4f7ee")};
}

// Both branches split 0..1 into equal segments and blend the two ends of the segment that x falls
// in.
QColor scaleColor(ScaleKind kind, double x, const ColorTable& table) {
    x = std::min(1.0, std::max(0.0, x));
    // For Custom, v runs 0..19 across the 20 entries, and i is capped at 18 so that x = 1 gives i
    // = 18, t = 1 and exactly table[19]. For example, x = 0.5 gives v = 9.5, a colour halfway
    // between entries 9 and 10.
    if (kind == ScaleKind::Custom) {
        const double v = 19.0 * x;
        const int i = std::min(18, int(v));
        const double t = v - i;
        const QColor& c0 = table[i];
        const QColor& c1 = table[i + 1];
        auto mix = [t](double a, double b) { return float(a + (b - a) * t); };
        return QColor::fromRgbF(mix(c0.redF(), c1.redF()), mix(c0.greenF(), c1.greenF()),
                                mix(c0.blueF(), c1.blueF()), 1.0f);
    }
    // The same indexing applies to the stops. For Glow's 8 stops, x = 0.5 gives v = 3.5, halfway
    // in Oklab between stops 3 and 4.
    const QVector<QColor> stops = scaleStops(kind);
    const int n = stops.size();
    const double v = (n - 1) * x;
    const int i = std::min(n - 2, int(v));
    const double t = v - i;
    const Lab a = toOklab(stops[i]);
    const Lab b = toOklab(stops[i + 1]);
    return fromOklab({a.L + (b.L - a.L) * t, a.a + (b.a - a.a) * t, a.b + (b.b - a.b) * t});
}

ColorTable sampleColors(ScaleKind kind) {
    const ColorTable classic = classicFieldColors();
    ColorTable out;
    // Entries 0 and 19 are the two ends of the scale, matching the 20 levels the HUD lists.
    for (int i = 0; i < 20; ++i) out[i] = scaleColor(kind, i / 19.0, classic);
    return out;
}

// The count - 1 divisor puts pixel 0 at x = 0 and the last pixel at x = 1, so count must be at
// least 2.
QImage scaleImage(ScaleKind kind, const ColorTable& table, int count) {
    QImage image(count, 1, QImage::Format_RGBA8888);
    for (int i = 0; i < count; ++i)
        image.setPixelColor(i, 0, scaleColor(kind, double(i) / (count - 1), table));
    return image;
}

ColorTable classicFieldColors() {
    static const char* const names[20] = {
        "#6400ff", "#6423dc", "#6446b9", "#646996", "#648c73", "#64af50", "#64d22d",
        "#00ff96", "#23dc96", "#46b996", "#699696", "#8c7396", "#af5096", "#d22d96",
        "#ff0064", "#ff5364", "#ffa664", "#fff964", "#ffff00", "#ffffff"};
    ColorTable out;
    for (int i = 0; i < 20; ++i) out[i] = hex(names[i]);
    return out;
}

ColorTable classicEpsColors() {
    ColorTable out;
    // Green stays at 255 while red rises from 65 to 255 and blue falls from 190 to 0, in steps of
    // 10.
    for (int i = 0; i < 20; ++i) out[i] = QColor(65 + 10 * i, 255, 190 - 10 * i);
    return out;
}

// Any index outside 1..5, including 0, gets the default colour.
QColor defaultTopologyColor(int index) {
    switch (index) {
    case 1: return hex("#9fb0c8");
    case 2: return hex("#6c7d97");
    case 3: return hex("#34e3c4");
    case 4: return hex("#3a4a6b");
    case 5: return hex("#ffcf5c");
    default: return hex("#b07cff");
    }
}

}  // namespace halvix
