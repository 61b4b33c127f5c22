/*
 * Lists built-in and user samples, filtered by section or search, shows a card for the chosen one,
 * and saves or opens its task. entries holds one Entry per sample, built-ins first, and section
 * and gallery items store ids or entry indices in Qt::UserRole. Picking a tile runs showEntry,
 * which resets values to the defaults and calls rebuildParams and rebuildBuild. Each control edit
 * stores its value and restarts debounceTimer; that timer calls rebuildBuild, which refreshes the
 * preview and calls updateCard. The building flag makes selection handlers and control callbacks
 * do nothing while lists and the form are refilled, and thumbTimer fills in thumbnails a few at a
 * time.
 */
#include "samples_page.h"

#include "catalogue.h"
#include "elided_combo.h"
#include "emit.h"
#include "fit_panes.h"
#include "issue_dialog.h"
#include "library.h"
#include "memory_chart.h"
#include "project_sketch.h"
#include "prompts.h"
#include "validate.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include "number_box.h"
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace qs = quz::samples;

namespace {

const QSize kThumb(200, 120);

// Paints a gallery tile: a rounded highlight when selected or hovered, the icon centred at the top
// and the wrapped title below it.
class TileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every tile is 220x184; the gallery grid of 224x188 leaves 4 px between tiles.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(220, 184); }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        // Selection decides the fill when both states hold.
        const bool selected = option.state & QStyle::State_Selected;
        const bool hovered = option.state & QStyle::State_MouseOver;
        if (selected || hovered) {
            p->setPen(Qt::NoPen);
            p->setBrush(selected ? QColor(0x24, 0x30, 0x49) : QColor(0x1a, 0x22, 0x33));
            p->drawRoundedRect(QRectF(r.adjusted(3, 3, -3, -3)), 10, 10);
        }
        const QRect band = r.adjusted(3, 0, -3, 0);
        // A 220 px tile gives a 214 px band, so the 200 px thumbnail starts 7 px in and 9 px from
        // the top.
        const QRect iconRect(band.left() + (band.width() - kThumb.width()) / 2, r.top() + 9, kThumb.width(),
                             kThumb.height());
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        icon.paint(p, iconRect);
        p->setFont(option.font);
        p->setPen(selected ? QColor(0x34, 0xe3, 0xc4) : QColor(0xe7, 0xee, 0xf7));
        // Text starts 6 px below the icon and stops 6 px above the tile bottom. With the tile top
        // at 0 the icon ends at row 128, so the text gets 42 px from row 135.
        const QRect textRect(r.left() + 9, iconRect.bottom() + 1 + 6, r.width() - 18,
                             r.bottom() - 6 - (iconRect.bottom() + 1 + 6));
        p->drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
        p->restore();
    }
};

// Sets a boolean dynamic property named role on the widget.
void setRole(QWidget* w, const char* role)
{
    w->setProperty(role, true);
}

// Wraps one widget in a titled group with fixed margins; the card's datasheet sections are built
// this way.
QGroupBox* group(const QString& title, QWidget* widget)
{
    auto* box = new QGroupBox(title);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(10, 8, 10, 10);
    l->addWidget(widget);
    return box;
}

