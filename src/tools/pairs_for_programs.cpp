#include "tools/pairs_for_programs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>

#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"
#include "storage/text/pair_list.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"
#include "tools/tool_io.h"

namespace {

void appendJsonString(QByteArray &out, QByteArrayView word)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : windows1250::decode(word).toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendAnkiField(QByteArray &out, QByteArrayView word, bool first)
{
    const QByteArray text = windows1250::decode(word).toUtf8();
    const bool quoted = text.contains('\t') || text.contains('"') || text.contains('\n')
        || text.contains('\r') || (first && text.startsWith('#'));
    if (!quoted) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

QByteArray pairsAsJson(const PairList &pairs, const std::vector<qsizetype> &rows, bool czechOnRight)
{
    QByteArray out = "[";
    bool first = true;
    for (const qsizetype row : rows) {
        out += first ? "\n" : ",\n";
        first = false;
        out += "{\"czech\": ";
        appendJsonString(out, czechOnRight ? pairs.right(row) : pairs.left(row));
        out += ", \"rudlec\": ";
        appendJsonString(out, czechOnRight ? pairs.left(row) : pairs.right(row));
        out += '}';
    }
    out += rows.empty() ? "]\n" : "\n]\n";
    return out;
}

QByteArray ankiGuid(QByteArrayView line, qsizetype repeat)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("vuvedida-pair\n"));
    hash.addData(line);
    if (repeat > 0) {
        hash.addData(QByteArrayView("\n"));
        hash.addData(QByteArray::number(repeat));
    }
    // 80 bits: no two of a million pairs meet.
    return "vv" + hash.result().first(10).toHex();
}

QByteArray pairsAsAnki(const PairList &pairs)
{
    QByteArray out = "#separator:tab\n"
                     "#html:false\n"
                     "#columns:Česky\tRudlecky\tGUID\n"
                     "#guid column:3\n";
    QHash<QByteArrayView, qsizetype> seen;
    for (qsizetype row = 0; row < pairs.count(); ++row) {
        const QByteArrayView line = pairs.line(row);
        qsizetype &repeat = seen[line];
        appendAnkiField(out, pairs.left(row), true);
        out += '\t';
        appendAnkiField(out, pairs.right(row), false);
        out += '\t';
        out += ankiGuid(line, repeat++);
        out += '\n';
    }
    return out;
}

int exportAnki(const QString &file, const DictionaryFolder &folder)
{
    PairList pairs;
    pairs.appendText(readCheckedForwardText(folder));
    try {
        writeFileAtomically(file, pairsAsAnki(pairs));
    } catch (const StorageError &error) {
        throw ToolFailure {
            QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(file), error.message())
        };
    }
    writeOutput(QStringLiteral("Wrote %1 from %2 to %3 for Anki.\n")
                    .arg(pairCount(pairs.count()), DictionaryFolder::forwardFileName(),
                        QDir::toNativeSeparators(file)));
    return kExitSuccess;
}
