#include <QFile>
#include <QTest>

#include "storage/atomic_file.h"
#include "storage/dictionary_file.h"
#include "storage/settings.h"
#include "storage/storage_error.h"
#include "support/test_folder.h"

// Makes the n-th file operation fail, counting every operation from the moment it is installed.
class FailNthOperation
{
public:
    explicit FailNthOperation(int n)
    {
        setFaultInjector([this, n](FileOperation, const QString &) { return ++m_count == n; });
    }
    ~FailNthOperation() { setFaultInjector({}); }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

class TestAtomicReplace : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup()
    {
        setFaultInjector({});
        m_folder.reset();
    }

    // Whichever single file operation of a commit fails, both files afterwards decode and hold either
    // the whole old pair or the whole new pair.
    void commitSurvivesAFailureAtEveryOperation()
    {
        const QByteArrayList oldLines{"kos|drozd", "kost|hnat"};
        const QByteArrayList newLines{"kos|drozd", "kostel|chrám", "pes|hafan"};
        bool succeeded = false;
        for (int n = 1; n < 100 && !succeeded; ++n) {
            WriteDictionaryPair(oldLines);
            {
                FailNthOperation failure(n);
                try {
                    WriteDictionaryPair(newLines);
                    succeeded = failure.count() < n;
                } catch (const StorageError &) {
                }
            }
            const QByteArrayList forward = ReadDictionaryFile(kForwardDictionaryFile);
            const QByteArrayList reverse = ReadDictionaryFile(kReverseDictionaryFile);
            QVERIFY2(forward == oldLines || forward == newLines, qPrintable(QString::number(n)));
            QCOMPARE(reverse, DeriveReverseLines(forward));
        }
        QVERIFY(succeeded);
    }

    void settingsWriteSurvivesAFailureAtEveryOperation()
    {
        const QByteArray before("[Pozice]\r\nHLTop=1\r\n");
        bool succeeded = false;
        for (int n = 1; n < 50 && !succeeded; ++n) {
            QFile file(SettingsPath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(before);
            file.close();
            bool threw = false;
            {
                FailNthOperation failure(n);
                try {
                    WriteIntegerSetting(QStringLiteral("Pozice"), QStringLiteral("HLTop"), 2);
                    succeeded = failure.count() < n;
                } catch (const StorageError &) {
                    threw = true;
                }
            }
            // A write that reports failure has changed nothing; one that returns has stored the value.
            const int value = ReadIntegerSetting(QStringLiteral("Pozice"), QStringLiteral("HLTop"), 0);
            QCOMPARE(value, threw ? 1 : 2);
        }
        QVERIFY(succeeded);
    }

    // A commit interrupted after its new files were complete is finished by the next reader.
    void interruptedCommitIsFinishedByTheNextRead()
    {
        WriteDictionaryPair({"a|1"});
        {
            // Fail both the rename and its immediate retry: the journal stays behind.
            int renames = 0;
            setFaultInjector([&renames](FileOperation op, const QString &path) {
                return op == FileOperation::Rename && !path.endsWith(QLatin1String(".journal")) && ++renames <= 2;
            });
            QVERIFY_THROWS_EXCEPTION(StorageError, WriteDictionaryPair({"b|2"}));
            setFaultInjector({});
        }
        QVERIFY(QFile::exists(pendingReplacementJournal(m_folder->path())));
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile), QByteArrayList{"b|2"});
        QCOMPARE(ReadDictionaryFile(kReverseDictionaryFile), QByteArrayList{"2|b"});
        QVERIFY(!QFile::exists(pendingReplacementJournal(m_folder->path())));
    }

private:
    std::unique_ptr<TestFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestAtomicReplace)
#include "test_atomic_replace.moc"
