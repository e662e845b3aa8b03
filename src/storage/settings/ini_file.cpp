#include "storage/settings/ini_file.h"

#include "storage/text/windows1250.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool sameIniName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    const unsigned char *lower = windows1250::lowerCaseTable();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lower[static_cast<unsigned char>(a[i])] != lower[static_cast<unsigned char>(b[i])])
            return false;
    }
    return true;
}

IniText::IniText(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const qsizetype firstLf = bytes.indexOf('\n');
    m_lineEnd = (firstLf > 0 && bytes[firstLf - 1] == '\r') || firstLf < 0 ? "\r\n" : "\n";
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            m_lines.append(bytes.mid(start));
            m_ends.append(QByteArray());
            break;
        }
        const bool crlf = end > start && bytes[end - 1] == '\r';
        m_lines.append(bytes.mid(start, end - start - (crlf ? 1 : 0)));
        m_ends.append(crlf ? QByteArray("\r\n") : QByteArray("\n"));
        start = end + 1;
    }
}

std::optional<QByteArrayView> IniText::sectionName(QByteArrayView line)
{
    const QByteArrayView text = trimmed(line);
    if (text.isEmpty() || text[0] != '[')
        return std::nullopt;
    const qsizetype close = text.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return trimmed(text.sliced(1, close - 1));
}

std::optional<IniText::KeyLine> IniText::keyLine(QByteArrayView line)
{
    const QByteArrayView text = trimmed(line);
    if (text.isEmpty() || text[0] == ';' || text[0] == '[')
        return std::nullopt;
    const qsizetype equals = text.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    QByteArrayView value = trimmed(text.sliced(equals + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.sliced(1, value.size() - 2);
    return KeyLine { trimmed(text.first(equals)), value };
}

qsizetype IniText::findSection(QByteArrayView section) const
{
    const QByteArrayView wanted = trimmed(section);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines[i]);
        if (name && sameIniName(*name, wanted))
            return i;
    }
    return -1;
}

std::optional<QByteArray> IniText::value(QByteArrayView section, QByteArrayView key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const QByteArrayView wanted = trimmed(key);
    for (qsizetype i = header + 1; i < m_lines.size(); ++i) {
        if (sectionName(m_lines[i]))
            break;
        const auto entry = keyLine(m_lines[i]);
        if (entry && sameIniName(entry->name, wanted))
            return entry->value.toByteArray();
    }
    return std::nullopt;
}

QByteArray IniText::lineEndFor(const QByteArray &line) const
{
    // A CR at the end of a line's text belongs to its value; only CR LF after it keeps it there, as the
    // reader takes one CR before LF for the line end.
    return line.endsWith('\r') ? QByteArray("\r\n") : m_lineEnd;
}

void IniText::insertLine(qsizetype index, const QByteArray &text)
{
    if (index > 0 && index == m_lines.size() && m_ends.back().isEmpty())
        m_ends.back() = lineEndFor(m_lines.back());
    m_lines.insert(index, text);
    m_ends.insert(index, lineEndFor(text));
}

void IniText::setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    const QByteArrayView keyName = trimmed(key);
    const qsizetype header = findSection(section);
    if (header < 0) {
        insertLine(m_lines.size(), '[' + trimmed(section).toByteArray() + ']');
        insertLine(m_lines.size(), keyName.toByteArray() + '=' + value.toByteArray());
        return;
    }
    qsizetype lastEntry = header;
    for (qsizetype i = header + 1; i < m_lines.size(); ++i) {
        if (sectionName(m_lines[i]))
            break;
        const auto entry = keyLine(m_lines[i]);
        if (!entry)
            continue;
        if (sameIniName(entry->name, keyName)) {
            m_lines[i] = entry->name.toByteArray() + '=' + value.toByteArray();
            return;
        }
        lastEntry = i;
    }
    insertLine(lastEntry + 1, keyName.toByteArray() + '=' + value.toByteArray());
}

QByteArray IniText::toBytes() const
{
    QByteArray bytes;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        bytes += m_lines[i] + m_ends[i];
    return bytes;
}

std::optional<int> parseIniInteger(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;
    if (hex) {
        if (text.size() - i > 8)
            return std::nullopt;
        quint32 value = 0;
        for (; i < text.size(); ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + quint32(digit);
        }
        if (negative)
            value = 0u - value;
        return int(qint32(value));
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > qint64(2147483648))
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647 || value < -qint64(2147483648))
        return std::nullopt;
    return int(value);
}
