#include <optional>

#include <QFile>
#include <QStringDecoder>
#include <QTest>

#include <zlib.h>

#include "storage/folder/dictionary_file.h"
#include "storage/text/pair_list.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"
#include "storage/text/zlib_codec.h"
#include "support/damaged_streams.h"
#include "support/dictionary_commits.h"
#include "support/file_bytes.h"
#include "support/test_folder.h"

namespace {

// Packs a text exactly as given, without the line writer, which would end each line with CR LF.
// That lets a test store lone CRs, a NUL or a missing last line end. The level changes the packed
// bytes but not the text they inflate to.
QByteArray zlibStream(const QByteArray &text, int level = 9)
{
    return compressText(text, level);
}

// The text of a dictionary file of these lines, each followed by CR LF.
QByteArray crLfText(const QByteArrayList &lines)
{
    // No lines give an empty text, while one empty line gives the two bytes CR LF; that is how the
    // two lists stay apart in a file.
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

class TestDictionaryFile : public QObject
{
    Q_OBJECT

private slots:
    // The old folder is already gone here, since cleanup has reset the pointer, so the new one is
    // never made while another still exists.
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup() { m_folder.reset(); }

    void emptyListIsTheEightByteStream()
    {
        WriteDictionaryFile(kForwardDictionaryFile, {});
        // An empty list is still a complete stream: a two-byte header, one final block with
        // nothing in it, and the four-byte Adler-32 checksum, which is 1 for empty input. A change
        // of level or of the way the stream is finished would show here.
        QCOMPARE(fileBytes(kForwardDictionaryFile), QByteArray::fromHex("78da030000000001"));
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), QByteArrayList());
    }

