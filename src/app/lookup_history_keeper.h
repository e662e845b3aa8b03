#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include "app/lookup_history.h"

class PairList;
class QWidget;
class SimpleComboBox;

// Keeps the lookup panes' history as the user looks words up, and walks it on the window's keys:
// Alt+Left and Alt+Right go back and forward in the focused pane, Ctrl+H lists its history to pick
// from.
//
// A pair counts as looked up once it has stayed shown for kSettleMs, so the words a pane passes
// through while a longer one is typed do not; it counts at once when it is picked with the mouse, when
// Enter is pressed on it, when the pane loses the focus (to the other pane, a dialog, another
// program) and when the window closes. A pair shown by going back or forward does not count again: it
// keeps its place, so that the next step goes on from there.
class LookupHistoryKeeper : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSettleMs = 1000;
    using PairsSource = std::function<const PairList &()>;

    // The keys act in window; the history is the file at path.
    LookupHistoryKeeper(const QString &path, QWidget *window);
    ~LookupHistoryKeeper() override;

    // comboBox shows the left words of pairs for pane; its change signal must already reach the handler
    // that shows the pair, so that the history follows what is shown.
    void addPane(LookupPane pane, SimpleComboBox *comboBox, PairsSource pairs);

    const LookupHistory &history() const { return m_history; }

    void goBack();
    void goForward();
    void showHistoryList();
    // Counts the pairs shown and not yet counted at once.
    void settleAll();
    // The panes show nothing any more (the dictionary was emptied).
    void forgetShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pane
    {
        LookupPane pane;
        SimpleComboBox *comboBox = nullptr;
        PairsSource pairs;
        QTimer settleTimer;
        std::optional<LookupEntry> shown;
        bool pending = false;
        bool showingHistory = false;
    };

    void paneChanged(Pane &pane);
    void settle(Pane &pane);
    bool available(Pane &pane, const LookupEntry &entry) const;
    // Shows entry in pane as if it had been picked from the list; false when the pair is gone.
    bool showEntry(Pane &pane, const LookupEntry &entry);
    void step(bool back);
    Pane *paneOf(QObject *object);
    Pane &focusedPane();

    QWidget *m_window;
    LookupHistory m_history;
    std::array<std::unique_ptr<Pane>, 2> m_panes;
    Pane *m_lastFocused = nullptr;
};
