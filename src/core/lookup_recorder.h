#pragma once

#include <array>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include "core/lookup_history.h"

// Keeps the history of looked-up words as the panes answer what the user types, without knowing the
// widgets that show them.
//
// A pane's answer is the pair its typed text completes to, the item picked from its list or the
// suggestion taken; it counts as looked up once it has stayed kSettleMs, so the words a pane passes
// through while a longer one is typed do not. It counts at once when the view says the user has
// settled on it (a click, Enter, the pane losing the focus, the window closing). A text that completes
// to no pair is no answer: whatever the pane still shows from before does not count. A pair shown by
// going back or forward does not count again: it keeps its place, so that the next step goes on from
// there.
class LookupRecorder : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSettleMs = 1000;

    // The history is the file at path.
    explicit LookupRecorder(const QString &path, QObject *parent = nullptr);

    LookupHistory &history() { return m_history; }
    const LookupHistory &history() const { return m_history; }

    // What pane now answers for its text: a pair, or none when the text completes to no pair.
    void answered(LookupPane pane, std::optional<LookupEntry> entry);
    // The pane shows entry, stepped to through the history.
    void shownFromHistory(LookupPane pane, const LookupEntry &entry);
    // The pair of pane shown and not yet counted counts at once.
    void settle(LookupPane pane);
    void settleAll();
    // Counts what pane shows at once, as a look-up of its own (picked from the history's list).
    void recordShown(LookupPane pane);
    // The pair pane shows as its answer, if any.
    const std::optional<LookupEntry> &shown(LookupPane pane) const
    {
        return m_panes[pane == LookupPane::Czech ? 0 : 1].shown;
    }
    // The panes show nothing any more (the dictionary was emptied).
    void forgetShown();

private:
    struct Pane
    {
        QTimer settleTimer;
        std::optional<LookupEntry> shown;
        bool pending = false;
    };
    Pane &paneOf(LookupPane pane) { return m_panes[pane == LookupPane::Czech ? 0 : 1]; }

    LookupHistory m_history;
    std::array<Pane, 2> m_panes;
};
