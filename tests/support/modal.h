#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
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

// How a box is answered: by a click on a button, a key pressed on it, or its title bar's close.
using BoxAnswer = std::function<void(QMessageBox *)>;

// Clicks the button with the caption, or rejects the box when it has no such button.
inline BoxAnswer clickButton(const QString &caption)
{
    return [caption](QMessageBox *box) {
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == caption) {
                button->click();
                return;
            }
        }
        box->reject();
    };
}

inline QList<BoxAnswer> clickButtons(const QStringList &captions)
{
    QList<BoxAnswer> answers;
    for (const QString &caption : captions)
        answers << clickButton(caption);
    return answers;
}

// The one answerer behind answerNextBox, answerNextBoxBy, answerBoxesInTurn and BoxRecorder: it looks
// for a modal message box from inside the event loop that shows it, records what the box shows, and
// answers it with the next answer.
struct Answerer
{
    QList<BoxAnswer> answers;
    bool repeatLastAnswer = false; // keep answering every further box with the last answer
    int timeoutMs = 10000; // how long to wait for a box, unless the last answer repeats
    std::function<void(const SeenBox &)> record;

    bool stopped = false;
    // Whether the looking has ended: no timer of it is pending, so nothing of it is left behind.
    bool finished = false;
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

// The answerers that may still be looking, for stopAnswering().
inline std::vector<std::weak_ptr<Answerer>> &liveAnswerers()
{
    static std::vector<std::weak_ptr<Answerer>> live;
    return live;
}

inline void start(const std::shared_ptr<Answerer> &answerer, int firstDelayMs = 0)
{
    liveAnswerers().push_back(answerer);
    answerer->clock.start();
    auto poll = std::make_shared<std::function<void()>>();
    // Each timer runs a copy of the stored function; once no further look is due, the stored one is
    // dropped, and with it the reference it holds to itself.
    *poll = [answerer, poll]() {
        if (answerer->stopped) {
            answerer->finished = true;
            *poll = nullptr;
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        const bool fresh
            = box && !(answerer->anyAnswered && answerer->answered && box == answerer->answered.data());
        if (!fresh) {
            if (answerer->repeatLastAnswer || answerer->clock.elapsed() < answerer->timeoutMs) {
                QTimer::singleShot(answerer->repeatLastAnswer ? 5 : 10, *poll);
            } else {
                answerer->finished = true;
                *poll = nullptr;
            }
            return;
        }
        const SeenBox seen = seenBox(box);
        answerer->record(seen);
        answerer->answered = box;
        answerer->anyAnswered = true;
        const BoxAnswer answer
            = answerer->repeatLastAnswer ? answerer->answers.constLast() : answerer->answers.takeFirst();
        // The next look is due before the answer, which may show the next box from a loop of its own.
        if (answerer->repeatLastAnswer || !answerer->answers.isEmpty()) {
            QTimer::singleShot(0, *poll);
        } else {
            answerer->finished = true;
            *poll = nullptr;
        }
        answer(box);
    };
    QTimer::singleShot(firstDelayMs, *poll);
}

} // namespace modal_detail

// Stops every answerer that is still looking for a box and waits for its last look, so that none of
// them, nor a timer of theirs, outlives the test function (a test's cleanup() calls it).
inline void stopAnswering()
{
    std::vector<std::weak_ptr<modal_detail::Answerer>> &live = modal_detail::liveAnswerers();
    for (const std::weak_ptr<modal_detail::Answerer> &weak : live) {
        if (const std::shared_ptr<modal_detail::Answerer> answerer = weak.lock())
            answerer->stopped = true;
    }
    const bool ended = QTest::qWaitFor(
        [&live] {
            for (const std::weak_ptr<modal_detail::Answerer> &weak : live) {
                const std::shared_ptr<modal_detail::Answerer> answerer = weak.lock();
                if (answerer && !answerer->finished)
                    return false;
            }
            return true;
        },
        2000);
    Q_UNUSED(ended);
    live.clear();
}

// Answers the next modal message box with answer, such as a key pressed on it or its title bar's
// close, as a user who clicks none of its buttons does. Returns a handle to read what was seen once
// the box has been answered.
inline std::shared_ptr<SeenBox> answerNextBoxBy(modal_detail::BoxAnswer answer, int timeoutMs = 10000)
{
    auto seen = std::make_shared<SeenBox>();
    auto answerer = std::make_shared<modal_detail::Answerer>();
    answerer->answers = { std::move(answer) };
    answerer->timeoutMs = timeoutMs;
    answerer->record = [seen](const SeenBox &box) { *seen = box; };
    modal_detail::start(answerer);
    return seen;
}

// Clicks the button with caption buttonText on the next modal message box. Returns a handle to read
// what was seen once the box has been answered.
inline std::shared_ptr<SeenBox> answerNextBox(const QString &buttonText, int timeoutMs = 10000)
{
    return answerNextBoxBy(modal_detail::clickButton(buttonText), timeoutMs);
}

// Answers several modal boxes that come one after the other (a confirmation, then the failure box it
// led to), each with its own button text. Returns the boxes seen so far, in the order they came.
inline std::shared_ptr<std::vector<SeenBox>> answerBoxesInTurn(
    const QStringList &answers, int timeoutMs = 10000)
{
    auto seen = std::make_shared<std::vector<SeenBox>>();
    auto answerer = std::make_shared<modal_detail::Answerer>();
    answerer->answers = modal_detail::clickButtons(answers);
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
        m_answerer->answers = { modal_detail::clickButton(buttonText) };
        m_answerer->repeatLastAnswer = true;
        m_answerer->record = [boxes = m_boxes](const SeenBox &box) { boxes->append(box); };
        modal_detail::start(m_answerer, 5);
    }
    ~BoxRecorder()
    {
        // The looking ends at its next timer; waiting for it leaves no timer behind, which would hold
        // the recorder's state past the end of a test program.
        m_answerer->stopped = true;
        const bool ended = QTest::qWaitFor([this] { return m_answerer->finished; }, 1000);
        Q_UNUSED(ended);
    }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    const QList<SeenBox> &boxes() const { return *m_boxes; }

private:
    std::shared_ptr<modal_detail::Answerer> m_answerer;
    std::shared_ptr<QList<SeenBox>> m_boxes;
};

