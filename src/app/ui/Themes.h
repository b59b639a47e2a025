#pragma once

#include <QPalette>
#include <QString>

class QApplication;

// The five looks under their numbers (StyleNum, the configuration's Theme):
// 0 the desktop's own look, 1 a light and 2 a dark modern look, 3 a second
// light look with its own accent, 4 a classic look. They are Qt's own
// styles (Fusion, Windows) with palettes and a small style sheet of ours,
// so that every window, dialog, message box and the archive grid follow.
namespace Themes {

// "Windows", "Windows11 Modern Light", ...; empty outside 0-4.
QString styleName(int number);

// Applies the look to the whole application; a number outside 0-4 changes
// nothing. Theme 0 brings back the look the application started with.
void apply(QApplication& app, int number);

// The palette of a shipped look (1-4), for tests and the splash.
QPalette palette(int number);

} // namespace Themes
