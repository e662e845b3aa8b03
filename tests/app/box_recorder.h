#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "support/modal.h"

// Answers every message box that appears while it lives, and records each one, so that a test can
// tell how many boxes an action showed (answerNextBox handles exactly one).
class BoxRecorder
{
public:
    explicit BoxRecorder(const QString &buttonText)
        : m_buttonText(buttonText)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    const QList<SeenBox> &boxes() const { return m_boxes; }

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_answered)
            return;
        m_answered = box;
        SeenBox seen;
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.detail = box->informativeText();
        seen.icon = box->icon();
        for (QAbstractButton *button : box->buttons())
            seen.buttons << button->text();
        m_boxes << seen;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == m_buttonText) {
                button->click();
                return;
            }
        }
        box->reject();
    }

    QString m_buttonText;
    QTimer m_timer;
    QPointer<QMessageBox> m_answered;
    QList<SeenBox> m_boxes;
};
