#pragma once

#include <QByteArray>
#include <QByteArrayView>

// An in-memory byte stream: a growable block of bytes with a current position.
struct MemoryStream
{
    QByteArray data;
    qsizetype position = 0;
};

// A dictionary text is never near this size; a stream that would inflate past it is refused as damaged,
// so that a hostile file cannot exhaust the machine.
inline constexpr qsizetype kMaxDictionaryTextSize = qsizetype(512) * 1024 * 1024;

// Compresses the whole content of source (whatever its position) into one zlib stream at level 9,
// window bits 15, memory level 8, default strategy, and writes it to target at target's position.
void CompressStream(MemoryStream &source, MemoryStream &target);

// Inflates the bytes from source's position to the end of the first zlib stream found there, writes the
// text at target's position and rewinds target. Bytes after the end of the stream are ignored. An empty
// remainder writes nothing. Throws StorageError for anything that is not one complete, valid stream
// without a preset dictionary, and for a text larger than maxTextSize.
void DecompressStream(
    MemoryStream &source, MemoryStream &target, qsizetype maxTextSize = kMaxDictionaryTextSize);

// Whole-buffer forms of the two routines.
QByteArray compressText(QByteArrayView text, int level = 9);
QByteArray decompressText(QByteArrayView stream, qsizetype maxTextSize = kMaxDictionaryTextSize);
