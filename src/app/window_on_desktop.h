#pragma once

#include "desktop/desktop_service.h"

class TForm1;

// The main window as the desktop's services see it: where a word found on the desktop is shown.
class WindowOnDesktop : public DesktopWindow
{
public:
    explicit WindowOnDesktop(TForm1 &window)
        : m_window(window)
    {
    }

    void showWord(const QString &word, LookupDirection direction) override;
    void bringForward() override;
    bool keepsProgramRunning() const override;

private:
    TForm1 &m_window;
};