// Word-wrapped, mouse-selectable rich text aligned to the top left, used for every HTML section of
// the card.
QLabel* richLabel()
{
    auto* l = new QLabel;
    l->setWordWrap(true);
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// Stands in for a thumbnail that has not been rendered yet.
QPixmap placeholder()
{
    QPixmap pm(kThumb);
    pm.fill(QColor(0x0a, 0x0e, 0x16));
    QPainter p(&pm);
    p.setPen(QColor(0x24, 0x30, 0x49));
    p.drawRect(0, 0, kThumb.width() - 1, kThumb.height() - 1);
    return pm;
}

// 1 means the X kernel; any other value means the H kernel.
QString kernelText(int kernel)
{
    return kernel == 1 ? quz::tr("ядро %1 (X-мода)", "kernel %1 (X-mode)").arg(quz::kernelProgram(quz::X))
                       : quz::tr("ядро %1 (H-мода)", "kernel %1 (H-mode)").arg(quz::kernelProgram(quz::H));
}

// Escapes first, so markup in the text shows literally, then turns line breaks into <br> for the
// rich-text labels.
QString escapedLines(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

}  // namespace

// Builds the fixed layout: a top bar with Home and search, then a splitter with the section list
// on the left and a FitSplitter holding the gallery stack and the card stack. At the end it
// connects the signals and fills everything through reloadUserSamples.
SamplesPage::SamplesPage(QWidget* parent) : quz::seams::SamplesPageBase(parent)
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(18, 14, 18, 14);
    page->setSpacing(10);

    auto* top = new QHBoxLayout;
    auto* back = new QPushButton(quz::tr("← В начало", "← Home"));
    back->setObjectName(QStringLiteral("samplesBack"));
    connect(back, &QPushButton::clicked, this, &SamplesPage::backRequested);
    top->addWidget(back);
    top->addSpacing(12);
    auto* heading = new QLabel(quz::tr("Библиотека образцов", "Sample library"));
    setRole(heading, "h2");
    top->addWidget(heading);
    top->addStretch();
    search = new QLineEdit;
    search->setObjectName(QStringLiteral("samplesSearch"));
    search->setPlaceholderText(quz::tr("Поиск: волновод, рупор, плазма, WR-90…", "Search: waveguide, horn, plasma, WR-90…"));
    search->setClearButtonEnabled(true);
    // The whole hint stays readable also on half a laptop's screen, where the field has its least width.
    search->ensurePolished();
    // At least 280 px, or the placeholder's text width plus 36 px, whichever is larger.
    search->setMinimumWidth(std::max(280, search->fontMetrics().horizontalAdvance(search->placeholderText()) + 36));
    top->addWidget(search);
    page->addLayout(top);

    auto* split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    sectionList = new QListWidget;
    sectionList->setObjectName(QStringLiteral("samplesSections"));
    sectionList->setMinimumWidth(190);
    sectionList->setMaximumWidth(260);
    // Long section titles wrap instead of hiding their counts behind a scroll bar.
    sectionList->setWordWrap(true);
    // Horizontal scrolling is off, so wrapping is the only way a long title fits.
    sectionList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    split->addWidget(sectionList);

    leftStack = new QStackedWidget;
    gallery = new QListWidget;
    gallery->setObjectName(QStringLiteral("samplesGallery"));
    gallery->setViewMode(QListView::IconMode);
    gallery->setIconSize(kThumb);
    gallery->setGridSize(QSize(224, 188));
    gallery->setItemDelegate(new TileDelegate(gallery));
    gallery->setMouseTracking(true);
    gallery->setResizeMode(QListView::Adjust);
    gallery->setMovement(QListView::Static);
    gallery->setWordWrap(true);
    gallery->setUniformItemSizes(true);
    gallery->setTextElideMode(Qt::ElideNone);
    gallery->setMinimumWidth(260);
    // Page 0 of leftStack is the gallery and page 1 the empty-result text; rebuildGallery switches
    // between them.
    leftStack->addWidget(gallery);
    emptyLabel = new QLabel;
    emptyLabel->setWordWrap(true);
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLabel->setMargin(30);
    setRole(emptyLabel, "dim");
    leftStack->addWidget(emptyLabel);
    // The gallery beside the card, or above it when the page is too narrow for both (a window on
    // half a laptop's screen).
    auto* galleryAndCard = new FitSplitter({260, 430}, {260, 430});
    galleryAndCard->addWidget(leftStack);
    split->addWidget(galleryAndCard);

    rightStack = new QStackedWidget;
    rightStack->setMinimumWidth(430);
    auto* hint = new QLabel(quz::tr("Выберите образец слева — здесь появятся его картинка, параметры и паспорт.",
                               "Select a sample on the left — its picture, parameters and datasheet will appear here."));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    setRole(hint, "dim");
    // Page 0 of rightStack is this hint and page 1 the card. showEntry shows the card, and an
    // empty gallery brings the hint back.
    rightStack->addWidget(hint);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sampleCard"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cardScroll = scroll;
    auto* card = new QWidget;
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(4, 0, 10, 10);
    cl->setSpacing(8);
    titleLabel = new QLabel;
    titleLabel->setObjectName(QStringLiteral("sampleTitle"));
    setRole(titleLabel, "h2");
    titleLabel->setWordWrap(true);
    cl->addWidget(titleLabel);
    subtitleLabel = new QLabel;
    setRole(subtitleLabel, "mute");
    subtitleLabel->setWordWrap(true);
    cl->addWidget(subtitleLabel);
    preview = new ProjectSketch;
    preview->setObjectName(QStringLiteral("samplePreview"));
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // This is only the starting height; rebuildBuild sets it from the project and the preview
    // width.
    preview->setFixedHeight(240);
    cl->addWidget(preview);
    summaryLabel = new QLabel;
    setRole(summaryLabel, "dim");
    summaryLabel->setWordWrap(true);
    cl->addWidget(summaryLabel);

    paramsBox = new QGroupBox(quz::tr("Параметры", "Parameters"));
    auto* pl = new QVBoxLayout(paramsBox);
    pl->setContentsMargins(10, 8, 10, 10);
    paramsForm = new QFormLayout;
    paramsForm->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    paramsForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    paramsForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
    pl->addLayout(paramsForm);
    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch();
    // Enabled only while the values differ from the defaults, as set by updateCard.
    resetButton = new QPushButton(quz::tr("Вернуть умолчания", "Restore defaults"));
    resetButton->setToolTip(quz::tr("Числа ядра в паспорте посчитаны для параметров по умолчанию",
                               "The kernel numbers in the datasheet were computed for the default parameters"));
    connect(resetButton, &QPushButton::clicked, this, &SamplesPage::onResetParams);
    resetRow->addWidget(resetButton);
    pl->addLayout(resetRow);
    cl->addWidget(paramsBox);

    auto* buttons = new QHBoxLayout;
    // Shown only for user samples.
    deleteButton = new QPushButton(quz::tr("Удалить", "Delete"));
    deleteButton->setToolTip(quz::tr("Убрать образец из «Моих образцов» вместе с его папкой",
                                "Remove the sample from “My samples” together with its folder"));
    connect(deleteButton, &QPushButton::clicked, this, &SamplesPage::onDeleteUser);
    buttons->addWidget(deleteButton);
    saveButton = new QPushButton(quz::tr("Сохранить .quz…", "Save .quz…"));
    saveButton->setObjectName(QStringLiteral("sampleSave"));
    saveButton->setMinimumHeight(36);
    saveButton->setToolTip(quz::tr("Записать файлы задания в папку — считает их ядро, когда вы его запустите",
                              "Write the task files to a folder — the kernel computes them when you run it"));
    connect(saveButton, &QPushButton::clicked, this, &SamplesPage::onSave);
    buttons->addWidget(saveButton, 1);
    openButton = new QPushButton(quz::tr("Открыть в редакторе", "Open in editor"));
    openButton->setObjectName(QStringLiteral("sampleOpen"));
    setRole(openButton, "accent");
    openButton->setMinimumHeight(36);
    openButton->setToolTip(quz::tr("Все фигуры, входы и настройки лягут в мастер — дальше их можно править",
                              "All shapes, ports and settings go into the wizard — you can edit them there"));
    connect(openButton, &QPushButton::clicked, this, &SamplesPage::onOpen);
    buttons->addWidget(openButton, 1);
    cl->addLayout(buttons);

    checkLabel = richLabel();
    checkLabel->setObjectName(QStringLiteral("sampleCheck"));
    cl->addWidget(checkLabel);
    theoryLabel = richLabel();
    cl->addWidget(group(quz::tr("Паспорт: теория", "Datasheet: theory"), theoryLabel));
    kernelLabel = richLabel();
    kernelLabel->setObjectName(QStringLiteral("sampleKernel"));
    cl->addWidget(group(quz::tr("Посчитано ядром", "Computed by kernel"), kernelLabel));
    setupLabel = richLabel();
    setupBox = group(quz::tr("Постановка", "Problem setup"), setupLabel);
    cl->addWidget(setupBox);
    notesLabel = richLabel();
    notesBox = group(quz::tr("Справка", "Notes"), notesLabel);
    cl->addWidget(notesBox);
    cl->addStretch();
    scroll->setWidget(card);
    rightStack->addWidget(scroll);
    galleryAndCard->addWidget(rightStack);

    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    galleryAndCard->setStretchFactor(0, 3);
    galleryAndCard->setStretchFactor(1, 4);
    // The outer splitter's second pane gets room for both inner panes plus the handle between
    // them.
    split->setSizes({210, 520 + galleryAndCard->handleWidth() + 560});
    galleryAndCard->setSizes({520, 560});
    // One above the other: a row of tiles above the card.
    galleryAndCard->onArrange = [galleryAndCard](bool sideBySide) {
        // Side by side, the panes get 520 and 560 px. Stacked, they become a 200 px row of tiles
        // above a 400 px card.
        galleryAndCard->setSizes(sideBySide ? QList<int>{520, 560} : QList<int>{200, 400});
    };
    page->addWidget(split, 1);

    // Each edit restarts this 120 ms single-shot timer, so a burst of edits leads to one rebuild
    // after the last.
    debounceTimer = new QTimer(this);
    debounceTimer->setSingleShot(true);
    debounceTimer->setInterval(120);
    connect(debounceTimer, &QTimer::timeout, this, &SamplesPage::rebuildBuild);
    thumbTimer = new QTimer(this);
    // Interval 0 fires on every pass of the event loop; renderSomeThumbs stops the timer when
    // nothing is left.
    thumbTimer->setInterval(0);
    connect(thumbTimer, &QTimer::timeout, this, &SamplesPage::renderSomeThumbs);

    // Row -1 comes from clearing the list. building is set while the list is refilled, so the
    // gallery is not rebuilt half-way.
    connect(sectionList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (building || row < 0)
            return;
        currentSection = sectionList->item(row)->data(Qt::UserRole).toString();
        rebuildGallery();
    });
    // Any text change refilters at once, without a debounce.
    connect(search, &QLineEdit::textChanged, this, [this] { rebuildGallery(); });
    connect(gallery, &QListWidget::currentRowChanged, this, [this](int row) {
        if (building || row < 0)
            return;
        // The item data is the index into entries.
        showEntry(gallery->item(row)->data(Qt::UserRole).toInt());
    });
    connect(gallery, &QListWidget::itemDoubleClicked, this, [this] { onOpen(); });

    // Fills entries, sections and gallery right away.
    reloadUserSamples();
}

