#pragma once

#include <QFile>
#include <QStringList>

#include "storage/folder/dictionary_file.h"
#include "storage/text/windows1250.h"
#include "support/dictionary_commits.h"
#include "support/file_bytes.h"

// Dictionary files for a test, written in the working directory the way the program writes them.
namespace fixture {

// The forward file with these pair lines and the reverse file derived from them, as a commit leaves them.
inline void writeDictionary(const QStringList &forwardLines)
{
    writeDictionaryPair(cp1250Lines(forwardLines));
}

inline void writeForward(const QStringList &lines)
{
    WriteDictionaryFile(kForwardDictionaryFile, cp1250Lines(lines));
}

inline void writeReverse(const QStringList &lines)
{
    WriteDictionaryFile(kReverseDictionaryFile, cp1250Lines(lines));
}

inline void writeRaw(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace fixture
