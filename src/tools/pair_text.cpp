#include "tools/pair_text.h"

#include <QStringDecoder>

#include "storage/dictionary_text.h"
#include "storage/windows1250.h"

namespace {

// The dictionary reader's line ends (CR LF, CR, LF), but a NUL stays inside its line so that the
// line can be reported instead of the rest of the text vanishing.
template <typename Visit> void forEachInputLine(QByteArrayView text, Visit &&visit)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        visit(text.sliced(start, end - start));
        if (end == text.size())
            break;
        start = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2 : end + 1;
    }
}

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

} // namespace

DictionaryLines parsePairText(QByteArrayView input, PairTextForm form)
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
    qsizetype count = 0;
    forEachInputLine(input, [&count](QByteArrayView) { ++count; });
    if (count > kMaxDictionaryLines)
        throw PairTextError { 0,
            QStringLiteral("the text has %1 lines, more than a dictionary may hold (%2)")
                .arg(count)
                .arg(kMaxDictionaryLines) };
    if (form == PairTextForm::Raw)
        return DictionaryLines::fromText(input.toByteArray());
    DictionaryLines lines;
    lines.reserve(count, input.size());
    qsizetype number = 0;
    forEachInputLine(
        input, [&](QByteArrayView bytes) { lines.append(pairLineFromUtf8(bytes, form, ++number)); });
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
