/*
 * Runs dictionary saves, undos, restores and merges in a scratch folder and checks after each
 * disturbance that the two dictionary files and the newest history entry still agree. The
 * disturbances are a SIGKILL, a full disk, a second process working on the same folder, and
 * planted history content. prepare() puts a folder into a known state and returns the dictionaries
 * it may hold afterwards. The operation then runs in a child process or through runInProcess(),
 * and wholeAndRecorded() judges the result. The helpers use paths relative to the current
 * directory, so a TestFolder has to exist before they are called.
 */
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "editing/version_merge_commit.h"
#include "history_dictionaries.h"
#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/text/zlib_codec.h"
#include "support/file_bytes.h"
#include "support/test_folder.h"

namespace {

// Also passed to the child processes on their command line, so that parent and child build the
// same dictionaries and can compare them.
constexpr int kPairs = 2000;
const QString kHistory = QStringLiteral(".vuvedida-history");

// Builds the path of one file kept for a save: number 2 and kind "before.csdat.vrn" give
// ".vuvedida-history/2.before.csdat.vrn". The record itself has the kind "record".
QString keptPath(qint64 number, const QString &kind)
{
    return QStringLiteral("%1/%2.%3").arg(kHistory).arg(number).arg(kind);
}

// The number of the newest save listed, 0 for none: what an undo or a restore expects to act after.
qint64 newestSave(const DictionaryFolder &folder)
{
    // history() lists the newest save first, so the front entry is enough; wholeAndRecorded()
    // checks that order.
    const std::vector<HistoryEntry> entries = folder.history();
    return entries.empty() ? 0 : entries.front().number;
}

// Only the source differs between the saves made here; the two optional fields stay empty.
CommitRequest request(SaveSource source)
{
    return CommitRequest { source, std::nullopt, std::nullopt };
}

// Empties the current directory so that one TestFolder can serve many rounds, each of them
// starting without dictionary files and with save numbers counting from 1 again.
void removeDictionary()
{
    // The history is normally a folder, which this call removes; the QFile::remove() after it
    // covers a plain file or a link under the same name.
    QDir(kHistory).removeRecursively();
    QFile::remove(kHistory);
    // Hidden and System are needed to list dot files, FIFOs and broken links, which a plain file
    // listing leaves out.
    for (const QString &name : QDir(QStringLiteral(".")).entryList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(name);
    // The folder that prepare() fills with the new version for a merge.
    QDir(QStringLiteral("new")).removeRecursively();
}

// What is wrong with the folder as a kill or a failure left it, or nothing: it must hold one whole pair
// (the forward file one of allowed, the reverse file derived from it), and the newest save listed must
// describe exactly those files.
QString wholeAndRecorded(const QList<DictionaryLines> &allowed)
{
    // Everything is read afresh from disk, so the verdict does not depend on what the object that
    // made the save still remembers.
    const DictionaryFolder folder = DictionaryFolder::workingDirectory();
    const DictionaryLines forward = ReadDictionaryFile(kForwardDictionaryFile);
    const DictionaryLines reverse = ReadDictionaryFile(kReverseDictionaryFile);
    // Compared as whole dictionaries: a file with some lines from before the operation and some
    // from after it equals neither and is reported here.
    if (!allowed.contains(forward))
        return QStringLiteral("the forward file is none of the dictionaries saved (%1 pairs)")
            .arg(forward.count());
    // The reverse file is derived again from the forward file just read. A forward file from one
    // save beside a reverse file from another therefore fails, even if each is sound by itself.
    // The Czech collation has to match the one used when saving, as the order of the derived lines
    // depends on it.
    if (reverse != DeriveReverseLines(forward, LineCollation(QLocale(QLocale::Czech))))
        return QStringLiteral("the reverse file does not belong to the forward file");
    const std::vector<HistoryEntry> entries = folder.history();
    if (entries.empty())
        return QStringLiteral("the history lists no save");
    // Numbers must fall strictly from entry to entry. A list 3, 2, 1 passes; 3, 3, 1 fails at the
    // second entry, so this also proves the numbers unique.
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].number >= entries[i - 1].number)
            return QStringLiteral("save %1 is listed after save %2")
                .arg(entries[i].number)
                .arg(entries[i - 1].number);
    }
    const HistoryEntry &newest = entries.front();
    // The count is compared before the kept files, as a cheaper check with a clearer message.
    if (newest.pairs != forward.count())
        return QStringLiteral("the newest save has %1 pairs, the file %2")
            .arg(newest.pairs)
            .arg(forward.count());
    // Compares the compressed bytes, not the decoded lines: the copies kept as the state after the
    // newest save must be exactly the two files now in the folder.
    if (fileBytes(keptPath(newest.number, QStringLiteral("after.csdat.vrn")))
            != fileBytes(kForwardDictionaryFile)
        || fileBytes(keptPath(newest.number, QStringLiteral("after.ruddat.vrn")))
            != fileBytes(kReverseDictionaryFile))
        return QStringLiteral("the newest save (%1) kept other files than the folder's").arg(newest.number);
    return QString();
}

