#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

// An INI text in windows-1250, read and changed one key at a time the way the desktop's profile
// functions do it: section and key names match without regard to letter case, blanks around names and
// values are ignored, matching outer quotes around a value are removed, lines starting with ";" are
// comments, and of two equal sections or keys the first counts. Changing a key keeps every other line
// of the text exactly as it was, its line end included.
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

    // Insert a new line before index, ended as the file's own lines end. Gives a line end to the line
    // before it when that was the file's last line and had none.
    void insertLine(qsizetype index, const QByteArray &text);
    QByteArray lineEndFor(const QByteArray &line) const;

    // Each line without its line end, and beside it the line end it came with (CR LF, LF, or nothing for
    // a last line without one), so that lines nobody changes go back byte for byte, mixed ends and
    // stray CRs included.
    QByteArrayList m_lines;
    QByteArrayList m_ends;
    QByteArray m_lineEnd = "\r\n";
};

// Parses an integer setting: leading blanks, at most one sign, then a decimal number in the 32-bit
// range or a hexadecimal one of at most 8 digits introduced by "$", "x", "X", "0x" or "0X" (taken as
// a 32-bit two's-complement value), and nothing after it. Anything else is not a number.
std::optional<int> parseIniInteger(QByteArrayView text);

// Letter-case-blind equality of two windows-1250 names.
bool sameIniName(QByteArrayView a, QByteArrayView b);
