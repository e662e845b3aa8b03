#pragma once

#include "editing/editing_dialog.h"

class LbSpeedButton;
class MainDictionary;
class QLabel;
class UniformListView;
class QTimer;

// "Odstranit slovíčka": removes pairs from the working list, which keeps the order of the file, with
// the delete button or the Delete key.
class TForm3 : public EditingDialog
{
    Q_OBJECT
public:
    explicit TForm3(MainDictionary *main, QWidget *parent = nullptr);

    UniformListView *ListBox1;
    LbSpeedButton *LbSpeedButton1;
    LbSpeedButton *LbSpeedButton2;
    LbSpeedButton *LbSpeedButton3;
    QLabel *Label1;
    QTimer *Timer1;

protected:
    void FormActivate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ListBox1Click();
    void LbSpeedButton1Click();
    void ListBox1KeyDown(int key);

protected:
    SaveSource saveSource() const override { return SaveSource::Delete; }
};
