#pragma once

// The bulk sender's responsive rules: which buttons a narrowing row or
// header still shows. Widths are in pixels on the screen; the thresholds
// are given at 96 dots per inch and scaled by the screen's dots per inch
// divided by 96, truncated.
namespace SenderLayout {

int scaled(int pixelsAt96, int dpi);

// The recipient list's six buttons "Del", "Up", "Down", "読込", "保存",
// "クリア": how many of them, counted from "Del", the row hides.
int hiddenListButtons(int rowWidth, int dpi);

// The body editor's "読込", "保存" and "クリア". From 140 to below 180 (at 96
// dpi) they keep the visibility they have.
struct BodyButtons
{
    bool load = true;
    bool save = true;
    bool clear = true;
};
BodyButtons bodyButtons(int headerWidth, int dpi, BodyButtons current);

// The attachment panel's "添付読込" and "Del".
struct AttachmentButtons
{
    bool load = true;
    bool del = true;
};
AttachmentButtons attachmentButtons(int headerWidth, int dpi);

} // namespace SenderLayout
