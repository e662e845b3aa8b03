// A commit onto a disk with no room left fails with the write failure box of the editing dialog and
// changes nothing. As root the test runs itself again in a private mount namespace (unshare -m) and
// mounts a small tmpfs over its folder, which it then fills; elsewhere that part is skipped, and the
// same commit meets a storage layer whose every write reports ENOSPC.
#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "editing/add_dialog.h"
#include "editing/editing_test_support.h"
#include "storage/folder/atomic_file.h"
#include "storage/settings/settings.h"
#include "support/test_folder.h"
#include "widgets/lb_speed_button.h"
#include "widgets/message_boxes.h"

namespace {

// Set in the environment of the copy of this test that runs inside the private mount namespace.
constexpr char kInsideNamespace[] = "VUVEDIDA_TEST_PRIVATE_MOUNTS";
const QString kFiller = QStringLiteral("filler");

// Writes a file until the file system has no room left; true when it ended for that reason.
bool fillUp(const QString &path)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const bool full = n < 0 && errno == ENOSPC;
            ::close(fd);
            return full;
        }
    }
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestDiskFull : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup()
    {
        setFaultInjector({});
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder->path()).constData(), MNT_DETACH);
        m_mounted = false;
        m_folder.reset();
    }

    void commitOntoAFullTmpfs()
    {
        if (qEnvironmentVariableIsEmpty(kInsideNamespace)) {
            runInPrivateMountNamespace(QTest::currentTestFunction());
            return;
        }
        const QByteArray folder = QFile::encodeName(m_folder->path());
        if (::mount("tmpfs", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0)
            QSKIP(qPrintable(
                QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(strerror(errno)))));
        m_mounted = true;
        // The working directory still names the folder under the mount; enter the tmpfs.
        QVERIFY(QDir::setCurrent(m_folder->path()));

        commitFailsAndChangesNothing(
            [this] { QVERIFY2(fillUp(m_folder->filePath(kFiller)), "the tmpfs did not fill up"); },
            [this] { QVERIFY(QFile::remove(m_folder->filePath(kFiller))); });
    }

    // Where no file system can be mounted: the same commit, with every write reporting a full disk.
    void commitWhenEveryWriteReportsNoSpace()
    {
        commitFailsAndChangesNothing(
            [] {
                setFaultInjector([](FileOperation operation,
                                     const QString &) { return operation == FileOperation::Write; },
                    ENOSPC);
            },
            [] { setFaultInjector({}); });
    }

private:
    // Opens the add dialog on a small dictionary, adds a pair, lets the disk fill up and confirms: the
    // write failure box, both files byte for byte as before, nothing left behind, the main window not
    // reloaded, the dialog open with its change. With room made again, the same confirmation commits.
    void commitFailsAndChangesNothing(
        const std::function<void()> &fill, const std::function<void()> &makeRoom)
    {
        writeDictionary({ "hrad|chalupa", "chata|hnízdo" });
        FakeDictionary main;
        TForm2 dialog(&main);
        dialog.show();
        typeText(dialog.Edit1, QStringLiteral("dům"));
        typeText(dialog.Edit2, QStringLiteral("barák"));
        click(dialog.LbSpeedButton3);
        const QStringList changed = listedLines(dialog.ListBox1);
        QCOMPARE(changed.size(), 3);
        const QByteArray forward = fileBytes(kForwardDictionaryFile);
        const QByteArray reverse = fileBytes(kReverseDictionaryFile);

        fill();
        if (QTest::currentTestFailed())
            return;
        const QStringList filesBefore = filesIn(m_folder->path());
        auto boxes = answerBoxesInTurn({ "Ano", "OK" });
        click(dialog.LbSpeedButton1);

        QCOMPARE(boxes->size(), size_t(2));
        QCOMPARE(boxes->at(1).title, QStringLiteral("Error"));
        QCOMPARE(boxes->at(1).text, messages::kSaveFailed);
        QCOMPARE(boxes->at(1).icon, QMessageBox::Critical);
        QCOMPARE(fileBytes(kForwardDictionaryFile), forward);
        QCOMPARE(fileBytes(kReverseDictionaryFile), reverse);
        QCOMPARE(filesIn(m_folder->path()), filesBefore);
        QVERIFY(main.calls.isEmpty());
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.LbSpeedButton1->isEnabled());
        QCOMPARE(listedLines(dialog.ListBox1), changed);

        makeRoom();
        answerBoxesInTurn({ "Ano" });
        click(dialog.LbSpeedButton1);
        QVERIFY(dialog.isHidden());
        QCOMPARE(readDictionary(kForwardDictionaryFile), changed);
        QCOMPARE(main.calls, QStringList({ "ClearDictionary", "LoadDictionary" }));
    }

    // Runs one test function of this program again inside a private mount namespace, as root, and
    // passes on its verdict; skips when that cannot be done here.
    void runInPrivateMountNamespace(const char *function)
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root (CI runs as root)");
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            QSKIP("unshare (util-linux) is not installed");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kInsideNamespace), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(unshare,
            { QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                QCoreApplication::applicationFilePath(), QString::fromLatin1(function) });
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        if (!output.contains(QLatin1String("Start testing of TestDiskFull")))
            QSKIP(qPrintable(QStringLiteral("unshare cannot make a private mount namespace here: %1")
                                 .arg(output.trimmed())));
        for (const QString &line : output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("SKIP")))
                QSKIP(qPrintable(line.trimmed()));
        }
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    }

    std::unique_ptr<TestFolder> m_folder;
    bool m_mounted = false;
};

QTEST_MAIN(TestDiskFull)
#include "test_disk_full.moc"
