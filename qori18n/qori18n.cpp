/*
 * Keeps one translation state for the whole process (the dictionary, the chosen language and Qt's
 * own translator) and rewrites widget and action texts through it. install loads the dictionary
 * and decides the language from the stored setting. It then installs Qt's translator and an
 * application-wide filter that translates each window, MDI sub-window or dock widget when it is
 * shown. translateWidget walks a widget and all its descendants, and each widget's actions recurse
 * into their menus. setSetting stores the choice and, when the effective language changes,
 * retranslates every existing widget through the reverse direction of the dictionary.
 */
#include "qori18n.h"

#include "dictionary.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableWidget>
#include <QTranslator>
#include <QTreeWidget>

namespace qori18n {
namespace {

// Set by install. Until then translateOne and translateWidget leave every text as it is.
bool g_installed = false;
// The direction of every lookup: true turns English texts into Russian, false turns Russian into
// English.
bool g_russian = false;
// Owned here and replaced or removed by applyQtTranslator each time a language is applied; null
// while none is installed.
QTranslator* g_qtTranslator = nullptr;
// A copy of the delivered dictionary with kBuiltIn added after it; its loaded flag makes
// loadDictionary run once until setProgram resets it.
Dictionary g_dict;
// Without setProgram, loadDictionary fills this with the executable's base name.
QString g_program;
bool g_programSet = false;

struct BuiltIn {
  const char* en;
  const char* ru;
};

// Standard buttons of Qt's message boxes and button boxes, then the system menu of an
// MDI sub-window.
const BuiltIn kBuiltIn[] = {
    {"OK", "ОК"},
    {"Cancel", "Отмена"},
    {"&Yes", "&Да"},
    {"&No", "&Нет"},
    {"Yes", "Да"},
    {"No", "Нет"},
    {"Yes to &All", "Да для &всех"},
    {"N&o to All", "Н&ет для всех"},
    {"&OK", "&ОК"},
    {"&Cancel", "&Отмена"},
    {"Apply", "Применить"},
    {"&Apply", "&Применить"},
    {"Close", "Закрыть"},
    {"&Close", "&Закрыть"},
    {"Save", "Сохранить"},
    {"&Save", "&Сохранить"},
    {"Open", "Открыть"},
    {"&Open", "&Открыть"},
    {"Help", "Справка"},
    {"Abort", "Прервать"},
    {"Retry", "Повторить"},
    {"Ignore", "Пропустить"},
    {"Reset", "Сбросить"},
    {"Restore Defaults", "По умолчанию"},
    {"Discard", "Не сохранять"},
    {"Don't Save", "Не сохранять"},
    {"Show Details...", "Подробнее..."},
    {"Hide Details...", "Скрыть подробности..."},
    {"&Restore", "&Восстановить"},
    {"&Move", "&Переместить"},
    {"&Size", "&Размер"},
    {"Mi&nimize", "&Свернуть"},
    {"Ma&ximize", "Р&азвернуть"},
    {"Stay on &Top", "Поверх &всех окон"},
    {"&Close\tCtrl+F4", "&Закрыть\tCtrl+F4"},
};

// Adds the built-in pairs after the delivered lines; because addPair keeps the first entry of a
// key, a dictionary line for "Cancel" wins over the built-in one. The flag is set on the copy
// itself, so a second call returns at once whatever the delivered copy carried.
void loadDictionary() {
  if (g_dict.loaded) return;
  if (!g_programSet) g_program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  g_dict = deliveredDictionary(g_program);
  g_dict.loaded = true;
  for (const BuiltIn& b : kBuiltIn) g_dict.addPair(QString::fromUtf8(b.en), QString::fromUtf8(b.ru));
}

// An empty text, or any text before install, comes back unchanged; otherwise translateWith turns
// it toward the current language and returns s when nothing matches.
QString translateOne(const QString& s) {
  if (s.isEmpty() || !g_installed) return s;
  return translateWith(g_dict, s, g_russian);
}

// A property that was never set converts to false, so only objects that set qorNoTranslate to true
// are skipped.
bool noTranslate(const QObject* o) { return o->property("qorNoTranslate").toBool(); }

void translateAction(QAction* a) {
  if (!a || noTranslate(a) || a->isSeparator()) return;
  // The QVariant is invalid when setOwnText was never called, so such actions fall through to the
  // dictionary below.
  const QVariant own = a->property(g_russian ? "qorRu" : "qorEn");
  if (own.isValid()) {
    a->setText(own.toString());
    const QString tip = a->toolTip();
    if (!tip.isEmpty()) {
      const QString t = translateOne(tip);
      if (t != tip) a->setToolTip(t);
    }
    return;
  }
  const QString text = a->text();
  const QString nt = translateOne(text);
  if (nt != text) a->setText(nt);
  // A tooltip equal to the stripped text is the one Qt derives from the text: it follows.
  const QString tip = a->toolTip();
  // text() is read again after setText, so a tooltip derived from the old text already follows the
  // new one: "&Open" becomes "&Открыть", the tooltip reads "Открыть", equals the stripped text and
  // is not looked up again.
  if (!tip.isEmpty() && tip != stripAmp(a->text())) {
    const QString t = translateOne(tip);
    if (t != tip) a->setToolTip(t);
  }
  const QString status = a->statusTip();
  if (!status.isEmpty()) {
    const QString t = translateOne(status);
    if (t != status) a->setStatusTip(t);
  }
  if (QMenu* m = a->menu()) {
    const QString title = m->title();
    const QString t = translateOne(title);
    if (t != title) m->setTitle(t);
    // A menu marked qorNoTranslate keeps its actions as they are; its title has already been
    // passed through the dictionary above.
    if (!noTranslate(m))
      for (QAction* sub : m->actions()) translateAction(sub);
  }
}

// Translates this widget only, not its children: the window title of top-level windows,
// sub-windows and docks, then tooltip and status tip, one kind-specific text picked by the first
// matching class, a menu title, and the widget's actions.
void translateOneWidget(QWidget* w) {
  if (!w || noTranslate(w)) return;
  // Calls the setter only when the translation differs, so a text without a pair, or an empty one,
  // is never rewritten and no change signal fires for it.
  auto swap = [](const QString& old, auto setter) {
    const QString t = translateOne(old);
    if (t != old) setter(t);
  };
  if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w) || qobject_cast<QDockWidget*>(w))
    swap(w->windowTitle(), [w](const QString& t) { w->setWindowTitle(t); });
  swap(w->toolTip(), [w](const QString& t) { w->setToolTip(t); });
  swap(w->statusTip(), [w](const QString& t) { w->setStatusTip(t); });
  if (auto* l = qobject_cast<QLabel*>(w)) {
    swap(l->text(), [l](const QString& t) { l->setText(t); });
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    swap(b->text(), [b](const QString& t) { b->setText(t); });
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    swap(g->title(), [g](const QString& t) { g->setTitle(t); });
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // Items are translated by index as they stand now; items added later wait for the next pass,
    // such as the next show.
    for (int i = 0; i < c->count(); ++i)
      swap(c->itemText(i), [c, i](const QString& t) { c->setItemText(i, t); });
  } else if (auto* tb = qobject_cast<QTabBar*>(w)) {
    for (int i = 0; i < tb->count(); ++i)
      swap(tb->tabText(i), [tb, i](const QString& t) { tb->setTabText(i, t); });
  } else if (auto* le = qobject_cast<QLineEdit*>(w)) {
    swap(le->placeholderText(), [le](const QString& t) { le->setPlaceholderText(t); });
  } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
    // Only the header texts of a tree are translated, column by column; the items themselves are
    // left alone.
    if (QTreeWidgetItem* h = tree->headerItem())
      for (int i = 0; i < tree->columnCount(); ++i)
        swap(h->text(i), [h, i](const QString& t) { h->setText(i, t); });
  } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
    // Only header items that exist are touched; a column without a horizontal header item is
    // skipped.
    for (int i = 0; i < table->columnCount(); ++i)
      if (QTableWidgetItem* h = table->horizontalHeaderItem(i))
        swap(h->text(), [h](const QString& t) { h->setText(t); });
  }
  // QMenu stays outside the chain above, so its title is handled in addition to whatever that
  // chain matched.
  if (auto* m = qobject_cast<QMenu*>(w)) swap(m->title(), [m](const QString& t) { m->setTitle(t); });
  for (QAction* a : w->actions()) translateAction(a);
}

