// The kernel's dialogs on a real task window: the forms and their control names, the statistics
// of a step with its block browser and step buttons, the output formats with their validation
// and the Set default loop, the melodies, the calculation-time report, the background colour,
// the program choosers, Save As, and the settings profile read at start and written after changes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QRadioButton>
#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

#include "about.h"
#include "color_picker.h"
#include "common_dialogs.h"
#include "kernel_dialogs.h"
#include "kernel_doc.h"
#include "kernel_forms.h"
#include "kernel_tasks.h"
#include "kernel_view.h"
#include "kw_app.h"
#include "qori18n.h"
#include "run_state.h"
#include "status_panes.h"
#include "theme.h"
#include "view_commands.h"
#include "view_host.h"
#include "win_app.h"

namespace {

QString Text(QWidget* root, UINT id) {
  QWidget* w = findControl(root, id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
  return QStringLiteral("<none>");
}

void Type(QWidget* root, UINT id, const QString& text) {
  auto* e = qobject_cast<QLineEdit*>(findControl(root, id));
  ASSERT_NE(e, nullptr) << id;
  e->setText(text);
}

void Click(QWidget* root, UINT id) {
  auto* b = qobject_cast<QAbstractButton*>(findControl(root, id));
  ASSERT_NE(b, nullptr) << id;
  b->click();
}

std::string Profile(const char* key) {
  return AfxGetApp()->GetProfileStringA("Lamvex_H Config", key, "<absent>").GetString();
}

std::vector<std::string> g_messages;
void CaptureMessage(const char* text) { g_messages.push_back(text ? text : ""); }

// A task window: document, view and view widget on a two-step guide task, opened the way the
// main window opens one.
class KernelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    kwApp();
    QorInstallViewCommands();
    qor_message_handler_slot() = CaptureMessage;
    g_messages.clear();
    SetDefaultOutputFormat();
    QFile::remove(QString::fromStdString(qorprofile::configPath()));
  }
  void TearDown() override {
    if (m_doc) m_doc->StopAndWait();
    m_widget.reset();
    m_view.reset();
    m_doc.reset();
    qor_message_handler_slot() = nullptr;
  }
  void Open(const std::vector<std::string>& steps = {GuideStep(15, 4, "a"), GuideStep(16, 4, "b")}) {
    const std::string task = m_dir.Write("guide.quz", Task(steps));
    // A window opened again: its widget goes before the view it hosts, as in TearDown.
    m_widget.reset();
    m_view.reset();
    m_doc = std::make_unique<CLamvex_HDoc>();
    m_doc->SetPathName(task.c_str());
    m_doc->SetTitle("guide.quz");
    m_view = std::make_unique<CLamvex_HView>();
    m_view->m_pDocument = m_doc.get();
    m_widget = std::make_unique<MfcViewWidget>();
    m_widget->setView(m_view.get());
    m_widget->initialUpdate();
  }
  void Command(unsigned id) {
    MfcMessageMap map;
    m_view->QorBuildMessageMap(map);
    ASSERT_TRUE(map.commands.count(id)) << id;
    map.commands[id]();
  }

  TaskFolder m_dir;
  std::unique_ptr<CLamvex_HDoc> m_doc;
  std::unique_ptr<CLamvex_HView> m_view;
  std::unique_ptr<MfcViewWidget> m_widget;
};

}  // namespace

