#include "editing/text_input.h"

#include <algorithm>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextBlock>

#include "storage/text/windows1250.h"
#include "widgets/application_hint.h"

bool isStorableText(QStringView text)
{
    // A NUL would end the dictionary text when the file is read again, losing every line after it.
    return !text.contains(QChar(u'\0')) && windows1250::canEncode(text);
}

void signalRefusedCharacter(bool separator)
{
    QApplication::beep();
    ApplicationHintTracker::showHint(separator ? kSeparatorRefusedHint : kCharacterRefusedHint);
}

WordValidator::WordValidator(QObject *parent, PairHalf half)
    : QValidator(parent)
    , m_half(half)
{
}

QValidator::State WordValidator::validate(QString &input, int &) const
{
    if (input.contains(QLatin1Char('\r')) || input.contains(QLatin1Char('\n')) || !isStorableText(input)) {
        signalRefusedCharacter(false);
        return Invalid;
    }
    if (m_half == PairHalf::Czech && input.contains(QLatin1Char('|'))) {
        signalRefusedCharacter(true);
        return Invalid;
    }
    return Acceptable;
}

bool memoLineHasSeparatorInCzech(QStringView line)
{
    const qsizetype star = line.indexOf(QLatin1Char('*'));
    return (star < 0 ? line : line.first(star)).contains(QLatin1Char('|'));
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

bool MultiEntryMemo::acceptsInsertion(const QString &text) const
{
    if (!isStorableText(text)) {
        signalRefusedCharacter(false);
        return false;
    }
    if (!text.contains(QLatin1Char('|')) && !text.contains(QLatin1Char('*')))
        return true;
    // The lines the insertion touches, as they would read afterwards.
    const QTextCursor cursor = textCursor();
    QTextCursor first(document());
    first.setPosition(cursor.selectionStart());
    QTextCursor last(document());
    last.setPosition(cursor.selectionEnd());
    const QString before = first.block().text().left(first.positionInBlock());
    const QString after = last.block().text().mid(last.positionInBlock());
    QString lines = before + text + after;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QStringView line : QStringView(lines).split(QLatin1Char('\n'))) {
        if (memoLineHasSeparatorInCzech(line)) {
            signalRefusedCharacter(true);
            return false;
        }
    }
    return true;
}

void MultiEntryMemo::keyPressEvent(QKeyEvent *event)
{
    if (!event->text().isEmpty() && event->text().at(0).isPrint() && !acceptsInsertion(event->text())) {
        event->accept();
        return;
    }
    if (!isStorableText(event->text())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MultiEntryMemo::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty() && !acceptsInsertion(event->commitString())) {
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
    if (!source->hasText() || !acceptsInsertion(source->text()))
        return;
    // Only the text is taken, never rich text or other formats; a CR LF from another program is one
    // line break, not an empty line.
    QString text = source->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    insertPlainText(text);
}
