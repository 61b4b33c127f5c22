// The About window: what it shows, the decoration of old About forms, the manual lookup.
#include "about.h"
#include "dialog_decorator.h"
#include "qori18n.h"
#include "test_app.h"
#include "theme.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class About : public ::testing::Test {
 protected:
  // Creates the shared application, applies the theme and records the current program name,
  // because every test changes it and TearDown restores it.
  void SetUp() override {
    testApp();
    theme::apply();
    saved_ = theme::program();
  }
  void TearDown() override {
    theme::setProgram(saved_);
    // The language is reset to Russian as well, so a test that switches to English does not carry
    // it into later tests.
    qori18n::setSetting(qori18n::LangRussian);
  }
  QString saved_;
};

// Collects the text of every QLabel below root whose dynamic "role" property equals role, in
// findChildren order. The panel's parts are found by role, not by object name.
QStringList labelsWithRole(QWidget* root, const char* role) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>())
    if (l->property("role").toString() == QLatin1String(role)) out << l->text();
  return out;
}

const QString kDesc = QStringLiteral("© 2025 X<br>Model : M");

}  // namespace

TEST_F(About, KnownProgramTakesItsOwnNameAndDescription) {
  theme::setProgram(QStringLiteral("lamvex_x"));
  for (qori18n::Lang lang : {qori18n::LangRussian, qori18n::LangEnglish}) {
    qori18n::setSetting(lang);
    const qorabout::AboutInfo info = qorabout::resolveInfo(QStringLiteral("About Lamvex X"),
                                                           QStringLiteral("Lamvex X analyzer Version 1.0"), kDesc);
    EXPECT_EQ(info.title, QStringLiteral("Lamvex_X"));
    EXPECT_TRUE(info.description.startsWith(lang == qori18n::LangRussian ? QStringLiteral("Счётное ядро")
                                                                          : QStringLiteral("Computational kernel")));
    EXPECT_EQ(info.lines, QStringList{QStringLiteral("Model : M")});
  }
  // A line equal to the description apart from case, blanks and trailing stops is not repeated.
  const QString again = QStringLiteral("  COMPUTATIONAL kernel implementing a four-parameter algorithm for scattering "
                                       "analysis of E‑polarized electromagnetic waves by inhomogeneous magnetized "
                                       "plasma..  \nextra");
  // With an empty title and version, the known program still supplies its own description. The
  // first line of "again" differs from it only by case, leading blanks and two trailing stops, so
  // only "extra" is left.
  EXPECT_EQ(qorabout::resolveInfo(QString(), QString(), again).lines, QStringList{QStringLiteral("extra")});
}

TEST_F(About, UnknownProgramUsesTheCallersTexts) {
  theme::setProgram(QStringLiteral("someprog"));
  const struct {
    const char *title, *version, *desc, *wantTitle, *wantDesc;
  } cases[] = {
      {"About Lamvex X", "Lamvex X analyzer Version 1.0", "© 2025 X<br>Model : M", "Lamvex X analyzer", "Model : M"},
      {"About   Foo", "Version 2.0", "", "Foo", ""},
      {"", "", "", "QOR Suite", ""},
      {"", "", "a<BR/>b\n\n© 2024\ncopyright me", "QOR Suite", "a b"},
  };
  for (const auto& c : cases) {
    const qorabout::AboutInfo info = qorabout::resolveInfo(QString::fromUtf8(c.title), QString::fromUtf8(c.version),
                                                           QString::fromUtf8(c.desc));
    EXPECT_EQ(info.title, QString::fromUtf8(c.wantTitle)) << c.title;
    EXPECT_EQ(info.description, QString::fromUtf8(c.wantDesc)) << c.desc;
    // For an unknown program no extra lines are produced; whatever survives of the caller's text
    // goes into the description.
    EXPECT_TRUE(info.lines.isEmpty());
  }
}