TEST(KernelForms, FormsAndControlNamesAreRegistered) {
  kwApp();
  QorInstallDialogs_lamvex_x();
  EXPECT_EQ(QorKernelControlNameCount(), 237);
  EXPECT_STREQ(MfcDialogRegistry::controlName(1002), "IDC_QORSTATISTICST0");
  EXPECT_STREQ(MfcDialogRegistry::controlName(1041), "IDC_QORBLOCKMEMORY1");
  EXPECT_STREQ(MfcDialogRegistry::controlName(1264), "IDC_QorSoundEffects_Sound240");
  EXPECT_STREQ(MfcDialogRegistry::controlName(32821), "ID_CONFIG_DIRECTIONALPATTERN");

  struct Form {
    unsigned id;
    const char* name;
    int w, h;
    const char* title;
  };
  const Form forms[] = {{101, "IDD_QOR_STATISTICS", 606, 444, "Statistics"},
                        {102, "IDD_QOR_KVH_TOPBLOCK", 606, 293, "Block"},
                        {103, "IDD_QOR_CONFIG_OUTFFORMAT", 554, 141, "Set format for output data file"},
                        {104, "IDD_QOR_SOUND_MELODY1", 638, 271, "Melody"},
                        {170, "IDD_QOR_CALCTIME", 810, 553, "Calculation time"},
                        {100, "IDD_ABOUTBOX", 326, 137, "Lamvex X analyzer"}};
  for (const Form& f : forms) {
    QDialog dialog;
    MfcDialogRegistry::setupFor(f.id)(&dialog);
    EXPECT_EQ(dialog.objectName(), QString::fromLatin1(f.name));
    EXPECT_EQ(dialog.size(), QSize(f.w, f.h)) << f.name;
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << f.name;
    EXPECT_EQ(dialog.windowTitle(), QString::fromLatin1(f.title));
  }
  // Control 1002 is the "t0" field of the statistics and the block number of the block form.
  QDialog stats, block, format, melody;
  MfcDialogRegistry::setupFor(101)(&stats);
  MfcDialogRegistry::setupFor(102)(&block);
  MfcDialogRegistry::setupFor(103)(&format);
  MfcDialogRegistry::setupFor(104)(&melody);
  ASSERT_NE(findControl(&stats, 1002), nullptr);
  ASSERT_NE(findControl(&block, 1002), nullptr);
  EXPECT_TRUE(qobject_cast<QLineEdit*>(findControl(&stats, 1002))->isReadOnly());
  EXPECT_FALSE(findControl(&stats, 1018)->isEnabled());
  EXPECT_FALSE(qobject_cast<QLineEdit*>(findControl(&format, 1019))->isReadOnly());
  // 156 note buttons: 12 columns of C ... End, each column its own group.
  EXPECT_EQ(melody.findChildren<QRadioButton*>().size(), 156);
  EXPECT_EQ(qobject_cast<QRadioButton*>(findControl(&melody, 1121))->text(), QStringLiteral("End"));
  EXPECT_EQ(qobject_cast<QRadioButton*>(findControl(&melody, 1122 + 13 * 10 + 9))->text(), QStringLiteral("A"));
  EXPECT_FALSE(findControl(&melody, 1024)->isEnabled());
}

