/*
 * Builds the window that shows a PopupAnswer as one list per section and reports through
 * openRequested what the main window should open. setAnswer() rebuilds the lists and picks the
 * current one, the event filter moves that choice as the focus moves, and openCurrent() reads it,
 * emits and closes. Losing activation closes the window as well, but only after it has been active
 * once.
 */
#include "popup/lookup_popup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

const QString LookupPopup::kTitle = QStringLiteral("Překlad vybraného slova");

namespace {

// Each row carries its side and its bare word in these roles, because the visible text joins the
// word with its translation.
constexpr int kSideRole = Qt::UserRole;
constexpr int kWordRole = Qt::UserRole + 1;
// The popup's corner this far from the pointer, so that the pointer does not hide its first letters.
constexpr QPoint kPointerGap { 12, 16 };

} // namespace

LookupPopup::LookupPopup(QWidget *parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LookupPopup"));
    setWindowTitle(kTitle);
    setAccessibleName(kTitle);
    // Every accepted close() ends in deletion, whether it comes from Esc, an opened word or lost
    // activation. The window must therefore be created with new, and no plain pointer to it may be
    // used after closed().
    setAttribute(Qt::WA_DeleteOnClose);
    // A hidden copy that shows only the popup keeps running after it, for the next question.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(4);
    m_heading = new QLabel(QStringLiteral("Hledám vybrané slovo..."), this);
    m_heading->setObjectName(QStringLiteral("headingLabel"));
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    // The heading repeats the selected text, so markup in it such as <b> must show as typed.
    m_heading->setTextFormat(Qt::PlainText);
    layout->addWidget(m_heading);
    m_sections = new QWidget(this);
    auto *sections = new QVBoxLayout(m_sections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(2);
    layout->addWidget(m_sections);
    m_open = new QPushButton(QStringLiteral("Otevřít ve slovníku"), this);
    m_open->setObjectName(QStringLiteral("openButton"));
    m_open->setToolTip(QStringLiteral("Otevře hlavní okno na tomto slově (Enter)"));
    connect(m_open, &QPushButton::clicked, this, &LookupPopup::openCurrent);
    layout->addWidget(m_open, 0, Qt::AlignRight);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
}

// Deleting the widgets also takes them out of the layout of m_sections. m_currentList is reset
// last, as it may point at one of the deleted lists.
void LookupPopup::clearSections()
{
    qDeleteAll(m_titles);
    qDeleteAll(m_lists);
    m_titles.clear();
    m_lists.clear();
    m_currentList = nullptr;
}

void LookupPopup::setAnswer(const PopupAnswer &answer)
{
    clearSections();
    m_answer = answer;
    m_heading->setText(answer.heading());
    m_heading->setAccessibleName(answer.heading());
    for (const PopupAnswer::Section &section : answer.sections) {
        const QString title = PopupAnswer::sectionTitle(section.side);
        auto *label = new QLabel(title, m_sections);
        label->setTextFormat(Qt::PlainText);
        auto *list = new QListWidget(m_sections);
        list->setObjectName(section.side == PopupLookup::Side::Czech ? QStringLiteral("czechList")
                                                                     : QStringLiteral("rudlecList"));
        list->setAccessibleName(title);
        label->setBuddy(list);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setTextElideMode(Qt::ElideRight);
        for (const PopupLookup::Pair &pair : section.pairs) {
            auto *item = new QListWidgetItem(PopupAnswer::rowText(pair), list);
            item->setData(kSideRole, int(section.side));
            item->setData(kWordRole, pair.word);
        }
        // A current row from the start lets Enter open the first pair before any arrow key is
        // pressed.
        list->setCurrentRow(0);
        // Every row shows; the list is no taller than its rows.
        const int rows = list->count();
        // The first row's height stands for all of them: three rows of 20 pixels with a 1 pixel
        // frame give 62. It has to be measured after the rows are added.
        list->setFixedHeight(list->sizeHintForRow(0) * rows + 2 * list->frameWidth());
        // A widest row of 300 pixels with a 1 pixel frame asks for 310, while one of 600 is held
        // at 480, and text that does not fit ends in an ellipsis.
        list->setMinimumWidth(std::min(480, list->sizeHintForColumn(0) + 2 * list->frameWidth() + 8));
        list->installEventFilter(this);
        connect(list, &QListWidget::itemDoubleClicked, this, &LookupPopup::openCurrent);
        m_sections->layout()->addWidget(label);
        m_sections->layout()->addWidget(list);
        m_titles.append(label);
        m_lists.append(list);
    }
    // Set directly, because no FocusIn arrives until the window is active. Without sections it is
    // null and the button takes the focus.
    m_currentList = m_lists.value(0);
    QWidget *first = m_currentList ? static_cast<QWidget *>(m_currentList) : m_open;
    setAccessibleDescription(answer.spokenText());
    first->setFocus(Qt::OtherFocusReason);
    adjustSize();
}

void LookupPopup::showNearPointer()
{
    // The size must be settled first, as the edge checks below use width() and height().
    adjustSize();
    const QPoint pointer = QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint corner = pointer + kPointerGap;
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Above or left of the pointer where it would reach past the screen's edge.
        if (corner.x() + width() > area.right())
            corner.setX(std::max(area.left(), pointer.x() - kPointerGap.x() - width()));
        // With the pointer at y 1060, a height of 200 and a bottom edge of 1079, 1076 + 200
        // reaches past the edge, so the top moves to 1060 - 16 - 200 = 844. The area's top is the
        // lower limit, which keeps the heading visible.
        if (corner.y() + height() > area.bottom())
            corner.setY(std::max(area.top(), pointer.y() - kPointerGap.y() - height()));
    }
    move(corner);
    show();
    raise();
    activateWindow();
}

// A current row gives its own word and side. Without one, an empty selection sends an empty word,
// and a text that was not found is sent as it was looked up, on the Czech side.
void LookupPopup::openCurrent()
{
    const QListWidgetItem *item = m_currentList ? m_currentList->currentItem() : nullptr;
    if (item) {
        emit openRequested(
            item->data(kWordRole).toString(), PopupLookup::Side(item->data(kSideRole).toInt()));
    } else if (m_answer.kind == PopupAnswer::Kind::NothingSelected) {
        emit openRequested(QString(), PopupLookup::Side::Czech);
    } else {
        emit openRequested(m_answer.text, PopupLookup::Side::Czech);
    }
    close();
}

// Receives the keys that the focused list or button leaves unhandled.
void LookupPopup::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openCurrent();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

// The lists get their own focus events, hence the filter. Focus on the button changes nothing
// here, so the button still opens the row of the list used last. The event itself goes on to the
// list.
bool LookupPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto *list = qobject_cast<QListWidget *>(watched))
            m_currentList = list;
    }
    return QFrame::eventFilter(watched, event);
}

// m_wasActive keeps an activation change that arrives before the window first becomes active from
// closing it at once.
void LookupPopup::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // The focus went to another window once the popup had it.
    if (isActiveWindow())
        m_wasActive = true;
    else if (m_wasActive)
        close();
}

// The signal goes out while the object still exists, and not when the close was refused.
void LookupPopup::closeEvent(QCloseEvent *event)
{
    QFrame::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
