#pragma once

#include <cstring>

#include <QByteArrayView>
#include <QtGlobal>

// The hash that tables of dictionary lines file a line by (the merge of versions, the changes of a
// save). A seed chosen afresh for every table keeps a crafted dictionary from piling its lines onto a
// few places of it.
namespace line_hash_detail {

inline quint64 mix(quint64 a, quint64 b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return quint64(product) ^ quint64(product >> 64);
}

inline quint64 load64(const char *p)
{
    quint64 value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace line_hash_detail

inline quint64 lineHash(QByteArrayView line, quint64 seed)
{
    using line_hash_detail::load64;
    using line_hash_detail::mix;
    const char *p = line.data();
    qsizetype left = line.size();
    quint64 h = seed ^ (quint64(left) * 0x9E3779B97F4A7C15ull);
    while (left >= 8) {
        h = mix(h ^ load64(p), 0xBF58476D1CE4E5B9ull);
        p += 8;
        left -= 8;
    }
    if (left > 0) {
        quint64 tail = 0;
        std::memcpy(&tail, p, size_t(left));
        h = mix(h ^ tail, 0x94D049BB133111EBull);
    }
    return mix(h, 0x2545F4914F6CDD1Dull);
}