// The folder before one operation of mode, and the dictionaries it may leave: before and after.
QList<DictionaryLines> prepare(const QString &mode)
{
    // The index in the returned list matters: element 0 is the dictionary before the operation,
    // element 1 the one it produces. A failed preparation returns an empty list, which the callers
    // catch by checking for a size of 2.
    removeDictionary();
    const DictionaryFolder folder = DictionaryFolder::workingDirectory();
    const DictionaryLines old = history_dictionaries::old(kPairs);
    const DictionaryLines changed = history_dictionaries::changed(kPairs);
    // Becomes save 1. Its base is unconditional, so the commit does not depend on what the folder
    // held.
    if (!folder.commit(old, CommitBase::unconditional(), request(SaveSource::Import)).saved())
        return {};
    if (mode == QStringLiteral("save"))
        return { old, changed };
    if (mode == QStringLiteral("undo")) {
        // Becomes save 2, the one the undo takes back. The operation therefore starts from the
        // changed dictionary and ends with the old one, which is why the list below is the other
        // way round than for a save.
        if (!folder.commit(changed, CommitBase::unconditional(), request(SaveSource::Edit)).saved())
            return {};
        return { changed, old };
    }
    // A merge reads its input from a folder of its own, here with only the forward file in it.
    QDir().mkdir(QStringLiteral("new"));
    putFile(QStringLiteral("new/csdat.vrn"), compressText(history_dictionaries::newVersion(kPairs).joined()));
    // Without a base every pair stays and the new version's pairs are added: here, the new version.
    return { old, history_dictionaries::newVersion(kPairs) };
}

// Performs the operation prepare() set the folder up for, inside this process, where the fault
// injectors can reach it. A mode other than "save" or "undo" is taken as a merge, as in prepare()
// and sourceOf().
CommitOutcome runInProcess(const QString &mode)
{
    const DictionaryFolder folder = DictionaryFolder::workingDirectory();
    if (mode == QStringLiteral("save"))
        return folder.commit(
            history_dictionaries::changed(kPairs), CommitBase::unconditional(), request(SaveSource::Edit));
    // The undo names the save it expects to be the newest; after prepare("undo") that is save 2.
    if (mode == QStringLiteral("undo"))
        return folder.undo(newestSave(folder));
    return commitVersionMerge(folder, prepareVersionMerge(folder, QStringLiteral("new")));
}

// The old dictionary with one line added, so that the save made after a kill differs from the old
// dictionary and a folder left unchanged cannot pass for it.
DictionaryLines oldWithOneMore()
{
    DictionaryLines lines = history_dictionaries::old(kPairs);
    lines.append("dalsi|ulozeni");
    return lines;
}

// The source the newest history entry must carry once the operation of that mode has taken effect.
SaveSource sourceOf(const QString &mode)
{
    if (mode == QStringLiteral("save"))
        return SaveSource::Edit;
    return mode == QStringLiteral("undo") ? SaveSource::Undo : SaveSource::Merge;
}

} // namespace

