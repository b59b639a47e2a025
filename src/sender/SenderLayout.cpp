/*
 * Applies the responsive rules: each threshold is scaled from 96 dpi to the screen, and a header
 * or row width is compared with it to choose which buttons show.
 */
#include "sender/SenderLayout.h"

namespace SenderLayout {

int scaled(int pixelsAt96, int dpi)
{
    // Multiplying before dividing truncates only once: 560 at 120 dpi gives 560*120/96 = 700.
    return pixelsAt96 * dpi / 96;
}

int hiddenListButtons(int rowWidth, int dpi)
{
    // Each threshold the width falls below hides one more button; at 96 dpi a 420-pixel row is
    // below 560, 530 and 460, so three are hidden.
    static const int thresholds[] = {560, 530, 460, 400, 350, 300};
    int hidden = 0;
    for (const int t : thresholds)
        if (rowWidth < scaled(t, dpi))
            ++hidden;
    return hidden;
}

BodyButtons bodyButtons(int headerWidth, int dpi, BodyButtons current)
{
    if (headerWidth >= scaled(260, dpi))
        return {true, true, true};
    if (headerWidth >= scaled(220, dpi))
        return {false, true, true};
    if (headerWidth >= scaled(180, dpi))
        return {false, false, true};
    // The checks run from the widest down; below 140 all three are hidden, and only widths from
    // 140 up to 180 fall through to keep the current state.
    if (headerWidth < scaled(140, dpi))
        return {false, false, false};
    return current;
}

AttachmentButtons attachmentButtons(int headerWidth, int dpi)
{
    // "添付読込" needs 190 (at 96 dpi) and "Del" needs 140, so "Del" is the last to go.
    return {headerWidth >= scaled(190, dpi), headerWidth >= scaled(140, dpi)};
}

} // namespace SenderLayout
