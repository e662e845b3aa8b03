#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

// An INI text in windows-1250, read and changed one key at a time the way the desktop's profile
// functions do it: section and key names match without regard to letter case, blanks around names and
// values are ignored, matching outer quotes around a value are removed, lines starting with ";" are
// comments, and of two equal sections or keys the first counts. Changing a key keeps every other line
// of the text exactly as it was.
class IniText
{
public:
    IniText() = default;
    explicit IniText(const QByteArray &bytes);

    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;
    void setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value);

    QByteArray toBytes() const;

private:
    struct KeyLine
    {
        QByteArrayView name;
        QByteArrayView value;
    };
    static std::optional<QByteArrayView> sectionName(QByteArrayView line);
    static std::optional<KeyLine> keyLine(QByteArrayView line);
    // Index of the header line of the first section with that name, or -1.
    qsizetype findSection(QByteArrayView section) const;

    QByteArrayList m_lines;
    QByteArray m_lineEnd = "\r\n";
    bool m_endsWithLineEnd = true;
};

// Parses an integer setting: leading blanks, at most one sign, then a decimal number in the 32-bit
// range or a hexadecimal one of at most 8 digits introduced by "$", "x", "X", "0x" or "0X" (taken as
// a 32-bit two's-complement value), and nothing after it. Anything else is not a number.
std::optional<int> parseIniInteger(QByteArrayView text);

// Letter-case-blind equality of two windows-1250 names.
bool sameIniName(QByteArrayView a, QByteArrayView b);