void SamplesPage::showEvent(QShowEvent* event)
{
    // Reloading on each show picks up user samples saved or removed since the page was last shown.
    QWidget::showEvent(event);
    reloadUserSamples();
}

// Returns null for a user entry or an index out of range; otherwise looks up the catalogue by id.
const qs::Sample* SamplesPage::currentSample() const
{
    if (currentIndex < 0 || currentIndex >= entries.size() || entries[currentIndex].user)
        return nullptr;
    return qs::find(entries[currentIndex].id);
}

// There are three paths: a user sample without side files, as renderSomeThumbs asks for; a user
// sample with them, loaded under a progress window; and a built-in sample built through makeSafely
// with vals. An id not in the catalogue gives an empty Build.
qs::Build SamplesPage::buildFor(const Entry& entry, const qs::Values& vals, bool withFiles) const
{
    // userList.value gives a default UserSample for an index out of range.
    if (entry.user && !withFiles)
        return qs::loadUserSample(userList.value(entry.userIndex), false);
    // The method is const, so the dialog's parent needs a const_cast. The dialog lives only for
    // this one load.
    if (entry.user) {
        // Side files may be large: after a moment a progress window names the file and can stop.
        QProgressDialog progress(const_cast<SamplesPage*>(this));
        progress.setObjectName(QStringLiteral("sampleFilesProgress"));
        progress.setWindowTitle(quz::tr("Чтение образца", "Reading the sample"));
        progress.setCancelButtonText(quz::tr("Отмена", "Cancel"));
        progress.setWindowModality(Qt::WindowModal);
        // The window appears only if the load lasts longer than 500 ms.
        progress.setMinimumDuration(500);
        progress.setMinimumWidth(460);
        progress.setRange(0, 1000);
        progress.setValue(0);
        // Called as the load advances. MB are rounded down for done and up for total, so 3.5 of
        // 10.2 MB reads "3 of 11", and the bar runs from 0 to 1000. processEvents lets the window
        // repaint and take the Cancel click; returning false asks the loader to stop.
        return qs::loadUserSample(userList.value(entry.userIndex), true,
                                  [&progress](const QString& file, qint64 done, qint64 total) {
                                      progress.setLabelText(
                                          quz::tr("Читается файл образца «%1» (%2 из %3 МБ)…",
                                                  "Reading the sample's file '%1' (%2 of %3 MB)…")
                                              .arg(file)
                                              .arg(done / 1048576)
                                              .arg((total + 1048575) / 1048576));
                                      // A zero total leaves the bar at 0 and avoids dividing by
                                      // zero.
                                      progress.setValue(total > 0 ? int(1000 * done / total) : 0);
                                      QCoreApplication::processEvents();
                                      return !progress.wasCanceled();
                                  });
    }
    if (const qs::Sample* s = qs::find(entry.id))
        return qs::library::makeSafely(*s, vals);
    return {};
}

