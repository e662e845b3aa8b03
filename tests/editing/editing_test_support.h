#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dictionary/main_dictionary.h"
#include "storage/dictionary_file.h"
#include "storage/storage_error.h"
#include "storage/windows1250.h"
#include "support/modal.h"
#include "widgets/uniform_list_view.h"

// The main window as the editing dialogs see it: it really reads both dictionary files when asked to
// load, and records what it was asked to do.
class FakeMainDictionary : public MainDictionary
{
public:
    const PairList &forwardPairs() const override { return m_forward; }
    const PairList &reversePairs() const override { return m_reverse; }

    void ClearDictionary() override
    {
        calls << QStringLiteral("ClearDictionary");
        m_forward.clear();
        m_reverse.clear();
    }

    void LoadDictionary() override
    {
        calls << QStringLiteral("LoadDictionary");
        try {
            m_forward.appendText(readDictionaryText(kForwardDictionaryFile));
            m_reverse.appendText(readDictionaryText(kReverseDictionaryFile));
        } catch (const StorageError &) {
            calls << QStringLiteral("load failed");
        }
    }

    QStringList calls;

private:
    PairList m_forward;
    PairList m_reverse;
};

inline QByteArray cp1250(const QString &text)
{
    return windows1250::encode(text).value();
}

inline QByteArrayList cp1250Lines(const QStringList &lines)
{
    QByteArrayList result;
    for (const QString &line : lines)
        result.append(cp1250(line));
    return result;
}

inline QStringList decodedLines(const QByteArrayList &lines)
{
    QStringList result;
    for (const QByteArray &line : lines)
        result.append(windows1250::decode(line));
    return result;
}

// The forward file as given (in this order) and its derived reverse file.
inline void writeDictionary(const QStringList &forwardLines)
{
    writeDictionaryPair(cp1250Lines(forwardLines));
}

inline QStringList readDictionary(const QString &name)
{
    return decodedLines(ReadDictionaryFile(name));
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline void setReadOnly(const QString &path, bool readOnly)
{
    QVERIFY(QFile::setPermissions(path,
        readOnly ? QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther
                 : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
}

inline QStringList listedLines(const QAbstractItemView *view)
{
    QStringList lines;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        lines << model->index(row, 0).data().toString();
    return lines;
}

inline void clickRow(QAbstractItemView *view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

inline void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types text into a memo as a user would, a line break as the Enter key.
inline void typeLines(QPlainTextEdit *memo, const QString &text)
{
    for (QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(memo, Qt::Key_Return);
        else
            typeText(memo, QString(c));
    }
}

// Answers several modal boxes that come one after the other (a confirmation, then the failure box it
// led to), each with its own button text. The buttons are recorded left to right as the user sees them.
inline std::shared_ptr<std::vector<SeenBox>> answerBoxesInTurn(
    const QStringList &answers, int timeoutMs = 10000)
{
    struct State
    {
        QStringList answers;
        QPointer<QMessageBox> answered;
        bool anyAnswered = false;
        QElapsedTimer clock;
        std::vector<SeenBox> seen;
    };
    auto state = std::make_shared<State>();
    state->answers = answers;
    state->clock.start();
    auto seen = std::shared_ptr<std::vector<SeenBox>>(state, &state->seen);
    auto poll = std::make_shared<std::function<void()>>();
    // Each timer runs a copy of the stored function; once no further look is due, the stored one is
    // dropped, and with it the reference it holds to itself.
    *poll = [state, poll, timeoutMs]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        const bool fresh = box && !(state->anyAnswered && state->answered && box == state->answered.data());
        if (!fresh) {
            if (state->clock.elapsed() < timeoutMs)
                QTimer::singleShot(10, *poll);
            else
                *poll = nullptr;
            return;
        }
        SeenBox record;
        record.shown = true;
        record.title = box->windowTitle();
        record.text = box->text();
        record.detail = box->informativeText();
        record.icon = box->icon();
        QList<QAbstractButton *> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
            return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x();
        });
        for (QAbstractButton *button : buttons)
            record.buttons << button->text();
        if (box->defaultButton())
            record.defaultButton = box->defaultButton()->text();
        state->seen.push_back(record);
        state->answered = box;
        state->anyAnswered = true;
        const QString answer = state->answers.takeFirst();
        if (!state->answers.isEmpty())
            QTimer::singleShot(0, *poll);
        else
            *poll = nullptr;
        for (QAbstractButton *button : buttons) {
            if (button->text() == answer) {
                button->click();
                return;
            }
        }
        box->reject();
    };
    QTimer::singleShot(0, *poll);
    return seen;
}
