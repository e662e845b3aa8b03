#pragma once

#include <memory>

#include "about/about_window.h"
#include "app/main_window.h"
#include "core/dictionary_core.h"
#include "dictionary/loaded_dictionary.h"
#include "editing/add_dialog.h"
#include "editing/delete_dialog.h"
#include "editing/edit_dialog.h"
#include "history/save_history_window.h"
#include "search/search_dialog.h"

class DesktopOpener;

// Starts reading both dictionary files of folder (the one the start-up chose), so that they are read
// and inflated while Qt and the windows start up; the dictionary of the program windows takes the reads
// over.
DictionaryReadAhead readDictionaryAhead(const QString &folder);

// The dictionary's core and the program's six windows over it, made once when it starts, and after them
// the history of saves. The main
// window comes first: creating it restores its placement and loads the dictionary, so a load failure
// is reported before any other window exists. The dialogs are destroyed before it, and the core with
// its dictionary after every window.
class ProgramWindows
{
public:
    ProgramWindows(DesktopOpener *desktop, DictionaryReadAhead readAhead);
    // The windows over a core made before them, which outlives them.
    ProgramWindows(DesktopOpener *desktop, DictionaryCore &core);

    TForm1 &mainWindow() { return m_form1; }
    DictionaryCore &core() { return m_core; }
    LoadedDictionary &dictionary() { return m_core.dictionary(); }
    TForm2 &addDialog() { return m_form2; }
    TForm3 &deleteDialog() { return m_form3; }
    TForm4 &editDialog() { return m_form4; }
    TAboutForm &aboutWindow() { return m_aboutForm; }
    SaveHistoryWindow &historyWindow() { return m_historyWindow; }

private:
    ProgramWindows(
        DesktopOpener *desktop, std::unique_ptr<DictionaryCore> ownCore, DictionaryCore *givenCore);

    std::unique_ptr<DictionaryCore> m_ownCore;
    DictionaryCore &m_core;
    TForm1 m_form1;
    TForm2 m_form2;
    TForm3 m_form3;
    TForm4 m_form4;
    TForm5 m_form5;
    TAboutForm m_aboutForm;
    SaveHistoryWindow m_historyWindow;
};