void SamplesPage::reloadUserSamples()
{
    // Entry indices change with the rebuild, so the selection is remembered by key: "b:" plus the
    // id, or "u:" plus the folder.
    const QString key = currentIndex >= 0 && currentIndex < entries.size() ? entries[currentIndex].key : QString();
    userList = qs::userSamples();
    rebuildEntries();
    rebuildSections();
    rebuildGallery();
    for (int row = 0; row < gallery->count(); ++row) {
        const int i = gallery->item(row)->data(Qt::UserRole).toInt();
        // building is false again here, so setting the row runs showEntry through the gallery
        // handler.
        if (!key.isEmpty() && entries.value(i).key == key) {
            gallery->setCurrentRow(row);
            break;
        }
    }
}

// Built-in entries come first and user entries after, each pointing at its userList row. User
// thumbnails are dropped because the folders may have changed, while built-in ones are kept.
// currentIndex is cleared because old indices no longer hold.
void SamplesPage::rebuildEntries()
{
    entries.clear();
    for (const qs::Sample& s : qs::all()) {
        Entry e;
        e.key = QStringLiteral("b:") + s.id;
        e.id = s.id;
        e.section = s.section;
        e.title = s.title;
        e.summary = s.summary;
        e.source = s.source;
        e.kernel = s.kernel;
        entries.append(e);
    }
    for (int k = 0; k < userList.size(); ++k) {
        const qs::UserSample& u = userList[k];
        Entry e;
        e.user = true;
        e.key = QStringLiteral("u:") + u.folder;
        e.userIndex = k;
        e.section = QStringLiteral("user");
        e.title = u.title;
        e.summary = u.summary;
        e.source = quz::tr("Мои образцы", "My samples");
        e.kernel = u.xKernel ? 1 : 0;
        entries.append(e);
    }
    for (auto it = thumbs.begin(); it != thumbs.end();) {
        if (it.key().startsWith(QLatin1String("u:")))
            it = thumbs.erase(it);
        else
            ++it;
    }
    currentIndex = -1;
}

void SamplesPage::rebuildSections()
{
    // Keeps setCurrentItem and setCurrentRow from running the section handler, which would rebuild
    // the gallery before the list is complete.
    building = true;
    sectionList->clear();
    bool picked = false;
    const auto add = [&](const QString& id, const QString& title, int count, const QString& tip) {
        auto* item = new QListWidgetItem(QStringLiteral("%1  (%2)").arg(title, QString::number(count)));
        item->setData(Qt::UserRole, id);
        item->setToolTip(tip);
        sectionList->addItem(item);
        // The section chosen before stays chosen; otherwise the first row is selected.
        if (id == currentSection) {
            sectionList->setCurrentItem(item);
            picked = true;
        }
    };
    // The "all" count covers built-in samples only, matching the gallery filter.
    int catalogue = 0;
    for (const Entry& e : entries)
        catalogue += e.user ? 0 : 1;
    add(QStringLiteral("all"), quz::tr("Все образцы", "All samples"), catalogue, quz::tr("Все встроенные образцы", "All built-in samples"));
    for (const qs::Section& s : qs::sections())
        add(s.id, s.title, qs::inSection(s.id).size(), s.subtitle);
    add(QStringLiteral("user"), quz::tr("Мои образцы", "My samples"), userList.size(),
        quz::tr("Свои задания, сохранённые из мастера кнопкой «Сохранить как образец»",
           "Your own tasks, saved from the wizard with the “Save as sample” button"));
    if (!picked)
        sectionList->setCurrentRow(0);
    building = false;
}

