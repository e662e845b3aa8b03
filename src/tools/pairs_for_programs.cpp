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
    // How Anki's text import (rslib, import_export/text/csv) reads this header:
    // - "#separator:tab" and "#html:false" fix the separator and keep the words as plain text: Anki
    //   itself turns <, >, & and quotes in them into entities, so "<b>" shows as those characters.
    // - No "#columns:" line. With column names, Anki maps the note type's fields to the columns by name
    //   (a field gets the column whose label equals its name, exactly), and the Basic type's fields are
    //   "Front" and "Back" only in English: in any other UI language they are named otherwise. Without
    //   names every label is empty, and Anki maps by position instead: the first field gets the first
    //   column that is not a meta column, the second field the next one. The GUID column is a meta
    //   column, so the first field (Front) gets the Czech word and the second (Back) the Rudlec one,
    //   whatever the language.
    // - "#guid column:3" makes the third column the note's id, and a meta column.
    // - Anki takes a tags column of its own only when a column follows the highest mapped field's; the
    //   last column here is the GUID, so no column becomes the tags.
    // - No "#notetype:": a name would again differ by language; the import uses the note type the user
    //   picks (the current one by default).
    // Rows are read as CSV with "#" as the comment mark at the start of a row, so a first field that
    // begins with "#" is quoted. Only the file's first line may be an old "tags:" line, and here that is
    // always the header, so a word beginning with "tags:" stays a word. A pair with an empty Czech word
    // keeps its row; Anki lists such a note among those with an empty first field.
    QByteArray out = "#separator:tab\n"
                     "#html:false\n"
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
