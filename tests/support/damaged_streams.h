#pragma once

#include <cstring>

#include <QByteArray>
#include <QTest>

#include <zlib.h>

#include "storage/text/zlib_codec.h"

// Dictionary files as they reach the program damaged or hostile.
namespace damaged {

// A valid zlib stream whose text is the line "a|b" repeated until it holds at least textSize bytes.
// It is built from one compressed piece of about a megabyte, repeated: each piece ends in a full
// flush, so it refers to nothing before it and may follow itself. Neither the test nor the stream ever
// holds the whole text, and half a gigabyte of text takes about half a megabyte of stream.
inline QByteArray bombStream(qsizetype textSize)
{
    const QByteArray piece = QByteArray("a|b\r\n").repeated(209715);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray compressed(qsizetype(deflateBound(&z, uLong(piece.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
    z.avail_in = uInt(piece.size());
    z.next_out = reinterpret_cast<Bytef *>(compressed.data());
    z.avail_out = uInt(compressed.size());
    const int rc = deflate(&z, Z_FULL_FLUSH);
    compressed.truncate(compressed.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    if (rc != Z_OK || z.avail_in != 0)
        return {};

    // The first call wrote the two header bytes; the rest is the piece, byte-aligned by the flush.
    const QByteArray header = compressed.left(2);
    const QByteArray block = compressed.mid(2);
    const qsizetype pieces = (textSize + piece.size() - 1) / piece.size();
    const uLong pieceChecksum = adler32(
        adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(piece.constData()), uInt(piece.size()));
    uLong checksum = adler32(0, nullptr, 0);
    QByteArray stream = header;
    stream.reserve(header.size() + block.size() * pieces + 6);
    for (qsizetype i = 0; i < pieces; ++i) {
        stream += block;
        checksum = adler32_combine(checksum, pieceChecksum, z_off_t(piece.size()));
    }
    // An empty final block with fixed codes, then the Adler-32 of the whole text, high byte first.
    stream += QByteArray::fromHex("0300");
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += char((checksum >> shift) & 0xff);
    return stream;
}

// A stream whose text would pass the largest dictionary text the program accepts.
inline QByteArray bombPastTheLimit()
{
    return bombStream(kMaxDictionaryTextSize + 1);
}

inline QByteArray cutInHalf(const QByteArray &stream)
{
    return stream.left(stream.size() / 2);
}

// The same stream with its Adler-32 checksum (the last byte) changed.
inline QByteArray withWrongChecksum(QByteArray stream)
{
    stream[stream.size() - 1] = char(stream.back() ^ 0x5a);
    return stream;
}

} // namespace damaged