// Each test creates its own TestFolder as a local object, so the folder lasts exactly as long as
// the test function, early returns from a failed check included.
class TestSaveHistory : public QObject
{
    Q_OBJECT

private slots:
    // The rows shared by the kill test and the full disk test, whose own data functions only
    // forward to this one.
    void operations_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("save") << "save";
        QTest::newRow("undo") << "undo";
        QTest::newRow("merge") << "merge";
    }

    // A save, an undo and a merge, each killed just before every file operation it makes (of the
    // dictionary files and of the history): every time the folder holds one whole pair and the newest
    // save listed is exactly its files; the next save goes on from there.
    void killedAtEveryStepLeavesAMatchingHistory_data() { operations_data(); }
    void killedAtEveryStepLeavesAMatchingHistory()
    {
        QFETCH(QString, mode);
        TestFolder folder;
        bool finished = false;
        int sawNew = 0;
        // The number of file operations is not known beforehand. Stop 1 halts the child before its
        // first operation, stop 2 before its second, and so on, until the child gets to the end
        // and says "done"; that last round is checked like the others.
        for (int stop = 1; !finished; ++stop) {
            const QString round = QStringLiteral("%1, killed before operation %2").arg(mode).arg(stop);
            // Rebuilt in each round, as the round before left the folder changed and one save
            // further on.
            const QList<DictionaryLines> allowed = prepare(mode);
            QCOMPARE(allowed.size(), 2);
            QProcess child;
            child.setWorkingDirectory(folder.path());
            child.start(
                QStringLiteral(HISTORY_CHILD), { mode, QString::number(kPairs), QString::number(stop) });
            QVERIFY(child.waitForStarted());
            // Output can arrive in pieces, so it is collected until one of the two words is
            // complete. The loop also ends if nothing comes for 60 seconds or the child exits, and
            // the check below then fails.
            QByteArray said;
            while (!said.contains("stopped") && !said.contains("done") && child.waitForReadyRead(60000))
                said += child.readAllStandardOutput();
            QVERIFY2(said.contains("stopped") || said.contains("done"), qPrintable(round));
            finished = said.contains("done");
            // SIGKILL cannot be caught, so the child gets no chance to tidy up. It has announced
            // that it stands before the chosen operation, which makes the moment of the kill the
            // same in every run.
            if (!finished)
                ::kill(pid_t(child.processId()), SIGKILL);
            // The child must be gone before the folder is examined, or it could still be changing
            // it.
            QVERIFY(child.waitForFinished());
            // QProcess reports a process ended by a signal as CrashExit. Anything else in a
            // stopped round means the child ended by itself and the kill tested nothing.
            QVERIFY2(finished || child.exitStatus() == QProcess::CrashExit, qPrintable(round));

            const QString problem = wholeAndRecorded(allowed);
            QVERIFY2(problem.isEmpty(), qPrintable(round + QStringLiteral(": ") + problem));
            const DictionaryFolder here = DictionaryFolder::workingDirectory();
            // Both dictionaries are allowed after a kill, but if the new one is in place, the
            // newest entry must name this operation as its source. A history still ending with the
            // earlier save would not do.
            if (ReadDictionaryFile(kForwardDictionaryFile) == allowed.at(1)) {
                ++sawNew;
                QVERIFY2(here.history().front().source == sourceOf(mode), qPrintable(round));
            }
            // The next save takes the place of whatever the kill left unfinished.
            const std::vector<HistoryEntry> before = here.history();
            // Also shows that the leftovers of the kill do not block a later save or keep it from
            // being recorded.
            const CommitOutcome next
                = here.commit(oldWithOneMore(), CommitBase::unconditional(), request(SaveSource::Import));
            QVERIFY2(next.saved() && next.recorded && next.historyProblem.isEmpty(), qPrintable(round));
            // Numbers go on without a gap. In the undo mode saves 1 and 2 exist beforehand: if the
            // kill came before the undo counted, the next save is 3, and if the undo is already
            // listed as 3, it is 4.
            QCOMPARE(next.recorded->number, before.front().number + 1);
            const QString afterNext = wholeAndRecorded({ oldWithOneMore() });
            QVERIFY2(afterNext.isEmpty(), qPrintable(round + QStringLiteral(", then saved: ") + afterNext));
            // Ends the test if the child never says "done", which would otherwise keep the loop
            // going for good.
            QVERIFY2(stop < 400, "the operation never finished");
        }
        qInfo("%s: killed before each of its file operations; the new dictionary was there after %d kills",
            qPrintable(mode), sawNew);
        // The round that ran to the end counts too, so zero would mean that the operation never
        // put its dictionary in place.
        QVERIFY(sawNew > 0);
    }

    // The same operations on a disk that fills up at each of their file operations in turn: the
    // operation fails with nothing changed or succeeds whole, and the history always matches.
    void fullDiskAtEveryStepLeavesAMatchingHistory_data() { operations_data(); }
    void fullDiskAtEveryStepLeavesAMatchingHistory()
    {
        QFETCH(QString, mode);
        TestFolder folder;
        bool faultCame = true;
        int failures = 0;
        // Moves the fault one operation further in each round. When fail exceeds the number of
        // operations, the injector is not triggered, faultCame stays false and the loop ends after
        // that undisturbed round.
        for (int fail = 1; faultCame; ++fail) {
            const QString round = QStringLiteral("%1, disk full at operation %2").arg(mode).arg(fail);
            const QList<DictionaryLines> allowed = prepare(mode);
            const QByteArray forwardBefore = fileBytes(kForwardDictionaryFile);
            int count = 0;
            faultCame = false;
            // Returning true makes that one operation fail; earlier and later ones go through. The
            // operation therefore meets a single ENOSPC and can still carry out its cleanup.
            const FaultInjector full = [&](FileOperation, const QString &) {
                if (++count != fail)
                    return false;
                faultCame = true;
                return true;
            };
            // Both hooks share the same counter by reference, so dictionary and history operations
            // are numbered in one sequence, in the order in which they happen.
            setFaultInjector(full, ENOSPC);
            setHistoryFaultInjector(full, ENOSPC);
            const CommitOutcome outcome = runInProcess(mode);
            // Taken out before the first check: the injector refers to local variables of this
            // round, and a failing check returns from the function at once. It would also disturb
            // the next prepare().
            setFaultInjector({});
            setHistoryFaultInjector({});
            if (outcome.state == CommitOutcome::State::Failed) {
                // A failure in a round without an injected fault would have some other cause and
                // must not pass as a full disk.
                QVERIFY2(faultCame, qPrintable(round));
                QVERIFY2(!outcome.reason().isEmpty(), qPrintable(round));
                ++failures;
                // A failed operation has to leave the forward file as it was, byte for byte;
                // wholeAndRecorded() below then covers the reverse file and the history.
                QVERIFY2(fileBytes(kForwardDictionaryFile) == forwardBefore, qPrintable(round));
            } else {
                // The fault may also hit an operation that the save can do without. The save then
                // has to be complete and recorded, not merely reported as saved.
                QVERIFY2(outcome.saved(), qPrintable(round));
                QVERIFY2(outcome.recorded.has_value(), qPrintable(round));
            }
            const QString problem = wholeAndRecorded(allowed);
            QVERIFY2(problem.isEmpty(), qPrintable(round + QStringLiteral(": ") + problem));
            QVERIFY2(fail < 400, "the operation never finished");
        }
        qInfo("%s: %d of its file operations failed it on a full disk", qPrintable(mode), failures);
        // With no failure at all, the injected faults would have missed everything the operation
        // depends on.
        QVERIFY(failures > 0);
    }

    // One process saving while another restores and undoes: neither loses the other's saves from the
    // history, numbers stay unique, and the end is one whole pair that the newest save describes.
    void twoProcessesSaveAndRestoreAtOnce()
    {
        TestFolder folder;
        // Only the starting state is wanted here: the old dictionary as save 1, with source
        // Import.
        QCOMPARE(prepare(QStringLiteral("save")).size(), 2);
        QProcess saver;
        QProcess restorer;
        // Both children work in the same folder; it must be set before they start.
        for (QProcess *child : { &saver, &restorer })
            child->setWorkingDirectory(folder.path());
        saver.start(QStringLiteral(HISTORY_CHILD),
            { QStringLiteral("saveloop"), QString::number(kPairs), QStringLiteral("0"),
                QStringLiteral("20") });
        restorer.start(QStringLiteral(HISTORY_CHILD),
            { QStringLiteral("restoreloop"), QString::number(kPairs), QStringLiteral("0"),
                QStringLiteral("20") });
        // A child ending with an error is reported with its own error output, which says more than
        // the exit code.
        for (QProcess *child : { &saver, &restorer }) {
            QVERIFY(child->waitForFinished(120000));
            QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                child->readAllStandardError().constData());
        }
        // Which process comes last is left to chance, so either dictionary may be the final one.
        // The strict order checked inside also shows that no number was given out twice.
        const QString problem
            = wholeAndRecorded({ history_dictionaries::old(kPairs), history_dictionaries::changed(kPairs) });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const std::vector<HistoryEntry> entries = DictionaryFolder::workingDirectory().history();
        // The first save and the saver's twenty; the restorer's count depends on how the two met.
        QVERIFY(entries.size() >= 21);
        int imports = 0;
        // The sum adds 1 for each entry whose source is Import. The saver's twenty saves and the
        // first one carry it, which makes 21; a smaller count means that a save was lost from the
        // list.
        for (const HistoryEntry &entry : entries)
            imports += entry.source == SaveSource::Import;
        QCOMPARE(imports, 21);
    }

    // The history is outside input: whatever is planted in it is ignored or refused, never followed,
    // and the dictionary still loads and saves.
    void hostileHistoryNeverStopsTheDictionary_data()
    {
        QTest::addColumn<QString>("plant");
        // True where save 2 stays usable, so that the undo can go back to the old dictionary;
        // false where its kept file or the whole history folder cannot be used.
        QTest::addColumn<bool>("undoWorks");
        QTest::newRow("garbage record") << "garbage" << true;
        QTest::newRow("record that is a link") << "record-link" << true;
        QTest::newRow("record that is a FIFO") << "record-fifo" << true;
        QTest::newRow("huge record") << "huge" << true;
        QTest::newRow("kept file missing") << "kept-missing" << false;
        QTest::newRow("kept file a link to other pairs") << "kept-link" << false;
        QTest::newRow("kept file damaged") << "kept-damaged" << false;
        QTest::newRow("record with the largest number") << "largest" << true;
        QTest::newRow("history folder a link") << "folder-link" << false;
        QTest::newRow("history folder a file") << "folder-file" << false;
    }

    void hostileHistoryNeverStopsTheDictionary()
    {
        QFETCH(QString, plant);
        QFETCH(bool, undoWorks);
        TestFolder folder;
        // Leaves save 1 with the old dictionary and save 2 with the changed one. The plants either
        // add something as number 3 or damage save 2.
        QCOMPARE(prepare(QStringLiteral("undo")).size(), 2);
        const DictionaryFolder here = DictionaryFolder::workingDirectory();
        // What the forward file must still hold after an undo that was refused.
        const QByteArray changedBytes = fileBytes(kForwardDictionaryFile);
        // A folder outside the dictionary's, as the target of the planted links. The file put into
        // it shows later whether something was written or deleted through them.
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("outside"));
        QDir().mkdir(outside);
        putFile(outside + QStringLiteral("/keep.txt"), "untouched");
        // Read before anything is planted, since some plants rename or remove this record.
        const QByteArray validRecord = fileBytes(keptPath(2, QStringLiteral("record")));
        if (plant == QStringLiteral("garbage")) {
            // Begins like a record, with a fitting number, so the unreadable line after that is
            // what has to make it ignored.
            putFile(keptPath(3, QStringLiteral("record")),
                "vuvedida-history 1\nnumber 3\n\x01\x02garbage\nend\n");
        } else if (plant == QStringLiteral("record-link")) {
            // The number in the text is made to match the file name 3.record, so that being a link
            // is what sets this record apart from a sound one.
            putFile(outside + QStringLiteral("/3.record"),
                QByteArray(validRecord).replace("number 2", "number 3"));
            QVERIFY(
                QFile::link(outside + QStringLiteral("/3.record"), keptPath(3, QStringLiteral("record"))));
        } else if (plant == QStringLiteral("record-fifo")) {
            // Opening a FIFO for reading normally blocks until a writer comes, so a listing that
            // simply opened it would hang this test.
            QCOMPARE(::mkfifo(QFile::encodeName(keptPath(3, QStringLiteral("record"))).constData(), 0644), 0);
        } else if (plant == QStringLiteral("huge")) {
            // A sound record followed by 1 << 20, that is 1048576, blanks.
            putFile(keptPath(3, QStringLiteral("record")), validRecord + QByteArray(1 << 20, ' '));
        } else if (plant == QStringLiteral("largest")) {
            // A sound record under the largest number: listed and undone, but no number follows it.
            for (const QString &kind : QDir(kHistory).entryList({ QStringLiteral("2.*") }, QDir::Files)) {
                // Cuts off "2.": "2.before.csdat.vrn" becomes "before.csdat.vrn" and is moved to
                // the same kind under the largest number. The record moves along and is written
                // again below with the new number in its text.
                const QString to = kind.mid(2);
                QVERIFY(QFile::rename(kHistory + QStringLiteral("/") + kind, keptPath(999999999999LL, to)));
            }
            QVERIFY(putFile(keptPath(999999999999LL, QStringLiteral("record")),
                QByteArray(validRecord).replace("number 2", "number 999999999999")));
        } else if (plant == QStringLiteral("kept-missing")) {
            QVERIFY(QFile::remove(keptPath(2, QStringLiteral("before.csdat.vrn"))));
        } else if (plant == QStringLiteral("kept-link")) {
            // A readable compressed dictionary, so that following the link would yield pairs that
            // never belonged to this save.
            putFile(outside + QStringLiteral("/csdat.vrn"), compressText("cizi|dvojice\r\n"));
            QVERIFY(QFile::remove(keptPath(2, QStringLiteral("before.csdat.vrn"))));
            QVERIFY(QFile::link(
                outside + QStringLiteral("/csdat.vrn"), keptPath(2, QStringLiteral("before.csdat.vrn"))));
        } else if (plant == QStringLiteral("kept-damaged")) {
            QByteArray bytes = fileBytes(keptPath(2, QStringLiteral("before.csdat.vrn")));
            QVERIFY(QFile::remove(keptPath(2, QStringLiteral("before.csdat.vrn"))));
            // One byte in the middle is changed and the length stays the same. An XOR with a value
            // other than zero always gives a different byte.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
            putFile(keptPath(2, QStringLiteral("before.csdat.vrn")), bytes);
        } else if (plant == QStringLiteral("folder-link") || plant == QStringLiteral("folder-file")) {
            // Nothing of the two saves remains, so newestSave() gives 0 and the undo has no save
            // to take back.
            QVERIFY(QDir(kHistory).removeRecursively());
            if (plant == QStringLiteral("folder-link"))
                QVERIFY(QFile::link(outside, kHistory));
            else
                putFile(kHistory, "no folder");
        }
        // Listing ignores what is not a sound record of its own.
        const std::vector<HistoryEntry> listed = here.history();
        for (const HistoryEntry &entry : listed)
            QVERIFY(
                entry.number <= 2 || (plant == QStringLiteral("largest") && entry.number == 999999999999LL));
        QCOMPARE(here.readPair().forward.text.isEmpty(), false);

        // The expected number is taken from the listing after the planting: normally 2,
        // 999999999999 for the largest number, and 0 when the history folder is unusable.
        const CommitOutcome undone = here.undo(newestSave(here));
        QCOMPARE(undone.saved(), undoWorks);
        if (undoWorks) {
            QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile), history_dictionaries::old(kPairs));
        } else {
            // A refused undo must give a reason and leave the forward file byte for byte as it
            // was.
            QVERIFY(!undone.reason().isEmpty());
            QCOMPARE(fileBytes(kForwardDictionaryFile), changedBytes);
        }
        // A save always goes ahead; an unusable history folder is reported, not followed.
        const CommitOutcome saved = here.commit(
            history_dictionaries::old(kPairs), CommitBase::unconditional(), request(SaveSource::Edit));
        QVERIFY(saved.saved());
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile), history_dictionaries::old(kPairs));
        const bool folderUnusable = plant.startsWith(QStringLiteral("folder-"));
        // No number is left after the largest: the undo and the save after it are saved but not
        // recorded, and say so; the completed save under the largest number stays listed.
        const bool noNumber = plant == QStringLiteral("largest");
        if (noNumber) {
            QVERIFY(!undone.recorded && !undone.historyProblem.isEmpty());
            QCOMPARE(here.history().front().number, 999999999999LL);
        }
        // A missing, linked or damaged kept file of save 2 does not keep a new save from being
        // recorded. Only an unusable folder or the lack of a free number does, and historyProblem
        // is filled in exactly those cases.
        QCOMPARE(saved.recorded.has_value(), !folderUnusable && !noNumber);
        QCOMPARE(saved.historyProblem.isEmpty(), !folderUnusable && !noNumber);
        // Two files where the plant itself put a second one beside keep.txt, otherwise one. A
        // higher count would mean that history files had been written through a link.
        QCOMPARE(QDir(outside).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
            plant == QStringLiteral("record-link") || plant == QStringLiteral("kept-link") ? 2 : 1);
        QCOMPARE(fileBytes(outside + QStringLiteral("/keep.txt")), QByteArray("untouched"));
    }

    // The changed lines of a save, worked out as multisets: order alone changes nothing, a copy of a
    // line counts, and a deleted and an added line of one Czech word are an edit.
    void changedLinesAreAMultisetDifference_data()
    {
        QTest::addColumn<QByteArrayList>("before");
        QTest::addColumn<QByteArrayList>("after");
        QTest::addColumn<QByteArrayList>("added");
        QTest::addColumn<QByteArrayList>("deleted");
        QTest::addColumn<QByteArrayList>("editedOld");
        QTest::addColumn<QByteArrayList>("editedNew");
        using L = QByteArrayList;
        QTest::newRow("nothing") << L { "a|1", "b|2" } << L { "b|2", "a|1" } << L {} << L {} << L {} << L {};
        QTest::newRow("one added") << L { "a|1" } << L { "a|1", "b|2" } << L { "b|2" } << L {} << L {}
                                   << L {};
        QTest::newRow("a second copy added")
            << L { "a|1" } << L { "a|1", "a|1" } << L { "a|1" } << L {} << L {} << L {};
        QTest::newRow("one copy of two deleted")
            << L { "a|1", "x|9", "a|1" } << L { "x|9", "a|1" } << L {} << L { "a|1" } << L {} << L {};
        QTest::newRow("edit") << L { "a|1", "b|2" } << L { "a|1", "b|3" } << L {} << L {} << L { "b|2" }
                              << L { "b|3" };
        // The word "a" is on both sides with another translation, so a|1 and a|11 form an edit.
        // "b" and "c" have no partner among the new lines and count as deleted, "d" has none among
        // the old ones and counts as added.
        QTest::newRow("edit, delete and add")
            << L { "a|1", "b|2", "c|3" } << L { "a|11", "d|4" } << L { "d|4" } << L { "b|2", "c|3" }
            << L { "a|1" } << L { "a|11" };
    }

    void changedLinesAreAMultisetDifference()
    {
        QFETCH(QByteArrayList, before);
        QFETCH(QByteArrayList, after);
        QFETCH(QByteArrayList, added);
        QFETCH(QByteArrayList, deleted);
        QFETCH(QByteArrayList, editedOld);
        QFETCH(QByteArrayList, editedNew);
        const SaveChanges changes
            = diffDictionaryLines(DictionaryLines::fromList(before), DictionaryLines::fromList(after));
        // Lists are compared with their order, so the order of the changed lines within each group
        // is checked as well.
        QCOMPARE(changes.added.toList(), added);
        QCOMPARE(changes.deleted.toList(), deleted);
        QCOMPARE(changes.editedOld.toList(), editedOld);
        QCOMPARE(changes.editedNew.toList(), editedNew);
    }

    // The bound: the oldest saves lose their files first and stay listed, not restorable.
    void boundDropsTheOldestFilesFirst()
    {
        TestFolder folder;
        DictionaryFolder here = DictionaryFolder::workingDirectory();
        // Lets three saves keep their files; the second limit, 1 << 30, is set high so that the
        // first one decides here.
        here.setHistoryBound(HistoryBound { 3, qint64(1) << 30 });
        // Saves 1 to 6 hold old(50) to old(55), so each save can be told apart by its dictionary.
        for (int i = 0; i < 6; ++i)
            QVERIFY(here.commit(history_dictionaries::old(50 + i), CommitBase::unconditional(),
                            request(SaveSource::Import))
                        .saved());
        const std::vector<HistoryEntry> entries = here.history();
        QCOMPARE(entries.size(), size_t(6));
        for (const HistoryEntry &entry : entries)
            QCOMPARE(entry.restorable, entry.number >= 4);
        // Save 2 has lost its files, so the restore has to fail. newestSave() is asked again for
        // each restore, because a successful one adds a save.
        QVERIFY(!here.restore(2, newestSave(here)).saved());
        QVERIFY(here.restore(5, newestSave(here)).saved());
        // Save 5 was made with i = 4, hence old(54).
        QCOMPARE(ReadDictionaryFile(kForwardDictionaryFile), history_dictionaries::old(54));
    }
};

// Makes a main() with a QCoreApplication, which needs no display, and runs the private slots.
QTEST_GUILESS_MAIN(TestSaveHistory)
#include "test_save_history.moc"
