#include "generated_dictionary.h"

#include <random>

#include <QDir>
#include <QFile>

#include "storage/folder/dictionary_folder.h"
#include "storage/text/windows1250.h"

namespace bench {
namespace {

QByteArrayList &hunspellWords()
{
    static QByteArrayList words = [] {
        QByteArrayList list;
        QFile file(QStringLiteral("/usr/share/hunspell/cs_CZ.dic"));
        if (!file.open(QIODevice::ReadOnly))
            return list;
        const QByteArray all = file.readAll();
        // The list is in ISO-8859-2 or UTF-8 depending on the package; both decode here.
        const bool utf8 = !all.contains("SET ISO8859-2");
        const QList<QByteArray> lines = all.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray word = lines[i];
            const qsizetype slash = word.indexOf('/');
            if (slash >= 0)
                word.truncate(slash);
            word = word.trimmed();
            if (word.isEmpty())
                continue;
            const QString text = utf8 ? QString::fromUtf8(word) : QString::fromLatin1(word);
            if (auto bytes = windows1250::encode(text))
                list.append(*bytes);
        }
        return list;
    }();
    return words;
}

QByteArray syllableWord(std::mt19937 &random)
{
    // One string per syllable, a letter's escape split from the letter that follows it.
    // clang-format off
    static const char *const syllables[] = {
        "ko", "st", "el", "pr", "\xe8" "e", "\xf8" "e", "ch", "ka", "ma", "l\xe1", "do", "vr", "n\xfd",
        "\x9a" "t", "po", "ro", "za", "b\xed", "m\xec", "tu", "le", "s\xed", "\x9e" "i", "da", "\xfa" "l",
        "ne", "hr", "ov", "ek", "ka", "na", "ou", "mi", "p\xe1", "to", "ru", "dl"};
    // clang-format on
    constexpr int n = int(sizeof syllables / sizeof *syllables);
    std::uniform_int_distribution<int> length(2, 5);
    std::uniform_int_distribution<int> pick(0, n - 1);
    QByteArray word;
    const int parts = length(random);
    for (int i = 0; i < parts; ++i)
        word += syllables[pick(random)];
    return word;
}

} // namespace

QString wordSource()
{
    return hunspellWords().isEmpty() ? QStringLiteral("built-in syllables")
                                     : QStringLiteral("hunspell-cs (%1 words)").arg(hunspellWords().size());
}

DictionaryLines generatePairLines(int count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    const QByteArrayList &words = hunspellWords();
    std::uniform_int_distribution<qsizetype> pick(0, std::max<qsizetype>(words.size() - 1, 0));
    DictionaryLines lines;
    // A generated pair line takes some twenty bytes.
    lines.reserve(count, qsizetype(count) * 20);
    for (int i = 0; i < count; ++i) {
        QByteArray czech = words.isEmpty() ? syllableWord(random) : words[pick(random)];
        QByteArray rudlec = syllableWord(random);
        lines.append(czech + '|' + rudlec);
    }
    return lines;
}

void writeDictionaryFiles(const QString &directory, const DictionaryLines &forwardLines)
{
    const CommitOutcome outcome
        = DictionaryFolder(directory).commit(forwardLines, CommitBase::unconditional());
    if (!outcome.saved())
        throw StorageError(outcome.failure);
}

} // namespace bench
