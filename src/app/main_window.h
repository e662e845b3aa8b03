#pragma once

#include <QWidget>

#include "app/completion_index.h"
#include "app/main_dictionary.h"
#include "app/pair_words_model.h"
#include "storage/pair_list.h"

class ApplicationHintTracker;
class DoRovuLabel;
class LbSpeedButton;
class QDialog;
class QFrame;
class QLabel;
class QListView;
class SimpleComboBox;
class StatusPanelBar;

// The main window: the two lookup panes over the in-memory dictionary, the buttons that open the other
// windows, and the status bar with the word count and the hint of the control under the pointer.
//
// The window owns the dictionary for the whole run. Each direction is one pair list: its left words
// are the items of the pane's combo box (ComboBox1 forward, ComboBox2 reverse) and its right words the
// items of the hidden list at the same positions (ListBox1, ListBox2); the four controls show the
// lists through models, so nothing is copied per word.
class TForm1 : public QWidget, public MainDictionary
{
    Q_OBJECT
public:
    // Builds the window and runs FormCreate: the hint handler, the tooltip colour, the placement from
    // data.ini and the loading of both dictionary files (a failure is reported before this returns).
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The windows that the five buttons open, each modally; any of them may be null.
    void setDialogs(QDialog *form2, QDialog *form3, QDialog *form4, QDialog *form5, QDialog *about);

    const PairList &forwardPairs() const override { return m_forward; }
    const PairList &reversePairs() const override { return m_reverse; }
    void ClearDictionary() override;
    void LoadDictionary() override;

    // The text of status panel 0.
    QString WordCountText() const;
    // What StatusBar1DrawPanel draws in a panel.
    QString statusPanelText(int panel) const;

    // The layout rule, applied from the window's outer size.
    void FormResize();

    LbSpeedButton *LbSpeedButton5;
    QFrame *Panel1;
    SimpleComboBox *ComboBox1;
    SimpleComboBox *ComboBox2;
    QListView *ListBox1;
    QListView *ListBox2;
    StatusPanelBar *StatusBar1;
    LbSpeedButton *LbSpeedButton1;
    LbSpeedButton *LbSpeedButton2;
    LbSpeedButton *LbSpeedButton3;
    LbSpeedButton *LbSpeedButton4;
    DoRovuLabel *DoRovuLabel1;
    DoRovuLabel *DoRovuLabel2;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    DoRovuLabel *LabelCZ1;
    DoRovuLabel *LabelRUD1;
    DoRovuLabel *LabelRUD2;
    DoRovuLabel *LabelCZ2;

public slots:
    void LbSpeedButton5Click();
    void ComboBox1Change();
    void ComboBox2Change();
    void LbSpeedButton2Click();
    void LbSpeedButton3Click();
    void LbSpeedButton4Click();
    void LbSpeedButton1Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    // The keys of the five buttons, which never take the focus themselves.
    void addFunctionKeys();
    void FormCreate();
    void FormClose();
    void StatusBar1DrawPanel(QPainter &painter, int panel, const QRect &rect);
    void ApplicationHint();
    void restorePlacement();
    void savePlacement();
    // Appends the pairs of one dictionary text to one direction and indexes them.
    void appendDirection(QByteArray text, PairList &pairs, PairWordsModel &left, PairWordsModel &right,
        CompletionIndex &index, CompletionIndexWorkspace &workspace);
    void showResult(
        const SimpleComboBox *comboBox, const PairList &pairs, DoRovuLabel *word, DoRovuLabel *translation);
    void openDialog(QDialog *dialog);

    PairList m_forward;
    PairList m_reverse;
    PairWordsModel m_forwardLeft { m_forward, PairWordsModel::Side::Left };
    PairWordsModel m_forwardRight { m_forward, PairWordsModel::Side::Right };
    PairWordsModel m_reverseLeft { m_reverse, PairWordsModel::Side::Left };
    PairWordsModel m_reverseRight { m_reverse, PairWordsModel::Side::Right };
    CompletionIndex m_forwardIndex;
    CompletionIndex m_reverseIndex;

    ApplicationHintTracker *m_hints = nullptr;
    QDialog *m_form2 = nullptr;
    QDialog *m_form3 = nullptr;
    QDialog *m_form4 = nullptr;
    QDialog *m_form5 = nullptr;
    QDialog *m_about = nullptr;
};