TEST_F(KernelWindow, ProfileIsWrittenAtStartAndReadByTheNextWindow) {
  Open();
  // The first window writes the whole section.
  EXPECT_EQ(Profile("OutputFormatnT"), "%9d");
  EXPECT_EQ(Profile("BackGroundColor"), "0");
  EXPECT_EQ(Profile("ExternSmatrixViewerName"), "QORMARVO.EXE");
  const std::string sound = Profile("SoundEffectsFlag");
  EXPECT_EQ(std::count(sound.begin(), sound.end(), ' '), 26) << sound;
  // Values of the profile win over the start values; a sound value of 26 numbers is ignored.
  AfxGetApp()->WriteProfileStringA("Lamvex_H Config", "BackGroundColor", "255");
  AfxGetApp()->WriteProfileStringA("Lamvex_H Config", "OutputFormatdOut", "%12.5e");
  AfxGetApp()->WriteProfileStringA("Lamvex_H Config", "SoundEffectsFlag",
                                   "1 7 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  const int interval = GetMelody1Interval();
  Open();
  EXPECT_EQ(m_view->GetBackGroundColor(), 255);
  EXPECT_STREQ(GetdOutFormat(), "%12.5e");
  EXPECT_EQ(GetMelody1Interval(), interval);
  // The Windows profile names the programs before the INI profile does.
  std::ofstream(qorprofile::settingsFolder() + "/win.ini")
      << "[Other]\r\nExternSmatrixViewerName=no\r\n[lamvex_h config]\r\nExternSmatrixViewerName = smx-viewer\r\n";
  Command(32817);
  EXPECT_STREQ(m_doc->GetExternViewerSmatrix(), "smx-viewer");
  std::remove((qorprofile::settingsFolder() + "/win.ini").c_str());
}

TEST_F(KernelWindow, OutputFormatsValidateStoreAndSetDefaultLoops) {
  Open();
  // An invalid time-step format is replaced by its default, with one message.
  {
    DialogScript script;
    script.then([](QDialog* d) {
      EXPECT_EQ(Text(d, 1019), QStringLiteral("%9d"));
      EXPECT_EQ(Text(d, 1024), QString());
      Type(d, 1019, QStringLiteral("%s"));
      Type(d, 1023, QStringLiteral("%12.4e"));
      Click(d, IDOK);
    });
    Command(32794);
    EXPECT_EQ(script.shown, 1);
  }
  EXPECT_STREQ(GetnTFormat(), "%9d");
  EXPECT_STREQ(GetdOutFormat(), "%12.4e");
  EXPECT_EQ(Profile("OutputFormatdOut"), "%12.4e");
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], kQorInvalidFormatMessage);

  // Escape leaves everything as it was: no defaults.
  {
    DialogScript script;
    script.then([](QDialog* d) {
      Type(d, 1023, QStringLiteral("%10.2e"));
      d->reject();
    });
    Command(32794);
  }
  EXPECT_STREQ(GetdOutFormat(), "%12.4e");

  // Set default stores what was typed, then shows the defaults; Cancel there keeps them unwritten.
  {
    DialogScript script;
    script
        .then([](QDialog* d) {
          Type(d, 1022, QStringLiteral("%11.3f"));
          Click(d, IDCANCEL);  // the "Set default" button
        })
        .then([](QDialog* d) {
          EXPECT_EQ(Text(d, 1022), QStringLiteral("%15.7g"));
          EXPECT_EQ(Text(d, 1023), QStringLiteral("%15.7g"));
          d->reject();
        });
    Command(32794);
    EXPECT_EQ(script.shown, 2);
  }
  EXPECT_STREQ(GetdInpFormat(), "%15.7g");
  EXPECT_STREQ(GetdOutFormat(), "%15.7g");
  EXPECT_EQ(Profile("OutputFormatdInp"), "%11.3f");
}

