#pragma once

// A small reader of Anki's text import, written from the rules of Anki's own importer (rslib,
// import_export/text/csv: metadata.rs decides the separator, HTML flag, columns and how the note
// type's fields map to them; import.rs turns the rows into notes). It reads one file for one note
// type whose field names are given, as the import dialog does with the note type chosen there.
// It covers what a file alone decides; a deck or note type named in the file (which depends on the
// collection) is left out.
//
// The rules, as read there:
// - Header: the first line may be "tags:..." (global tags); then every line beginning with "#" is a
//   header line ("#key:value", the key trimmed and lowercased; a "#" line without ":" is a comment),
//   up to the first line that does not begin with "#".
// - #separator: a name (tab, pipe, semicolon, colon, comma, space) or the character itself; without
//   it, the first of tab, |, ;, :, comma, space found in the text after the header, else space.
// - #html: "true" or "false" (any case); without it, the text is HTML when any field of the first
//   five rows looks like markup.
// - #columns: the column labels, one row in the separator known at that point (tab by default);
//   without it, as many empty labels as the first row has fields.
// - #tags column, #guid column, #deck column, #notetype column: one-based column numbers, 0 for none;
//   each one set is a meta column, which no field takes.
// - Mapping: the first field starts on column 1. When every label is empty the fields take the
//   columns that are not meta columns by position; otherwise a field takes the column whose label
//   is exactly its name (not a meta column) and keeps column 1 (first field) or nothing (others) when
//   none is. A first field left without a column takes the first non-meta column.
// - Tags column by default: when no tags column is set and some column after the highest mapped
//   field's (up to, not including, the number of labels) is not a meta column, the column right after
//   the highest mapped field becomes the tags column.
// - Rows: CSV with the separator, "\"" quotes with "" for a quote inside, rows of any length, a row
//   beginning with "#" is a comment, empty lines are skipped, a line end is \n, \r or \r\n; a first
//   line "tags:..." is not a row. Without HTML a field's &, <, >, " and ' become entities.
// - Tags are the tags column's text split at white space; the GUID is the GUID column's text.

#include <algorithm>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

struct AnkiNote
{
    QList<std::optional<QString>> fields; // one per note field; nullopt when no column maps to it
    std::optional<QStringList> tags; // nullopt without a tags column
    QString guid;
};

struct AnkiImport
{
    QChar delimiter = u'\t';
    bool forceDelimiter = false;
    bool isHtml = false;
    bool forceIsHtml = false;
    QStringList globalTags;
    QStringList columnLabels;
    int tagsColumn = 0;
    int guidColumn = 0;
    int deckColumn = 0;
    int notetypeColumn = 0;
    QList<int> fieldColumns; // one-based column of each note field, 0 for none
    QList<AnkiNote> notes;
};

