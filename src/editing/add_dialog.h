#pragma once

#include "editing/editing_dialog.h"

class LbSpeedButton;
class MainDictionary;
class MultiEntryMemo;
class QLabel;
class QLineEdit;
class UniformListView;
class QTabWidget;
class QTimer;
class QWidget;

// "Přidat slovíčka": adds pairs to the sorted working list, one at a time on the page "Po jednom" or
// many at once as Czech*Rudlec lines on the page "Multi zápis"; the memo's lines become pairs when the
// user confirms.
class TForm2 : public EditingDialog
{
    Q_OBJECT
public:
    explicit TForm2(MainDictionary *main, QWidget *parent = nullptr);

    LbSpeedButton *LbSpeedButton1;
    LbSpeedButton *LbSpeedButton2;
    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    UniformListView *ListBox1;
    QLabel *Label1;
    QLabel *Label2;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLabel *Label3;
    LbSpeedButton *LbSpeedButton3;
    MultiEntryMemo *Memo1;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
    QTimer *Timer1;

protected:
    void FormActivate() override;
    void SaveChanges() override;

private:
    void Edit1Change();
    void LbSpeedButton3Click();
    void Memo1Change();
    void editReturnPressed(QLineEdit *edit, QLineEdit *other);

    // The dialog's own emptying of the memo is not a change by the user.
    bool m_clearingMemo = false;

protected:
    SaveSource saveSource() const override { return SaveSource::Add; }
};
