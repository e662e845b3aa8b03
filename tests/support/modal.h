#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

// What the user saw of a modal message box: title, text, icon and the button texts.
struct SeenBox
{
    bool shown = false;
    QString title;
    QString text;
    QString detail; // the informative text under the text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // left to right, as the user sees them
    QString defaultButton;
};

namespace modal_detail {

// The one answerer behind answerNextBox, answerBoxesInTurn and BoxRecorder: it looks for a modal
// message box from inside the event loop that shows it, records what the box shows, and clicks the
// button with the next answer's caption (or rejects the box when it has no such button).
struct Answerer
{
    QStringList answers;
    bool repeatLastAnswer = false; // keep answering every further box with the last answer
    int timeoutMs = 10000; // how long to wait for a box, unless the last answer repeats
    std::function<void(const SeenBox &)> record;

    bool stopped = false;
    QPointer<QMessageBox> answered;
    bool anyAnswered = false;
    QElapsedTimer clock;
};

inline SeenBox seenBox(QMessageBox *box)
{
    SeenBox seen;
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.detail = box->informativeText();
    seen.icon = box->icon();
    QList<QAbstractButton *> buttons = box->buttons();
    std::stable_sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
        return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x();
    });
    for (QAbstractButton *button : buttons)
        seen.buttons << button->text();
    if (box->defaultButton())
        seen.defaultButton = box->defaultButton()->text();
    return seen;
}

inline void start(const std::shared_ptr<Answerer> &answerer, int firstDelayMs = 0)
{
    answerer->clock.start();
    auto poll = std::make_shared<std::function<void()>>();
    // Each timer runs a copy of the stored function; once no further look is due, the stored one is
    // dropped, and with it the reference it holds to itself.
    *poll = [answerer, poll]() {
        if (answerer->stopped) {
            *poll = nullptr;
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        const bool fresh
            = box && !(answerer->anyAnswered && answerer->answered && box == answerer->answered.data());
        if (!fresh) {
            if (answerer->repeatLastAnswer || answerer->clock.elapsed() < answerer->timeoutMs)
                QTimer::singleShot(answerer->repeatLastAnswer ? 5 : 10, *poll);
            else
                *poll = nullptr;
            return;
        }
        const SeenBox seen = seenBox(box);
        answerer->record(seen);
        answerer->answered = box;
        answerer->anyAnswered = true;
        const QString answer
            = answerer->repeatLastAnswer ? answerer->answers.constLast() : answerer->answers.takeFirst();
        if (answerer->repeatLastAnswer || !answerer->answers.isEmpty())
            QTimer::singleShot(0, *poll);
        else
            *poll = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == answer) {
                button->click();
                return;
            }
        }
        box->reject();
    };
    QTimer::singleShot(firstDelayMs, *poll);
}

} // namespace modal_detail

// Clicks the button with caption buttonText on the next modal message box. Returns a handle to read
// what was seen once the box has been answered.
inline std::shared_ptr<SeenBox> answerNextBox(const QString &buttonText, int timeoutMs = 10000)
{
    auto seen = std::make_shared<SeenBox>();
    auto answerer = std::make_shared<modal_detail::Answerer>();
    answerer->answers = { buttonText };
    answerer->timeoutMs = timeoutMs;
    answerer->record = [seen](const SeenBox &box) { *seen = box; };
    modal_detail::start(answerer);
    return seen;
}

// Answers several modal boxes that come one after the other (a confirmation, then the failure box it
// led to), each with its own button text. Returns the boxes seen so far, in the order they came.
inline std::shared_ptr<std::vector<SeenBox>> answerBoxesInTurn(
    const QStringList &answers, int timeoutMs = 10000)
{
    auto seen = std::make_shared<std::vector<SeenBox>>();
    auto answerer = std::make_shared<modal_detail::Answerer>();
    answerer->answers = answers;
    answerer->timeoutMs = timeoutMs;
    answerer->record = [seen](const SeenBox &box) { seen->push_back(box); };
    modal_detail::start(answerer);
    return seen;
}

// Answers every message box that appears while it lives with the same button, and records each one,
// so that a test can tell how many boxes an action showed.
class BoxRecorder
{
public:
    explicit BoxRecorder(const QString &buttonText)
        : m_answerer(std::make_shared<modal_detail::Answerer>())
        , m_boxes(std::make_shared<QList<SeenBox>>())
    {
        m_answerer->answers = { buttonText };
        m_answerer->repeatLastAnswer = true;
        m_answerer->record = [boxes = m_boxes](const SeenBox &box) { boxes->append(box); };
        modal_detail::start(m_answerer, 5);
    }
    ~BoxRecorder() { m_answerer->stopped = true; }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    const QList<SeenBox> &boxes() const { return *m_boxes; }

private:
    std::shared_ptr<modal_detail::Answerer> m_answerer;
    std::shared_ptr<QList<SeenBox>> m_boxes;
};

// Types text into widget one character at a time as key events, Czech letters included (keyClicks
// asserts on characters outside ASCII).
inline void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
