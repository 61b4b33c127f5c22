/*
 * Folds repeated checker and reader messages and shows them as an HTML report in a modal dialog.
 * collapseIssues merges texts that differ only in a leading line number and counts the repeats.
 * IssueDialog::setIssues builds the report and keeps a copy of the markup, and addButtons then
 * adds the buttons at the bottom. report chains these calls in a fixed order: setLead must come
 * before setIssues, which reads the lead.
 */
#include "issue_dialog.h"

#include "dtheme.h"
#include "project.h"
#include "prompts.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

QList<QString> collapseIssues(const QList<QString>& list)
{
    // Matches only at the start of a text, in Russian or English, with any number of digits, and
    // takes the colon and the spaces after it. Texts with no such prefix are compared whole.
    static const QRegularExpression prefix(QStringLiteral("^(?:строка|line)\\s+\\d+:\\s*"));
    QList<QString> out;
    QList<int> counts;
    // Maps each stripped key to its slot in out and counts, which grow together.
    QHash<QString, int> index;
    for (const QString& text : list) {
        QString key = text;
        key.remove(prefix);
        auto it = index.constFind(key);
        if (it != index.constEnd()) {
            ++counts[*it];
            continue;
        }
        // The stored text keeps its own line prefix, so the folded entry names the first line
        // where the issue occurs.
        index.insert(key, out.size());
        out << text;
        counts << 1;
    }
    // Groups that occur once get no suffix, and the suffix counts only the repeats: three
    // occurrences give "2 more".
    for (int i = 0; i < out.size(); ++i)
        if (counts[i] > 1)
            out[i] += quz::tr(" — и ещё %1 раз(а) то же самое дальше по файлу",
                              " — and %1 more time(s) the same further in the file")
                          .arg(counts[i] - 1);
    return out;
}

IssueDialog::IssueDialog(QWidget* parent) : QDialog(parent)
{
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    // The 720×460 size is also the floor set by sizeHint.
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(10);
    browser = new QTextBrowser(this);
    browser->setFrameShape(QFrame::NoFrame);
    browser->setOpenExternalLinks(false);
    layout->addWidget(browser, 1);
    resize(720, 460);
}

IssueDialog::~IssueDialog() = default;

QSize IssueDialog::sizeHint() const { return QDialog::sizeHint().expandedTo(QSize(720, 460)); }

// Stored here and read only when setIssues builds the HTML.
void IssueDialog::setLead(const QString& text) { lead = text; }

void IssueDialog::setIssues(const QList<QString>& errors, const QList<QString>& warnings)
{
    // The lead is escaped and its newlines become <br>, so plain multi-line text keeps its breaks.
    QString h = QStringLiteral("<div style='color:%1'>").arg(QStringLiteral("#e7eef7"));
    if (!lead.isEmpty())
        h += QStringLiteral("<p style='margin:0'>%1</p>")
                 .arg(lead.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    // An empty list adds nothing, not even a heading. The count in the heading is the raw number
    // of issues, before folding, so it can exceed the number of bullets.
    auto section = [&](const QList<QString>& list, const char* color, const QString& title) {
        if (list.isEmpty())
            return;
        h += QStringLiteral("<p style='color:%1;margin:14px 0 4px 0'><b>%2 (%3)</b></p><ul>")
                 .arg(QLatin1String(color), title, QString::number(list.size()));
        // Each issue is escaped, so markup in a message shows as text.
        for (const QString& t : collapseIssues(list))
            h += QStringLiteral("<li style='margin-bottom:5px'>%1</li>").arg(t.toHtmlEscaped());
        h += QStringLiteral("</ul>");
    };
    section(errors, "#ff6b6b", quz::tr("Ошибки", "Errors"));
    section(warnings, "#e3b341", quz::tr("Предупреждения", "Warnings"));
    h += QStringLiteral("</div>");
    browser->setHtml(h);
    // Keeps the markup exactly as built; html() returns this copy rather than the browser's
    // re-serialized document.
    browser->setProperty("reportHtml", h);
}

QString IssueDialog::html() const { return browser->property("reportHtml").toString(); }

// Adds the button row below the browser, so it must be called after the constructor has created
// the layout. With an empty proceedText the only button is Close in the accept role, so closing
// counts as accepted. With a proceed text, Cancel, Escape or closing the window rejects.
void IssueDialog::addButtons(const QString& proceedText)
{
    auto* box = new QDialogButtonBox(this);
    if (proceedText.isEmpty()) {
        box->addButton(quz::tr("Закрыть", "Close"), QDialogButtonBox::AcceptRole);
    } else {
        box->addButton(proceedText, QDialogButtonBox::AcceptRole);
        box->addButton(quz::tr("Отмена", "Cancel"), QDialogButtonBox::RejectRole);
    }
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout()->addWidget(box);
}

bool IssueDialog::report(QWidget* parent, const QString& title, const QString& lead, const QList<QString>& errors,
                         const QList<QString>& warnings, const QString& proceedText)
{
    IssueDialog d(parent);
    d.setWindowTitle(title);
    d.setLead(lead);
    d.setIssues(errors, warnings);
    d.addButtons(proceedText);
    dtheme::fitToScreen(&d);
    // True only for the accept-role button.
    return prompt::runModal(&d) == QDialog::Accepted;
}
