#include "storage/dictionary_text.h"

QByteArrayList splitDictionaryText(QByteArrayView text)
{
    QByteArrayList lines;
    forEachDictionaryLine(text, [&lines](QByteArrayView line) { lines.append(line.toByteArray()); });
    return lines;
}

QByteArray joinDictionaryLines(const QByteArrayList &lines)
{
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 2;
    QByteArray text;
    text.reserve(size);
    for (const QByteArray &line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}