TEST_F(About, OldAboutFormIsDecoratedExactlyOnce) {
  theme::setProgram(QStringLiteral("qorzeb"));
  qori18n::setSetting(qori18n::LangEnglish);
  QDialog form;
  // The decorator recognises the About form by the object name IDD_ABOUTBOX. A dialog with any
  // other name is left alone, as checked further down.
  form.setObjectName(QStringLiteral("IDD_ABOUTBOX"));
  form.setWindowTitle(QStringLiteral("About QORZEB"));
  auto* old = new QLabel(QStringLiteral("old text"), &form);
  auto* layout = new QVBoxLayout(&form);
  layout->addWidget(old);
  QorDialogDecorator hook = qor_dialog_decorator();
  ASSERT_NE(hook, nullptr);
  // The hook runs each time the form is shown. The second call must find the existing panel and
  // add nothing.
  hook(&form);
  hook(&form);  // shown again: nothing added
  // The form's own label is hidden, not deleted, and the window title is kept as it was.
  EXPECT_TRUE(old->isHidden());
  EXPECT_EQ(form.findChildren<QWidget*>(QStringLiteral("qorAboutPanel")).size(), 1);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("About QORZEB"));
  EXPECT_EQ(labelsWithRole(&form, "name"), QStringList{QStringLiteral("QORZEB")});

  // Shown in English, the Russian texts of the panel follow the dictionary.
  form.show();
  EXPECT_EQ(labelsWithRole(&form, "caption"), QStringList{QStringLiteral("AUTHOR")});
  EXPECT_TRUE(labelsWithRole(&form, "author").contains(QStringLiteral("QOR Suite team")));
  const QStringList chips = labelsWithRole(&form, "chip");
  EXPECT_TRUE(chips.contains(QStringLiteral("Version 5.1")));
  // The platform chip names the platform it runs on.
  EXPECT_TRUE(std::any_of(chips.begin(), chips.end(), [](const QString& c) {
    // Only the prefix of the platform chip, the platform name and " · ", is checked; the rest of
    // the chip may vary.
    return c.startsWith(qorabout::platformName() + QStringLiteral(" · "));
  }));
#ifdef Q_OS_LINUX
  EXPECT_EQ(qorabout::platformName(), QStringLiteral("Linux"));
#endif
  // findChild takes the first QPushButton. The form had none of its own, so this is the panel's
  // button.
  QPushButton* ok = form.findChild<QPushButton*>();
  ASSERT_NE(ok, nullptr);
  ok->click();
  EXPECT_EQ(form.result(), int(QDialog::Accepted));

  // Other dialogs and null are left alone.
  QDialog other;
  other.setObjectName(QStringLiteral("IDD_OTHER"));
  hook(&other);
  // A null pointer must be ignored by the hook, not dereferenced.
  hook(nullptr);
  EXPECT_TRUE(other.findChildren<QWidget*>(QStringLiteral("qorAboutPanel")).isEmpty());
}

TEST_F(About, ShowRunsTheWindowAndReturnsWhenClosed) {
  theme::setProgram(QStringLiteral("lamvex_x"));
  QString title;
  // The zero-delay timer fires inside the modal loop that show() enters. It reads the title of the
  // active modal window and accepts it, so show() returns. With no modal widget, title stays empty
  // and the check below fails.
  QTimer::singleShot(0, [&title] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      title = w->windowTitle();
      static_cast<QDialog*>(w)->accept();
    }
  });
  qorabout::show(nullptr, QStringLiteral("About Lamvex X"), QStringLiteral("Lamvex X analyzer Version 1.0"), kDesc);
  // The title depends on the interface language, so either language's form is accepted.
  EXPECT_TRUE(title == QStringLiteral("About Lamvex_X") || title == QStringLiteral("О программе Lamvex_X")) << title.toStdString();
}

TEST_F(About, AboutTextCarriesPlaceholdersOnly) {
  theme::setProgram(QStringLiteral("halvix"));
  // A version argument that holds "%1" must not leave a placeholder in the HTML. The result begins
  // with the program's display name in bold, and it contains the author line and the platform
  // name.
  const QString html = qorabout::aboutText(QString(), QStringLiteral("50%1 done"));
  EXPECT_TRUE(html.startsWith(QStringLiteral("<b>Halvix</b><br>")));
  EXPECT_TRUE(html.contains(QStringLiteral("Автор: QOR Suite team")));
  EXPECT_TRUE(html.contains(QStringLiteral("https://qor-suite.example.org")));
  EXPECT_TRUE(html.contains(qorabout::platformName()));
  EXPECT_FALSE(html.contains(QStringLiteral("%1")));
}

TEST_F(About, ManualIsChosenByInterfaceLanguage) {
  const QString dir = QCoreApplication::applicationDirPath();
  const QString english = dir + QStringLiteral("/QOR_Suite_User_Manual_v2.pdf");
  const QString russian = dir + QStringLiteral("/QOR_Suite_Rukovodstvo.pdf");
  // Both manuals are created as empty files beside the test executable. The lookup only needs them
  // to exist.
  for (const QString& f : {english, russian}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  theme::setProgram(QStringLiteral("qorzeb"));
  qori18n::setSetting(qori18n::LangEnglish);
  EXPECT_EQ(qorabout::manualPath(), english);
  qori18n::setSetting(qori18n::LangRussian);
  EXPECT_EQ(qorabout::manualPath(), russian);
  // The designer looks only for its own manual.
  theme::setProgram(QStringLiteral("quzdesigner"));
  // For quzdesigner the result is empty even though both files are present.
  EXPECT_TRUE(qorabout::manualPath().isEmpty());
  theme::setProgram(QStringLiteral("qorzeb"));
  QFile::remove(russian);
  // With the Russian manual gone, the Russian interface falls back to the English one.
  EXPECT_EQ(qorabout::manualPath(), english);
  // The last file is removed too, so a later run starts without manuals.
  QFile::remove(english);
}
