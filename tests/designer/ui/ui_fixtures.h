// Shared helpers of the designer shell tests: one application object, the scripted answerer
// that records every prompt, and access to the wizard's controls by object name.
#pragma once

#include "dtheme.h"
#include "main_window.h"
#include "memory_chart.h"
#include "prompts.h"
#include "qori18n.h"
#include "settings.h"
#include "theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace uitest {

// The computer the tests run on has this much memory, wherever they run.
constexpr double kMachineBytes = 16.0 * 1073741824.0;

// The machine's memory as the designer sees it: total bytes, half of them free.
inline void machine(double totalBytes)
{
    sysmem::setSource([totalBytes] { return sysmem::Info{true, totalBytes, totalBytes / 2}; });
}

// A machine of another size for the scope of a test.
struct Machine {
    explicit Machine(double totalBytes) { machine(totalBytes); }
    ~Machine() { machine(kMachineBytes); }
};

inline QApplication* app()
{
    static int argc = 1;
    static char name[] = "test_designer_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        auto* made = new QApplication(argc, argv);
        settings::installStorage();
        machine(kMachineBytes);
        return made;
    }();
    return a;
}

// The folder QOR_RENDER_DIR names for pictures to look at, made and with the designer's look
// applied; empty when no pictures are wanted.
inline QString renderFolder()
{
    const QString out = qEnvironmentVariable("QOR_RENDER_DIR");
    if (out.isEmpty())
        return out;
    app();
    qori18n::install();
    theme::uiFontFamily();
    qApp->setStyleSheet(dtheme::styleSheet());
    QDir().mkpath(out);
    return out;
}

// The stored language setting and the model's texts both in English or both in Russian.
inline void speak(bool english)
{
    qori18n::setSetting(english ? qori18n::LangEnglish : qori18n::LangRussian);
    quz::setEnglish(english);
}

// Gives the seams their plain hooks back when the test leaves the scope, also when it fails.
struct HooksReset {
    ~HooksReset() { quz::seams::hooks() = quz::seams::Hooks(); }
};

struct Seen {
    QString title;
    QString text;
};

// Answers prompts in order with the given button texts (or "" to close the box unanswered) and
// records what every prompt showed. Folder and file dialogs take the next queued path.
class Script {
public:
    Script()
    {
        app();
        prompt::setAnswerer([this](QDialog* d) { answer(d); });
        prompt::setFileAnswerer([this](prompt::FileKind, const QString& title, const QString& dir, const QString&) {
            fileTitles << title;
            fileDirs << dir;
            if (paths.empty())
                return QString();
            const QString p = paths.front();
            paths.pop_front();
            return p;
        });
    }
    ~Script()
    {
        prompt::setAnswerer({});
        prompt::setFileAnswerer({});
    }
    Script& click(const QString& buttonText)
    {
        buttons.push_back(buttonText);
        return *this;
    }
    Script& path(const QString& p)
    {
        paths.push_back(p);
        return *this;
    }
    // Runs on a dialog before the button is clicked (fill a field, inspect it).
    std::function<void(QDialog*)> onDialog;

    QList<Seen> seen;
    QStringList fileTitles;
    QStringList fileDirs;

private:
    void answer(QDialog* d)
    {
        Seen s{d->windowTitle(), QString()};
        if (auto* box = qobject_cast<QMessageBox*>(d))
            s.text = box->text();
        seen << s;
        if (onDialog)
            onDialog(d);
        if (buttons.empty())
            return;
        const QString wanted = buttons.front();
        buttons.pop_front();
        if (wanted.isEmpty())
            return;
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
            QString text = b->text();
            text.remove(QLatin1Char('&'));
            if (text == wanted) {
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << wanted.toStdString() << " in " << s.title.toStdString();
    }
    std::deque<QString> buttons;
    std::deque<QString> paths;
};

template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small drawn task: a metal wall with one side off, a dielectric with an eps formula, a
// sector, a line and two ports.
inline quz::Project drawnProject()
{
    quz::Project p;
    p.name = QStringLiteral("drawn");
    p.box = {0, 200, 0, 100};
    quz::Shape wall;
    wall.id = 1;
    wall.name = QStringLiteral("Wall");
    wall.x1 = 10;
    wall.y1 = 10;
    wall.x2 = 190;
    wall.y2 = 90;
    wall.edges[1].present = false;
    quz::Shape slab = wall;
    slab.id = 2;
    slab.name = QStringLiteral("Slab");
    slab.material = quz::Dielectric;
    slab.edges[1].present = true;
    slab.x1 = 60;
    slab.x2 = 110;
    slab.y1 = 30;
    slab.y2 = 70;
    slab.epsProfile.on = true;
    slab.epsProfile.formula = QStringLiteral("2 + 0.05*x");
    quz::Shape sector;
    sector.id = 3;
    sector.name = QStringLiteral("Sector 1");
    sector.kind = quz::Circle;
    sector.center = {150, 50};
    sector.r1 = 8;
    sector.r2 = 20;
    sector.a1 = 0.5;
    sector.a2 = 3.5;
    quz::Shape line;
    line.id = 4;
    line.name = QStringLiteral("Line 1");
    line.kind = quz::Polyline;
    line.points = {{30, 20}, {40, 50}, {30, 80}};
    p.shapes = {wall, slab, sector, line};
    quz::Port in;
    in.id = 5;
    in.name = QStringLiteral("Port 1");
    in.side = quz::Left;
    in.from = 30;
    in.to = 70;
    in.active = true;
    quz::Port out = in;
    out.id = 6;
    out.name = QStringLiteral("Port 2");
    out.side = quz::Right;
    out.active = false;
    p.ports = {in, out};
    return p;
}

inline bool runLabgen(const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(QOR_BIN_DIR "/labgen"), {});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace uitest
