#pragma once

#include <exception>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtGlobal>

// Below this many lines (or sort entries) a second thread costs more than it saves.
inline constexpr qsizetype kTwoThreadLines = 65536;

// Runs here() on this thread while aside() runs on a pool thread, and returns when both have finished.
// Each is waited for whatever the other does, as both usually work on what the caller's frame holds;
// a failure of either is rethrown as it was thrown, here()'s first.
template <typename Here, typename Aside> void runSideBySide(Here &&here, Aside &&aside)
{
    std::exception_ptr asideFailure;
    QFuture<void> asideDone = QtConcurrent::run([&aside, &asideFailure] {
        try {
            aside();
        } catch (...) {
            asideFailure = std::current_exception();
        }
    });
    std::exception_ptr hereFailure;
    try {
        here();
    } catch (...) {
        hereFailure = std::current_exception();
    }
    asideDone.waitForFinished();
    if (hereFailure)
        std::rethrow_exception(hereFailure);
    if (asideFailure)
        std::rethrow_exception(asideFailure);
}

// Runs part(first, last) on the two halves of [0, count): the second half on a pool thread when split
// is set, the first one here.
template <typename Part> void inTwoHalves(qsizetype count, bool split, Part &&part)
{
    const qsizetype middle = count / 2;
    if (!split || middle == 0) {
        part(0, count);
        return;
    }
    runSideBySide([&part, middle] { part(0, middle); }, [&part, middle, count] { part(middle, count); });
}
