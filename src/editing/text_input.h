#pragma once

#include <QPlainTextEdit>
#include <QValidator>

class QLineEdit;

// Every pair line is windows-1250 bytes, so text that the code page cannot hold is refused where it is
// typed or pasted, instead of turning into "?" in the dictionary.

// Which half of a pair a word edit holds. A pair line is cut at its first "|", so the Czech half
// (the left one) cannot hold one; the Rudlec half can.
enum class PairHalf { Czech, Rudlec };

// The validator of a word edit: only text that windows-1250 holds, without line breaks or NUL, and in
// the Czech half without "|". A refused character is signalled (see signalRefusedCharacter).
class WordValidator : public QValidator
{
    Q_OBJECT
public:
    explicit WordValidator(QObject *parent = nullptr, PairHalf half = PairHalf::Rudlec);

    State validate(QString &input, int &position) const override;

private:
    PairHalf m_half;
};

// Tells the user that a character was refused where it was typed: a beep, and a hint in the main
// window's status bar that says why.
void signalRefusedCharacter(bool separator);
inline const QString kSeparatorRefusedHint
    = QStringLiteral("Svislou čáru nelze napsat do české části: odděluje českou a rudleckou část dvojice.");
inline const QString kCharacterRefusedHint = QStringLiteral("Tento znak nelze do slovníku uložit.");

// At most typingLimit characters can be typed into edit. A longer word that the dialog itself puts in
// with setWordText stays whole; the user may shorten it but not make it longer.
void limitTypedLength(QLineEdit *edit, int typingLimit);
void setWordText(QLineEdit *edit, const QString &text);

// The memo of the "Multi zápis" page: a plain text edit without line wrapping that refuses typed,
// pasted or dropped text that windows-1250 cannot hold, and a "|" that would land in the Czech half
// of a line (before the line's first "*").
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

private:
    // Whether inserting text in place of the selection keeps every Czech half free of "|"; when it
    // does not, the refusal is signalled.
    bool acceptsInsertion(const QString &text) const;
};

// True when a memo line's Czech half (the text before its first "*", the whole line without one)
// holds "|".
bool memoLineHasSeparatorInCzech(QStringView line);

// True when text may become part of a pair line: windows-1250 can hold it and it has no NUL.
bool isStorableText(QStringView text);