    void writtenTextIsLinesWithCrLf()
    {
        WriteDictionaryFile(kForwardDictionaryFile, { "a|b" });
        const QByteArray stored = fileBytes(kForwardDictionaryFile);
        QCOMPARE(stored.left(2), QByteArray::fromHex("78da"));
        QCOMPARE(decompressText(stored), QByteArray("a|b\r\n"));

        // Each line brings its own CR LF, the last one too, so the empty line at the end becomes a
        // second CR LF and is not lost on reading.
        WriteDictionaryFile(kForwardDictionaryFile, { "a|b", "", "c|d", "" });
        QCOMPARE(decompressText(fileBytes(kForwardDictionaryFile)), QByteArray("a|b\r\n\r\nc|d\r\n\r\n"));
        QCOMPARE(
            ReadDictionaryFile(kForwardDictionaryFile).toList(), QByteArrayList({ "a|b", "", "c|d", "" }));

        // One empty line and no line at all stay different.
        WriteDictionaryFile(kForwardDictionaryFile, { "" });
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), QByteArrayList({ "" }));
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::newRow("no line end at the end") << QByteArray("a|b") << QByteArrayList { "a|b" };
        QTest::newRow("empty line kept")
            << QByteArray("a|b\r\n\r\nc|d\r\n") << QByteArrayList { "a|b", "", "c|d" };
        QTest::newRow("LF only") << QByteArray("a|b\nc|d\n") << QByteArrayList { "a|b", "c|d" };
        QTest::newRow("CR only") << QByteArray("a|b\rc|d\r") << QByteArrayList { "a|b", "c|d" };
        QTest::newRow("LF CR is two ends") << QByteArray("a|b\n\rc|d") << QByteArrayList { "a|b", "", "c|d" };
        // The length has to be given, because a QByteArray made from a bare literal would stop at
        // the NUL. The 13 bytes are 5 for the first line, 3 for "c|d", the NUL, 3 for "e|f" and
        // the CR, so there is real text after the NUL for the reader to drop.
        QTest::newRow("NUL ends the text")
            << QByteArray("a|b\r\nc|d\0e|f\r\n", 13) << QByteArrayList { "a|b", "c|d" };
        QTest::newRow("just a line end") << QByteArray("\r\n") << QByteArrayList { "" };
        // Taken from the left: CR, then CR LF as one end, then LF, then CR close four empty lines,
        // and the "a" left over is a fifth line without an end.
        QTest::newRow("lone CR, CR LF and LF mixed")
            << QByteArray("\r\r\n\n\ra") << QByteArrayList { "", "", "", "", "a" };
        QTest::newRow("empty text") << QByteArray() << QByteArrayList {};
    }

    void readingRules()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, lines);
        // The text goes in as raw compressed bytes, since WriteDictionaryFile would normalise the
        // very line ends under test.
        writeBytes(kForwardDictionaryFile, zlibStream(text));
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), lines);

        // The main window's pair lists split a text by the same rules.
        PairList pairs;
        pairs.appendText(text);
        QByteArrayList pairLines;
        for (qsizetype i = 0; i < pairs.count(); ++i)
            pairLines.append(pairs.line(i).toByteArray());
        QCOMPARE(pairLines, lines);
        // And the count that sizes the lists and the tool's statistics agrees.
        QCOMPARE(countDictionaryLines(text), lines.size());
    }

    void everyByteButLineEndsAndNulSurvives()
    {
        QByteArray line;
        // Leaves 253 byte values in one line. Zero is skipped because a NUL ends the text on
        // reading, CR and LF because they would split the line.
        for (int b = 1; b < 256; ++b) {
            if (b != '\r' && b != '\n')
                line.append(char(b));
        }
        const QByteArrayList lines { line, "\x81\x83\x88\x90\x98|undefined bytes", "|" };
        WriteDictionaryFile(kForwardDictionaryFile, DictionaryLines::fromList(lines));
        // The bar is among the bytes of the line, but reading only splits at line ends, so it
        // needs no special care here.
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), lines);
        // Decoding for display and encoding back gives the same bytes, the undefined ones included.
        QCOMPARE(windows1250::encode(windows1250::decode(line)).value(), line);
    }

    // The code page the program keeps is the one the system's converter knows, byte for byte, with the
    // five bytes it leaves undefined as the C1 controls of their number; and the UTF-8 written straight
    // from the bytes is that of the decoded text.
    void codePageIsTheSystemsAndItsUtf8TheDecodedTexts()
    {
        QStringDecoder system("windows-1250");
        QVERIFY(system.isValid());
        QByteArray all;
        for (int b = 0; b < 256; ++b) {
            const QByteArray byte(1, char(b));
            const QString known = system.decode(byte);
            const bool undefined = known == QString(QChar::ReplacementCharacter);
            const QChar expected = undefined ? QChar(char16_t(b)) : known.at(0);
            QCOMPARE(windows1250::decodeByte(static_cast<unsigned char>(b)), expected);
            all.append(char(b));
        }
        for (const QByteArray &bytes : { all, QByteArray("ko\x9a\xedk|\x80 \x84u\x93"), QByteArray() }) {
            QByteArray written("before ");
            windows1250::appendUtf8(written, bytes);
            QCOMPARE(written, "before " + windows1250::decode(bytes).toUtf8());
        }
    }

    // The quick conversion of imported UTF-8 gives exactly what decoding and encoding give: for every
    // character of the first plane, for the whole code page in one text, and for malformed text, which
    // it leaves to the decoder.
    void quickUtf8ConversionAgreesWithTheDecoder()
    {
        QByteArrayList texts;
        // The range 0xD800 to 0xDFFF holds surrogates, which are not characters and have no valid
        // UTF-8 form. Without them 65535 - 2048 = 63487 texts of one character remain; zero is
        // covered by the texts with a NUL further down.
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (c < 0xd800 || c > 0xdfff)
                texts.append(QString::fromUcs4(&c, 1).toUtf8());
        }
        QByteArray codePage;
        for (int b = 1; b < 256; ++b)
            codePage.append(char(b));
        texts.append(windows1250::decode(codePage).toUtf8());
        const QByteArrayList awkward { "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xE0\x9F\xBF", // overlong
            "\xED\xA0\x80", "\xED\xBF\xBF", // surrogates
            "\x80", "a\xBF\x62", "\xC3", "\xC3\xA1\xC3", "\xE2\x82", "\xE2\x82\x7A", // stray or cut short
            "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xFE", "\xFF", // beyond
            QByteArray("a\0b", 3), "\xEF\xBB\xBF\x61", "\xC3\xA1\xE2\x82\xAC\xC5\xAF" }; // NUL, BOM, "á€ů"
        texts += awkward;
        // Runs of ASCII long enough to be copied eight bytes at a time, with a NUL or a letter of two
        // bytes at every place in them.
        const QByteArray ascii = "abcdefghijklmnopqrstuvwx";
        // The 24 letters make three groups of eight, so the odd byte falls on every offset within
        // a group and on the borders between groups: at 7 it is the last byte of the first group,
        // at 8 the first of the second.
        for (qsizetype at = 0; at < ascii.size(); ++at) {
            texts.append(ascii.first(at) + '\0' + ascii.sliced(at));
            texts.append(ascii.first(at) + "\xC5\xAF" + ascii.sliced(at));
        }
        for (const QByteArray &text : texts) {
            // A new decoder for each text keeps an error in one from counting against the next.
            // Stateless makes a sequence cut short at the end an error instead of a wait for more
            // input, and ConvertInitialBom keeps a leading BOM as a character, where the decoder
            // would otherwise drop it silently.
            QStringDecoder decoder(QStringDecoder::Utf8,
                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            const QString decoded = decoder.decode(text);
            std::optional<QByteArray> expected;
            // No value is expected in three cases: malformed UTF-8, a NUL in the text, or a
            // character that encode has no byte for.
            if (!decoder.hasError() && !decoded.contains(QChar(0)))
                expected = windows1250::encode(decoded);
            // The input's size is always enough room, because each character becomes one byte and
            // takes at least one byte in UTF-8.
            QByteArray converted(text.size(), '\0');
            const qsizetype length = windows1250::fromUtf8(text, converted.data());
            // A negative length means that the conversion declined the text. This has to be
            // checked before the bytes are compared, as first() needs a valid length.
            QVERIFY2((length >= 0) == expected.has_value(), text.toHex().constData());
            if (expected)
                QCOMPARE(converted.first(length), *expected);
        }
    }

    void zeroByteFileHasNoLinesAndMissingFileFails()
    {
        // A file of no bytes is not a zlib stream at all, yet it reads as an empty dictionary. A
        // file with only the two header bytes is an error, as the damaged files below show.
        writeBytes(kForwardDictionaryFile, {});
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), QByteArrayList());
        QVERIFY_THROWS_EXCEPTION(StorageError, ReadDictionaryFile(QStringLiteral("missing.vrn")));
    }

    void readerAcceptsAnyCompleteStreamAndIgnoresTrailingBytes()
    {
        // Level 1 gives another header than the 78 DA of the program's own files, so the reader
        // must not insist on those two bytes. What follows the checksum is not looked at.
        writeBytes(kForwardDictionaryFile, zlibStream("x|y\r\n", 1) + "trailing garbage");
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), QByteArrayList { "x|y" });
    }

    void damagedFilesFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The stream ends with a four-byte checksum of the text. Cutting six bytes therefore
        // removes the checksum and two bytes of the data before it.
        const QByteArray good = zlibStream("kos|drozd\r\nkost|hnat\r\n");
        QByteArray wrongChecksum = good;
        // XOR with a value other than zero is sure to change the byte, whatever the checksum
        // happens to be, and leaves the compressed data intact.
        wrongChecksum[wrongChecksum.size() - 1] = char(wrongChecksum.back() ^ 0x55);
        QTest::newRow("plain text") << QByteArray("kos|drozd\r\nkost|hnat\r\n");
        QTest::newRow("cut short") << good.left(good.size() - 6);
        QTest::newRow("only the header") << good.left(2);
        QTest::newRow("wrong checksum") << wrongChecksum;
        // FLG with FDICT set: 0x78 0xBB is a valid header asking for a preset dictionary.
        QTest::newRow("preset dictionary") << QByteArray::fromHex("78bb0000000100") + good.mid(2);
    }

    void damagedFilesFail()
    {
        QFETCH(QByteArray, bytes);
        writeBytes(kForwardDictionaryFile, bytes);
        QVERIFY_THROWS_EXCEPTION(StorageError, ReadDictionaryFile(kForwardDictionaryFile));
    }

    void inflationStopsAtTheLimit()
    {
        // A few kilobytes that would inflate to a megabyte: refused once past the limit given.
        const QByteArray bomb = zlibStream(QByteArray(1 << 20, 'a'));
        // The packed stream is far below the 65536 bytes allowed next, so the refusal can only
        // come from the size of the inflated text.
        QVERIFY(bomb.size() < 8192);
        QVERIFY_THROWS_EXCEPTION(StorageError, decompressText(bomb, 1 << 16));
        // A text of exactly the limit is taken; one byte more is refused.
        QCOMPARE(decompressText(bomb, 1 << 20).size(), 1 << 20);
        QVERIFY_THROWS_EXCEPTION(StorageError, decompressText(bomb, (1 << 20) - 1));
    }

    // A stream built to inflate past the largest text the program takes is refused when it gets there;
    // the same construction kept below the limit is a valid dictionary, so the limit is what stops it.
    void streamPastTheRealLimitIsRefused()
    {
        const QByteArray text = decompressText(damaged::bombStream(3 << 20));
        QVERIFY(text.size() >= 3 << 20);
        // A line "a|b" with CR LF is 5 bytes. The count equals the size divided by 5 only if the
        // text ends on a whole line; a partial one would add one to the count.
        QCOMPARE(DictionaryLines::fromText(text).count(), text.size() / 5);
        QVERIFY(text.startsWith("a|b\r\na|b\r\n"));

        const QByteArray bomb = damaged::bombPastTheLimit();
        QVERIFY(bomb.size() < kMaxDictionaryTextSize / 500);
        writeBytes(kForwardDictionaryFile, bomb);
        QVERIFY_THROWS_EXCEPTION(StorageError, ReadDictionaryFile(kForwardDictionaryFile));
    }

    void streamRoutinesHonourPositions()
    {
        // The position 2 would leave just "c" to compress if CompressStream started from it.
        MemoryStream source { QByteArray("abc"), 2 };
        MemoryStream packed;
        CompressStream(source, packed);
        QCOMPARE(decompressText(packed.data), QByteArray("abc")); // the whole source, whatever its position

        // Unlike compressing, decompressing starts at the position: from 0 it would meet "XY"
        // where the zlib header belongs. The target is left at position 0, ready to be read from
        // its start.
        MemoryStream withPrefix { QByteArray("XY") + packed.data, 2 };
        MemoryStream text { QByteArray(), 0 };
        DecompressStream(withPrefix, text);
        QCOMPARE(text.data, QByteArray("abc"));
        QCOMPARE(text.position, 0);

        // With the position at the end of the source there is nothing to inflate. The target then
        // keeps its data, but its position still goes back from 4 to 0.
        MemoryStream nothing { QByteArray("XY"), 2 };
        MemoryStream untouched { QByteArray("keep"), 4 };
        DecompressStream(nothing, untouched);
        QCOMPARE(untouched.data, QByteArray("keep"));
        QCOMPARE(untouched.position, 0);
    }

    void splitPairLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::newRow("one bar") << QByteArray("a|b") << QByteArray("a") << QByteArray("b");
        QTest::newRow("two bars") << QByteArray("a|b|c") << QByteArray("a") << QByteArray("b|c");
        // Without a bar the whole line is the right half, so the reverse of "abc" is "abc|", and
        // that of an empty line is "|".
        QTest::newRow("no bar") << QByteArray("abc") << QByteArray() << QByteArray("abc");
        QTest::newRow("leading bar") << QByteArray("|x") << QByteArray() << QByteArray("x");
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("blanks kept") << QByteArray(" a | b ") << QByteArray(" a ") << QByteArray(" b ");
    }

    void splitPairLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, right);
        const PairHalves halves = SplitPairLine(line);
        QCOMPARE(halves.left.toByteArray(), left);
        QCOMPARE(halves.right.toByteArray(), right);
    }

    void reverseLinesAreSwappedAndSortedTheCzechWay()
    {
        const QByteArrayList forward { "a|b", "a|b|c", "abc", "", "|x", cp1250(u"chata|hrad"_qs),
            cp1250(u"hrad|chata"_qs), cp1250(u"čáp|cap"_qs), "ABC|x", "abc|x" };
        const QByteArrayList reverse
            = DeriveReverseLines(DictionaryLines::fromList(forward), LineCollation(QLocale(QLocale::Czech)))
                  .toList();
        QCOMPARE(reverse.size(), forward.size());
        // The reverse of a line is its right half, a bar and its left half; "a|b|c" splits at the
        // first bar and becomes "b|c|a".
        QByteArrayList expectedSet { "b|a", "b|c|a", "abc|", "|", "x|", cp1250(u"hrad|chata"_qs),
            cp1250(u"chata|hrad"_qs), cp1250(u"cap|čáp"_qs), "x|ABC", "x|abc" };
        QByteArrayList sortedGot = reverse;
        // Both lists are sorted by plain bytes here, which separates the question of which lines
        // there are from the question of their Czech order, tested below.
        std::sort(sortedGot.begin(), sortedGot.end());
        std::sort(expectedSet.begin(), expectedSet.end());
        QCOMPARE(sortedGot, expectedSet);

        // indexOf gives -1 for a line that is not there, which would pass as "earlier"; the
        // comparison of the whole lists above has already ruled that out.
        const auto at = [&reverse](const QByteArray &line) { return reverse.indexOf(line); };
        QVERIFY(at(cp1250(u"hrad|chata"_qs)) < at(cp1250(u"chata|hrad"_qs))); // ch after h
        QVERIFY(at("cap|" + cp1250(u"čáp"_qs)) < at(cp1250(u"chata|hrad"_qs))); // c, then č, then h, then ch
        QCOMPARE(qAbs(at("x|ABC") - at("x|abc")), 1); // equal but for case: side by side
        QVERIFY(LineCollation(QLocale(QLocale::Czech)).isSorted(DictionaryLines::fromList(reverse)));
    }

    void readOnlyFileIsNeverReplaced()
    {
        WriteDictionaryFile(kForwardDictionaryFile, { "old|line" });
        const QByteArray before = fileBytes(kForwardDictionaryFile);
        // Under POSIX a rename over a read-only file needs write access to the folder only, so the
        // file's own permissions would not stop a replacement made that way. The test holds the
        // writer to refusing it.
        QFile::setPermissions(kForwardDictionaryFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY_THROWS_EXCEPTION(StorageError, WriteDictionaryFile(kForwardDictionaryFile, { "new|line" }));
        QCOMPARE(fileBytes(kForwardDictionaryFile), before);
    }

    void commitReplacesBothFilesOrNeither()
    {
        // The forward file keeps the order it was given, and only the reverse file is sorted.
        writeDictionaryPair({ "b|2", "a|1" });
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), QByteArrayList({ "b|2", "a|1" }));
        QCOMPARE(ReadDictionaryFile(kReverseDictionaryFile).toList(), QByteArrayList({ "1|a", "2|b" }));

        const QByteArray forwardBefore = fileBytes(kForwardDictionaryFile);
        const QByteArray reverseBefore = fileBytes(kReverseDictionaryFile);
        // Just the reverse file is made read-only. The forward file alone could be replaced, so
        // this shows that a commit which cannot replace one file leaves the other as it was.
        // Hidden files are counted too, to catch leftovers of the attempt.
        QFile::setPermissions(kReverseDictionaryFile, QFile::ReadOwner);
        QVERIFY_THROWS_EXCEPTION(StorageError, writeDictionaryPair({ "c|3" }));
        QCOMPARE(fileBytes(kForwardDictionaryFile), forwardBefore);
        QCOMPARE(fileBytes(kReverseDictionaryFile), reverseBefore);
        QCOMPARE(
            QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // nothing left behind
    }

    void commitCompressesBothFilesAsOneAfterTheOther_data()
    {
        QTest::addColumn<QByteArrayList>("forward");
        QTest::newRow("no pairs") << QByteArrayList();
        QTest::newRow("a few pairs") << QByteArrayList { "b|2", "a|1", "", "|x", cp1250(u"čáp|ch"_qs) };
        // Enough varied text for deflate to emit many blocks in both files, and enough lines for the
        // reverse file to be sorted and checked on two threads.
        QByteArrayList many;
        // The fixed seed gives repeatable words of 3 to 11 letters; for the first, 12345 % 9 is 6,
        // so it has 9. The unsigned product wraps around, which is well defined, and letters come
        // from the upper bits because the low bits of such a generator repeat quickly.
        quint32 seed = 12345;
        const auto word = [&seed] {
            QByteArray w;
            for (int length = 3 + int(seed % 9); length > 0; --length) {
                seed = seed * 1103515245u + 12345u;
                w += char('a' + (seed >> 16) % 26);
            }
            return w;
        };
        for (int i = 0; i < 70000; ++i)
            many << word() + '|' + word();
        QTest::newRow("70 000 pairs") << many;
    }

    void commitCompressesBothFilesAsOneAfterTheOther()
    {
        QFETCH(QByteArrayList, forward);
        const DictionaryLines lines = DictionaryLines::fromList(forward);
        const QByteArray forwardText = crLfText(forward);
        const QByteArray reverseText = crLfText(DeriveReverseLines(lines).toList());

        // The expected bytes come from compressing each text separately. However the commit
        // divides or shares the work, each file must match that result exactly, and the returned
        // texts and streams must match what is on disk.
        const WrittenDictionaryPair written = writeDictionaryPair(lines);
        QCOMPARE(written.forward.text, forwardText);
        QCOMPARE(written.reverse.text, reverseText);
        QCOMPARE(fileBytes(kForwardDictionaryFile), compressText(forwardText, 9));
        QCOMPARE(fileBytes(kReverseDictionaryFile), compressText(reverseText, 9));
        QCOMPARE(written.forward.compressed, fileBytes(kForwardDictionaryFile));
        QCOMPARE(written.reverse.compressed, fileBytes(kReverseDictionaryFile));
    }

    // The reload after a commit may take the committed text without inflating it again, but only
    // while the file holds what the commit wrote.
    void readsWhatTheFilesHoldAfterACommit()
    {
        writeDictionaryPair({ "a|1", "b|2" });
        // Only the forward file changes, so the commit's forward text is out of date while its
        // reverse text still holds.
        WriteDictionaryFile(kForwardDictionaryFile, { "changed|since" });
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), QByteArrayList({ "changed|since" }));
        QCOMPARE(ReadDictionaryFile(kReverseDictionaryFile).toList(), QByteArrayList({ "1|a", "2|b" }));
        // Read a second time, because a text kept from the commit might serve one read only; the
        // next must give the same lines.
        QCOMPARE(ReadDictionaryFile(kReverseDictionaryFile).toList(), QByteArrayList({ "1|a", "2|b" }));

        writeDictionaryPair({ "c|3" });
        // A text remembered from the commit must not stand in for a file that has gone, and losing
        // one file must not spoil reading the other.
        QFile::remove(kReverseDictionaryFile);
        QVERIFY_THROWS_EXCEPTION(StorageError, ReadDictionaryFile(kReverseDictionaryFile));
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile).toList(), QByteArrayList({ "c|3" }));
    }

private:
    // Owns the folder of the running test or table row, and is empty between them.
    std::unique_ptr<TestFolder> m_folder;
};

// Makes a main with a QCoreApplication, so the tests run without a display. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDictionaryFile)
#include "test_dictionary_file.moc"
