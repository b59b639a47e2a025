/*
 * Computes WCAG 2 contrast from relative luminance; readableOn checks the wanted colour with
 * ratio, then moves its HSL lightness toward black or white in steps, testing each shade with
 * ratio until the minimum is met.
 */
#include "base/TextContrast.h"

#include <QtMath>

#include <algorithm>

namespace TextContrast {

namespace {

double luminance(const QColor& c)
{
    // Turns a 0–1 sRGB channel into linear light: 0.5 gives ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : qPow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

double ratio(const QColor& text, const QColor& ground)
{
    const double a = luminance(text);
    const double b = luminance(ground);
    // The 0.05 keeps black finite: black on white gives 1.05 / 0.05 = 21, equal colours give 1,
    // and the argument order does not matter.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableOn(const QColor& wanted, const QColor& ground, double minimum)
{
    if (ratio(wanted, ground) >= minimum)
        return wanted;
    // Black reaches more contrast than white on a ground lighter than this.
    const bool darken = ratio(Qt::black, ground) >= ratio(Qt::white, ground);
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    wanted.toHsl().getHslF(&hue, &saturation, &lightness);
    // Fifty steps of 0.02 span the whole 0–1 lightness range from any start; once clamped at 0 or
    // 1, later steps repeat that shade.
    for (int step = 0; step < 50; ++step) {
        lightness = std::clamp(lightness + (darken ? -0.02f : 0.02f), 0.0f, 1.0f);
        const QColor shade = QColor::fromHslF(hue, saturation, lightness).toRgb();
        if (ratio(shade, ground) >= minimum)
            return shade;
    }
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace TextContrast
