#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Every text of the program is stored as windows-1250 bytes. These helpers convert between those bytes
// and QString. The mapping is a bijection over all 256 byte values: the five bytes that the code page
// leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) become the C1 control characters of the same number,
// so a line decoded for display or editing encodes back to exactly the bytes it came from.
namespace windows1250 {

QString decode(QByteArrayView bytes);
// Appends the UTF-8 of bytes to out: what decode(bytes).toUtf8() gives, without the text between.
void appendUtf8(QByteArray &out, QByteArrayView bytes);
// Decodes bytes into out, which has room for bytes.size() characters; returns the end of what it wrote.
QChar *decodeTo(QByteArrayView bytes, QChar *out);
// The UTF-16 code unit of every byte, for loops that decode many short pieces.
const char16_t *decodeTable();
QChar decodeByte(unsigned char byte);

// The bytes of text, or nothing when a character has no windows-1250 byte.
std::optional<QByteArray> encode(QStringView text);
bool canEncode(QStringView text);
// Writes the windows-1250 bytes of utf8 to out, which has room for utf8.size() bytes, and returns how
// many it wrote: the quick road for large texts, taken only for well-formed UTF-8 of characters that
// the code page holds, other than NUL. Anything else (a malformed or cut-off sequence, a character
// without a byte, a NUL) gives -1 and leaves the text to a decoder that can say what is wrong.
qsizetype fromUtf8(QByteArrayView utf8, char *out);
// The first character of text that windows-1250 cannot hold, or a null QChar when there is none.
QChar firstUnencodable(QStringView text);

// Lower-casing of windows-1250 bytes, byte for byte (Č becomes č, Š becomes š, A becomes a). Every
// capital of the code page has its small letter in the code page, so this never changes a length.
unsigned char toLowerByte(unsigned char byte);
QByteArray toLower(QByteArrayView bytes);
// Table form of toLowerByte for tight loops.
const unsigned char *lowerCaseTable();

// Every letter of the code page with a diacritic mapped to its letter without it (č to c, Ů to U,
// ł to l), byte for byte and keeping the case; every other byte stands for itself. The second table
// lower-cases as well, so that "Zluty" and "žlutý" agree.
const unsigned char *baseLetterTable();
const unsigned char *lowerBaseLetterTable();
// bytes with every byte replaced through a 256-entry table.
QByteArray mapBytes(QByteArrayView bytes, const unsigned char *table);

} // namespace windows1250
