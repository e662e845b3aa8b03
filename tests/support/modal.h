#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include "platform/modal_seam.h"

// A test answers the program's modal boxes, windows and menus through the program's one seam for them
// (platform/modal_seam.h): it says beforehand how the next ones are answered, and the seam hands each
// one over from inside the loop that runs it. Nothing here looks for a window.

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

// One way the test means to answer what opens next: take is handed each window the seam hands over
// and returns whether it took it (a message box, a given window, a menu). An expectation belongs to the
// test function (and data row) that set it; one left over from another is dropped, unused.
struct Expectation
{
    std::function<bool(QWidget &)> take;
    bool repeats = false; // takes every further window it can, until it is withdrawn
    QByteArray owner;
    bool answering = false;
};

inline QByteArray currentTest()
{
    return QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
}

inline std::vector<std::shared_ptr<Expectation>> &expectations()
{
    static std::vector<std::shared_ptr<Expectation>> pending;
    return pending;
}

// The watcher the seam hands every opened window to: the first expectation that takes it answers it.
// One that is answering a window is passed over for the windows its answer opens.
inline void watch(QWidget &opened)
{
    std::vector<std::shared_ptr<Expectation>> &pending = expectations();
    const QByteArray test = currentTest();
    std::erase_if(pending, [&test](const std::shared_ptr<Expectation> &e) { return e->owner != test; });
    // A copy, so that an answer may set further expectations (or withdraw some) while it runs.
    const std::vector<std::shared_ptr<Expectation>> now = pending;
    for (const std::shared_ptr<Expectation> &expectation : now) {
        if (expectation->answering)
            continue;
        expectation->answering = true;
        if (!expectation->repeats) {
            // Used up once it has taken a window, before its answer opens the next one.
            auto once = std::move(expectation->take);
            expectation->take = [](QWidget &) { return false; };
            const bool taken = once(opened);
            if (taken) {
                std::erase(pending, expectation);
                return;
            }
            expectation->take = std::move(once);
            expectation->answering = false;
            continue;
        }
        const bool taken = expectation->take(opened);
        expectation->answering = false;
        if (taken)
            return;
    }
}

inline std::shared_ptr<Expectation> expect(std::function<bool(QWidget &)> take, bool repeats = false)
{
    modal_seam::setWatcher(watch);
    auto expectation
        = std::make_shared<Expectation>(Expectation { std::move(take), repeats, currentTest(), false });
    expectations().push_back(expectation);
    return expectation;
}

inline void withdraw(const std::shared_ptr<Expectation> &expectation)
{
    std::erase(expectations(), expectation);
}

// Takes the next message box: records what it shows, then answers it.
inline std::shared_ptr<Expectation> expectBox(
    BoxAnswer answer, std::function<void(const SeenBox &)> record, bool repeats = false)
{
    return expect(
        [answer = std::move(answer), record = std::move(record)](QWidget &opened) {
            auto *box = qobject_cast<QMessageBox *>(&opened);
            if (!box)
                return false;
            record(seenBox(box));
            answer(box);
            return true;
        },
        repeats);
}

} // namespace modal_detail

// Withdraws every answer that is still waiting for its box (a test's cleanup() calls it), so that none
// answers a box of a later test.
inline void stopAnswering()
{
    modal_detail::expectations().clear();
}

// Answers the next modal message box with answer, such as a key pressed on it or its title bar's
// close, as a user who clicks none of its buttons does. Returns a handle to read what was seen once
// the box has been answered.
inline std::shared_ptr<SeenBox> answerNextBoxBy(modal_detail::BoxAnswer answer)
{
    auto seen = std::make_shared<SeenBox>();
    modal_detail::expectBox(std::move(answer), [seen](const SeenBox &box) { *seen = box; });
    return seen;
}

// Clicks the button with caption buttonText on the next modal message box. Returns a handle to read
// what was seen once the box has been answered.
inline std::shared_ptr<SeenBox> answerNextBox(const QString &buttonText)
{
    return answerNextBoxBy(modal_detail::clickButton(buttonText));
}

// Answers several modal boxes that come one after the other (a confirmation, then the failure box it
// led to), each with its own button text. Returns the boxes seen so far, in the order they came.
inline std::shared_ptr<std::vector<SeenBox>> answerBoxesInTurn(const QStringList &answers)
{
    auto seen = std::make_shared<std::vector<SeenBox>>();
    for (const modal_detail::BoxAnswer &answer : modal_detail::clickButtons(answers))
        modal_detail::expectBox(answer, [seen](const SeenBox &box) { seen->push_back(box); });
    return seen;
}

// Answers every message box that appears while it lives with the same button, and records each one,
// so that a test can tell how many boxes an action showed.
class BoxRecorder
{
public:
    explicit BoxRecorder(const QString &buttonText)
        : m_boxes(std::make_shared<QList<SeenBox>>())
        , m_expectation(modal_detail::expectBox(
              modal_detail::clickButton(buttonText),
              [boxes = m_boxes](const SeenBox &box) { boxes->append(box); }, true))
    {
    }
    ~BoxRecorder() { modal_detail::withdraw(m_expectation); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    const QList<SeenBox> &boxes() const { return *m_boxes; }

private:
    std::shared_ptr<QList<SeenBox>> m_boxes;
    std::shared_ptr<modal_detail::Expectation> m_expectation;
};

// Hands take each modal window (a message box or a window run modally) the program opens, from inside
// the loop that runs it, until take takes one (returns true); a window is handed over again whenever a
// box opened over it has closed. Returns a handle that tells whether it was taken. What take holds must
// outlive the test's statement: a shared pointer or a QPointer, never a local of the test.
inline std::shared_ptr<bool> takeModalWindow(std::function<bool(QWidget *)> take)
{
    auto taken = std::make_shared<bool>(false);
    modal_detail::expect([take = std::move(take), taken](QWidget &opened) {
        if (qobject_cast<QMenu *>(&opened) || !take(&opened))
            return false;
        *taken = true;
        return true;
    });
    return taken;
}

// Hands the next modal window of type Window to use, from inside the loop that runs it.
template <typename Window> std::shared_ptr<bool> useNextWindow(std::function<void(Window *)> use)
{
    return takeModalWindow([use = std::move(use)](QWidget *opened) {
        auto *window = qobject_cast<Window *>(opened);
        if (!window)
            return false;
        use(window);
        return true;
    });
}

// Rejects the next modal dialog, as Esc would, and returns a handle to the one it rejected.
inline std::shared_ptr<QPointer<QDialog>> rejectNextDialog()
{
    auto rejected = std::make_shared<QPointer<QDialog>>();
    useNextWindow<QDialog>([rejected](QDialog *dialog) {
        *rejected = dialog;
        dialog->reject();
    });
    return rejected;
}

// Hands the next pop-up menu to use once it is open, from inside the loop that runs it.
inline void useNextMenu(std::function<void(QMenu *)> use)
{
    modal_detail::expect([use = std::move(use)](QWidget &opened) {
        auto *menu = qobject_cast<QMenu *>(&opened);
        if (!menu)
            return false;
        use(menu);
        return true;
    });
}

// Types text into widget one character at a time as key events, Czech letters included (keyClicks
// asserts on characters outside ASCII).
inline void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
