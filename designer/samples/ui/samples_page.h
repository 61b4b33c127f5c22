// The sample library of the designer: sections and a searchable gallery of the catalogue's
// samples and the user's own ones; a card with parameters, preview, check and datasheet;
// opening the task in the wizard, saving it as task files, deleting a user sample.
// The page builds, checks and writes tasks; it never starts a kernel. Its signals
// backRequested and openRequested come with the shell's page base.
#pragma once

#include "project.h"
#include "sample.h"
#include "seams.h"
#include "usersamples.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QGroupBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class ProjectSketch;

namespace quz::samples {
struct Sample;
}

class SamplesPage : public quz::seams::SamplesPageBase {
    Q_OBJECT
public:
    struct Entry {
        bool user = false;
        QString key;  // "b:" + catalogue id or "u:" + folder
        QString id;
        int userIndex = -1;
        QString section;
        QString title;
        QString summary;
        QString source;
        int kernel = 0;
    };

    explicit SamplesPage(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    const quz::samples::Sample* currentSample() const;
    // A user sample's side files are read only withFiles (not for a thumbnail), with progress.
    quz::samples::Build buildFor(const Entry& entry, const quz::samples::Values& values, bool withFiles = true) const;
    void reloadUserSamples();
    void rebuildEntries();
    void rebuildSections();
    void rebuildGallery();
    void renderSomeThumbs();
    void showEntry(int index);
    void rebuildParams();
    void onResetParams();
    void rebuildBuild();
    void updateCard();
    void onOpen();
    void onSave();
    void onDeleteUser();

    QList<Entry> entries;
    QList<quz::samples::UserSample> userList;
    QString currentSection = QStringLiteral("all");
    int currentIndex = -1;
    quz::samples::Values values;
    quz::samples::Build currentBuild;
    quz::Project previewProject;
    QHash<QString, QPixmap> thumbs;
    bool building = false;

    QLineEdit* search = nullptr;
    QListWidget* sectionList = nullptr;
    QStackedWidget* leftStack = nullptr;
    QListWidget* gallery = nullptr;
    QLabel* emptyLabel = nullptr;
    QStackedWidget* rightStack = nullptr;
    QScrollArea* cardScroll = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* subtitleLabel = nullptr;
    ProjectSketch* preview = nullptr;
    QLabel* summaryLabel = nullptr;
    QGroupBox* paramsBox = nullptr;
    QFormLayout* paramsForm = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* openButton = nullptr;
    QLabel* checkLabel = nullptr;
    QLabel* theoryLabel = nullptr;
    QLabel* kernelLabel = nullptr;
    QLabel* setupLabel = nullptr;
    QGroupBox* setupBox = nullptr;
    QLabel* notesLabel = nullptr;
    QGroupBox* notesBox = nullptr;
    QTimer* debounceTimer = nullptr;
    QTimer* thumbTimer = nullptr;
};

// Makes the designer shell offer this page and save user samples (call once at start-up).
void registerSamplesPage();
