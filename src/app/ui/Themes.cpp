/*
 * Builds five numbered looks and applies them to a whole QApplication. coloursOf gives seventeen
 * colours for a look. palette() copies them into the Active, Inactive and Disabled groups, and
 * styleSheetOf adds a few button, tool tip and indicator rules. apply() then picks a Qt style and
 * sets the palette and the sheet together. The first apply call with a number from 0 to 4 records
 * the application's own style name and palette in a function-local static, and theme 0 restores
 * exactly that record, so whatever look the application had at that first call is the one theme 0
 * brings back.
 */
#include "app/ui/Themes.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace Themes {

namespace {

// The fields are filled by position from coloursOf's brace lists, so reordering them would shift
// the colours of every look.
struct Colours
{
    QColor window, windowText, base, alternateBase, text, button, buttonText, highlight, highlightedText, link,
        disabledText, toolTipBase, toolTipText, placeholder, mid, dark, light;
};

// Only 1, 2 and 3 have their own case; every other number, 0 and out-of-range values included,
// gets the classic colours. So palette(0) returns the classic palette, though apply never asks for
// it.
Colours coloursOf(int number)
{
    switch (number) {
    case 1: // a light modern look, blue accent
        return {QColor(0xF3, 0xF3, 0xF3), QColor(0x1B, 0x1B, 0x1B), QColor(0xFF, 0xFF, 0xFF), QColor(0xF7, 0xF9, 0xFC),
                QColor(0x1B, 0x1B, 0x1B), QColor(0xFB, 0xFB, 0xFB), QColor(0x1B, 0x1B, 0x1B), QColor(0x00, 0x5F, 0xB8),
                QColor(0xFF, 0xFF, 0xFF), QColor(0x00, 0x5F, 0xB8), QColor(0x8A, 0x8A, 0x8A), QColor(0xF9, 0xF9, 0xF9),
                QColor(0x1B, 0x1B, 0x1B), QColor(0x76, 0x76, 0x76), QColor(0xC8, 0xC8, 0xC8), QColor(0x9A, 0x9A, 0x9A),
                QColor(0xFF, 0xFF, 0xFF)};
    case 2: // a dark modern look: light text on dark grounds only
        return {QColor(0x20, 0x20, 0x20), QColor(0xF0, 0xF0, 0xF0), QColor(0x2B, 0x2B, 0x2B), QColor(0x32, 0x32, 0x32),
                QColor(0xF0, 0xF0, 0xF0), QColor(0x37, 0x37, 0x37), QColor(0xF0, 0xF0, 0xF0), QColor(0x4C, 0xC2, 0xFF),
                QColor(0x00, 0x00, 0x00), QColor(0x99, 0xD8, 0xFF), QColor(0x9D, 0x9D, 0x9D), QColor(0x2B, 0x2B, 0x2B),
                QColor(0xF0, 0xF0, 0xF0), QColor(0xA8, 0xA8, 0xA8), QColor(0x50, 0x50, 0x50), QColor(0x14, 0x14, 0x14),
                QColor(0x5A, 0x5A, 0x5A)};
    case 3: // a second light look: cool ground, teal accent
        return {QColor(0xEE, 0xF3, 0xF7), QColor(0x17, 0x2B, 0x3A), QColor(0xFF, 0xFF, 0xFF), QColor(0xF2, 0xF8, 0xF8),
                QColor(0x17, 0x2B, 0x3A), QColor(0xF7, 0xFA, 0xFC), QColor(0x17, 0x2B, 0x3A), QColor(0x0F, 0x7B, 0x6C),
                QColor(0xFF, 0xFF, 0xFF), QColor(0x0B, 0x66, 0x8F), QColor(0x6A, 0x77, 0x82), QColor(0xF7, 0xFA, 0xFC),
                QColor(0x17, 0x2B, 0x3A), QColor(0x6B, 0x7B, 0x88), QColor(0xB9, 0xC8, 0xD3), QColor(0x8C, 0x9C, 0xA8),
                QColor(0xFF, 0xFF, 0xFF)};
    // Also reached for 0, negative numbers and numbers above 4.
    default: // 4: the classic look
        return {QColor(0xF0, 0xF0, 0xF0), QColor(0x00, 0x00, 0x00), QColor(0xFF, 0xFF, 0xFF), QColor(0xF5, 0xF5, 0xF5),
                QColor(0x00, 0x00, 0x00), QColor(0xE1, 0xE1, 0xE1), QColor(0x00, 0x00, 0x00), QColor(0x00, 0x66, 0xCC),
                QColor(0xFF, 0xFF, 0xFF), QColor(0x00, 0x66, 0xCC), QColor(0x6D, 0x6D, 0x6D), QColor(0xFF, 0xFF, 0xE1),
                QColor(0x00, 0x00, 0x00), QColor(0x6D, 0x6D, 0x6D), QColor(0xA0, 0xA0, 0xA0), QColor(0x69, 0x69, 0x69),
                QColor(0xFF, 0xFF, 0xFF)};
    }
}

// Only what palettes cannot say: the dark look's tool tips and the modern
// looks' rounder buttons and tabs. Colours come from the palette, so text
// keeps its contrast whatever a widget sets.
QString styleSheetOf(int number)
{
    // Fusion draws the radio and check marks of a dark ground in shades of
    // that ground (the or/and choice of DB検索 could not be told apart):
    // the dark look draws them with its text colour.
    const QString darkIndicators = QStringLiteral(
        "QRadioButton::indicator, QCheckBox::indicator { width: 11px; height: 11px;"
        " border: 1px solid #A8A8A8; background: #2B2B2B; }"
        "QRadioButton::indicator { border-radius: 6px; }"
        "QRadioButton::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5,"
        " fy:0.5, stop:0 #F0F0F0, stop:0.5 #F0F0F0, stop:0.6 #2B2B2B, stop:1 #2B2B2B); }"
        "QCheckBox::indicator:checked { background: #4CC2FF; border-color: #F0F0F0; }");
    // Looks 1 to 3 share the button and tool tip rules, and only look 2 gets the indicator rules
    // in front of them. Look 4 and any other number get an empty sheet, which clears an earlier
    // look's rules when apply sets it.
    switch (number) {
    case 1:
    case 2:
    case 3:
        return (number == 2 ? darkIndicators : QString())
            + QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 4px; padding: 3px 10px;"
                             " background: palette(button); }"
                             "QPushButton:hover { border-color: palette(highlight); }"
                             "QPushButton:disabled { color: palette(placeholder-text); }"
                             "QToolTip { color: palette(tool-tip-text); background: palette(tool-tip-base);"
                             " border: 1px solid palette(mid); }");
    default:
        return QString();
    }
}

