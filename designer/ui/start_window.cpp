/*
 * Builds the start screen: a heading, a lead line, a row of cards and a footer note. Each card has
 * one accent button wired to one of the window's request signals. The "Create" and "Open" cards
 * are always added. The sample-library and file-maker cards appear only when the matching seams
 * hook is set, so the row holds two, three or four cards. CardRow puts them all in one row when
 * the width allows, else two per row.
 */
#include "start_window.h"

#include "project.h"
#include "seams.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>


namespace {

// Returns a card frame holding a heading, a wrapped body text and a button. The button is handed
// back through the out-parameter so the caller can name and connect it; that pointer must not be
// null. The "card", "h2", "mute" and "accent" values are dynamic properties that a style sheet can
// select on.
QFrame* card(const QString& title, const QString& text, const QString& buttonText, QPushButton** button)
{
    auto* frame = new QFrame;
    frame->setProperty("card", true);
    frame->setMinimumWidth(260);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(10);
    auto* heading = new QLabel(title);
    heading->setProperty("h2", true);
    layout->addWidget(heading);
    auto* body = new QLabel(text);
    body->setProperty("mute", true);
    body->setWordWrap(true);
    body->setMinimumHeight(64);
    body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // A stretch of 1 lets the body take any extra height, which keeps the button at the card's
    // bottom when cards in one row differ in text length.
    layout->addWidget(body, 1);
    *button = new QPushButton(buttonText);
    (*button)->setMinimumHeight(34);
    (*button)->setProperty("accent", true);
    layout->addWidget(*button);
    return frame;
}

// The cards in one row when there is width for all of them, else two to a row (a window on half
// a laptop's screen): the start screen may then be as narrow as two cards.
class CardRow : public QWidget {
public:
    // The grid belongs to this widget. Its zero margins and its spacing of 16 are the figures
    // widthFor counts with.
    CardRow() : grid(new QGridLayout(this))
    {
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(16);
    }
    // A card first goes into a row with every card so far. resizeEvent later decides whether the
    // row fits.
    void add(QWidget* card)
    {
        cards << card;
        place(int(cards.size()));
    }
    // The minimum width covers two cards (or one, if only one was added). This lets the start
    // screen shrink to two columns but no narrower.
    QSize minimumSizeHint() const override
    {
        return QSize(widthFor(std::min(int(cards.size()), 2)), QWidget::minimumSizeHint().height());
    }

protected:
    // One row when the new width fits every card side by side, else two columns. With four
    // 260-wide cards that takes 1088 px; at 1000 px the cards go to a 2×2 grid.
    void resizeEvent(QResizeEvent* e) override
    {
        place(e->size().width() >= widthFor(int(cards.size())) ? int(cards.size()) : 2);
        QWidget::resizeEvent(e);
    }

private:
    // The width a given column count needs: the widest card minimum times the columns, plus the
    // spacing between them. For two 260 px columns that is 2·260 + 1·16 = 536.
    int widthFor(int columns) const
    {
        int cardMin = 0;
        for (QWidget* c : cards)
            cardMin = std::max({cardMin, c->minimumWidth(), c->minimumSizeHint().width()});
        return columns * cardMin + std::max(0, columns - 1) * grid->horizontalSpacing();
    }
    // Rebuilds the grid in the given number of columns, filling row by row. With 2 columns, card 2
    // lands at row 1, column 0.
    void place(int columns)
    {
        // Clamped to between 1 and the card count. With no cards this still gives 1, so the
        // division below never divides by zero.
        columns = std::max(1, std::min(columns, int(cards.size())));
        // Repeated resizes at the same column count return here, so widgets are not removed and
        // re-added on every resize event.
        if (columns == placed)
            return;
        placed = columns;
        for (QWidget* c : cards)
            grid->removeWidget(c);
        for (int i = 0; i < cards.size(); ++i)
            grid->addWidget(cards[i], i / columns, i % columns);
        // columnCount does not shrink after a wider layout, so columns left empty get stretch 0
        // and claim no space. The used columns share the width equally.
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setColumnStretch(c, c < columns ? 1 : 0);
    }