namespace ankitext {

inline QStringList splitWhitespace(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

inline QString stripLineEnding(const QString &line)
{
    if (line.endsWith(QStringLiteral("\r\n")))
        return line.chopped(2);
    if (line.endsWith(u'\n'))
        return line.chopped(1);
    return line;
}

// The CSV rows of text: fields split at delimiter, quotes as described above. With comments, a row
// that begins with "#" is skipped.
inline QList<QStringList> csvRecords(const QString &text, QChar delimiter, bool comments)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    enum class State { RecordStart, FieldStart, InField, InQuoted, QuoteInQuoted, Comment };
    State state = State::RecordStart;
    auto endRecord = [&] {
        record << field;
        records << record;
        record.clear();
        field.clear();
        state = State::RecordStart;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool lineEnd = c == u'\n' || c == u'\r';
        switch (state) {
        case State::Comment:
            if (lineEnd)
                state = State::RecordStart;
            continue;
        case State::RecordStart:
            if (lineEnd)
                continue; // an empty line
            if (comments && c == u'#') {
                state = State::Comment;
                continue;
            }
            [[fallthrough]];
        case State::FieldStart:
            if (c == u'"') {
                state = State::InQuoted;
                continue;
            }
            state = State::InField;
            [[fallthrough]];
        case State::InField:
            if (c == delimiter) {
                record << field;
                field.clear();
                state = State::FieldStart;
            } else if (lineEnd) {
                if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                    ++i;
                endRecord();
            } else {
                field += c;
            }
            continue;
        case State::InQuoted:
            if (c == u'"')
                state = State::QuoteInQuoted;
            else
                field += c;
            continue;
        case State::QuoteInQuoted:
            if (c == u'"') {
                field += c;
                state = State::InQuoted;
            } else if (c == delimiter) {
                record << field;
                field.clear();
                state = State::FieldStart;
            } else if (lineEnd) {
                if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                    ++i;
                endRecord();
            } else {
                field += c;
                state = State::InField;
            }
            continue;
        }
    }
    if (state != State::RecordStart && state != State::Comment)
        endRecord();
    return records;
}

inline std::optional<QChar> delimiterFromValue(const QString &value)
{
    const QString normed = value.toLower();
    const QList<std::pair<QString, QChar>> delimiters { { QStringLiteral("tab"), u'\t' },
        { QStringLiteral("pipe"), u'|' }, { QStringLiteral("semicolon"), u';' },
        { QStringLiteral("colon"), u':' }, { QStringLiteral("comma"), u',' },
        { QStringLiteral("space"), u' ' } };
    for (const auto &[name, character] : delimiters) {
        if (normed.trimmed() == name || normed == QString(character))
            return character;
    }
    return std::nullopt;
}

inline QChar delimiterFromText(const QString &text)
{
    for (const QChar c : { u'\t', u'|', u';', u':', u',', u' ' }) {
        if (text.contains(c))
            return c;
    }
    return u' ';
}

// Markup as the HTML detection sees it: a tag within one field.
inline bool looksLikeHtml(const QString &field)
{
    static const QRegularExpression tag(QStringLiteral("<[^<>]+>"));
    return tag.match(field).hasMatch();
}

inline QString encodeMinimal(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'"')
            out += QStringLiteral("&quot;");
        else if (c == u'\'')
            out += QStringLiteral("&#x27;");
        else
            out += c;
    }
    return out;
}

inline void parseMetaValue(const QString &key, const QString &value, AnkiImport &file)
{
    const QString name = key.trimmed().toLower();
    bool ok = false;
    const int number = value.trimmed().toUInt(&ok);
    if (name == QStringLiteral("separator")) {
        if (const std::optional<QChar> delimiter = delimiterFromValue(value)) {
            file.delimiter = *delimiter;
            file.forceDelimiter = true;
        }
    } else if (name == QStringLiteral("html")) {
        if (value.toLower() == QStringLiteral("true") || value.toLower() == QStringLiteral("false")) {
            file.isHtml = value.toLower() == QStringLiteral("true");
            file.forceIsHtml = true;
        }
    } else if (name == QStringLiteral("tags")) {
        file.globalTags = splitWhitespace(value);
    } else if (name == QStringLiteral("columns")) {
        const QList<QStringList> rows = csvRecords(value, file.delimiter, false);
        file.columnLabels = rows.isEmpty() ? QStringList() : rows.first();
    } else if (ok && name == QStringLiteral("tags column")) {
        file.tagsColumn = number;
    } else if (ok && name == QStringLiteral("guid column")) {
        file.guidColumn = number;
    } else if (ok && name == QStringLiteral("deck column")) {
        file.deckColumn = number;
    } else if (ok && name == QStringLiteral("notetype column")) {
        file.notetypeColumn = number;
    }
}

inline QSet<int> metaColumns(const AnkiImport &file)
{
    QSet<int> columns;
    for (const int column : { file.deckColumn, file.notetypeColumn, file.tagsColumn, file.guidColumn }) {
        if (column > 0)
            columns.insert(column);
    }
    return columns;
}

} // namespace ankitext

