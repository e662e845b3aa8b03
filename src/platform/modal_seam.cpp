#include "platform/modal_seam.h"

#include <utility>
#include <vector>

#include <QDialog>
#include <QMenu>
#include <QPointer>

namespace modal_seam {

namespace {

Watcher &watcher()
{
    static Watcher watching;
    return watching;
}

// The modal windows open now, innermost last.
std::vector<QPointer<QWidget>> &openWindows()
{
    static std::vector<QPointer<QWidget>> open;
    return open;
}

void handOverNow(QWidget &opened)
{
    // Called through a copy: the watcher may set another one while it answers.
    if (const Watcher watching = watcher())
        watching(opened);
}

// Hands window to the watcher once the loop that runs it has started, as long as it is the innermost
// modal window then. A window is handed over again each time one opened over it has closed, as the
// user works in it again then.
void handOver(QWidget *window)
{
    if (!watcher())
        return;
    QMetaObject::invokeMethod(
        window,
        [window = QPointer<QWidget>(window)] {
            if (!window)
                return;
            const std::vector<QPointer<QWidget>> &open = openWindows();
            if (!open.empty() && open.back() != window)
                return;
            handOverNow(*window);
        },
        Qt::QueuedConnection);
}

} // namespace

int exec(QDialog &dialog)
{
    openWindows().emplace_back(&dialog);
    handOver(&dialog);
    const int result = dialog.exec();
    std::vector<QPointer<QWidget>> &open = openWindows();
    std::erase_if(open, [&dialog](const QPointer<QWidget> &window) { return !window || window == &dialog; });
    if (!open.empty())
        handOver(open.back());
    return result;
}

QAction *exec(QMenu &menu, const QPoint &position)
{
    if (watcher()) {
        QMetaObject::invokeMethod(
            &menu,
            [menu = QPointer<QMenu>(&menu)] {
                if (menu)
                    handOverNow(*menu);
            },
            Qt::QueuedConnection);
    }
    return menu.exec(position);
}

QWidget *openWindow()
{
    for (auto it = openWindows().rbegin(); it != openWindows().rend(); ++it) {
        if (*it && (*it)->isVisible())
            return *it;
    }
    return nullptr;
}

void setWatcher(Watcher watching)
{
    watcher() = std::move(watching);
}

} // namespace modal_seam
