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
#include "storage/folder/dictionary_file.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"
#include "support/dictionary_commits.h"
#include "support/fake_dictionary.h"
#include "support/file_bytes.h"
#include "support/modal.h"
#include "widgets/uniform_list_view.h"

inline QStringList decodedLines(const DictionaryLines &lines)
{
    QStringList result;
    for (qsizetype row = 0; row < lines.count(); ++row)
        result.append(windows1250::decode(lines.at(row)));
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
