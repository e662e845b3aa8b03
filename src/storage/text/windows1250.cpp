#include "storage/text/windows1250.h"

#include <array>
#include <cstring>
#include <memory>

namespace windows1250 {
namespace {

// The upper half of the code page as Microsoft publishes it (its lower half is ASCII), with the five
// bytes it leaves undefined as the C1 control characters of the same number. Kept here rather than
// asked of the system's converter, which loads ICU's conversion data: every run of the tool reads
// this table, most of them for one look-up that takes less time than that loading.
// clang-format off
constexpr std::array<char16_t, 128> kUpperHalf {
    0x20ac, 0x0081, 0x201a, 0x0083, 0x201e, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015a, 0x0164, 0x017d, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203a, 0x015b, 0x0165, 0x017e, 0x017a,
    0x00a0, 0x02c7, 0x02d8, 0x0141, 0x00a4, 0x0104, 0x00a6, 0x00a7,
    0x00a8, 0x00a9, 0x015e, 0x00ab, 0x00ac, 0x00ad, 0x00ae, 0x017b,
    0x00b0, 0x00b1, 0x02db, 0x0142, 0x00b4, 0x00b5, 0x00b6, 0x00b7,
    0x00b8, 0x0105, 0x015f, 0x00bb, 0x013d, 0x02dd, 0x013e, 0x017c,
    0x0154, 0x00c1, 0x00c2, 0x0102, 0x00c4, 0x0139, 0x0106, 0x00c7,
    0x010c, 0x00c9, 0x0118, 0x00cb, 0x011a, 0x00cd, 0x00ce, 0x010e,
    0x0110, 0x0143, 0x0147, 0x00d3, 0x00d4, 0x0150, 0x00d6, 0x00d7,
    0x0158, 0x016e, 0x00da, 0x0170, 0x00dc, 0x00dd, 0x0162, 0x00df,
    0x0155, 0x00e1, 0x00e2, 0x0103, 0x00e4, 0x013a, 0x0107, 0x00e7,
    0x010d, 0x00e9, 0x0119, 0x00eb, 0x011b, 0x00ed, 0x00ee, 0x010f,
    0x0111, 0x0144, 0x0148, 0x00f3, 0x00f4, 0x0151, 0x00f6, 0x00f7,
    0x0159, 0x016f, 0x00fa, 0x0171, 0x00fc, 0x00fd, 0x0163, 0x02d9,
};
// clang-format on

struct Tables
{
    std::array<char16_t, 256> toUnicode {};
    // 0 marks a character without a byte; U+0000 itself is handled before the lookup.
    std::unique_ptr<unsigned char[]> fromUnicode { new unsigned char[65536]() };
    std::array<unsigned char, 256> lower {};
    std::array<unsigned char, 256> base {};
    std::array<unsigned char, 256> lowerBase {};
    // The UTF-8 of every byte: up to three bytes (the code page holds no character beyond U+FFFF),
    // their count last.
    std::array<std::array<char, 4>, 256> utf8 {};

    Tables()
    {
        for (int i = 0; i < 256; ++i) {
            const char16_t c = i < 0x80 ? char16_t(i) : kUpperHalf[size_t(i - 0x80)];
            toUnicode[i] = c;
            fromUnicode[c] = static_cast<unsigned char>(i);
            std::array<char, 4> &bytes = utf8[size_t(i)];
            if (c < 0x80) {
                bytes = { char(c), 0, 0, 1 };
            } else if (c < 0x800) {
                bytes = { char(0xc0 | (c >> 6)), char(0x80 | (c & 0x3f)), 0, 2 };
            } else {
                bytes
                    = { char(0xe0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3f)), char(0x80 | (c & 0x3f)), 3 };
            }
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

void appendUtf8(QByteArray &out, QByteArrayView bytes)
{
    const auto &map = tables().utf8;
    const qsizetype at = out.size();
    out.resize(at + bytes.size() * 3);
    char *write = out.data() + at;
    for (const char byte : bytes) {
        const std::array<char, 4> &sequence = map[static_cast<unsigned char>(byte)];
        std::memcpy(write, sequence.data(), 3);
        write += sequence[3];
    }
    out.resize(write - out.constData());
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
