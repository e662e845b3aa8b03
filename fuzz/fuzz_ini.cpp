// The settings reader and writer on arbitrary INI text: reading never fails, a written key reads back,
// every other key keeps its value, and an integer value reads as the grammar of the settings file says.
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QRegularExpression>

#include "storage/settings/ini_file.h"

namespace {

// The integer grammar written out as a pattern: leading blanks, at most one sign, then a hexadecimal
// number of one to eight digits after "$", "x", "X", "0x" or "0X", or a decimal number in the 32-bit
// range, and nothing after it.
std::optional<int> integerByPattern(QByteArrayView text)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A *([+-]?)(?:(?:\\$|0[xX]|[xX])([0-9a-fA-F]{1,8})|([0-9]+))\\z"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return std::nullopt;
    const bool negative = match.captured(1) == QLatin1String("-");
    if (match.hasCaptured(2)) {
        // Taken as 32-bit two's complement; a sign negates that value.
        quint32 value = match.captured(2).toUInt(nullptr, 16);
        if (negative)
            value = 0u - value;
        return int(qint32(value));
    }
    bool ok = false;
    const qlonglong magnitude = match.captured(3).toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    const qlonglong value = negative ? -magnitude : magnitude;
    if (value < -2147483648LL || value > 2147483647LL)
        return std::nullopt;
    return int(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first line of the input names the section and key to write; the rest is the file.
    const qsizetype newline = bytes.indexOf('\n');
    const QByteArray head = newline < 0 ? bytes : bytes.left(newline);
    const QByteArray file = newline < 0 ? QByteArray() : bytes.mid(newline + 1);
    if (parseIniInteger(head) != integerByPattern(head))
        std::abort();

    IniText ini(file);
    const auto other = ini.value("Pozice", "HLTop");
    if (other && parseIniInteger(*other) != integerByPattern(*other))
        std::abort();
    const QByteArray section = head.left(head.size() / 2).trimmed();
    const QByteArray key = head.mid(head.size() / 2).trimmed();
    // Names that the INI form cannot hold are never written by the program.
    const auto writable = [](const QByteArray &name) {
        return !name.isEmpty() && !name.contains('\n') && !name.contains('\r') && !name.contains('=')
            && !name.contains('[') && !name.contains(']') && !name.startsWith(';') && !name.contains('\0');
    };
    if (!writable(section) || !writable(key))
        return 0;
    ini.setValue(section, key, "12345");
    IniText reread(ini.toBytes());
    if (reread.value(section, key) != QByteArray("12345"))
        std::abort();
    if (!(sameIniName(section, "Pozice") && sameIniName(key, "HLTop"))
        && reread.value("Pozice", "HLTop") != other)
        std::abort();
    return 0;
}