    QGridLayout* grid;
    QList<QWidget*> cards;
    // Starts at 0, which no clamped count equals, so the first place() call always lays the cards
    // out.
    int placed = 0;
};

}  // namespace

// Builds the start screen top to bottom. The card row sits above a stretch, so spare height
// collects between the cards and the footer.
StartWindow::StartWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("QUZ Designer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 36, 40, 36);
    layout->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("QUZ Designer"));
    heading->setProperty("h1", true);
    layout->addWidget(heading);
    auto* lead = new QLabel(quz::tr("Построение файла задания для счётных ядер QOR Suite. Рисуете геометрию и физику — "
                               "синтаксис пишет программа.",
                               "Builds task files for the QOR Suite computational kernels. You draw the geometry and "
                               "physics — the program writes the syntax."));
    lead->setProperty("dim", true);
    lead->setWordWrap(true);
    layout->addWidget(lead);
    layout->addSpacing(24);

    const quz::seams::Hooks& hooks = quz::seams::hooks();
    auto* row = new CardRow;
    // One pointer is reused for every card. Each button is named and connected right after its
    // card is added, before the next card overwrites the pointer.
    QPushButton* button = nullptr;
    row->add(card(quz::tr("Создать задание", "Create a task"),
                        quz::tr("Пошагово: расчёт, геометрия, вывод данных, проверка. Готовый .quz в конце.",
                           "Step by step: run, geometry, data output, check. A ready .quz at the end."),
                        quz::tr("Создать", "Create"), &button));
    button->setObjectName(QStringLiteral("create"));
    connect(button, &QPushButton::clicked, this, &StartWindow::createRequested);
    row->add(card(quz::tr("Открыть готовое", "Open existing"),
                        quz::tr("Загрузить существующий .quz — геометрия и все параметры лягут в те же вкладки, и их можно "
                           "править.",
                           "Load an existing .quz — the geometry and all parameters go into the same tabs, and you "
                           "can edit them."),
                        quz::tr("Открыть", "Open"), &button));
    button->setObjectName(QStringLiteral("open"));
    connect(button, &QPushButton::clicked, this, &StartWindow::openRequested);
    // The sample-library and file-maker cards exist only when the seams supply those features.
    // Their buttons and signals exist only then too.
    if (hooks.samplesPage) {
        row->add(card(quz::tr("Взять образец", "Take a sample"),
                            quz::tr("Библиотека готовых устройств по стандартам: волноводы и узлы, антенны, микрополоска, "
                               "среды, плазма, ЭПР.",
                               "A library of ready devices to standards: waveguides and components, antennas, "
                               "microstrip, media, plasma, RCS."),
                            quz::tr("Открыть библиотеку", "Open library"), &button));
        button->setObjectName(QStringLiteral("samples"));
        connect(button, &QPushButton::clicked, this, &StartWindow::samplesRequested);
    }
    if (hooks.fileMaker) {
        row->add(card(quz::tr("Вспомогательные файлы", "Auxiliary files"),
                            quz::tr("Файл падающей волны .sig и файл распределения eps — с предпросмотром формы и карты "
                               "среды.",
                               "Incident-wave file .sig and eps distribution file — with a preview of the waveform and "
                               "the medium map."),
                            quz::tr("Сделать файл", "Make a file"), &button));
        button->setObjectName(QStringLiteral("files"));
        connect(button, &QPushButton::clicked, this, &StartWindow::filesRequested);
    }
    layout->addWidget(row);
    layout->addStretch(1);
    auto* footer = new QLabel(quz::tr("Счётные ядра — отдельная научная разработка; этот генератор только пишет для них "
                                 "входные данные и вычислительную математику не затрагивает.",
                                 "The computational kernels are a separate scientific development; this generator only "
                                 "writes their input and does not touch the computational mathematics."));
    footer->setProperty("mute", true);
    footer->setWordWrap(true);
    layout->addWidget(footer);
}
