#include "tools/pair_text.h"

#include <cstring>

#include <QStringDecoder>
#include <QStringList>

#include "storage/text/dictionary_text.h"
#include "storage/text/side_by_side.h"
#include "storage/text/windows1250.h"

namespace {

QString unencodableCharacter(const QString &text)
{
    for (const char32_t codePoint : text.toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        if (!windows1250::canEncode(character)) {
            const QString hex
                = QString::number(uint(codePoint), 16).toUpper().rightJustified(4, QLatin1Char('0'));
            return QStringLiteral("the character \"%1\" (U+%2) cannot be stored in windows-1250")
                .arg(character, hex);
        }
    }
    return QStringLiteral("a character cannot be stored in windows-1250");
}

QByteArray pairLineFromUtf8(QByteArrayView bytes, PairTextForm form, qsizetype number)
{
    if (bytes.contains('\0'))
        throw PairTextError { number,
            QStringLiteral("a NUL character cannot be stored in a dictionary line") };
    // Stateless: a sequence cut off at the line's end is an error, not something to finish later.
    // ConvertInitialBom: a byte-order mark inside the text is a character like any other.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw PairTextError { number, QStringLiteral("the line is not valid UTF-8") };
    if (form == PairTextForm::Tsv) {
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            throw PairTextError { number, QStringLiteral("there is no tab between the two words") };
        // The program cuts a pair line at its first "|"; one in the Czech word would move the cut.
        if (text.first(tab).contains(QLatin1Char('|')))
            throw PairTextError { number,
                QStringLiteral("the Czech word holds \"|\", which separates the words "
                               "of a pair line") };
        text[tab] = QLatin1Char('|');
    }
    std::optional<QByteArray> line = windows1250::encode(text);
    if (!line)
        throw PairTextError { number, unencodableCharacter(text) };
    return std::move(*line);
}

// The pair line of a line that holds nothing unusual, written to out (room for bytes.size() bytes),
// and its length; -1 sends the line to pairLineFromUtf8, which says what is wrong with it. The two
// give the same bytes for every line this one takes.
qsizetype quickPairLine(QByteArrayView bytes, PairTextForm form, char *out)
{
    const qsizetype length = windows1250::fromUtf8(bytes, out);
    if (length < 0 || form != PairTextForm::Tsv)
        return length;
    const auto *tab = static_cast<char *>(std::memchr(out, '\t', size_t(length)));
    if (!tab || std::memchr(out, '|', size_t(tab - out)))
        return -1;
    out[tab - out] = '|';
    return length;
}

// Below this many bytes a text is read on one thread.
constexpr qsizetype kTwoThreadInput = qsizetype(1) << 20;

// Where a large text is cut to be read in two halves: just after the first line feed from its middle
// on, which ends a line whatever comes before it, so both halves hold whole lines. A small text, or
// one without such a line feed, is not cut: the whole text is the first half.
qsizetype halfwayCut(QByteArrayView text)
{
    if (text.size() < kTwoThreadInput)
        return text.size();
    const qsizetype middle = text.size() / 2;
    const void *lineFeed = std::memchr(text.data() + middle, '\n', size_t(text.size() - middle));
    return lineFeed ? static_cast<const char *>(lineFeed) - text.data() + 1 : text.size();
}

// Appends the pair lines of text to lines, and the numbers of those without "|" to withoutBar.
// linesBefore lines came before text, for the numbers in errors.
void appendPairLines(QByteArrayView text, PairTextForm form, qsizetype linesBefore, DictionaryLines &lines,
    LinesWithoutBar &withoutBar)
{
    qsizetype number = linesBefore;
    forEachLineBeforeNul(text, [&](QByteArrayView bytes) {
        ++number;
        // A windows-1250 line, a byte for each character, is never longer than its UTF-8.
        char *const out = lines.appendSpace(bytes.size());
        qsizetype length = quickPairLine(bytes, form, out);
        if (length < 0) {
            const QByteArray line = pairLineFromUtf8(bytes, form, number);
            std::memcpy(out, line.constData(), size_t(line.size()));
            length = line.size();
        }
        // "|" is one byte in windows-1250 and part of no other character, as in UTF-8.
        if (form == PairTextForm::Plain && length > 0 && !std::memchr(out, '|', size_t(length)))
            withoutBar.add(number);
        lines.shortenLast(length);
    });
}

} // namespace

