// Run-time switching of the interface texts between Russian and English. Windows are
// written in one language; the translation rewrites their texts when they are shown and
// when the user changes the language. The choice is shared by all programs of the suite.
#pragma once

#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace qori18n {

// Interface language setting, stored as "system", "ru" or "en".
enum Lang : int {
  LangSystem = 0,   // Russian when the system language is Russian, else English
  LangRussian = 1,
  LangEnglish = 2,
};

// Once per process, after the application object exists: loads the dictionary, decides the
// language, installs Qt's own translation and the window-show filter.
void install();
bool russian();
// The program whose dictionary lines are read (see Dictionary::load); by default the
// executable's base name. Reloads the dictionary when it was loaded already.
void setProgram(const QString& program);
// The Russian literal when the interface is Russian, else the English one (UTF-8).
QString tr(const char* ru, const char* en);
// A text in the current interface language; unchanged when nothing matches or before install.
QString translate(const QString& text);
// Translates a widget and everything below it.
void translateWidget(QWidget* w);
// An action with its own two texts instead of dictionary entries.
void setOwnText(QAction* action, const char* ru, const char* en);
Lang setting();
// Stores the setting in "Common.ini" and switches every widget at once when the language changes.
void setSetting(Lang lang);
// Adds the bilingual "Language / Язык" sub-menu; returns it.
QMenu* addLanguageMenu(QMenu* menu);

// The suite's settings folder ("QOR_Suite_Qt" under APPDATA, else the generic config folder).
QString settingsFolder();

}  // namespace qori18n
