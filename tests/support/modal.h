#pragma once

#include <functional>
#include <memory>

#include <QElapsedTimer>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

// Answers the next modal box from inside the event loop that shows it. The box that appeared is
// recorded (title, text, icon, button texts) so that a test can check what the user saw.
struct SeenBox
{
    bool shown = false;
    QString title;
    QString text;
    QString detail; // the informative text under the text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
};

// Clicks the button with caption buttonText on the next modal message box. Returns a handle to read
// what was seen once the box has been answered.
inline std::shared_ptr<SeenBox> answerNextBox(const QString &buttonText, int timeoutMs = 10000)
{
    auto seen = std::make_shared<SeenBox>();
    auto deadline = std::make_shared<QElapsedTimer>();
    deadline->start();
    auto poll = std::make_shared<std::function<void()>>();
    // Each timer runs a copy of the stored function; once no further look is due, the stored one is
    // dropped, and with it the reference it holds to itself.
    *poll = [seen, buttonText, deadline, poll, timeoutMs]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (deadline->elapsed() < timeoutMs)
                QTimer::singleShot(10, *poll);
            else
                *poll = nullptr;
            return;
        }
        *poll = nullptr;
        seen->shown = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->detail = box->informativeText();
        seen->icon = box->icon();
        for (QAbstractButton *button : box->buttons())
            seen->buttons << button->text();
        if (box->defaultButton())
            seen->defaultButton = box->defaultButton()->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        box->reject();
    };
    QTimer::singleShot(0, *poll);
    return seen;
}

// Types text into widget one character at a time as key events, Czech letters included (keyClicks
// asserts on characters outside ASCII).
inline void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
