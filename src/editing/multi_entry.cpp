#include "editing/multi_entry.h"

std::optional<QByteArrayList> parseMultiEntry(QByteArrayView text)
{
    QByteArrayList pairs;
    if (text.isEmpty())
        return pairs;
    if (text.endsWith('\n'))
        text.chop(1);
    qsizetype start = 0;
    for (;;) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        const qsizetype star = line.indexOf('*');
        if (star < 0)
            return std::nullopt;
        QByteArray pair;
        pair.reserve(line.size());
        pair.append(line.first(star)).append('|').append(line.sliced(star + 1));
        pairs.append(std::move(pair));
        if (end == text.size())
            break;
        start = end + 1;
    }
    return pairs;
}
