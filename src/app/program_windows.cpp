#include "app/program_windows.h"

DictionaryReadAhead readDictionaryAhead(const QString &folder)
{
    return DictionaryReadAhead::start(DictionaryFolder(folder));
}

ProgramWindows::ProgramWindows(DesktopOpener *desktop, DictionaryReadAhead readAhead)
    : m_dictionary(std::move(readAhead))
    , m_form1(&m_dictionary)
    , m_form2(&m_dictionary, &m_form1)
    , m_form3(&m_dictionary, &m_form1)
    , m_form4(&m_dictionary, &m_form1)
    , m_form5(&m_dictionary, &m_form1)
    , m_aboutForm(&m_dictionary, desktop, &m_form1)
    , m_historyWindow(&m_dictionary, &m_form1)
{
    m_form1.setDialogs(&m_form2, &m_form3, &m_form4, &m_form5, &m_aboutForm);
    m_form1.setHistoryWindow(&m_historyWindow);
}