TEST_F(KernelWindow, MelodySheetShowsAndStoresTheMelodies) {
  Open();
  int first[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  SetMelody1(first);
  SetMelody1Interval(20);
  {
    DialogScript script;
    script.then([](QDialog* d) {
      auto* tabs = d->findChild<QTabWidget*>();
      ASSERT_NE(tabs, nullptr);
      ASSERT_EQ(tabs->count(), 2);
      EXPECT_EQ(tabs->tabText(0), QStringLiteral("Melody 1"));
      QWidget* page1 = tabs->widget(0);
      EXPECT_EQ(Text(page1, 1022), QStringLiteral("20"));
      EXPECT_EQ(Text(page1, 1024), QStringLiteral("Step finish calculation"));
      EXPECT_EQ(Text(tabs->widget(1), 1024), QStringLiteral("All finish calculation"));
      EXPECT_TRUE(qobject_cast<QRadioButton*>(findControl(page1, 1023))->isChecked());  // column 1 holds C
      qobject_cast<QRadioButton*>(findControl(page1, 1034))->setChecked(true);          // A
      qobject_cast<QRadioButton*>(findControl(page1, 1122 + 1))->setChecked(true);      // column 2: C#
      qobject_cast<QRadioButton*>(findControl(page1, 1135 + 12))->setChecked(true);     // column 3: End
      Type(page1, 1022, QStringLiteral("500"));
      d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    Command(32810);
  }
  int codes[12];
  GetMelody1(codes);
  EXPECT_EQ(codes[0], 9);
  EXPECT_EQ(codes[1], 1);
  EXPECT_EQ(codes[2], 12);
  EXPECT_EQ(GetMelody1Interval(), 500);
  const std::string sound = Profile("SoundEffectsFlag");
  EXPECT_EQ(sound.rfind("1 500 ", 0), 0u) << sound;
  // Cancel stores nothing.
  {
    DialogScript script;
    script.then([](QDialog* d) {
      Type(d->findChild<QTabWidget*>()->widget(0), 1022, QStringLiteral("5"));
      d->reject();
    });
    Command(32810);
  }
  EXPECT_EQ(GetMelody1Interval(), 500);
}

// In Russian the melody pages name their notes and the melody's end as music does ("Нота",
// "Конец"), and every column's title and button text is whole.
TEST_F(KernelWindow, RussianMelodyPagesShowEveryTitleWhole) {
  Open();
  // The program's look: its font is what the texts are measured in.
  theme::setProgram(QStringLiteral("lamvex_x"));
  theme::apply();
  qori18n::install();
  qori18n::setSetting(qori18n::LangRussian);
  int seen = 0;
  {
    DialogScript script;
    script.then([&seen](QDialog* d) {
      auto* tabs = d->findChild<QTabWidget*>();
      ASSERT_NE(tabs, nullptr);
      QWidget* page = tabs->widget(0);
      EXPECT_EQ(qobject_cast<QRadioButton*>(findControl(page, 1121))->text(), QStringLiteral("Конец"));
      for (QGroupBox* box : page->findChildren<QGroupBox*>()) {
        if (box->title().isEmpty()) continue;
        ++seen;
        if (box->objectName() != QLatin1String("IDC_STATIC")) EXPECT_EQ(box->title(), QStringLiteral("Нота"));
        // The title is drawn from the frame's indent, with room to its end.
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->title()) + 24, box->width()) << box->title().toStdString();
      }
      for (QRadioButton* radio : page->findChildren<QRadioButton*>())
        EXPECT_LE(radio->sizeHint().width(), radio->width()) << radio->text().toStdString();
      d->reject();
    });
    Command(32810);
  }
  qori18n::setSetting(qori18n::LangEnglish);
  EXPECT_EQ(seen, 13);  // twelve columns and the interval
}

TEST_F(KernelWindow, StatisticsShowTheStepBrowseBlocksAndMoveToTheNextStep) {
  Open({GuideStep(10, 4, "a"), GuideStep(16, 4, "b")});
  std::vector<QString> kinds;
  DialogScript script;
  script
      .then([](QDialog* d) {
        EXPECT_EQ(Text(d, 1001), QStringLiteral("1"));
        EXPECT_EQ(Text(d, 1015).toStdString(), "29.9792");  // wavelength in mm at 10 GHz
        EXPECT_EQ(Text(d, 1020).toStdString(), "29.9792");  // over a 1 mm grid step
        EXPECT_EQ(Text(d, 1022).toStdString(), "2.035");    // 61 mm box over the wavelength, 3 decimals
        EXPECT_EQ(Text(d, 1003), QStringLiteral("mm"));
        EXPECT_EQ(Text(d, 1016), QStringLiteral("4"));
        EXPECT_TRUE(Text(d, 1017).endsWith(QStringLiteral("/a.t")));
        EXPECT_TRUE(Text(d, 1031).endsWith(QStringLiteral(" %")));
        Click(d, 5);  // the block browser
        Click(d, 7);  // then the next step
      })
      .then([&](QDialog* d) {  // block 1
        kinds.push_back(Text(d, 1005));
        EXPECT_EQ(Text(d, 1026), QStringLiteral("Xmin"));
        EXPECT_EQ(Text(d, 1009), QStringLiteral("60"));
        Click(d, 5);  // Previous on the first block shows it again
      })
      .then([&](QDialog* d) {
        EXPECT_EQ(Text(d, 1002), QStringLiteral("1"));
        Click(d, 6);
      })
      .then([&](QDialog* d) {
        EXPECT_EQ(Text(d, 1002), QStringLiteral("2"));
        Click(d, 6);
      })
      .then([&](QDialog* d) {
        Click(d, 6);
      })
      .then([&](QDialog* d) {  // block 4, a port
        EXPECT_EQ(Text(d, 1005), QStringLiteral("INPUT_X "));
        EXPECT_EQ(Text(d, 1038), QStringLiteral("Ymax"));
        EXPECT_EQ(Text(d, 1039), QStringLiteral("Tmin"));
        Click(d, 6);  // Next on the last block shows it again
      })
      .then([&](QDialog* d) {
        EXPECT_EQ(Text(d, 1002), QStringLiteral("4"));
        Click(d, IDOK);  // leaves the browser
      })
      .then([](QDialog* d) {  // statistics of step 2
        EXPECT_EQ(Text(d, 1001), QStringLiteral("2"));
        Click(d, IDOK);
      });
  Command(32781);
  EXPECT_EQ(script.shown, 8);
  ASSERT_EQ(kinds.size(), 1u);
  EXPECT_EQ(kinds[0], QStringLiteral("RECT_STAT "));
  EXPECT_EQ(m_doc->GetnStep(), 2);
}

TEST_F(KernelWindow, CalculationTimeShowsRefreshesAndExportsTheReport) {
  Open();
  const std::string target = m_dir.Path("report.txt");
  // A name that is a link is refused, and the message says why. The link leads to no file yet
  // (the file dialog would ask before replacing one): nothing may appear there either.
  const std::string outside = m_dir.Path("outside.txt");
  const std::string link = m_dir.Path("link.txt");
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
  const struct {
    std::string path, message;
  } exports[] = {
      {target, "Report saved:\n" + target},
      {link, "Can't write file:\n" + link + "\na symbolic link to " + outside +
                 ": a file is never written through a link"},
  };
  for (const auto& c : exports) {
    DialogScript script;
    script.then([&](QDialog* d) {
      const QString text = Text(d, 1901);
      EXPECT_TRUE(text.contains(QStringLiteral("QOR Suite - calculation time report")));
      EXPECT_EQ(qobject_cast<QPlainTextEdit*>(findControl(d, 1901))->textCursor().position(), 0);
      // Its buttons lie whole inside the window, none under a scroll bar.
      EXPECT_EQ(d->findChild<QScrollArea*>(), nullptr);
      for (int id : {1903, 1902, IDOK}) {
        QWidget* b = findControl(d, id);
        EXPECT_TRUE(d->rect().contains(QRect(b->mapTo(d, QPoint()), b->size()))) << id;
        EXPECT_EQ(b->visibleRegion().boundingRect(), b->rect()) << id;
      }
      Click(d, 1903);
      Click(d, 1902);  // export: the file dialog follows
      Click(d, IDOK);
    });
    script.then([&](QDialog* d) {
      auto* files = qobject_cast<QFileDialog*>(d);
      ASSERT_NE(files, nullptr);
      EXPECT_TRUE(files->selectedFiles().value(0).endsWith(QStringLiteral("guide.timing_X_win64.txt")) ||
                  files->selectedFiles().value(0).endsWith(QStringLiteral("guide.timing_H_win64.txt")))
          << files->selectedFiles().value(0).toStdString();
      files->selectFile(QString::fromStdString(c.path));
      static_cast<QDialog*>(files)->accept();
    });
    CQorDialogCalcTime dialog(nullptr);
    dialog.timing = &m_doc->GetRectNode()->cTiming;
    QorMessageHandler saved = qor_message_handler_slot();
    static std::vector<std::string> layerMessages;
    layerMessages.clear();
    qor_message_handler_slot() = [](const char* text) { layerMessages.push_back(text); };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    qor_message_handler_slot() = saved;
    ASSERT_EQ(layerMessages.size(), 1u);
    EXPECT_EQ(layerMessages[0], c.message);
  }
  EXPECT_NE(TaskFolder::Read(target).find("SUMMARY FOR ALL STEPS"), std::string::npos);
  EXPECT_FALSE(TaskFolder::Exists(outside));

  // Without data: "No data", and Export does nothing.
  DialogScript empty;
  empty.then([](QDialog* d) {
    EXPECT_EQ(Text(d, 1901), QStringLiteral("No data"));
    Click(d, 1902);
    Click(d, IDOK);
  });
  CQorDialogCalcTime none(nullptr);
  EXPECT_EQ(none.DoModal(), IDOK);
  EXPECT_EQ(empty.shown, 1);
}

TEST_F(KernelWindow, BackgroundChooserAndSaveAsAreKept) {
  Open();
  {
    DialogScript script;
    // The layer's colour dialog, or the suite's picker once a window has installed the theme.
    script.then([](QDialog* d) {
      if (auto* colours = qobject_cast<QColorDialog*>(d)) {
        colours->setCurrentColor(QColor(10, 20, 30));
        colours->accept();
      } else if (auto* picker = qobject_cast<QorColorPickerDialog*>(d)) {
        picker->setColor(QColor(10, 20, 30), false);
        picker->accept();
      } else {
        d->reject();
      }
    });
    Command(32793);
  }
  EXPECT_EQ(m_view->GetBackGroundColor(), 10 | (20 << 8) | (30 << 16));
  EXPECT_EQ(Profile("BackGroundColor"), std::to_string(10 | (20 << 8) | (30 << 16)));

  // The output viewer cannot be started: the message, then its chooser.
  m_doc->SetExternViewer("no-such-viewer-program");
  const std::string chosen = m_dir.Write("viewer.sh", "#!/bin/sh\n");
  {
    DialogScript script;
    script.then(ChooseFile(QString::fromStdString(chosen)));
    Command(32785);
  }
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages.back(), "Please enter a name of the external output signal viewer");
  EXPECT_EQ(Profile("ExternViewerName"), chosen);

  // Save As copies the task and moves the document to the copy.
  const std::string original = m_doc->GetPathName();
  const std::string copy = m_dir.Path("copy.quz");
  {
    DialogScript script;
    script.then(ChooseFile(QString::fromStdString(copy)));
    Command(57604);
  }
  EXPECT_EQ(TaskFolder::Read(copy), TaskFolder::Read(original));
  EXPECT_EQ(m_doc->GetPathName(), copy);

  // A copy onto a link is not made: nothing appears where the link leads, and the document
  // stays on its file.
  const std::string outside = m_dir.Path("outside.quz");
  const std::string link = m_dir.Path("link.quz");
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
  {
    DialogScript script;
    script.then(ChooseFile(QString::fromStdString(link)));
    Command(57604);
  }
  EXPECT_FALSE(TaskFolder::Exists(outside));
  EXPECT_EQ(m_doc->GetPathName(), copy);
}

