#pragma once

#include <memory>

#include <QWidget>

#include "core/dictionary_core.h"
#include "dictionary/loaded_dictionary.h"
#include "storage/text/pair_list.h"

class ApplicationHintTracker;
class DoRovuLabel;
class LbSpeedButton;
class LookupHistoryKeeper;
class PaneSuggestions;
class QDialog;
class QFrame;
class QLabel;
class QListView;
class SimpleComboBox;
class StatusPanelBar;

// The main window: the two lookup panes over the in-memory dictionary, the buttons that open the other
// windows, and the status bar with the word count and the hint of the control under the pointer.
//
// The window is a view of the dictionary's core: the panes complete and suggest through its look-up,
// the words looked up go to its history, and what the dictionary does reaches the window through its
// signals.
//
// The window shows the loaded dictionary: the left words of each direction are the items of the
// pane's combo box (ComboBox1 forward, ComboBox2 reverse) and its right words the items of the hidden
// list at the same positions (ListBox1, ListBox2); the four controls show the pair lists through the
// dictionary's models, so nothing is copied per word.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // Builds the window over dictionary and runs FormCreate: the hint handler, the tooltip colour, the
    // placement from data.ini and the loading of both dictionary files (a failure is reported before
    // this returns). The dictionary outlives the window, so the views go before the models they show.
    explicit TForm1(DictionaryCore *core, QWidget *parent = nullptr);
    // The same over a core of the window's own, made over dictionary.
    explicit TForm1(LoadedDictionary *dictionary, QWidget *parent = nullptr);
    ~TForm1() override;

    DictionaryCore &core() const { return *m_core; }

    // The windows that the five buttons open, each modally; any of them may be null.
    void setDialogs(QDialog *form2, QDialog *form3, QDialog *form4, QDialog *form5, QDialog *about);
    // The window of the history of saves, opened modally by Ctrl+Shift+H or from the status bar's menu;
    // may be null.
    void setHistoryWindow(QDialog *history) { m_historyWindow = history; }

    LoadedDictionary &dictionary() const { return *m_dictionary; }
    const PairList &forwardPairs() const { return m_dictionary->forwardPairs(); }
    const PairList &reversePairs() const { return m_dictionary->reversePairs(); }
    qsizetype wordCount() const { return m_dictionary->wordCount(); }
    // Empty both directions (and with them both edits and the four result labels) and load both
    // dictionary files again, reporting a failure in a box; the dictionary does the work and tells
    // the window through its signals, also when a dialog reloads it after a commit.
    void ClearDictionary();
    void LoadDictionary();

    // The text of status panel 0.
    QString WordCountText() const;
    // What StatusBar1DrawPanel draws in a panel.
    QString statusPanelText(int panel) const;

    // The words looked up in the two panes, and the keys that walk them (Alt+Left, Alt+Right, Ctrl+H).
    LookupHistoryKeeper *lookupHistory() const { return m_history; }

    // The layout rule, applied from the window's outer size.
    void FormResize();

    using LookupDirection = ::LookupDirection;
    // Shows word in the pane of direction as if it had been typed there, into an emptied edit: completed
    // to the first word that begins with it, with that word's pair beside it; when it begins no word,
    // the pane takes its first suggestion, as Enter does. The pane gets the focus. False when the pane
    // shows no word for it. For the command line and the desktop's search.
    bool showWord(const QString &word, LookupDirection direction);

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
    // Under each pane's result labels: "Nenalezeno" and the best suggestions, while its typed text
    // begins no word.
    QLabel *suggestionLabel1;
    QLabel *suggestionLabel2;
    PaneSuggestions *suggestions1;
    PaneSuggestions *suggestions2;

public slots:
    void LbSpeedButton5Click();
    void ComboBox1Change();
    void ComboBox2Change();
    void LbSpeedButton2Click();
    void LbSpeedButton3Click();
    void LbSpeedButton4Click();
    void LbSpeedButton1Click();
    // Opens the history of saves.
    void openSaveHistory();
    // Asks, then puts the dictionary back as it was before the last save (Ctrl+Z); the undo is a save
    // of its own, so it can be undone in turn.
    void undoLastSave();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    // The suggestion labels and what each pane offers when its text begins no word.
    void addSuggestions();
    // The keys of the five buttons, which never take the focus themselves.
    void addFunctionKeys();
    void addLookupHistory();
    // The undo of the last save and the history's keys, and the status bar's menu that offers both to
    // the mouse.
    void addSaveHistory();
    void FormCreate();
    void FormClose();
    void StatusBar1DrawPanel(QPainter &painter, int panel, const QRect &rect);
    void ApplicationHint();
    void restorePlacement();
    void savePlacement();
    void dictionaryCleared();
    void dictionaryLoaded(bool succeeded);
    // Another program committed: each pane keeps its typed text and shows what it finds now.
    void dictionaryFollowedFiles();
    void showResult(
        const SimpleComboBox *comboBox, const PairList &pairs, DoRovuLabel *word, DoRovuLabel *translation);
    void openDialog(QDialog *dialog);

    std::unique_ptr<DictionaryCore> m_ownCore;
    DictionaryCore *m_core;
    LoadedDictionary *m_dictionary;

    ApplicationHintTracker *m_hints = nullptr;
    LookupHistoryKeeper *m_history = nullptr;
    QDialog *m_form2 = nullptr;
    QDialog *m_form3 = nullptr;
    QDialog *m_form4 = nullptr;
    QDialog *m_form5 = nullptr;
    QDialog *m_about = nullptr;
    QDialog *m_historyWindow = nullptr;
};