// Looks at the application's modal window (a message box or a window run with exec()) from inside
// the event loop that runs it, every few milliseconds, until take takes it (returns true) or timeoutMs
// has passed. Returns a handle that tells whether it was taken. What take holds must outlive the
// looking: a shared pointer or a QPointer, never a local of the test.
inline std::shared_ptr<bool> takeModalWindow(std::function<bool(QWidget *)> take, int timeoutMs = 10000)
{
    auto taken = std::make_shared<bool>(false);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [take = std::move(take), taken, clock, timeoutMs, poll]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && take(modal)) {
            *taken = true;
            *poll = nullptr;
        } else if (clock->elapsed() < timeoutMs) {
            QTimer::singleShot(10, *poll);
        } else {
            *poll = nullptr;
        }
    };
    QTimer::singleShot(0, *poll);
    return taken;
}

// Rejects the next modal dialog, as Esc would, and returns a handle to the one it rejected.
inline std::shared_ptr<QPointer<QDialog>> rejectNextDialog(int timeoutMs = 10000)
{
    auto rejected = std::make_shared<QPointer<QDialog>>();
    takeModalWindow(
        [rejected](QWidget *modal) {
            auto *dialog = qobject_cast<QDialog *>(modal);
            if (!dialog)
                return false;
            *rejected = dialog;
            dialog->reject();
            return true;
        },
        timeoutMs);
    return rejected;
}

// Types text into widget one character at a time as key events, Czech letters included (keyClicks
// asserts on characters outside ASCII).
inline void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