TEST(KernelStatistics, AStepThatWasNotReadShowsZeros) {
  kwApp();
  CQorDialogStatistics dialog(nullptr);
  EXPECT_STREQ(dialog.csAccuracy, "100 %");
  dialog.PrepareData();
  EXPECT_STREQ(dialog.csAccuracy, "0 %");
  EXPECT_EQ(dialog.nodeCount, 0);
  EXPECT_EQ(dialog.dMemory, 0);
  EXPECT_EQ(dialog.dWave, 0);
  EXPECT_EQ(dialog.dTPerT0, 0);
  EXPECT_EQ(dialog.nBlock, 0);
  // The block browser shows nothing without blocks.
  DialogScript script;
  dialog.OnViewBlockInformation();
  EXPECT_EQ(script.shown, 0);
  // Nor does "Calc. time..." without a timing holder.
  dialog.OnCalcTime();
  EXPECT_EQ(script.shown, 0);
}

TEST(KernelForms, AboutFormShownThroughTheLayerIsTheSharedAboutWindow) {
  kwApp();
  QorInstallDialogs_lamvex_x();
  qorabout::install();
  DialogScript script;
  script.then([](QDialog* d) {
    EXPECT_TRUE(d->property("qorAboutDone").toBool());
    EXPECT_TRUE(d->windowTitle().startsWith(QStringLiteral("About "))) << d->windowTitle().toStdString();
    EXPECT_FALSE(d->findChild<QWidget*>(QStringLiteral("IDC_STATIC_4"))->isVisible());
    d->accept();
  });
  CDialog about(IDD_ABOUTBOX);
  about.DoModal();
  EXPECT_EQ(script.shown, 1);
}
