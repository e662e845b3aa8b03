#pragma once

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include "storage/settings/settings.h"

// A fresh folder for one test: the working directory (where the dictionary files are looked for) and
// the folder of data.ini both point into it, and the collation is Czech whatever the machine's locale.
class TestFolder
{
public:
    TestFolder()
        : m_previous(QDir::currentPath())
    {
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        QDir::setCurrent(m_dir.path());
        setSettingsDirectory(m_dir.path());
    }
    ~TestFolder()
    {
        setSettingsDirectory(QString());
        QDir::setCurrent(m_previous);
    }
    TestFolder(const TestFolder &) = delete;
    TestFolder &operator=(const TestFolder &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};