void SamplesPage::rebuildGallery()
{
    building = true;
    gallery->clear();
    const QString q = search->text().trimmed();
    // Built once and shared by every tile without a thumbnail.
    static const QPixmap empty = placeholder();
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        bool keep;
        // A search looks through every entry, user ones included, and ignores the section. "all"
        // shows built-ins only, and other sections match by id, with user entries under "user".
        if (!q.isEmpty())
            keep = qs::library::matches(e.title + ' ' + e.summary + ' ' + e.source + ' ' + e.id, q);
        else if (currentSection == QLatin1String("all"))
            keep = !e.user;
        else
            keep = e.section == currentSection;
        if (!keep)
            continue;
        auto* item = new QListWidgetItem(e.title);
        item->setData(Qt::UserRole, i);
        item->setToolTip(QStringLiteral("%1\n%2").arg(e.summary, e.source));
        // A cached thumbnail is used when present; the rest wait for renderSomeThumbs.
        item->setIcon(QIcon(thumbs.value(e.key, empty)));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        gallery->addItem(item);
    }
    building = false;
    // Selecting row 0 after building is cleared runs showEntry for the first tile.
    if (gallery->count() > 0) {
        leftStack->setCurrentIndex(0);
        gallery->setCurrentRow(0);
    } else {
        if (!q.isEmpty())
            emptyLabel->setText(quz::tr("По запросу «%1» ничего не нашлось.", "Nothing found for “%1”.").arg(q));
        else if (currentSection == QLatin1String("user"))
            emptyLabel->setText(
                quz::tr("Здесь появятся ваши задания.\n\nОткройте или нарисуйте задание в мастере и на странице «Проверка» "
                   "нажмите «Сохранить как образец…».\n\nОбразцы лежат в папке\n%1",
                   "Your tasks will appear here.\n\nOpen or draw a task in the wizard and on the “Check” page press "
                   "“Save as sample…”.\n\nSamples are stored in the folder\n%1")
                    .arg(QDir::toNativeSeparators(qs::userSamplesRoot())));
        else
            emptyLabel->setText(quz::tr("В этом разделе пока пусто.", "This section is empty for now."));
        leftStack->setCurrentIndex(1);
        // With nothing listed, the card gives way to the hint, and currentIndex keeps its value.
        rightStack->setCurrentIndex(0);
    }
    // Starts filling in the missing thumbnails.
    thumbTimer->start();
}

// Renders up to two missing thumbnails per timer tick, so a long gallery is filled over several
// ticks. Built-ins are drawn at their defaults and user samples without side files, and the
// results are cached by entry key across gallery rebuilds. A tick that renders nothing stops the
// timer.
void SamplesPage::renderSomeThumbs()
{
    int rendered = 0;
    for (int row = 0; row < gallery->count(); ++row) {
        QListWidgetItem* item = gallery->item(row);
        const int i = item->data(Qt::UserRole).toInt();
        // Skips indices outside entries and entries already cached.
        if (i < 0 || i >= entries.size() || thumbs.contains(entries[i].key))
            continue;
        const Entry& e = entries[i];
        qs::Values vals;
        if (!e.user)
            if (const qs::Sample* s = qs::find(e.id))
                vals = qs::defaults(*s);
        const QPixmap pm = ProjectSketch::render(buildFor(e, vals, false).project, kThumb);
        thumbs.insert(e.key, pm);
        item->setIcon(QIcon(pm));
        if (++rendered == 2)
            return;
    }
    if (rendered == 0)
        thumbTimer->stop();
}

void SamplesPage::showEntry(int index)
{
    if (index < 0 || index >= entries.size())
        return;
    // A picked sample starts at its title and preview, not where the last one was read to.
    cardScroll->verticalScrollBar()->setValue(0);
    currentIndex = index;
    const Entry& e = entries[index];
    const qs::Sample* s = currentSample();
    // Every pick starts from the defaults; a user entry has no parameters and gets empty values.
    values = s ? qs::defaults(*s) : qs::Values();
    titleLabel->setText(e.title);
    QString sectionTitle = quz::tr("Мои образцы", "My samples");
    // User entries match no catalogue section and keep the "My samples" title.
    for (const qs::Section& sec : qs::sections())
        if (sec.id == e.section)
            sectionTitle = sec.title;
    subtitleLabel->setText(QStringLiteral("%1  ·  %2  ·  %3").arg(sectionTitle, kernelText(e.kernel), e.source));
    summaryLabel->setText(e.summary);
    summaryLabel->setVisible(!e.summary.isEmpty());
    deleteButton->setVisible(e.user);
    // values is set first, because both the controls and the build read it.
    rebuildParams();
    rebuildBuild();
    rightStack->setCurrentIndex(1);
}

