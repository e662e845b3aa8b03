#pragma once

#include <array>
#include <memory>

#include <QObject>
#include <QString>

#include "core/dictionary_lookup.h"
#include "core/lookup_recorder.h"

class QWidget;
class SimpleComboBox;

// The history of looked-up words in the main window: follows what the lookup panes show into the
// core's history (LookupRecorder, which decides what counts) and walks it on the window's keys:
// Alt+Left and Alt+Right go back and forward in the focused pane, Ctrl+H lists its history to pick
// from.
//
// A pane's answer is the item its combo box makes current (completed, picked, a suggestion taken);
// where the text no longer completes to the pair still shown, there is none. The user settles on a
// pair when it is picked with the mouse, when Enter is pressed on it, when the pane loses the focus
// (to the other pane, a dialog, another program) and when the window closes.
class LookupHistoryKeeper : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSettleMs = LookupRecorder::kSettleMs;

    // The keys act in window; the history and the look-up are the core's.
    LookupHistoryKeeper(LookupRecorder &recorder, DictionaryLookup &lookup, QWidget *window);
    ~LookupHistoryKeeper() override;

    // comboBox shows the left words of direction for pane; its change signal must already reach the
    // handler that shows the pair, so that the history follows what is shown.
    void addPane(LookupPane pane, SimpleComboBox *comboBox, LookupDirection direction);

    const LookupHistory &history() const { return m_recorder.history(); }

    void goBack();
    void goForward();
    void showHistoryList();
    // Counts the pairs shown and not yet counted at once.
    void settleAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pane
    {
        LookupPane pane;
        SimpleComboBox *comboBox = nullptr;
        LookupDirection direction;
        bool showingHistory = false;
        // The item whose pair the pane shows, -1 for none.
        qsizetype shownItem = -1;
    };

    void paneChanged(Pane &pane);
    bool available(Pane &pane, const LookupEntry &entry) const;
    // Shows entry in pane as if it had been picked from the list; false when the pair is gone.
    bool showEntry(Pane &pane, const LookupEntry &entry);
    void step(bool back);
    Pane *paneOf(QObject *object);
    Pane &focusedPane();

    QWidget *m_window;
    LookupRecorder &m_recorder;
    DictionaryLookup &m_lookup;
    std::array<std::unique_ptr<Pane>, 2> m_panes;
    Pane *m_lastFocused = nullptr;
};
