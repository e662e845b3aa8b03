#include "core/lookup_recorder.h"

LookupRecorder::LookupRecorder(const QString &path, QObject *parent)
    : QObject(parent)
    , m_history(path)
{
    for (LookupPane pane : { LookupPane::Czech, LookupPane::Rudlec }) {
        QTimer &timer = paneOf(pane).settleTimer;
        timer.setSingleShot(true);
        timer.setInterval(kSettleMs);
        connect(&timer, &QTimer::timeout, this, [this, pane] { settle(pane); });
    }
}

void LookupRecorder::answered(LookupPane pane, std::optional<LookupEntry> entry)
{
    Pane &state = paneOf(pane);
    if (!entry) {
        state.settleTimer.stop();
        state.shown.reset();
        state.pending = false;
        return;
    }
    if (state.shown == entry)
        return;
    state.shown = std::move(entry);
    state.pending = true;
    state.settleTimer.start();
}

void LookupRecorder::shownFromHistory(LookupPane pane, const LookupEntry &entry)
{
    Pane &state = paneOf(pane);
    state.shown = entry;
    state.pending = false;
    state.settleTimer.stop();
}

void LookupRecorder::settle(LookupPane pane)
{
    Pane &state = paneOf(pane);
    state.settleTimer.stop();
    if (!state.pending || !state.shown)
        return;
    state.pending = false;
    m_history.record(*state.shown);
}

void LookupRecorder::settleAll()
{
    settle(LookupPane::Czech);
    settle(LookupPane::Rudlec);
}

void LookupRecorder::recordShown(LookupPane pane)
{
    Pane &state = paneOf(pane);
    state.settleTimer.stop();
    state.pending = false;
    if (state.shown)
        m_history.record(*state.shown);
}

void LookupRecorder::forgetShown()
{
    for (Pane &state : m_panes) {
        state.settleTimer.stop();
        state.shown.reset();
        state.pending = false;
    }
}