void SamplesPage::rebuildParams()
{
    // building stays set while controls are made, so their initial setValue, setCurrentIndex and
    // setChecked calls store nothing.
    building = true;
    // Removing a row also deletes its old control and label.
    while (paramsForm->rowCount() > 0)
        paramsForm->removeRow(0);
    const qs::Sample* s = currentSample();
    if (!s) {
        paramsBox->hide();
        building = false;
        return;
    }
    // A sample with no parameters hides the box.
    paramsBox->setVisible(!s->params.isEmpty());
    for (const qs::Param& p : s->params) {
        // A key missing from values shows as 0.
        const double v = values.value(p.key, 0);
        const QString key = p.key;
        // The key is captured by value because the control's handler outlives this loop. Each
        // change stores into values and restarts the debounce.
        const auto store = [this, key](double x) {
            if (building)
                return;
            values.insert(key, x);
            debounceTimer->start();
        };
        QWidget* control = nullptr;
        switch (p.kind) {
        case qs::Param::Integer: {
            auto* box = new QSpinBox;
            box->setRange(int(p.minimum), int(p.maximum));
            box->setValue(int(v));
            // With keyboard tracking off, typing emits valueChanged only when the value is
            // committed, not on each keystroke.
            box->setKeyboardTracking(false);
            connect(box, &QSpinBox::valueChanged, this, [store](int x) { store(x); });
            control = box;
            break;
        }
        case qs::Param::Choice: {
            auto* box = new ElidedCombo;
            box->addItems(p.choices);
            box->setCurrentIndex(int(v));
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(18);
            box->setMaxVisibleItems(16);
            connect(box, &QComboBox::currentIndexChanged, this, [store](int x) {
                // Index -1 comes from a cleared combo and is not stored.
                if (x >= 0)
                    store(x);
            });
            control = box;
            break;
        }
        case qs::Param::Flag: {
            auto* box = new QCheckBox;
            // Flags travel as 0 or 1; any value above 0.5 counts as set.
            box->setChecked(v > 0.5);
            connect(box, &QCheckBox::toggled, this, [store](bool on) { store(on ? 1.0 : 0.0); });
            control = box;
            break;
        }
        // Number and any other kind get a number box with the parameter's decimals, range, step
        // and unit.
        default: {
            auto* box = new NumberBox;
            box->setDecimals(p.decimals);
            box->setRange(p.minimum, p.maximum);
            box->setSingleStep(p.step);
            if (!p.unit.isEmpty())
                box->setSuffix(QLatin1Char(' ') + p.unit);
            box->setValue(v);
            box->setKeyboardTracking(false);
            connect(box, &NumberBox::valueChanged, this, [store](double x) { store(x); });
            control = box;
            break;
        }
        }
        // Named param_ plus the key, so each control can be found by its parameter.
        control->setObjectName(QStringLiteral("param_") + p.key);
        control->setToolTip(p.hint);
        auto* label = new QLabel(p.label + QLatin1Char(':'));
        label->setToolTip(p.hint);
        paramsForm->addRow(label, control);
    }
    building = false;
}

void SamplesPage::onResetParams()
{
    const qs::Sample* s = currentSample();
    if (!s)
        return;
    // The controls are rebuilt so they show the defaults, and then the build follows.
    values = qs::defaults(*s);
    rebuildParams();
    rebuildBuild();
}

void SamplesPage::rebuildBuild()
{
    // Does nothing without a valid selection. The project is then copied into previewProject,
    // because the preview keeps only a pointer to it.
    if (currentIndex < 0 || currentIndex >= entries.size())
        return;
    currentBuild = buildFor(entries[currentIndex], values);
    previewProject = currentBuild.project;
    preview->setFixedHeight(qs::library::previewHeight(previewProject, preview->width()));
    preview->setProject(&previewProject);
    updateCard();
}

