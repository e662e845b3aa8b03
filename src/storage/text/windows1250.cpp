#include "storage/text/windows1250.h"

#include <array>
#include <cstring>
#include <memory>

#include <QStringDecoder>

namespace windows1250 {
namespace {

struct Tables
{
    std::array<char16_t, 256> toUnicode {};
    // 0 marks a character without a byte; U+0000 itself is handled before the lookup.
    std::unique_ptr<unsigned char[]> fromUnicode { new unsigned char[65536]() };
    std::array<unsigned char, 256> lower {};
    std::array<unsigned char, 256> base {};
    std::array<unsigned char, 256> lowerBase {};

    Tables()
    {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QStringDecoder decoder("windows-1250");
        const QString decoded = decoder.isValid() ? decoder.decode(all) : QString();
        for (int i = 0; i < 256; ++i) {
            char16_t c = char16_t(i);
            if (decoded.size() == 256 && decoded.at(i) != QChar::ReplacementCharacter)
                c = decoded.at(i).unicode();
            toUnicode[i] = c;
            fromUnicode[c] = static_cast<unsigned char>(i);
        }
        for (int i = 0; i < 256; ++i) {
            lower[i] = static_cast<unsigned char>(i);
            const QString small = QString(QChar(toUnicode[i])).toLower();
            if (small.size() == 1) {
                const char16_t s = small.at(0).unicode();
                if (s == 0 || fromUnicode[s] != 0)
                    lower[i] = fromUnicode[s];
            }
        }
        for (int i = 0; i < 256; ++i)
            base[i] = baseLetterOf(static_cast<unsigned char>(i));
        for (int i = 0; i < 256; ++i)
            lowerBase[i] = base[lower[i]];
    }

    // The letter that a letter with diacritics is written with, as a byte of the code page: the first
    // character of its canonical decomposition (č is c + caron, ů is u + ring). The letters with a
    // stroke have no decomposition and are mapped by hand (Ł, Đ). Everything else stands for itself.
    unsigned char baseLetterOf(unsigned char byte) const
    {
        const QChar c(toUnicode[byte]);
        if (!c.isLetter())
            return byte;
        char16_t letter = 0;
        if (c.decompositionTag() == QChar::Canonical)
            letter = c.decomposition().at(0).unicode();
        else if (c == u'Ł' || c == u'ł')
            letter = c == u'Ł' ? u'L' : u'l';
        else if (c == u'Đ' || c == u'đ')
            letter = c == u'Đ' ? u'D' : u'd';
        if (letter == 0 || letter >= 0x80)
            return byte;
        return static_cast<unsigned char>(letter);
    }
};

const Tables &tables()
{
    static const Tables instance;
    return instance;
}

} // namespace

QChar decodeByte(unsigned char byte)
{
    return QChar(tables().toUnicode[byte]);
}

const char16_t *decodeTable()
{
    return tables().toUnicode.data();
}

QChar *decodeTo(QByteArrayView bytes, QChar *out)
{
    const auto &map = tables().toUnicode;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(map[static_cast<unsigned char>(bytes[i])]);
    return out + bytes.size();
}

QString decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    decodeTo(bytes, text.data());
    return text;
}

std::optional<QByteArray> encode(QStringView text)
{
    const auto &map = tables().fromUnicode;
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0) {
            bytes[i] = '\0';
            continue;
        }
        const unsigned char b = map[c];
        if (b == 0)
            return std::nullopt;
        bytes[i] = char(b);
    }
    return bytes;
}

qsizetype fromUtf8(QByteArrayView utf8, char *out)
{
    const unsigned char *map = tables().fromUnicode.get();
    const auto *at = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *const end = at + utf8.size();
    char *const start = out;
    const auto isContinuation = [](unsigned char byte) { return (byte & 0xc0u) == 0x80u; };
    constexpr quint64 kOnes = 0x0101010101010101ull;
    constexpr quint64 kHighBits = 0x8080808080808080ull;
    while (at < end) {
        // Most of a dictionary is ASCII: eight bytes without a high bit and without a zero byte are
        // copied as they are.
        if (end - at >= 8) {
            quint64 eight;
            std::memcpy(&eight, at, 8);
            if ((eight & kHighBits) == 0 && ((eight - kOnes) & ~eight & kHighBits) == 0) {
                std::memcpy(out, at, 8);
                out += 8;
                at += 8;
                continue;
            }
        }
        const unsigned char lead = *at;
        if (lead < 0x80) {
            if (lead == 0)
                return -1;
            *out++ = char(lead);
            ++at;
            continue;
        }
        // Every character of the code page lies in the first plane, so two- and three-byte sequences
        // are all there is to read; overlong forms and surrogates are refused as malformed.
        char16_t c = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            if (end - at < 2 || !isContinuation(at[1]))
                return -1;
            c = char16_t(((lead & 0x1fu) << 6) | (at[1] & 0x3fu));
            at += 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            if (end - at < 3 || !isContinuation(at[1]) || !isContinuation(at[2]))
                return -1;
            c = char16_t(((lead & 0x0fu) << 12) | ((at[1] & 0x3fu) << 6) | (at[2] & 0x3fu));
            if (c < 0x800 || (c >= 0xd800 && c <= 0xdfff))
                return -1;
            at += 3;
        } else {
            return -1;
        }
        const unsigned char byte = map[c];
        if (byte == 0)
            return -1;
        *out++ = char(byte);
    }
    return out - start;
}

QChar firstUnencodable(QStringView text)
{
    const auto &map = tables().fromUnicode;
    for (QChar c : text) {
        if (c.unicode() != 0 && map[c.unicode()] == 0)
            return c;
    }
    return QChar();
}

bool canEncode(QStringView text)
{
    return firstUnencodable(text).isNull();
}

unsigned char toLowerByte(unsigned char byte)
{
    return tables().lower[byte];
}

const unsigned char *lowerCaseTable()
{
    return tables().lower.data();
}

const unsigned char *baseLetterTable()
{
    return tables().base.data();
}

const unsigned char *lowerBaseLetterTable()
{
    return tables().lowerBase.data();
}

QByteArray mapBytes(QByteArrayView bytes, const unsigned char *table)
{
    QByteArray result(bytes.size(), Qt::Uninitialized);
    char *out = result.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = char(table[static_cast<unsigned char>(bytes[i])]);
    return result;
}

QByteArray toLower(QByteArrayView bytes)
{
    const unsigned char *table = lowerCaseTable();
    QByteArray result(bytes.size(), Qt::Uninitialized);
    char *out = result.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = char(table[static_cast<unsigned char>(bytes[i])]);
    return result;
}

} // namespace windows1250
