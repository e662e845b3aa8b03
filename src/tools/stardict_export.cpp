#include "tools/stardict_export.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QtEndian>

#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/settings/settings.h"
#include "storage/text/pair_list.h"
#include "storage/text/windows1250.h"
#include "tools/tool_io.h"

namespace {

// StarDict keeps a headword under 256 bytes.
constexpr qsizetype kMaxWordBytes = 255;

struct Entry
{
    QByteArray word; // UTF-8, as the index holds it
    QByteArray article; // UTF-8, the translations, one a line
};

// A UTF-8 text cut to at most limit bytes, not inside a character.
QByteArray cutUtf8(const QByteArray &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.left(end);
}

// One entry per distinct left word, its translations in file order.
std::vector<Entry> entriesOf(const PairList &pairs, qsizetype &skipped)
{
    std::vector<Entry> entries;
    QHash<QByteArray, size_t> byWord;
    for (qsizetype i = 0; i < pairs.count(); ++i) {
        const QByteArrayView left = pairs.left(i);
        // A pair without a word cannot be looked up, and one without a translation would be an entry
        // of no text, which readers refuse (sdcv aborts on it).
        if (left.isEmpty() || pairs.right(i).isEmpty()) {
            ++skipped;
            continue;
        }
        const QByteArray fullWord = windows1250::decode(left).toUtf8();
        const QByteArray word = cutUtf8(fullWord, kMaxWordBytes);
        QByteArray line = windows1250::decode(pairs.right(i)).toUtf8();
        // A word too long for the index keeps its whole spelling in the article.
        if (word.size() != fullWord.size())
            line = fullWord + " - " + line;
        const auto known = byWord.constFind(word);
        if (known == byWord.constEnd()) {
            byWord.insert(word, entries.size());
            entries.push_back({ word, line });
        } else {
            Entry &entry = entries[*known];
            entry.article += '\n';
            entry.article += line;
        }
    }
    return entries;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Written by the path's own bytes, relative ones included, so that a folder whose name is no UTF-8
// takes the books as any other.
void writeWhole(const QString &path, const QByteArray &bytes)
{
    try {
        writeFileAtomically(path, bytes);
    } catch (const StorageError &error) {
        throw ToolFailure {
            QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), error.message())
        };
    }
}

// Makes folder and the folders above it that are missing, by the bytes of its own name.
bool makeFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray prefix = end < 0 ? path : path.first(end);
        if (!prefix.isEmpty() && ::mkdir(prefix.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        if (end < 0)
            break;
    }
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A value of the .ifo file ends at its line's end.
QString oneLine(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

} // namespace

bool starDictLess(const QByteArray &a, const QByteArray &b)
{
    const auto asciiLower = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
    };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const unsigned char x = asciiLower(a[i]);
        const unsigned char y = asciiLower(b[i]);
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return false;
}

StarDictSummary writeStarDict(const PairList &pairs, const StarDictBook &book, const QString &folder)
{
    StarDictSummary summary;
    std::vector<Entry> entries = entriesOf(pairs, summary.skipped);
    std::stable_sort(entries.begin(), entries.end(),
        [](const Entry &a, const Entry &b) { return starDictLess(a.word, b.word); });

    QByteArray dict;
    QByteArray index;
    for (const Entry &entry : entries) {
        // The index holds 32-bit offsets and sizes.
        if (dict.size() + entry.article.size() > qsizetype(0xFFFFFFFFu))
            throw ToolFailure { QStringLiteral("the dictionary is too large for the StarDict format") };
        index += entry.word;
        index += '\0';
        appendBigEndian(index, quint32(dict.size()));
        appendBigEndian(index, quint32(entry.article.size()));
        dict += entry.article;
    }
    summary.words = qsizetype(entries.size());

    QString ifo = QStringLiteral("StarDict's dict ifo file\nversion=2.4.2\n");
    ifo += QStringLiteral("bookname=%1\n").arg(oneLine(book.bookName));
    ifo += QStringLiteral("wordcount=%1\n").arg(summary.words);
    ifo += QStringLiteral("idxfilesize=%1\n").arg(index.size());
    ifo += QStringLiteral("description=Vuvedida Vizadoz 3.0\n");
    if (!book.date.isEmpty())
        ifo += QStringLiteral("date=%1\n").arg(oneLine(book.date));
    ifo += QStringLiteral("sametypesequence=m\n");

    const QDir dir(folder);
    // The .ifo last: a reader that finds it finds the other two complete.
    writeWhole(dir.filePath(book.baseName + QStringLiteral(".dict")), dict);
    writeWhole(dir.filePath(book.baseName + QStringLiteral(".idx")), index);
    writeWhole(dir.filePath(book.baseName + QStringLiteral(".ifo")), ifo.toUtf8());
    return summary;
}

int exportForOtherPrograms(const QString &format, const QString &folder, const DictionaryFolder &dictionary)
{
    if (format != QStringLiteral("stardict"))
        throw ToolFailure {
            QStringLiteral("unknown export format \"%1\" (known: stardict, anki)").arg(format)
        };
    if (!makeFolder(folder))
        throw ToolFailure {
            QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(folder))
        };
    // data.ini's [Date] Update is the date of the database as its supplier set it.
    const QString date = ReadTextSetting(QStringLiteral("Date"), QStringLiteral("Update"), QString());
    const StarDictBook books[] = {
        { QStringLiteral("vuvedida-cs-rud"), QStringLiteral("Vuvedida Vizadoz: Česko - Rudlecký"), date },
        { QStringLiteral("vuvedida-rud-cs"), QStringLiteral("Vuvedida Vizadoz: Rudlecko - Český"), date },
    };
    const QString files[] = { DictionaryFolder::forwardFileName(), DictionaryFolder::reverseFileName() };
    // Both files of one commit are read before anything is written, so a damaged one leaves the folder
    // as it was, and the two books always agree, whoever commits meanwhile.
    PairList pairs[2];
    {
        DictionaryPairText pair = readDictionaryPair(dictionary);
        pairs[0].appendText(std::move(pair.forward));
        pairs[1].appendText(std::move(pair.reverse));
    }
    for (int i = 0; i < 2; ++i) {
        const StarDictSummary summary = writeStarDict(pairs[i], books[i], folder);
        QString report = QStringLiteral("Wrote %1 from %2: %3 %4")
                             .arg(QDir(folder).filePath(books[i].baseName + QStringLiteral(".ifo")), files[i])
                             .arg(summary.words)
                             .arg(summary.words == 1 ? QStringLiteral("word") : QStringLiteral("words"));
        if (summary.skipped > 0)
            report += QStringLiteral(" (left out %1 with an empty word or translation)")
                          .arg(pairCount(summary.skipped));
        writeOutput(report + QStringLiteral(".\n"));
    }
    return kExitSuccess;
}
