#include "app/program_windows.h"

DictionaryReadAhead readDictionaryAhead(const QString &folder)
{
    // The reads ahead never wait for another program's save: no box can say so before the application
    // is made, so they read what they can without the lock, and the load reads again with the folder's
    // own wait.
    DictionaryFolder dictionary(folder);
    dictionary.setLockWait(pollingLockWait(0));
    DictionaryReadAhead ahead = DictionaryReadAhead::start(dictionary);
    ahead.folder.setLockWait({});
    return ahead;
}

ProgramWindows::ProgramWindows(DesktopOpener *desktop, DictionaryReadAhead readAhead)
    : ProgramWindows(desktop, std::make_unique<DictionaryCore>(std::move(readAhead)), nullptr)
{
}

ProgramWindows::ProgramWindows(DesktopOpener *desktop, DictionaryCore &core)
    : ProgramWindows(desktop, nullptr, &core)
{
}

ProgramWindows::ProgramWindows(
    DesktopOpener *desktop, std::unique_ptr<DictionaryCore> ownCore, DictionaryCore *givenCore)
    : m_ownCore(std::move(ownCore))
    , m_core(givenCore ? *givenCore : *m_ownCore)
    , m_form1(&m_core)
    , m_form2(&m_core.dictionary(), &m_form1)
    , m_form3(&m_core.dictionary(), &m_form1)
    , m_form4(&m_core.dictionary(), &m_form1)
    , m_form5(&m_core.dictionary(), &m_form1)
    , m_aboutForm(&m_core.dictionary(), desktop, &m_form1)
    , m_historyWindow(&m_core.dictionary(), &m_form1)
{
    m_form1.setDialogs(&m_form2, &m_form3, &m_form4, &m_form5, &m_aboutForm);
    m_form1.setHistoryWindow(&m_historyWindow);
}