void LinesWithoutBar::add(qsizetype number)
{
    if (firstNumbers.size() < kNumbersKept)
        firstNumbers.append(number);
    ++count;
}

void LinesWithoutBar::append(const LinesWithoutBar &later)
{
    for (const qsizetype number : later.firstNumbers) {
        if (firstNumbers.size() == kNumbersKept)
            break;
        firstNumbers.append(number);
    }
    count += later.count;
}

QString LinesWithoutBar::where() const
{
    QStringList numbers;
    for (const qsizetype number : firstNumbers)
        numbers << QString::number(number);
    if (count == 1)
        return QStringLiteral("line %1").arg(numbers.value(0));
    const qsizetype more = count - firstNumbers.size();
    if (more > 0)
        return QStringLiteral("lines %1 and %2 more").arg(numbers.join(QStringLiteral(", "))).arg(more);
    const QString last = numbers.takeLast();
    return QStringLiteral("lines %1 and %2").arg(numbers.join(QStringLiteral(", ")), last);
}

DictionaryLines parsePairText(QByteArrayView input, PairTextForm form, LinesWithoutBar *withoutBar)
{
    if (form == PairTextForm::Raw) {
        const qsizetype nul = input.indexOf('\0');
        if (nul >= 0) {
            const QByteArrayView before = input.first(nul);
            const bool startsALine = before.isEmpty() || before.endsWith('\r') || before.endsWith('\n');
            throw PairTextError { countDictionaryLines(before) + (startsALine ? 1 : 0),
                QStringLiteral("a NUL character cannot be stored in a dictionary line") };
        }
    } else if (input.startsWith("\xEF\xBB\xBF")) {
        input = input.sliced(3);
    }
    // A large text is counted and converted in two halves at once, the second on another thread.
    const QByteArrayView head = input.first(halfwayCut(input));
    const QByteArrayView tail = input.sliced(head.size());
    qsizetype headCount = 0;
    qsizetype tailCount = 0;
    runSideBySide(
        [&] { headCount = countLinesBeforeNul(head); }, [&] { tailCount = countLinesBeforeNul(tail); });
    const qsizetype count = headCount + tailCount;
    if (count > kMaxDictionaryLines)
        throw PairTextError { 0,
            QStringLiteral("the text has %1 lines, more than a dictionary may hold (%2)")
                .arg(count)
                .arg(kMaxDictionaryLines) };
    if (form == PairTextForm::Raw)
        return DictionaryLines::fromText(input.toByteArray());
    DictionaryLines lines;
    lines.reserve(count, input.size());
    DictionaryLines tailLines;
    LinesWithoutBar headWithoutBar;
    LinesWithoutBar tailWithoutBar;
    // A faulty line in each half: the first one of the head is the one reported.
    runSideBySide([&] { appendPairLines(head, form, 0, lines, headWithoutBar); },
        [&] {
            tailLines.reserve(tailCount, tail.size());
            appendPairLines(tail, form, headCount, tailLines, tailWithoutBar);
        });
    lines.appendLines(tailLines);
    if (withoutBar) {
        headWithoutBar.append(tailWithoutBar);
        *withoutBar = std::move(headWithoutBar);
    }
    return lines;
}

void formatPairLines(QByteArrayView text, PairTextForm form, const std::function<void(QByteArrayView)> &write)
{
    if (form == PairTextForm::Tsv) {
        qsizetype number = 0;
        forEachDictionaryLine(text, [&number](QByteArrayView line) {
            ++number;
            if (SplitPairLine(line).left.contains('\t'))
                throw PairTextError { number,
                    QStringLiteral("the Czech word holds a tab, which the TSV form cannot "
                                   "show; export without --tsv") };
        });
    }
    // Handed over in pieces of about a megabyte.
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    QByteArray piece;
    piece.reserve(kPiece + 4096);
    forEachDictionaryLine(text, [&](QByteArrayView line) {
        if (form == PairTextForm::Tsv) {
            const PairHalves halves = SplitPairLine(line);
            piece += windows1250::decode(halves.left).toUtf8();
            piece += '\t';
            piece += windows1250::decode(halves.right).toUtf8();
        } else {
            piece += windows1250::decode(line).toUtf8();
        }
        piece += '\n';
        if (piece.size() >= kPiece) {
            write(piece);
            piece.resize(0);
        }
    });
    write(piece);
}
