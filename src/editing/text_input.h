#pragma once

#include <QPlainTextEdit>
#include <QValidator>

class QLineEdit;

// Every pair line is windows-1250 bytes, so text that the code page cannot hold is refused where it is
// typed or pasted, instead of turning into "?" in the dictionary.

// The validator of a word edit: only text that windows-1250 holds, without line breaks or NUL.
class WordValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
};

// At most typingLimit characters can be typed into edit. A longer word that the dialog itself puts in
// with setWordText stays whole; the user may shorten it but not make it longer.
void limitTypedLength(QLineEdit *edit, int typingLimit);
void setWordText(QLineEdit *edit, const QString &text);

// The memo of the "Multi zápis" page: a plain text edit without line wrapping that refuses typed,
// pasted or dropped text that windows-1250 cannot hold.
class MultiEntryMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit MultiEntryMemo(QWidget *parent = nullptr);

    // The text with LF between its lines, every line the user ended with Enter (or Shift+Enter)
    // counting as one; non-breaking spaces stay as typed.
    QString lineText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};

// True when text may become part of a pair line: windows-1250 can hold it and it has no NUL.
bool isStorableText(QStringView text);