void SamplesPage::updateCard()
{
    const quz::Project& p = currentBuild.project;
    bool fitsHere = true;
    // fitsHere reports whether the task fits into this computer's memory.
    const quz::Diagnostics d = checkOnThisMachine(p, &fitsHere);
    QString check;
    if (!d.errors.isEmpty()) {
        check = quz::tr("<span style='color:#ff6b6b;'><b>Ядро такое задание не примет:</b></span><br>",
                   "<span style='color:#ff6b6b;'><b>The kernel will not accept this task:</b></span><br>");
        for (const QString& e : d.errors)
            check += QStringLiteral("• %1<br>").arg(e.toHtmlEscaped());
    } else {
        // Counts cells along a length at the grid step: 100 mm at 0.5 mm gives "200".
        const auto cells = [&](double len) { return QString::number(std::round(len / p.delta), 'f', 0); };
        // A task this computer cannot hold is not called correct without a but.
        check = (fitsHere ? quz::tr("<span style='color:#5ce08a;'><b>Задание корректно.</b></span>",
                                    "<span style='color:#5ce08a;'><b>The task is correct.</b></span>")
                          : quz::tr("<span style='color:#e3b341;'><b>Задание корректно, но в память этого компьютера "
                                    "не поместится.</b></span>",
                                    "<span style='color:#e3b341;'><b>The task is correct, but it does not fit into "
                                    "this computer's memory.</b></span>"))
                + quz::tr(" %1, шагов расчёта: %2, сетка %3 x %4 (шаг %5 мм).", " %1, run steps: %2, grid %3 x %4 (step %5 mm).")
                    .arg(quz::needsMacro(p) ? quz::tr("Макро-версия (.quz + _step.h)", "Macro version (.quz + _step.h)")
                                            : quz::tr("Один файл .quz", "Single .quz file"))
                    .arg(p.stepCount())
                    .arg(cells(p.box.xMax - p.box.xMin), cells(p.box.yMax - p.box.yMin),
                         QString::number(p.delta, 'g', 4));
    }
    // Warnings are listed after either verdict.
    if (!d.warnings.isEmpty()) {
        check += quz::tr("<br><span style='color:#e3b341;'>Стоит знать:</span><br>",
                    "<br><span style='color:#e3b341;'>Good to know:</span><br>");
        for (const QString& w : d.warnings)
            check += QStringLiteral("• %1<br>").arg(w.toHtmlEscaped());
    }
    checkLabel->setText(check);
    // Open needs at least one shape or port. Save needs a task without errors, and onSave checks
    // again before writing.
    openButton->setEnabled(!p.shapes.isEmpty() || !p.ports.isEmpty());
    saveButton->setEnabled(d.errors.isEmpty());

    theoryLabel->setText(!currentBuild.rows.isEmpty()
                             ? qs::library::rowsHtml(currentBuild.rows)
                             : quz::tr("<span style='color:#6c7d97;'>Формул для этого образца нет — результат даёт ядро.</span>",
                                  "<span style='color:#6c7d97;'>There are no formulas for this sample — the result comes "
                                  "from the kernel.</span>"));

    // currentIndex is valid here, because rebuildBuild checks it before calling.
    const Entry& e = entries[currentIndex];
    const qs::Sample* s = currentSample();
    if (e.user) {
        kernelLabel->setText(quz::tr("<span style='color:#6c7d97;'>Свои образцы программа ядром не считает — посчитайте "
                                "сохранённое задание сами.</span>",
                                "<span style='color:#6c7d97;'>The program does not compute your own samples with the "
                                "kernel — compute the saved task yourself.</span>"));
    } else if (const qs::Baked* b = qs::baked(e.id)) {
        // Baked kernel numbers hold only at the defaults, compared within isDefault's tolerance;
        // changed values get a notice instead.
        if (s && qs::isDefault(*s, values))
            kernelLabel->setText(qs::library::rowsHtml(b->rows)
                                 + quz::tr("<div style='color:#6c7d97; margin-top:4px;'>Прогон %1: %2. |Sij| — модуль "
                                      "элементов S-матрицы из .s.</div>",
                                      "<div style='color:#6c7d97; margin-top:4px;'>Run %1: %2. |Sij| is the magnitude "
                                      "of the S-matrix elements from .s.</div>")
                                       .arg(b->date.toHtmlEscaped(), b->run.toHtmlEscaped()));
        else
            kernelLabel->setText(quz::tr("<span style='color:#e3b341;'>Параметры изменены — числа ядра относятся к "
                                    "умолчаниям. Верните их кнопкой «Вернуть умолчания» или посчитайте новое "
                                    "задание.</span>",
                                    "<span style='color:#e3b341;'>Parameters changed — the kernel numbers refer to the "
                                    "defaults. Restore them with the “Restore defaults” button or compute a new "
                                    "task.</span>"));
    } else {
        // The suffix tells where the result of a task without an S-matrix is viewed.
        kernelLabel->setText(quz::tr("<span style='color:#6c7d97;'>Этот образец ядром ещё не считали%1.</span>",
                                "<span style='color:#6c7d97;'>This sample has not been computed by the kernel yet%1.</span>")
                                 .arg(p.sMatrix ? QString()
                                      : p.pattern
                                          ? quz::tr(": результат — диаграмма направленности и поле, их смотрят в QOR_WQ "
                                                    "и Halvix",
                                                    ": the result is a radiation pattern and a field, viewed in QOR_WQ "
                                                    "and Halvix")
                                          : quz::tr(": результат — сигналы входов во времени (файл .t), их смотрят в "
                                                    "QORZEB",
                                                    ": the result is the port signals in time (the .t file), viewed in "
                                                    "QORZEB")));
    }

    QString setup;
    for (const QString& n : currentBuild.notes)
        setup += QStringLiteral("<p style='margin:0 0 6px 0;'>%1</p>").arg(n.toHtmlEscaped());
    // File names come in key order, because the map keeps them sorted.
    if (!currentBuild.files.isEmpty())
        setup += quz::tr("<p style='margin:0 0 6px 0;'>Рядом с заданием будут записаны: %1.</p>",
                    "<p style='margin:0 0 6px 0;'>Written next to the task: %1.</p>")
                     .arg(currentBuild.files.keys().join(QStringLiteral(", ")).toHtmlEscaped());
    // A user description keeps its line breaks.
    if (e.user && !p.description.isEmpty())
        setup += QStringLiteral("<p style='margin:0;'>%1</p>").arg(escapedLines(p.description));
    setupLabel->setText(setup.isEmpty() ? QStringLiteral("<span style='color:#6c7d97;'>—</span>") : setup);
    setupBox->setVisible(!setup.isEmpty());

    // Built-ins show their description and user samples their summary.
    const QString notes = s ? s->description : (e.user ? e.summary : QString());
    notesLabel->setText(escapedLines(notes));
    notesBox->setVisible(!notes.isEmpty());
    // Only built-ins with changed values can be reset.
    resetButton->setEnabled(s && !qs::isDefault(*s, values));
}

