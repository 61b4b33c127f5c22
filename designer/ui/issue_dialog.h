// Errors and warnings of the checks and of the task-file reader: repeats folded with a count,
// shown in a modal report with Close, or with a proceed button and Cancel.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QTextBrowser;
class QVBoxLayout;

// Texts that differ only in a leading "line N:" fold into the first, with a count suffix.
QList<QString> collapseIssues(const QList<QString>& list);

class IssueDialog : public QDialog {
    Q_OBJECT
public:
    explicit IssueDialog(QWidget* parent);
    ~IssueDialog() override;

    void setLead(const QString& lead);
    void setIssues(const QList<QString>& errors, const QList<QString>& warnings);
    void addButtons(const QString& proceedText);
    QString html() const;
    // The report's natural size; the screen fitting only ever shrinks it.
    QSize sizeHint() const override;

    // True when accepted: Close, or the proceed button.
    static bool report(QWidget* parent, const QString& title, const QString& lead, const QList<QString>& errors,
                       const QList<QString>& warnings, const QString& proceedText = QString());

private:
    QTextBrowser* browser = nullptr;
    QString lead;
};
