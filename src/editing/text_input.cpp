#include "editing/text_input.h"

#include <algorithm>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>

#include "storage/windows1250.h"

bool isStorableText(QStringView text)
{
    // A NUL would end the dictionary text when the file is read again, losing every line after it.
    return !text.contains(QChar(u'\0')) && windows1250::canEncode(text);
}

QValidator::State WordValidator::validate(QString &input, int &) const
{
    if (input.contains(QLatin1Char('\r')) || input.contains(QLatin1Char('\n')) || !isStorableText(input))
        return Invalid;
    return Acceptable;
}

void limitTypedLength(QLineEdit *edit, int typingLimit)
{
    edit->setMaxLength(typingLimit);
    // The limit follows a longer text down as it is shortened and never rises above its length.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, typingLimit](const QString &text) {
        edit->setMaxLength(std::max<int>(typingLimit, int(text.size())));
    });
}

void setWordText(QLineEdit *edit, const QString &text)
{
    // A line edit cuts a text to its maximum length, so the limit makes room first.
    if (text.size() > edit->maxLength())
        edit->setMaxLength(int(text.size()));
    edit->setText(text);
}

MultiEntryMemo::MultiEntryMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QString MultiEntryMemo::lineText() const
{
    // toPlainText() would turn non-breaking spaces into spaces; the raw text keeps what was typed.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void MultiEntryMemo::keyPressEvent(QKeyEvent *event)
{
    if (!isStorableText(event->text())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MultiEntryMemo::inputMethodEvent(QInputMethodEvent *event)
{
    if (!isStorableText(event->commitString())) {
        QInputMethodEvent refused(event->preeditString(), event->attributes());
        QPlainTextEdit::inputMethodEvent(&refused);
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

bool MultiEntryMemo::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText() && isStorableText(source->text());
}

void MultiEntryMemo::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source))
        return;
    // Only the text is taken, never rich text or other formats; a CR LF from another program is one
    // line break, not an empty line.
    QString text = source->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    insertPlainText(text);
}