// Reads bytes (UTF-8) as Anki imports them into a note type with the fields noteFields.
inline AnkiImport importAnkiText(const QByteArray &bytes, const QStringList &noteFields)
{
    using namespace ankitext;
    AnkiImport file;
    const QString text = QString::fromUtf8(bytes);

    // The header.
    QStringList lines;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = text.indexOf(u'\n', at);
        lines << text.mid(at, end < 0 ? -1 : end - at + 1);
        at = end < 0 ? text.size() : end + 1;
    }
    qsizetype metaLength = 0;
    qsizetype line = 0;
    auto parseLine = [&](const QString &header) {
        if (!header.startsWith(u'#'))
            return false;
        const qsizetype colon = header.indexOf(u':');
        if (colon >= 0)
            parseMetaValue(header.mid(1, colon - 1), stripLineEnding(header.mid(colon + 1)), file);
        return true;
    };
    bool firstIsMeta = false;
    if (!lines.isEmpty() && lines.first().startsWith(QStringLiteral("tags:"))) {
        file.globalTags = splitWhitespace(lines.first().mid(5));
        firstIsMeta = true;
    } else if (!lines.isEmpty()) {
        firstIsMeta = parseLine(lines.first());
    }
    if (firstIsMeta) {
        metaLength += lines.first().size();
        for (line = 1; line < lines.size() && parseLine(lines.at(line)); ++line)
            metaLength += lines.at(line).size();
    }
    if (!file.forceDelimiter)
        file.delimiter = delimiterFromText(text.mid(metaLength, 8 * 1024));

    // The rows: a first line "tags:..." is not one.
    const QString body = !lines.isEmpty() && lines.first().startsWith(QStringLiteral("tags:"))
        ? text.mid(lines.first().size())
        : text;
    const QList<QStringList> records = csvRecords(body, file.delimiter, true);
    if (!file.forceIsHtml) {
        for (const QStringList &record : records.mid(0, 5)) {
            for (const QString &field : record)
                file.isHtml = file.isHtml || looksLikeHtml(field);
        }
    }
    if (file.columnLabels.isEmpty() && !records.isEmpty())
        file.columnLabels = QStringList(std::max<qsizetype>(1, records.first().size()), QString());

    // The note type's fields against the columns.
    QSet<int> meta = metaColumns(file);
    const int columnCount = int(file.columnLabels.size());
    file.fieldColumns = QList<int>(noteFields.size(), 0);
    if (!file.fieldColumns.isEmpty())
        file.fieldColumns[0] = 1;
    const bool byIndex = std::all_of(file.columnLabels.cbegin(), file.columnLabels.cend(),
        [](const QString &label) { return label.isEmpty(); });
    if (byIndex) {
        qsizetype field = 0;
        for (int column = 1; column <= columnCount && field < file.fieldColumns.size(); ++column) {
            if (!meta.contains(column))
                file.fieldColumns[field++] = column;
        }
    } else {
        for (qsizetype field = 0; field < noteFields.size(); ++field) {
            // The last column of a label wins, as a map from label to column keeps it.
            for (int column = 1; column <= columnCount; ++column) {
                if (!meta.contains(column) && file.columnLabels.at(column - 1) == noteFields.at(field))
                    file.fieldColumns[field] = column;
            }
        }
    }
    if (!file.fieldColumns.isEmpty() && file.fieldColumns.first() == 0) {
        for (int column = 1; column <= columnCount && file.fieldColumns.first() == 0; ++column) {
            if (!meta.contains(column))
                file.fieldColumns[0] = column;
        }
    }
    if (file.tagsColumn == 0 && !file.fieldColumns.isEmpty()) {
        const int maxField = *std::max_element(file.fieldColumns.cbegin(), file.fieldColumns.cend());
        for (int column = maxField + 1; column < columnCount; ++column) {
            if (!meta.contains(column)) {
                file.tagsColumn = maxField + 1;
                break;
            }
        }
    }

    // The notes.
    auto column = [](const QStringList &record, int number) -> std::optional<QString> {
        if (number <= 0 || number > record.size())
            return std::nullopt;
        return record.at(number - 1);
    };
    for (const QStringList &record : records) {
        AnkiNote note;
        for (const int number : file.fieldColumns) {
            std::optional<QString> field = column(record, number);
            if (field && !file.isHtml)
                field = encodeMinimal(*field);
            note.fields << field;
        }
        if (file.tagsColumn > 0) {
            if (const std::optional<QString> tags = column(record, file.tagsColumn))
                note.tags = splitWhitespace(*tags);
        }
        note.guid = column(record, file.guidColumn).value_or(QString());
        file.notes << note;
    }
    return file;
}