void SamplesPage::onOpen()
{
    if (currentIndex < 0)
        return;
    // A pending debounced rebuild is dropped and done now, so the emitted project holds the latest
    // edits.
    debounceTimer->stop();
    rebuildBuild();
    emit openRequested(currentBuild.project, currentBuild.files);
}

void SamplesPage::onSave()
{
    if (currentIndex < 0 || currentIndex >= entries.size())
        return;
    debounceTimer->stop();
    rebuildBuild();
    const quz::Project& p = currentBuild.project;
    // The freshly rebuilt project is validated; if it has errors, a report is shown and nothing is
    // written.
    const quz::Diagnostics d = quz::validate(p);
    if (!d.errors.isEmpty()) {
        IssueDialog::report(this, quz::tr("Нельзя создать файл", "Cannot create the file"),
                            quz::tr("Ядро отвергло бы такое задание:", "The kernel would reject this task:"), d.errors,
                            {});
        return;
    }
    QSettings settings;
    // The last folder is kept under samples/lastDir, and an empty answer means cancel.
    const QString folder = prompt::directory(
        this, quz::tr("Куда положить задание «%1»", "Where to put the task “%1”").arg(entries[currentIndex].title),
        settings.value(QStringLiteral("samples/lastDir")).toString());
    if (folder.isEmpty())
        return;
    settings.setValue(QStringLiteral("samples/lastDir"), folder);

    QStringList existing;
    // Every file name the task would write is checked in the folder. Any that already exists must
    // be confirmed, with Cancel as the default button.
    for (const QString& name : quz::taskFileNames(p, currentBuild.files))
        if (QFileInfo::exists(QDir(folder).filePath(name)))
            existing.append(name);
    if (!existing.isEmpty()
        && prompt::ask(this, QMessageBox::Warning, quz::tr("Перезаписать файлы?", "Overwrite files?"),
                      quz::tr("В папке уже есть:\n\n  %1\n\nОни будут перезаписаны.",
                         "The folder already contains:\n\n  %1\n\nThey will be overwritten.")
                          .arg(existing.join(QStringLiteral("\n  "))),
                      QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel)
               != QMessageBox::Save)
        return;

    const quz::WriteResult r = quz::writeTask(folder, p, currentBuild.files);
    if (!r.ok) {
        prompt::tell(this, QMessageBox::Critical, quz::tr("Не удалось записать", "Failed to write"), r.error);
        return;
    }
    QString text = quz::tr("Записано в %1:\n\n  %2\n", "Written to %1:\n\n  %2\n")
                       .arg(QDir::toNativeSeparators(folder), r.files.join(QStringLiteral("\n  ")));
    // Adds advice for S-matrix tasks and for tasks of more than one file, then the kernel command
    // line.
    if (p.sMatrix)
        text += quz::tr("\nПеред повторным прогоном удаляйте старые .s — ядро их ДОПИСЫВАЕТ, и прежние точки подмешаются к "
                   "новым.\n",
                   "\nDelete old .s files before a rerun — the kernel APPENDS to them, and the previous points will mix "
                   "with the new ones.\n");
    if (r.files.size() > 1)
        text += quz::tr("\nФайлы должны лежать рядом: ядро ищет их только в папке задания.\n",
                   "\nThe files must lie together: the kernel looks for them only in the task folder.\n");
    text += quz::tr("\nЗапуск: %1", "\nRun: %1").arg(quz::kernelRunLine(p, folder, QCoreApplication::applicationDirPath()));
    prompt::tell(this, QMessageBox::Information, quz::tr("Задание создано", "Task created"), text);
}

void SamplesPage::onDeleteUser()
{
    // Only user entries can be deleted.
    if (currentIndex < 0 || currentIndex >= entries.size() || !entries[currentIndex].user)
        return;
    const qs::UserSample u = userList.value(entries[currentIndex].userIndex);
    if (prompt::ask(this, QMessageBox::Question, quz::tr("Удалить образец?", "Delete sample?"),
                   quz::tr("Образец «%1» будет удалён вместе с папкой:\n\n%2",
                      "Sample “%1” will be deleted together with its folder:\n\n%2")
                       .arg(u.title, QDir::toNativeSeparators(u.folder)),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // On success currentIndex is cleared first, so the reload restores no selection and the
    // gallery falls back to its first tile.
    if (qs::removeUserSample(u)) {
        currentIndex = -1;
        reloadUserSamples();
    } else {
        prompt::tell(this, QMessageBox::Critical, quz::tr("Не удалось удалить", "Failed to delete"),
                   quz::tr("Папку %1 удалить не получилось.", "Could not delete folder %1.").arg(u.folder));
    }
}

// Hands the page factory and the user-sample folder and save functions to the shared hooks,
// through which the rest of the program reaches them.
void registerSamplesPage()
{
    quz::seams::Hooks& h = quz::seams::hooks();
    h.samplesPage = [] { return new SamplesPage; };
    h.userSamplesRoot = &qs::userSamplesRoot;
    h.saveUserSample = [](const QString& title, const QString& description, const quz::Project& project,
                          const QMap<QString, QByteArray>& companions, QString* folder) {
        return qs::saveUserSample(title, description, project, companions, folder);
    };
}
