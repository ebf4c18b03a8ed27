#pragma once

class QCoreApplication;
class QTranslator;

namespace tarvenix::ui {

// Qt's own texts (a scroll bar's menu, the buttons of its dialogs) in Spanish like the rest of
// the program, from Qt's translations where they are installed (Debian's
// qt6-translations-l10n). Returns the translator it installed in `application`, or nullptr when
// there is none to load.
QTranslator* installQtTranslations(QCoreApplication& application);

}  // namespace tarvenix::ui
