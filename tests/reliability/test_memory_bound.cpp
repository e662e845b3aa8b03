#include <sys/resource.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "storage/text/dictionary_text.h"
#include "support/test_folder.h"

namespace {

// The address space a child may use: a dictionary text at its largest (512 MiB) and the program
// around it, far from what a list of hundreds of millions of lines would take.
constexpr rlim_t kAddressSpace = rlim_t(1536) << 20;

// Writes a dictionary file whose text is count copies of unit, compressed piece by piece so that the
// text is never held whole here.
bool writeRepeatedText(const QString &path, const QByteArray &unit, qint64 count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    z_stream stream {};
    if (deflateInit(&stream, 9) != Z_OK)
        return false;
    QByteArray piece;
    const qint64 perPiece = (qint64(1) << 20) / unit.size();
    for (qint64 i = 0; i < perPiece; ++i)
        piece += unit;
    QByteArray out(1 << 20, Qt::Uninitialized);
    qint64 left = count;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const qint64 units = std::min(left, perPiece);
        left -= units;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef *>(piece.data());
        stream.avail_in = uInt(units * unit.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            file.write(out.constData(), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return file.error() == QFileDevice::NoError;
}

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runLimited(const QString &folder, const QString &program, const QStringList &arguments,
    const QByteArray &input = QByteArray())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setChildProcessModifier([] {
        const rlimit limit { kAddressSpace, kAddressSpace };
        ::setrlimit(RLIMIT_AS, &limit);
    });
    process.start(program, arguments);
    Run run;
    if (!process.waitForStarted())
        return run;
    for (qsizetype done = 0; done < input.size(); done += 1 << 20) {
        process.write(input.mid(done, 1 << 20));
        process.waitForBytesWritten(-1);
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

// Files that pass every size check but hold absurd numbers of lines are refused as damaged within a
// bounded amount of memory, by the program's load and by the database tool, rather than taking the
// machine or aborting. Each runs in a child process whose address space is limited.
class TestMemoryBound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves more address space than the limit allows");
#endif
    }

    void absurdLineCountsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<qint64>("count");
        // 512 MiB of line ends, about 510 KB compressed.
        QTest::newRow("line-end bomb") << QByteArray("\n") << (qint64(512) << 20);
        QTest::newRow("50 million empty lines") << QByteArray("\r\n") << qint64(50000000);
        QTest::newRow("50 million short pairs") << QByteArray("a|b\r\n") << qint64(50000000);
    }

    void absurdLineCountsAreRefused()
    {
        QFETCH(QByteArray, unit);
        QFETCH(qint64, count);
        TestFolder folder;
        QVERIFY(writeRepeatedText(folder.filePath(QStringLiteral("csdat.vrn")), unit, count));
        QVERIFY(QFile::copy(
            folder.filePath(QStringLiteral("csdat.vrn")), folder.filePath(QStringLiteral("ruddat.vrn"))));

        const Run load
            = runLimited(folder.path(), QStringLiteral(LOAD_CHILD), { QStringLiteral("csdat.vrn") });
        QCOMPARE(load.exitCode, 3);
        QVERIFY2(load.out.contains("more than a dictionary may hold")
                || load.out.contains("larger than any dictionary"),
            load.out.constData());

        for (const QStringList &arguments :
            { QStringList { "export", "csdat.vrn" }, QStringList { "check" }, QStringList { "stats" } }) {
            const Run tool = runLimited(folder.path(), QStringLiteral(VUVEDIDA_DB_PATH), arguments);
            QCOMPARE(tool.exitCode, 2);
            QVERIFY2(tool.err.contains("cannot read csdat.vrn"), tool.err.constData());
        }
    }

    // A text of more lines than a dictionary may hold, on standard input, is refused with the reason,
    // and the dictionary stays as it was.
    void importOfTooManyLinesIsRefused()
    {
        TestFolder folder;
        const QByteArray input(50000000, '\n');
        const Run run = runLimited(folder.path(), QStringLiteral(VUVEDIDA_DB_PATH), { "import", "-" }, input);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(
            run.err.contains("standard input: the text has 50000000 lines, more than a dictionary may hold"),
            run.err.constData());
        QVERIFY(run.err.contains("nothing was written"));
        QVERIFY(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMemoryBound)
#include "test_memory_bound.moc"