// The look the application had before any of ours.
struct Original
{
    // Name of the style in use at the first apply, for QStyleFactory to build again.
    QString styleName;
    QPalette palette;
    // Set once so that later calls never overwrite the record with one of our own looks.
    bool taken = false;
};

// A function-local static, built on first use and shared by every apply call for the rest of the
// process.
Original& original()
{
    static Original o;
    return o;
}

} // namespace

// QStringList::value returns an empty string for an index outside the list, so styleName(5) and
// styleName(-1) are empty while styleName(2) is "Windows11 Modern Dark".
QString styleName(int number)
{
    static const QStringList names{QStringLiteral("Windows"), QStringLiteral("Windows11 Modern Light"),
                                   QStringLiteral("Windows11 Modern Dark"), QStringLiteral("Windows11 Polar Light"),
                                   QStringLiteral("Windows10")};
    return names.value(number);
}

// Starts from a default QPalette, so roles not set below keep Qt's defaults. The Disabled group
// differs only in using disabledText for the three text roles, the window colour for Base, and mid
// for Highlight.
QPalette palette(int number)
{
    const Colours c = coloursOf(number);
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, c.window);
        p.setColor(group, QPalette::WindowText, disabled ? c.disabledText : c.windowText);
        p.setColor(group, QPalette::Base, disabled ? c.window : c.base);
        p.setColor(group, QPalette::AlternateBase, c.alternateBase);
        p.setColor(group, QPalette::Text, disabled ? c.disabledText : c.text);
        p.setColor(group, QPalette::Button, c.button);
        p.setColor(group, QPalette::ButtonText, disabled ? c.disabledText : c.buttonText);
        // White on the dark look keeps bright text visible on its dark grounds; red elsewhere.
        p.setColor(group, QPalette::BrightText, number == 2 ? QColor(Qt::white) : QColor(Qt::red));
        p.setColor(group, QPalette::Highlight, disabled ? c.mid : c.highlight);
        p.setColor(group, QPalette::HighlightedText, c.highlightedText);
        p.setColor(group, QPalette::Link, c.link);
        // A factor under 100 makes QColor::darker lighten, so the dark look's visited links are
        // lighter than its links, while the others divide the value by 1.3.
        p.setColor(group, QPalette::LinkVisited, c.link.darker(number == 2 ? 80 : 130));
        p.setColor(group, QPalette::ToolTipBase, c.toolTipBase);
        p.setColor(group, QPalette::ToolTipText, c.toolTipText);
        p.setColor(group, QPalette::PlaceholderText, c.placeholder);
        p.setColor(group, QPalette::Mid, c.mid);
        p.setColor(group, QPalette::Dark, c.dark);
        p.setColor(group, QPalette::Light, c.light);
        p.setColor(group, QPalette::Midlight, c.light);
        // Plain black on the dark look, since its dark colour is already near black; elsewhere a
        // further shade of the dark colour.
        p.setColor(group, QPalette::Shadow, number == 2 ? QColor(0, 0, 0) : c.dark.darker(150));
    }
    return p;
}

void apply(QApplication& app, int number)
{
    // The range check runs before the capture, so a bad number neither changes the look nor
    // records it.
    if (number < 0 || number > 4)
        return;
    Original& o = original();
    if (!o.taken) {
        o.styleName = app.style()->name();
        o.palette = app.palette();
        o.taken = true;
    }
    if (number == 0) {
        // If the recorded style cannot be rebuilt, the current style stays, but the palette and
        // sheet are still reset.
        if (QStyle* style = QStyleFactory::create(o.styleName))
            app.setStyle(style);
        app.setPalette(o.palette);
        app.setStyleSheet(QString());
        return;
    }
    // Look 4 uses Qt's Windows style and looks 1 to 3 Fusion. The sheet is set after the palette
    // because its rules read colours through palette().
    if (QStyle* style = QStyleFactory::create(number == 4 ? QStringLiteral("Windows") : QStringLiteral("Fusion")))
        app.setStyle(style);
    app.setPalette(palette(number));
    app.setStyleSheet(styleSheetOf(number));
}

} // namespace Themes
