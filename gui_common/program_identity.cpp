// Program name and the two embedded font families.
#include "theme.h"

#include <QFontDatabase>

namespace theme {
namespace {

QString g_program;
QString g_uiFamily = QStringLiteral("Inter");
QString g_monoFamily = QStringLiteral("JetBrains Mono");

}  // namespace

// Runs once only: the flag is set before loading, so fonts that fail are not retried. Each font
// that loads replaces the default family with the first family it registers. Files whose names
// start with Inter set the interface family, and the rest set the monospace family; a failure
// keeps the default name.
void loadFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  static const char* const kFiles[] = {"Inter-Regular.ttf",     "Inter-SemiBold.ttf",
                                       "Inter-Bold.ttf",        "Inter-ExtraBold.ttf",
                                       "JetBrainsMono-Regular.ttf", "JetBrainsMono-Bold.ttf"};
  for (const char* file : kFiles) {
    const QString name = QString::fromLatin1(file);
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/qorfonts/") + name);
    if (id < 0) continue;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) continue;
    (name.startsWith(QStringLiteral("Inter")) ? g_uiFamily : g_monoFamily) = families.first();
  }
}

void setProgram(const QString& name) { g_program = name; }
QString program() { return g_program; }

// Loads the fonts on first use.
QString uiFontFamily() {
  loadFonts();
  return g_uiFamily;
}

QString monoFontFamily() {
  loadFonts();
  return g_monoFamily;
}

}  // namespace theme
