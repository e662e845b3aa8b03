#pragma once

#include "about/about_window.h"
#include "app/main_window.h"
#include "editing/add_dialog.h"
#include "editing/delete_dialog.h"
#include "editing/edit_dialog.h"
#include "search/search_dialog.h"

class DesktopOpener;

// Starts reading both dictionary files in the working directory, so that they are read and inflated
// while Qt and the windows start up; the main window's load then takes their texts.
void readDictionaryAhead();

// The program's six windows, made once when it starts. The main window comes first: creating it
// restores its placement and loads the dictionary, so a load failure is reported before any other
// window exists. The dialogs are destroyed before it.
class ProgramWindows
{
public:
    explicit ProgramWindows(DesktopOpener *desktop);

    TForm1 &mainWindow() { return m_form1; }

private:
    TForm1 m_form1;
    TForm2 m_form2;
    TForm3 m_form3;
    TForm4 m_form4;
    TForm5 m_form5;
    TAboutForm m_aboutForm;
};
