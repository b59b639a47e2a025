/*
 * Holds the named colours offered in a colour box, built once, together with the conversion
 * between a QColor and the integer stored in the settings. Red takes the lowest byte, green the
 * next and blue the third, and both functions use that same order.
 */
#include "app/ui/ColorBoxEntries.h"

// The names in Japanese like the rest of the window; the setting stores
// the colour's value, never its name.
const QList<ColorBoxEntry>& colorBoxEntries()
{
    // The list is built on the first call and the same list is returned on every later one.
    static const QList<ColorBoxEntry> entries{
        {QStringLiteral("黒"), QColor(0, 0, 0)},
        {QStringLiteral("えび茶"), QColor(128, 0, 0)},
        {QStringLiteral("緑"), QColor(0, 128, 0)},
        {QStringLiteral("オリーブ"), QColor(128, 128, 0)},
        {QStringLiteral("紺"), QColor(0, 0, 128)},
        {QStringLiteral("紫"), QColor(128, 0, 128)},
        {QStringLiteral("青緑"), QColor(0, 128, 128)},
        {QStringLiteral("灰色"), QColor(128, 128, 128)},
        {QStringLiteral("銀色"), QColor(192, 192, 192)},
        {QStringLiteral("赤"), QColor(255, 0, 0)},
        {QStringLiteral("ライム"), QColor(0, 255, 0)},
        {QStringLiteral("黄"), QColor(255, 255, 0)},
        {QStringLiteral("青"), QColor(0, 0, 255)},
        {QStringLiteral("赤紫"), QColor(255, 0, 255)},
        {QStringLiteral("水色"), QColor(0, 255, 255)},
        {QStringLiteral("白"), QColor(255, 255, 255)},
        {QStringLiteral("マネーグリーン"), QColor(192, 220, 192)},
        {QStringLiteral("スカイブルー"), QColor(166, 202, 240)},
        {QStringLiteral("クリーム"), QColor(255, 251, 240)},
        {QStringLiteral("中間の灰色"), QColor(160, 160, 164)},
    };
    return entries;
}

int colorToStoredValue(const QColor& color)
{
    // Example: (166, 202, 240) gives 166 + 202·256 + 240·65536 = 15780518.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QColor colorFromStoredValue(int value)
{
    // Each channel is masked to 8 bits, so bits above the third byte are ignored; 15780518 gives
    // back (166, 202, 240), fully opaque.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