// Translates every window each time it is shown, after its own code has filled it.
class Filter : public QObject {
 public:
  using QObject::QObject;
  // Runs on every Show, not only the first, so texts that a window's own code reset before showing
  // it again are translated again.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w) || qobject_cast<QDockWidget*>(w))
        translateWidget(w);
    }
    // Always false, so the Show event still reaches the widget after the translation.
    return false;
  }
};

// The previous translator is always removed first, so switching to English leaves Qt's own texts
// untranslated. For Russian, qtbase_ru is tried beside the executable and then in Qt's installed
// translations path; if neither loads, none is installed.
void applyQtTranslator(bool russian) {
  if (g_qtTranslator) {
    QCoreApplication::removeTranslator(g_qtTranslator);
    delete g_qtTranslator;
    g_qtTranslator = nullptr;
  }
  // Without an application object there is nothing to install into, although the old translator is
  // already gone.
  if (!russian || !QCoreApplication::instance()) return;
  auto* tr = new QTranslator(QCoreApplication::instance());
  const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
  if (tr->load(QStringLiteral("qtbase_ru"), besideProgram) ||
      tr->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(tr);
    g_qtTranslator = tr;
  } else {
    delete tr;
  }
}

// A single file for every program of the suite, so a choice made in one program is read by the
// others when they install.
QString settingsPath() { return settingsFolder() + QStringLiteral("/Common.ini"); }

