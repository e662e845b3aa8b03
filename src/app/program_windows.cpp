#include "app/program_windows.h"

#include "storage/dictionary_file.h"

void readDictionaryAhead()
{
    ReadDictionaryTextAhead(kForwardDictionaryFile);
    ReadDictionaryTextAhead(kReverseDictionaryFile);
}

ProgramWindows::ProgramWindows(DesktopOpener *desktop)
    : m_form2(&m_form1, &m_form1)
    , m_form3(&m_form1, &m_form1)
    , m_form4(&m_form1, &m_form1)
    , m_form5(&m_form1, &m_form1)
    , m_aboutForm(&m_form1, desktop, &m_form1)
{
    m_form1.setDialogs(&m_form2, &m_form3, &m_form4, &m_form5, &m_aboutForm);
}
