#pragma once

#include <QColor>

// WCAG 2's contrast between a text colour and its ground. The program's own
// colours (hints, notes) are checked with it against the look in effect, so
// that a blue hint never stays blue on the dark look's grey.
namespace TextContrast {

// 1 (the same luminance) to 21 (black on white); 4.5 is the minimum for text.
double ratio(const QColor& text, const QColor& ground);

// The wanted colour, keeping its hue, made darker on a light ground or
// lighter on a dark one until it reaches the minimum ratio; black or white
// when no shade of it does.
QColor readableOn(const QColor& wanted, const QColor& ground, double minimum = 4.5);

} // namespace TextContrast