bool russianFor(Lang lang) {
  if (lang == LangRussian) return true;
  if (lang == LangEnglish) return false;
  // LangSystem looks only at the system locale's language: Russian gives true, any other language
  // false.
  return QLocale::system().language() == QLocale::Russian;
}

}  // namespace

QString settingsFolder() {
  QString base = qEnvironmentVariable("APPDATA");
  // An empty APPDATA counts as unset; the suite folder under the base is not created here.
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return base + QStringLiteral("/QOR_Suite_Qt");
}

// Returns at once on a second call or before the application object exists. The dictionary and the
// language are settled before g_installed turns on, because translateOne and the filter act only
// after that; the filter's parent is the application.
void install() {
  if (g_installed || !QCoreApplication::instance()) return;
  loadDictionary();
  g_russian = russianFor(setting());
  g_installed = true;
  applyQtTranslator(g_russian);
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new Filter(app));
}

bool russian() { return g_russian; }

void setProgram(const QString& program) {
  g_program = program;
  g_programSet = true;
  // Before the first load, only the name is recorded. Afterwards the dictionary is cleared and
  // read again for the new program, but texts already on screen keep their current form.
  if (!g_dict.loaded) return;
  g_dict = Dictionary();
  loadDictionary();
}

QString tr(const char* ru, const char* en) {
  const char* s = g_russian ? ru : en;
  // A null or empty literal for the current language gives an empty string, not the other
  // language's literal.
  return (s && *s) ? QString::fromUtf8(s) : QString();
}

QString translate(const QString& text) { return translateOne(text); }

void translateWidget(QWidget* w) {
  if (!w || !g_installed) return;
  translateOneWidget(w);
  // findChildren searches recursively, so every descendant widget is translated once, after the
  // widget itself.
  for (QWidget* child : w->findChildren<QWidget*>()) translateOneWidget(child);
}

void setOwnText(QAction* action, const char* ru, const char* en) {
  if (!action) return;
  // Both texts are kept on the action so translateAction can switch it later without the
  // dictionary; a null literal is stored as empty.
  action->setProperty("qorRu", QString::fromUtf8(ru ? ru : ""));
  action->setProperty("qorEn", QString::fromUtf8(en ? en : ""));
  action->setText(tr(ru, en));
}

Lang setting() {
  QSettings s(settingsPath(), QSettings::IniFormat);
  // Compared in lower case, so "RU" counts as "ru"; a missing key or any other value gives
  // LangSystem.
  const QString v = s.value(QStringLiteral("UI/Language"), QStringLiteral("system")).toString().toLower();
  if (v == QLatin1String("ru")) return LangRussian;
  if (v == QLatin1String("en")) return LangEnglish;
  return LangSystem;
}

void setSetting(Lang lang) {
  {
    // The QSettings object lives only in this block, so its destructor writes the value before any
    // widget is retranslated.
    QSettings s(settingsPath(), QSettings::IniFormat);
    s.setValue(QStringLiteral("UI/Language"), lang == LangRussian   ? QStringLiteral("ru")
                                              : lang == LangEnglish ? QStringLiteral("en")
                                                                    : QStringLiteral("system"));
  }
  const bool ru = russianFor(lang);
  // Storing a different setting with the same effect, such as LangSystem on a Russian system after
  // LangRussian, writes the file but retranslates nothing.
  if (ru == g_russian) return;
  g_russian = ru;
  applyQtTranslator(ru);
  // Every widget shows texts of the old language; the reverse tables bring them over.
  const QWidgetList all = QApplication::allWidgets();
  // allWidgets already lists every widget, so the single-widget pass is enough and nothing is
  // visited twice.
  for (QWidget* w : all) translateOneWidget(w);
}

QMenu* addLanguageMenu(QMenu* menu) {
  if (!menu) return nullptr;
  QMenu* sub = menu->addMenu(QStringLiteral("Language / Язык"));
  // The sub-menu, its menu action and each item carry qorNoTranslate, so the bilingual labels look
  // the same in both languages.
  sub->setProperty("qorNoTranslate", true);
  sub->menuAction()->setProperty("qorNoTranslate", true);
  auto* group = new QActionGroup(sub);
  group->setExclusive(true);
  const struct {
    const char* text;
    Lang value;
  } items[] = {{"System / Как в системе", LangSystem}, {"Русский", LangRussian}, {"English", LangEnglish}};
  // The stored setting is checked, not the effective language, so "System" stays checked even
  // while it resolves to Russian.
  const Lang current = setting();
  for (const auto& item : items) {
    QAction* a = sub->addAction(QString::fromUtf8(item.text));
    a->setProperty("qorNoTranslate", true);
    a->setCheckable(true);
    a->setChecked(item.value == current);
    group->addAction(a);
    const Lang value = item.value;
    // The value is captured by copy. The action is the connection's context, so the connection
    // ends when the action is destroyed.
    QObject::connect(a, &QAction::triggered, a, [value] { setSetting(value); });
  }
  return sub;
}

}  // namespace qori18n
