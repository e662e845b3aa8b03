#pragma once

#include "widgets/dialog_frame.h"

class MainDictionary;
class LbSpeedButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTimer;

// "Podrobné vyhledávání": lists every pair of the forward dictionary whose Czech or Rudlec word
// contains a typed text. Created once and hidden between showings; its placement and its two options
// live in data.ini. Enter in the search text searches; Esc goes back as "Zpět" does.
class TForm5 : public DialogFrame
{
    Q_OBJECT
public:
    explicit TForm5(const MainDictionary *main, QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *Edit1;
    LbSpeedButton *LbSpeedButton2;
    QGroupBox *GroupBox1;
    QLabel *Label2;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QCheckBox *CheckBox1;
    // "Ignorovat diakritiku": letters with and without diacritics count as the same (remembered as
    // Find / bezdiakritiky).
    QCheckBox *CheckBox2;
    QLabel *Label3;
    QPlainTextEdit *Memo1;
    LbSpeedButton *LbSpeedButton1;

    void LbSpeedButton2Click();
    void LbSpeedButton1Click();

    // True while the memo has not yet received every line of the last result.
    bool isShowingResult() const;

protected:
    void FormActivate() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the heading over the results, in a smaller face when the count would not fit otherwise.
    void showHeading(const QString &text);
    // True when Enter ran the search.
    bool Edit1KeyDown(QKeyEvent *event);
    // Gives the memo the result text: a first piece at once, the rest piece by piece from the event
    // loop, so that a result of a hundred thousand lines never holds the dialog still.
    void showResultText(QString text);
    void showNextPiece();
    void stopShowingResult();

    const MainDictionary *m_main;
    QString m_pendingText;
    qsizetype m_pendingFrom = 0;
    QTimer *m_pieceTimer;
};
