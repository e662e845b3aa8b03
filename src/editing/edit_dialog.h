#pragma once

#include "editing/editing_dialog.h"

class LbSpeedButton;
class MainDictionary;
class QLabel;
class QLineEdit;
class UniformListView;
class QTimer;

// "Editovat slovíčka": the selected pair's two halves go into two edits; applying the change replaces
// the pair line with the edited one at its sorted place in the working list.
class TForm4 : public EditingDialog
{
    Q_OBJECT
public:
    explicit TForm4(MainDictionary *main, QWidget *parent = nullptr);

    LbSpeedButton *LbSpeedButton1;
    LbSpeedButton *LbSpeedButton2;
    UniformListView *ListBox1;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    LbSpeedButton *LbSpeedButton3;
    QTimer *Timer1;

protected:
    void FormActivate() override;

private:
    void ListBox1Click();
    void Edit1Change();
    void LbSpeedButton3Click();
    void setEditsEnabled(bool enabled);

protected:
    SaveSource saveSource() const override { return SaveSource::Edit; }
};
