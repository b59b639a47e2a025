#pragma once

class QApplication;

// Qt's own texts (file dialogs, standard buttons, context menus) in
// Japanese, from Debian's qt6-translations-l10n, so that a Japanese program
// does not show "Look in" or "Cancel". False when the files are missing.
bool installQtTranslations(QApplication& app);
