// The settings reader and writer on arbitrary INI text: reading never fails, a written key reads back,
// and every other key keeps its value.
#include <cstdint>
#include <cstdlib>

#include "storage/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first line of the input names the section and key to write; the rest is the file.
    const qsizetype newline = bytes.indexOf('\n');
    const QByteArray head = newline < 0 ? bytes : bytes.left(newline);
    const QByteArray file = newline < 0 ? QByteArray() : bytes.mid(newline + 1);
    parseIniInteger(head);
    parseIniInteger(file.left(16));

    IniText ini(file);
    const auto other = ini.value("Pozice", "HLTop");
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
    if (!(sameIniName(section, "Pozice") && sameIniName(key, "HLTop")) && reread.value("Pozice", "HLTop") != other)
        std::abort();
    return 0;
}
