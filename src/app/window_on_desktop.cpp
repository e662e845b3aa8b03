#include "app/window_on_desktop.h"

#include "app/main_window.h"
#include "platform/modal_seam.h"

void WindowOnDesktop::showWord(const QString &word, LookupDirection direction)
{
    m_window.showWord(word, direction);
}

void WindowOnDesktop::bringForward()
{
    if (m_window.isMinimized())
        m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

bool WindowOnDesktop::keepsProgramRunning() const
{
    // A window shown meanwhile, or a box still open, keeps the program.
    return m_window.isVisible() || modal_seam::openWindow();
}
