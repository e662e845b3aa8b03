// The program's speed at 10 000, 100 000 and 1 000 000 pairs, each figure measured through the code
// the windows run and set beside its floor, measured in the same run, so that the closing table shows
// the ratios. Run it with scripts/run-benchmarks.sh.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/main_window.h"
#include "app/program_windows.h"
#include "app/status_bar.h"
#include "editing/edit_dialog.h"
#include "editing/version_merge.h"
#include "generated_dictionary.h"
#include "platform/desktop_opener.h"
#include "search/search_dialog.h"
#include "storage/folder/atomic_file.h"
#include "storage/folder/dictionary_file.h"
#include "storage/folder/dictionary_folder.h"
#include "storage/settings/settings.h"
#include "storage/text/dictionary_lines.h"
#include "storage/text/line_collation.h"
#include "storage/text/line_hash.h"
#include "storage/text/storage_error.h"
#include "storage/text/windows1250.h"
#include "storage/text/zlib_codec.h"
#include "widgets/simple_combo_box.h"

namespace {

// One folder of dictionary files per size, made once and shared by every measure of that size.
struct Fixture
{
    QTemporaryDir dir;
    QByteArray forwardText;
    QByteArray reverseText;
    // The forward text as a commit from the edit dialog writes it: in the order of its sorted working
    // list.
    QByteArray sortedForwardText;
    // The main window's dictionary, which outlives it.
    std::unique_ptr<LoadedDictionary> dictionary;
    std::unique_ptr<TForm1> form1;
};

std::map<int, std::unique_ptr<Fixture>> &fixtures()
{
    static std::map<int, std::unique_ptr<Fixture>> all;
    return all;
}

Fixture &fixture(int pairs)
{
    auto &slot = fixtures()[pairs];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        bench::writeDictionaryFiles(slot->dir.path(), bench::generatePairLines(pairs));
        slot->forwardText = decompressText(readWholeFile(slot->dir.filePath(kForwardDictionaryFile)));
        slot->reverseText = decompressText(readWholeFile(slot->dir.filePath(kReverseDictionaryFile)));
        DictionaryLines sorted = DictionaryLines::fromText(slot->forwardText);
        LineCollation().sort(sorted);
        slot->sortedForwardText = sorted.joined();
    }
    QDir::setCurrent(slot->dir.path());
    setSettingsDirectory(slot->dir.path());
    return *slot;
}

// vuvedida-db, built beside this executable.
QString toolPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vuvedida-db");
}

// A folder whose two dictionary files hold no pairs.
QString emptyDictionaryFolder()
{
    static QTemporaryDir folder;
    static const bool written = [] {
        for (const QString &name : { kForwardDictionaryFile, kReverseDictionaryFile })
            writeFileAtomically(folder.filePath(name), compressText(QByteArray()));
        return true;
    }();
    Q_UNUSED(written);
    return folder.path();
}

TForm1 &mainWindow(Fixture &f)
{
    if (!f.form1) {
        f.dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        f.form1 = std::make_unique<TForm1>(f.dictionary.get());
        f.form1->show();
        QCoreApplication::processEvents();
    }
    return *f.form1;
}

void Load(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    TForm1 &form = mainWindow(f);
    for (auto _ : state) {
        state.PauseTiming();
        form.ClearDictionary();
        state.ResumeTiming();
        form.LoadDictionary();
    }
}

void LoadFloor(benchmark::State &state)
{
    fixture(int(state.range(0)));
    for (auto _ : state) {
        qsizetype lines = 0;
        for (const QString &name : { kForwardDictionaryFile, kReverseDictionaryFile }) {
            const QByteArray text = decompressText(readWholeFile(name));
            forEachDictionaryLine(text, [&lines](QByteArrayView) { ++lines; });
        }
        benchmark::DoNotOptimize(lines);
    }
}

void Keystroke(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    TForm1 &form = mainWindow(f);
    QLineEdit *edit = form.ComboBox1->lineEdit();
    edit->setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        form.ComboBox1->clear();
        QTest::keyClick(edit, Qt::Key_P);
        state.ResumeTiming();
        // The second letter of a word: completion, current item, result labels.
        QTest::keyClick(edit, Qt::Key_R);
    }
}

// What a list without an index does for a typed character, done as cheaply as it can be: the words
// already folded to lower case once, a byte comparison at the start of every line for the first one
// that begins with the typed text; the worst case is a text that nothing starts with.
void KeystrokeFloor(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    const PairList &pairs = mainWindow(f).forwardPairs();
    const QByteArray folded = windows1250::toLower(pairs.text());
    const char *base = folded.constData();
    const QByteArrayView typed("qqq");
    for (auto _ : state) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < pairs.count() && found < 0; ++i) {
            const qsizetype start = pairs.lineOffset(i);
            if (pairs.line(i).size() >= typed.size()
                && std::memcmp(base + start, typed.data(), size_t(typed.size())) == 0)
                found = i;
        }
        benchmark::DoNotOptimize(found);
    }
}

// A typed text that begins no word of the measured dictionary but is a real word spoilt: a word of at
// least eight letters with two letters swapped and one made wrong, as the left pane's suggestions
// meet it. None when the dictionary has no such word.
QString spoiltWord(const TForm1 &form)
{
    const PairList &pairs = form.forwardPairs();
    form.dictionary().finishForwardIndex();
    const CompletionIndex &index = form.dictionary().forwardIndex();
    for (qsizetype i = 0; i < pairs.count(); ++i) {
        QString word = pairs.leftText(i).toLower();
        if (word.size() < 8 || !std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); }))
            continue;
        std::swap(word[2], word[3]);
        word[5] = word[5] == u'q' ? u'x' : u'q';
        if (word[2] != word[3] && index.firstItemWithPrefix(word.left(3)) >= 0
            && index.firstItemWithPrefix(word) < 0)
            return word;
    }
    return {};
}

// The last letter of a typed text that begins no word, and all that the window does for it: the
// completion that finds nothing, the plain edit, and the suggestions worked out and named in the pane.
void typeUnmatched(benchmark::State &state, const QString &text)
{
    Fixture &f = fixture(int(state.range(0)));
    TForm1 &form = mainWindow(f);
    QLineEdit *edit = form.ComboBox1->lineEdit();
    edit->setFocus();
    // The first keystroke after a load waits for the indexes; that is not what is measured.
    form.dictionary().finishForwardIndex();
    while (!form.dictionary().forwardSuggestionsIfReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (text.isEmpty()) {
        state.SkipWithError("no word to spoil");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        form.ComboBox1->clear();
        for (QChar c : text.chopped(1))
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        state.ResumeTiming();
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text.right(1), Qt::NoModifier);
    }
    if (!form.suggestionLabel1->text().startsWith(QStringLiteral("Nenalezeno")))
        state.SkipWithError("the pane did not say that nothing was found");
}

void SuggestTypo(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    typeUnmatched(state, spoiltWord(mainWindow(f)));
}

// A text of six letters far from every word: the walk meets as many beginnings as it can before
// giving up.
void SuggestNothingNear(benchmark::State &state)
{
    typeUnmatched(state, QStringLiteral("zqxwvy"));
}

// GNOME Shell's GetResultMetas as the search provider answers it from the core: 10 000 ids that name no
// pair (a hostile or confused caller), against the ten ids of a page of results for "ko".
QStringList unknownResultIds()
{
    QStringList ids;
    for (int i = 0; i < 10000; ++i)
        ids.append(QStringLiteral("f%1:qqq%1").arg(i));
    return ids;
}

void resultMetas(benchmark::State &state, const QStringList &ids)
{
    DictionaryCore &core = mainWindow(fixture(int(state.range(0)))).core();
    // The first question after a load waits for the indexes; that is not what is measured.
    core.search({ QStringLiteral("ko") });
    for (auto _ : state)
        benchmark::DoNotOptimize(core.resultsFor(ids).size());
}

void ResultMetasUnknown(benchmark::State &state)
{
    resultMetas(state, unknownResultIds());
}

void ResultMetasKnown(benchmark::State &state)
{
    QStringList ids;
    for (const DesktopSearch::Result &result :
        mainWindow(fixture(int(state.range(0)))).core().search({ QStringLiteral("ko") }))
        ids.append(result.id);
    if (ids.size() != DesktopSearch::kMaxResults) {
        state.SkipWithError("the search gave no page of results");
        return;
    }
    resultMetas(state, ids);
}

// The detailed search through its dialog, with "Ignorovat diakritiku" as given; one dialog for each
// main window and option.
void searchThroughDialog(benchmark::State &state, const char *text, bool ignoreAccents)
{
    Fixture &f = fixture(int(state.range(0)));
    static std::map<std::pair<TForm1 *, bool>, std::unique_ptr<TForm5>> dialogs;
    TForm1 &form = mainWindow(f);
    auto &dialog = dialogs[{ &form, ignoreAccents }];
    if (!dialog)
        dialog = std::make_unique<TForm5>(&form.dictionary());
    dialog->CheckBox2->setChecked(ignoreAccents);
    dialog->Edit1->setText(QString::fromLatin1(text));
    for (auto _ : state) {
        dialog->LbSpeedButton2Click();
        // A large result reaches the memo in pieces; the search ends when the last has arrived.
        while (dialog->isShowingResult())
            QCoreApplication::processEvents();
    }
}

void Search(benchmark::State &state, const char *text)
{
    searchThroughDialog(state, text, false);
}

// The same search with "Ignorovat diakritiku" checked: "ko" then also stands for "kó", "kö" and
// their capitals, the case where the scan can least narrow down the places it compares.
void SearchIgnoringAccents(benchmark::State &state, const char *text)
{
    searchThroughDialog(state, text, true);
}

// What any search must do at the least (grep -F -i prints about the same): one pass over the text,
// here already lowered, and the bytes of every line with a hit copied out once.
void SearchFloor(benchmark::State &state, const char *text)
{
    Fixture &f = fixture(int(state.range(0)));
    const QByteArray &original = mainWindow(f).forwardPairs().text();
    const QByteArray lowered = windows1250::toLower(original);
    const size_t needle = std::strlen(text);
    for (auto _ : state) {
        QByteArray result;
        const char *begin = lowered.constData();
        const char *at = begin;
        const char *end = at + lowered.size();
        while (const void *found = memmem(at, size_t(end - at), text, needle)) {
            const char *hit = static_cast<const char *>(found);
            const char *lineStart = hit;
            while (lineStart > begin && lineStart[-1] != '\n')
                --lineStart;
            const void *newline = std::memchr(hit, '\n', size_t(end - hit));
            const char *lineEnd = newline ? static_cast<const char *>(newline) + 1 : end;
            result.append(original.constData() + (lineStart - begin), lineEnd - lineStart);
            at = lineEnd;
        }
        benchmark::DoNotOptimize(result.size());
    }
}

class BenchEditDialog : public TForm4
{
public:
    using TForm4::TForm4;
    void commit() { SaveChanges(); }
};

void OpenEditDialog(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    BenchEditDialog dialog(&mainWindow(f).dictionary());
    for (auto _ : state) {
        dialog.show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        dialog.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The file the dialog's working list comes from, inflated and split into lines in place.
void OpenEditDialogFloor(benchmark::State &state)
{
    fixture(int(state.range(0)));
    for (auto _ : state) {
        const QByteArray text = decompressText(readWholeFile(kForwardDictionaryFile));
        qsizetype lines = 0;
        forEachDictionaryLine(text, [&lines](QByteArrayView) { ++lines; });
        benchmark::DoNotOptimize(lines);
    }
}

void CommitFromEditDialog(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    BenchEditDialog dialog(&mainWindow(f).dictionary());
    for (auto _ : state) {
        state.PauseTiming();
        dialog.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        dialog.commit(); // both files written, the reverse derived and sorted, the main window reloaded
        QCoreApplication::processEvents();
    }
}

// The two texts that the measured commit writes: the forward text in the order of the edit dialog's
// sorted working list (deflate takes longer over sorted lines than over the generated order) and the
// reverse text.
void CommitFloor(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(compressText(f.sortedForwardText, 9));
        benchmark::DoNotOptimize(compressText(f.reverseText, 9));
    }
}

// The maintainers' tool, run as a process of its own: "vuvedida-db import" of the measured dictionary
// as the UTF-8 text that "vuvedida-db export" prints, into a folder of its own. It writes both files,
// the reverse lines derived and sorted.
QString exportedPairs(Fixture &f)
{
    const QString text = f.dir.filePath(QStringLiteral("pairs.txt"));
    if (!QFile::exists(text)) {
        QProcess tool;
        tool.setWorkingDirectory(f.dir.path());
        tool.setStandardOutputFile(text);
        tool.start(toolPath(), { QStringLiteral("export"), kForwardDictionaryFile });
        tool.waitForFinished(-1);
    }
    return text;
}

// The two texts that the import writes (the pairs sorted as a save sorts them), compressed one after
// the other: its floor, in seconds.
double importFloorSeconds(Fixture &f)
{
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(compressText(f.sortedForwardText, 9));
    benchmark::DoNotOptimize(compressText(f.reverseText, 9));
    return double(timer.nsecsElapsed()) / 1e9;
}

// The machine's speed drifts over minutes, and an import and its floor take seconds each: the floor
// is measured between the import's runs, so that both meet the machine in the same state, and kept
// here for ImportFloor to report.
std::map<int, double> &importFloors()
{
    static std::map<int, double> seconds;
    return seconds;
}

void Import(benchmark::State &state)
{
    const int pairs = int(state.range(0));
    Fixture &f = fixture(pairs);
    const QString text = exportedPairs(f);
    QTemporaryDir target;
    double floorSeconds = 0;
    int floors = 0;
    for (auto _ : state) {
        QProcess tool;
        tool.setWorkingDirectory(target.path());
        tool.start(toolPath(), { QStringLiteral("import"), text });
        tool.waitForFinished(-1);
        if (tool.exitCode() != 0) {
            state.SkipWithError("the import failed");
            break;
        }
        state.PauseTiming();
        floorSeconds += importFloorSeconds(f);
        ++floors;
        state.ResumeTiming();
    }
    if (floors > 0)
        importFloors()[pairs] = floorSeconds / floors;
    // What the floor compresses is what the import wrote: the sorted pairs and the fixture's reverse
    // file, byte for byte.
    if (decompressText(readWholeFile(target.filePath(kForwardDictionaryFile))) != f.sortedForwardText
        || readWholeFile(target.filePath(kReverseDictionaryFile))
            != readWholeFile(f.dir.filePath(kReverseDictionaryFile)))
        state.SkipWithError("the import wrote other files than the measured dictionary's");
}

// The floor measured beside the import, or on its own when the import was not run.
void ImportFloor(benchmark::State &state)
{
    const int pairs = int(state.range(0));
    Fixture &f = fixture(pairs);
    for (auto _ : state) {
        const auto measured = importFloors().find(pairs);
        state.SetIterationTime(measured != importFloors().end() ? measured->second : importFloorSeconds(f));
    }
}

// The history of every save. A folder of its own holds the measured dictionary as a user's folder
// does (its two files, no history yet), so that the fixture's own files stay as they are.
void resetFolder(Fixture &f, const QString &target)
{
    QDir(target + QStringLiteral("/.vuvedida-history")).removeRecursively();
    for (const QString &name : { kForwardDictionaryFile, kReverseDictionaryFile }) {
        QFile::remove(target + QLatin1Char('/') + name);
        QFile::copy(f.dir.filePath(name), target + QLatin1Char('/') + name);
    }
}

bool runTool(const QString &folder, const QStringList &arguments)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.start(toolPath(), arguments);
    tool.waitForFinished(-1);
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The measured pairs with changes of them edited (spread evenly, marked by mark), as the UTF-8 text
// that the tool imports.
QString changedPairsText(Fixture &f, int changes, const char *mark, int offset)
{
    const QString text = f.dir.filePath(QStringLiteral("pairs-%1.txt").arg(QLatin1String(mark)));
    if (!QFile::exists(text)) {
        QList<QByteArray> lines = readWholeFile(exportedPairs(f)).split('\n');
        const qsizetype step = std::max<qsizetype>(1, (lines.size() - 1) / changes);
        for (qsizetype row = offset; row < lines.size() - 1; row += step)
            lines[row] += mark;
        writeFileAtomically(text, lines.join('\n'));
    }
    return text;
}

// A commit of the edit dialog's kind (the sorted working list with one pair edited, both files, the
// forward file checked, the change told as the dialog tells it) with its history recorded, against the same
// commit as it was before there was a history: the files compressed and replaced together, nothing else.
DictionaryLines editedSortedLines(Fixture &f, int round)
{
    DictionaryLines lines = DictionaryLines::fromText(f.sortedForwardText);
    const qsizetype row = lines.count() / 2;
    QByteArray edited = lines.at(row).toByteArray();
    edited += round % 2 ? "a" : "b";
    lines.removeAt(row);
    lines.insert(row, edited);
    return lines;
}

void CommitWithHistory(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    QTemporaryDir target;
    resetFolder(f, target.path());
    const DictionaryFolder folder(target.path());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const DictionaryLines lines = editedSortedLines(f, ++round);
        const std::optional<DictionaryFileVersion> version = folder.forwardVersion();
        // The dialog knows its change, and says so, as commitWorkingList does.
        SaveChanges edit;
        edit.editedOld.append(editedSortedLines(f, round - 1).at(lines.count() / 2));
        edit.editedNew.append(lines.at(lines.count() / 2));
        state.ResumeTiming();
        const CommitOutcome outcome = folder.commit(
            lines, CommitBase::forwardFile(version), CommitRequest { SaveSource::Edit, edit, std::nullopt });
        if (!outcome.saved() || !outcome.recorded) {
            state.SkipWithError("the save was not recorded");
            break;
        }
    }
}

void CommitWithoutHistory(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    QTemporaryDir target;
    resetFolder(f, target.path());
    const QString forward = target.filePath(kForwardDictionaryFile);
    const QString reverse = target.filePath(kReverseDictionaryFile);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const DictionaryLines lines = editedSortedLines(f, ++round);
        const std::optional<DictionaryFileVersion> version = statVersion(forward);
        state.ResumeTiming();
        const WrittenDictionaryPair written = compressDictionaryPair(lines);
        replaceFilesTogether(
            { { forward, written.forward.compressed }, { reverse, written.reverse.compressed } },
            [&] { return statVersion(forward) == version; });
    }
}

// "vuvedida-db import" of the measured pairs with 10 000 of them changed over the measured dictionary,
// its history recorded (the old files kept, the changed lines worked out and stored).
void ImportOver(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    const QString text = changedPairsText(f, 10000, "u", 0);
    QTemporaryDir target;
    for (auto _ : state) {
        state.PauseTiming();
        resetFolder(f, target.path());
        state.ResumeTiming();
        if (!runTool(target.path(), { QStringLiteral("import"), text })) {
            state.SkipWithError("the import failed");
            break;
        }
    }
}

// "vuvedida-db undo" of that import, and "vuvedida-db restore" of it after the undo: both files put
// back byte for byte, each a save of its own.
void UndoImport(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    const QString text = changedPairsText(f, 10000, "u", 0);
    QTemporaryDir target;
    for (auto _ : state) {
        state.PauseTiming();
        resetFolder(f, target.path());
        runTool(target.path(), { QStringLiteral("import"), text });
        state.ResumeTiming();
        if (!runTool(target.path(), { QStringLiteral("undo") })) {
            state.SkipWithError("the undo failed");
            break;
        }
    }
}

void RestoreImport(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    const QString text = changedPairsText(f, 10000, "u", 0);
    QTemporaryDir target;
    for (auto _ : state) {
        state.PauseTiming();
        resetFolder(f, target.path());
        runTool(target.path(), { QStringLiteral("import"), text });
        runTool(target.path(), { QStringLiteral("undo") });
        state.ResumeTiming();
        if (!runTool(target.path(), { QStringLiteral("restore"), QStringLiteral("1") })) {
            state.SkipWithError("the restore failed");
            break;
        }
    }
}

// "vuvedida-db merge" of a new version (the measured pairs with 10 000 changes of the maker's) into
// the dictionary that merged the measured pairs as its base and then took 10 000 changes of the
// user's elsewhere: the three-way merge, the save with its history and the new base kept.
void MergeThroughTool(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    const QString userText = changedPairsText(f, 10000, "u", 0);
    const QString newText = changedPairsText(f, 10000, "n", 3);
    QTemporaryDir target;
    QTemporaryDir base;
    QTemporaryDir fresh;
    QFile::copy(f.dir.filePath(kForwardDictionaryFile), base.filePath(kForwardDictionaryFile));
    runTool(fresh.path(), { QStringLiteral("import"), newText });
    QDir(fresh.filePath(QStringLiteral(".vuvedida-history"))).removeRecursively();
    for (auto _ : state) {
        state.PauseTiming();
        resetFolder(f, target.path());
        runTool(target.path(), { QStringLiteral("merge"), base.path() });
        runTool(target.path(), { QStringLiteral("import"), userText });
        state.ResumeTiming();
        if (!runTool(target.path(), { QStringLiteral("merge"), fresh.path() })) {
            state.SkipWithError("the merge failed");
            break;
        }
    }
}

// The program started as a process of its own (this executable in its start mode, which does what
// the program's main() does), timed from the launch to the main window shown: the process, Qt, the six
// windows and the load of the dictionary.
void Start(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    const QString self = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        QProcess child;
        child.start(self, { QStringLiteral("--start"), f.dir.path() });
        if (!child.waitForReadyRead(-1)) {
            state.SkipWithError("the program did not start");
            break;
        }
        state.PauseTiming();
        child.waitForFinished(-1);
        state.ResumeTiming();
    }
}

// What the program's main() does up to its main window shown, then a line on standard output.
int startChild(int &argc, char **argv, const QString &directory)
{
    QDir::setCurrent(directory);
    setSettingsDirectory(directory);
    DictionaryReadAhead readAhead = readDictionaryAhead(directory);
    Application application(argc, argv);
    SystemDesktopOpener desktop;
    ProgramWindows windows(&desktop, std::move(readAhead));
    windows.mainWindow().show();
    QCoreApplication::processEvents();
    std::puts("shown");
    std::fflush(stdout);
    return 0;
}

// The floor of the start: the same start over a dictionary without pairs (the process, Qt, the six
// windows), plus inflating both files of the measured size, which no start can skip.
void StartFloor(benchmark::State &state)
{
    Fixture &f = fixture(int(state.range(0)));
    const QString self = QCoreApplication::applicationFilePath();
    const QString forward = f.dir.filePath(kForwardDictionaryFile);
    const QString reverse = f.dir.filePath(kReverseDictionaryFile);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess child;
        child.start(self, { QStringLiteral("--start"), emptyDictionaryFolder() });
        if (!child.waitForReadyRead(-1)) {
            state.SkipWithError("the program did not start");
            break;
        }
        qint64 nanoseconds = timer.nsecsElapsed();
        child.waitForFinished(-1);
        timer.restart();
        benchmark::DoNotOptimize(decompressText(readWholeFile(forward)).size());
        benchmark::DoNotOptimize(decompressText(readWholeFile(reverse)).size());
        nanoseconds += timer.nsecsElapsed();
        state.SetIterationTime(double(nanoseconds) / 1e9);
    }
}

// Another program's commit to the folder of the open main window, timed from the commit's end to the
// window showing the new pairs: the watch's settling time, both files read and split on threads, the
// pairs replaced (their indexes follow on a thread, as at the start). With typed, each pane has a word
// typed, completed again over the new pairs, which waits for their indexes. The commit alternates
// between the files as they are and the same with one pair more; at the end the files are as they
// were. Its floor is the start of the program, which the reload is to be no slower than.
void reloadAfterOutsideCommit(benchmark::State &state, bool typed)
{
    Fixture &f = fixture(int(state.range(0)));
    TForm1 &form = mainWindow(f);
    const QString forward = f.dir.filePath(kForwardDictionaryFile);
    const QString reverse = f.dir.filePath(kReverseDictionaryFile);
    QByteArray forwardBytes[2] = { readWholeFile(forward), {} };
    QByteArray reverseBytes[2] = { readWholeFile(reverse), {} };
    {
        DictionaryLines lines = DictionaryLines::fromText(decompressText(forwardBytes[0]));
        lines.append(QByteArray("zzz benchmark|zzz"));
        const WrittenDictionaryPair more = compressDictionaryPair(lines);
        forwardBytes[1] = more.forward.compressed;
        reverseBytes[1] = more.reverse.compressed;
    }
    const auto commitAndFollow = [&](int version) {
        QSignalSpy followed(&form.dictionary(), &LoadedDictionary::filesFollowed);
        replaceFilesTogether({ { forward, forwardBytes[version] }, { reverse, reverseBytes[version] } });
        return followed.wait(120000);
    };
    form.ComboBox1->setFocus();
    form.ComboBox1->enterText(typed ? QStringLiteral("ko") : QString());
    form.ComboBox2->enterText(typed ? QStringLiteral("ko") : QString());
    int version = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // What the last reload left to build behind the window is built, as it is long before the
        // next commit comes.
        LoadedDictionary &dictionary = form.dictionary();
        while (!dictionary.forwardSuggestionsIfReady() || !dictionary.reverseSuggestionsIfReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        version = 1 - version;
        QSignalSpy followed(&form.dictionary(), &LoadedDictionary::filesFollowed);
        replaceFilesTogether({ { forward, forwardBytes[version] }, { reverse, reverseBytes[version] } });
        state.ResumeTiming();
        if (!followed.wait(120000)) {
            state.SkipWithError("the window did not follow the commit");
            break;
        }
    }
    if (version == 1 && !commitAndFollow(0))
        state.SkipWithError("the window did not follow the files put back");
    form.ComboBox1->enterText(QString());
    form.ComboBox2->enterText(QString());
}

void ReloadAfterOutsideCommit(benchmark::State &state)
{
    reloadAfterOutsideCommit(state, false);
}

void ReloadAfterOutsideCommitTyped(benchmark::State &state)
{
    reloadAfterOutsideCommit(state, true);
}

// An idle main window, everything built behind it, left alone for kIdleSeconds in a child process:
// the processor time the process takes, how often its event loop wakes and how many timer events it
// handles meanwhile. With follow false, the same window without its folder watch: the floor.
constexpr int kIdleSeconds = 3;

int idleChild(const QString &directory, bool follow)
{
    QDir::setCurrent(directory);
    setSettingsDirectory(directory);
    LoadedDictionary dictionary(DictionaryFolder(QStringLiteral(".")));
    dictionary.setFollowingFiles(follow);
    TForm1 form(&dictionary);
    form.show();
    while (!dictionary.forwardSuggestionsIfReady() || !dictionary.reverseSuggestionsIfReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();

    struct TimerCount : QObject
    {
        int timers = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Timer)
                ++timers;
            return false;
        }
    } count;
    int wakeUps = 0;
    QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&wakeUps] { ++wakeUps; });
    qApp->installEventFilter(&count);
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    // The one timer of the span: its end.
    QTimer::singleShot(kIdleSeconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    qApp->removeEventFilter(&count);
    const auto microseconds = [](const rusage &usage) {
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    std::printf("%.3f %d %d\n", (microseconds(after) - microseconds(before)) / 1000.0, wakeUps, count.timers);
    return 0;
}

void idleWindow(benchmark::State &state, bool follow)
{
    Fixture &f = fixture(int(state.range(0)));
    const QString self = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        QProcess child;
        child.start(self,
            { QStringLiteral("--idle"), follow ? QStringLiteral("follow") : QStringLiteral("still"),
                f.dir.path() });
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 3) {
            state.SkipWithError("the idle window did not report");
            break;
        }
        state.SetIterationTime(figures[0].toDouble() / 1000.0);
        state.counters["wakeups"] = figures[1].toDouble();
        state.counters["timers"] = figures[2].toDouble();
    }
}

void IdleWindow(benchmark::State &state)
{
    idleWindow(state, true);
}

void IdleWindowFloor(benchmark::State &state)
{
    idleWindow(state, false);
}

// A new version of the database merged with the user's own pairs: the base is the measured
// dictionary, the user has changed one pair in a hundred (10 000 at a million) and saved from a dialog,
// so that the file is in the dialog's sorted order, and the maker has changed as many others. The
// three inputs are made once for each size, each as the program hands them over: the lines of a text
// as it comes from the inflater (one line after another, on huge pages); the merge takes copies as a
// caller hands over fresh lines.
struct MergeInputs
{
    DictionaryLines base;
    DictionaryLines user;
    DictionaryLines fresh;
};

// The lines as they are read from a file of them.
DictionaryLines asRead(const DictionaryLines &lines)
{
    return DictionaryLines::fromText(lines.joined());
}

// Changes every step-th line from first on: an edit of its right word, a deletion, or a pair added.
DictionaryLines changed(const DictionaryLines &lines, qsizetype first, qsizetype step, const char *mark)
{
    DictionaryLines out;
    out.reserve(lines.count() + lines.count() / step, 0);
    for (qsizetype row = 0; row < lines.count(); ++row) {
        if (row < first || (row - first) % step != 0) {
            out.append(lines.at(row));
            continue;
        }
        const qsizetype kind = (row - first) / step % 3;
        if (kind == 0) {
            out.append(lines.at(row).toByteArray() + mark);
        } else if (kind == 2) {
            out.append(lines.at(row));
            out.append(QByteArray(mark) + '|' + QByteArray::number(row));
        }
    }
    return out;
}

MergeInputs &mergeInputs(int pairs)
{
    static std::map<int, MergeInputs> all;
    MergeInputs &inputs = all[pairs];
    if (inputs.base.isEmpty()) {
        Fixture &f = fixture(pairs);
        inputs.base = DictionaryLines::fromText(f.forwardText);
        DictionaryLines user = changed(inputs.base, 0, 100, "u");
        LineCollation().sort(user);
        inputs.user = asRead(user);
        inputs.fresh = asRead(changed(inputs.base, 50, 100, "n"));
    }
    return inputs;
}

void MergeNewVersion(benchmark::State &state)
{
    MergeInputs &inputs = mergeInputs(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        DictionaryLines base = inputs.base;
        DictionaryLines user = inputs.user;
        DictionaryLines fresh = inputs.fresh;
        state.ResumeTiming();
        VersionMerge merge(std::move(base), std::move(user), std::move(fresh));
        benchmark::DoNotOptimize(merge.mergedLines().count());
        benchmark::DoNotOptimize(merge.summaryText().size());
    }
}

// The least the merge must do: hash every line of the three inputs as the merge files them, each
// byte read once, one after another.
void MergeNewVersionFloor(benchmark::State &state)
{
    MergeInputs &inputs = mergeInputs(int(state.range(0)));
    for (auto _ : state) {
        quint64 combined = 0;
        for (const DictionaryLines *lines : { &inputs.base, &inputs.user, &inputs.fresh }) {
            for (qsizetype row = 0; row < lines->count(); ++row)
                combined ^= lineHash(lines->at(row), 0x9E3779B97F4A7C15ull);
        }
        benchmark::DoNotOptimize(combined);
    }
}

// Registers a measure and its floor for the three sizes.
benchmark::internal::Benchmark *measure(
    const char *name, void (*function)(benchmark::State &), int iterations = 0)
{
    auto *b = benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->UseRealTime();
    b->Arg(10000)->Arg(100000)->Arg(1000000);
    if (iterations > 0)
        b->Iterations(iterations);
    return b;
}

void measureWith(const char *name, void (*function)(benchmark::State &, const char *), const char *text)
{
    benchmark::RegisterBenchmark(name, function, text)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Arg(10000)
        ->Arg(100000)
        ->Arg(1000000);
}

// Collects every figure for the closing table while the console shows the usual report.
class TableReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> milliseconds; // "name/size" -> real time per iteration

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            // "Commit/10000/iterations:3/real_time" and "Start/10000/min_time:2.000/real_time" are
            // filed as "Commit/10000/real_time" and "Start/10000/real_time".
            std::string name = run.benchmark_name();
            for (const char *setting : { "/iterations:", "/min_time:" }) {
                const auto fixed = name.find(setting);
                if (fixed != std::string::npos)
                    name.erase(fixed, name.find('/', fixed + 1) - fixed);
            }
            // A floor timed by its child process reports manual time; the table files it like the rest.
            const auto manual = name.find("/manual_time");
            if (manual != std::string::npos)
                name.replace(manual, std::strlen("/manual_time"), "/real_time");
            milliseconds[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Peak resident memory of a main window that has loaded the dictionary, less what the process held
// before the load, measured in a child process of its own so that nothing else of this run counts.
double kibibytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toDouble();
    }
    return 0;
}

int peakMemoryChild(const QString &directory)
{
    QDir::setCurrent(directory);
    setSettingsDirectory(directory);
    const double before = kibibytes("VmRSS:");
    LoadedDictionary dictionary(DictionaryFolder(QStringLiteral(".")));
    TForm1 form(&dictionary);
    form.show();
    QCoreApplication::processEvents();
    const double after = kibibytes("VmHWM:");
    std::printf("%.0f\n", (after - before) * 1024.0);
    return 0;
}

// The same after both completion indexes are built, then after both suggestion indexes are too (which
// wait for the event loop to start), and the bytes the suggestion indexes hold.
int peakMemoryWithSuggestionsChild(const QString &directory)
{
    QDir::setCurrent(directory);
    setSettingsDirectory(directory);
    const double before = kibibytes("VmRSS:");
    LoadedDictionary dictionary(DictionaryFolder(QStringLiteral(".")));
    TForm1 form(&dictionary);
    form.show();
    QCoreApplication::processEvents();
    form.dictionary().finishForwardIndex();
    form.dictionary().finishReverseIndex();
    const double indexed = kibibytes("VmHWM:");
    while (!form.dictionary().forwardSuggestionsIfReady() || !form.dictionary().reverseSuggestionsIfReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double suggested = kibibytes("VmHWM:");
    const size_t bytes = form.dictionary().forwardSuggestions().memoryBytes()
        + form.dictionary().reverseSuggestions().memoryBytes();
    std::printf("%.0f %.0f %zu\n", (indexed - before) * 1024.0, (suggested - before) * 1024.0, bytes);
    return 0;
}

void printTable(const TableReporter &reporter, const QString &self)
{
    struct Row
    {
        const char *title;
        std::string measure;
        std::string floor;
        const char *floorName; // what the floor is, for the reader of the table
        const char *target;
        bool floorSlower; // the ratio is floor / measure instead of measure / floor
        double limit;
        double mostMs = 0; // when set, the goal also asks for no more than this many milliseconds
    };
    const std::vector<Row> rows = {
        { "LoadDictionary (both files)", "Load", "LoadFloor", "inflate+split both", "<= 1.5", false, 1.5 },
        { "one typed character", "Keystroke", "KeystrokeFloor", "byte scan, folded", "scan >= 50 x", true,
            50 },
        { "search, 100 000+ hits at 1M", "Search/often", "SearchFloor/often", "1 pass + copy out", "<= 3.0",
            false, 3.0 },
        { "search, no match", "Search/never", "SearchFloor/never", "1 pass + copy out", "<= 3.0", false,
            3.0 },
        // Against the search that respects diacritics: ignoring them must cost about the same.
        { "search without diacritics", "SearchAccents/often", "Search/often", "the search", "<= 1.3", false,
            1.3 },
        { "search w/o diacritics, no match", "SearchAccents/never", "Search/never", "the search", "<= 1.3",
            false, 1.3 },
        { "commit from the edit dialog", "CommitFromEditDialog", "CommitFloor", "2 x deflate -9 serial",
            "<= 0.75", false, 0.75 },
        { "vuvedida-db import", "Import", "ImportFloor", "2 x deflate -9 serial", "<= 0.75", false, 0.75 },
        { "opening the edit dialog", "OpenEditDialog", "OpenEditDialogFloor", "inflate+split csdat", "<= 2.0",
            false, 2.0 },
        { "start to main window shown", "Start", "StartFloor", "empty start+inflate", "<= 1.15", false,
            1.15 },
        // Against the scan that finds nothing at the start of every word, the least any look at all
        // words costs; the suggestions are to cost no more than it, and 5 ms at most.
        { "suggestions, a spoilt word", "SuggestTypo", "KeystrokeFloor", "byte scan, folded",
            "scan>=1x,<=5ms", true, 1.0, 5.0 },
        { "suggestions, nothing near", "SuggestNothingNear", "KeystrokeFloor", "byte scan, folded",
            "scan>=1x,<=5ms", true, 1.0, 5.0 },
        { "merge of a new version", "MergeNewVersion", "MergeNewVersionFloor", "hash all 3 inputs", "<= 8.0",
            false, 8.0 },
        // The merge engine is a small part of a merge, which writes the files as an import does.
        { "merge against the import", "MergeNewVersion", "Import", "the import", "<= 0.25", false, 0.25 },
        // The history of every save: what it adds to a save, and what undo, restore and merge cost.
        { "save with its history", "CommitWithHistory", "CommitWithoutHistory", "same save, no history",
            "<= 1.10", false, 1.10 },
        { "import over 1M, 10 000 changes", "ImportOver", "ImportFloor", "2 x deflate -9 serial", "<= 0.80",
            false, 0.80 },
        { "undo of that import", "UndoImport", "Import", "the import", "<= 1.2", false, 1.2 },
        { "restore of that import", "RestoreImport", "Import", "the import", "<= 1.2", false, 1.2 },
        { "merge through the tool", "MergeThroughTool", "Import", "the import", "<= 1.5", false, 1.5 },
        // Ids that name nothing are looked up in the index and cut to a page: they cost no more than
        // the ids of a page of results.
        { "GetResultMetas, 10 000 unknown", "ResultMetasUnknown", "ResultMetasKnown", "10 known ids",
            "<= 2.0", false, 2.0 },
        // The window following another program's commit, against the start of the program.
        { "reload after another's commit", "ReloadAfterOutsideCommit", "Start", "start to window shown",
            "<= 1.0", false, 1.0 },
        // With a word typed in each pane, which waits for the indexes: against the reload after a
        // dialog's commit, which builds them before it shows the pairs.
        { "  the same, a word typed in each", "ReloadAfterOutsideCommitTyped", "Load", "LoadDictionary",
            "<= 1.0", false, 1.0 },
        // Processor time of an idle window over 3 s, with its folder watch and without it.
        { "idle window, 3 s, CPU time", "IdleWindow", "IdleWindowFloor", "same, no folder watch", "<= 1.5",
            false, 1.5 },
    };
    // The goals are set for a million pairs; the smaller sizes show how the figures grow, and a fixed
    // cost (a dialog's, a process's) weighs more there than any goal allows for.
    const auto verdict = [](int pairs, bool holds) {
        return pairs != 1000000 ? "-" : holds ? "holds" : "misses";
    };
    std::printf("\nWords: %s\n", qPrintable(bench::wordSource()));
    std::printf("Goals are judged at 1000000 pairs.\n");
    std::printf("%-32s %9s %12s %12s %-22s %8s %14s %7s\n", "measure", "pairs", "time ms", "floor ms",
        "floor", "ratio", "target", "goal");
    for (const Row &row : rows) {
        for (int pairs : { 10000, 100000, 1000000 }) {
            const std::string suffix = "/" + std::to_string(pairs) + "/real_time";
            const auto m = reporter.milliseconds.find(row.measure + suffix);
            const auto f = reporter.milliseconds.find(row.floor + suffix);
            if (m == reporter.milliseconds.end() || f == reporter.milliseconds.end())
                continue;
            const double ratio = row.floorSlower ? f->second / m->second : m->second / f->second;
            const bool holds = (row.floorSlower ? ratio >= row.limit : ratio <= row.limit)
                && (row.mostMs <= 0 || m->second <= row.mostMs);
            std::printf("%-32s %9d %12.3f %12.3f %-22s %8.2f %14s %7s\n", row.title, pairs, m->second,
                f->second, row.floorName, ratio, row.target, verdict(pairs, holds));
        }
    }
    std::map<int, std::pair<double, double>> memory; // pairs -> peak and text bytes
    for (int pairs : { 10000, 100000, 1000000 }) {
        Fixture &f = fixture(pairs);
        QProcess child;
        child.start(self, { QStringLiteral("--peak-memory"), f.dir.path() });
        child.waitForFinished(-1);
        const double peak = child.readAllStandardOutput().trimmed().toDouble();
        const double text = double(f.forwardText.size() + f.reverseText.size());
        const double ratio = peak / text;
        memory[pairs] = { peak, text };
        std::printf("%-32s %9d %8.1f MiB %8.1f MiB %-22s %8.2f %14s %7s\n", "peak memory after load", pairs,
            peak / 1048576.0, text / 1048576.0, "the text of both", ratio, "<= 2.0",
            verdict(pairs, ratio <= 2.0));
    }

    // The suggestion indexes against the memory of a window whose completion indexes are built too.
    for (int pairs : { 10000, 100000, 1000000 }) {
        Fixture &f = fixture(pairs);
        QProcess child;
        child.start(self, { QStringLiteral("--peak-memory-suggestions"), f.dir.path() });
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 3)
            continue;
        const double indexed = figures[0].toDouble();
        const double suggested = figures[1].toDouble();
        const double ratio = suggested / indexed;
        std::printf("%-32s %9d %8.1f MiB %8.1f MiB %-22s %8.2f %14s %7s\n", "peak memory, suggestions built",
            pairs, suggested / 1048576.0, indexed / 1048576.0, "completion indexes", ratio, "<= 1.30",
            verdict(pairs, ratio <= 1.30));
        std::printf("%-32s %9d %8.1f MiB\n", "  of it the suggestion indexes", pairs,
            figures[2].toDouble() / 1048576.0);
    }

    // How each cost grows with ten times the pairs, beside what n log n allows for that step. Caches
    // and fresh memory make even linear work grow faster than ten times at the larger step, so a growth
    // no faster than the measure's own floor (linear work) in the same run also holds.
    std::printf("\n%-32s %17s %10s %10s %10s %6s\n", "growth with 10 x pairs", "pairs", "time", "floor",
        "n log n", "holds");
    const auto printGrowth = [](const char *title, int pairs, double growth, double floorGrowth) {
        const int next = pairs * 10;
        const double allowed = 10.0 * std::log(double(next)) / std::log(double(pairs));
        const std::string step = std::to_string(pairs) + " -> " + std::to_string(next);
        std::printf("%-32s %17s %9.1fx %9.1fx %9.1fx %6s\n", title, step.c_str(), growth, floorGrowth,
            allowed, growth <= std::max(allowed, floorGrowth) ? "yes" : "NO");
    };
    const auto timeOf = [&reporter](const std::string &name, int pairs) {
        const auto found = reporter.milliseconds.find(name + "/" + std::to_string(pairs) + "/real_time");
        return found == reporter.milliseconds.end() ? -1.0 : found->second;
    };
    for (const Row &row : rows) {
        for (int pairs : { 10000, 100000 }) {
            const int next = pairs * 10;
            const double before = timeOf(row.measure, pairs);
            const double after = timeOf(row.measure, next);
            const double floorBefore = timeOf(row.floor, pairs);
            const double floorAfter = timeOf(row.floor, next);
            if (before > 0 && after > 0 && floorBefore > 0 && floorAfter > 0)
                printGrowth(row.title, pairs, after / before, floorAfter / floorBefore);
        }
    }
    for (int pairs : { 10000, 100000 }) {
        const auto &[peak, text] = memory[pairs];
        const auto &[nextPeak, nextText] = memory[pairs * 10];
        if (peak > 0 && nextPeak > 0)
            printGrowth("peak memory after load", pairs, nextPeak / peak, nextText / text);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    if (argc == 4 && std::strcmp(argv[1], "--write-dictionary") == 0) {
        // The measured dictionary of a given size, for a profile or a peer program to read.
        QCoreApplication app(argc, argv);
        const QString folder = QString::fromLocal8Bit(argv[3]);
        const int count = std::atoi(argv[2]);
        if (count <= 0) {
            std::fprintf(
                stderr, "bench_suite: --write-dictionary needs a number of pairs above 0, not %s\n", argv[2]);
            return 2;
        }
        if (!QFileInfo(folder).isDir()) {
            std::fprintf(stderr, "bench_suite: %s is not a folder; make it first\n", argv[3]);
            return 2;
        }
        bench::writeDictionaryFiles(folder, bench::generatePairLines(count));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--start") == 0)
        return startChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0)
        return peakMemoryChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--peak-memory-suggestions") == 0)
        return peakMemoryWithSuggestionsChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "--idle") == 0)
        return idleChild(QString::fromLocal8Bit(argv[3]), std::strcmp(argv[2], "follow") == 0);

    measure("Load", Load);
    measure("LoadFloor", LoadFloor);
    measure("Keystroke", Keystroke);
    measure("KeystrokeFloor", KeystrokeFloor);
    measureWith("Search/often", Search, "ko");
    measureWith("SearchFloor/often", SearchFloor, "ko");
    measureWith("Search/never", Search, "qy");
    measureWith("SearchFloor/never", SearchFloor, "qy");
    measureWith("SearchAccents/often", SearchIgnoringAccents, "ko");
    measureWith("SearchAccents/never", SearchIgnoringAccents, "qy");
    measure("SuggestTypo", SuggestTypo);
    measure("SuggestNothingNear", SuggestNothingNear);
    measure("ResultMetasUnknown", ResultMetasUnknown);
    measure("ResultMetasKnown", ResultMetasKnown);
    measure("OpenEditDialog", OpenEditDialog);
    measure("OpenEditDialogFloor", OpenEditDialogFloor);
    measure("CommitFromEditDialog", CommitFromEditDialog, 3);
    measure("CommitFloor", CommitFloor, 3);
    measure("Import", Import, 3);
    benchmark::RegisterBenchmark("ImportFloor", ImportFloor)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Arg(10000)
        ->Arg(100000)
        ->Arg(1000000);
    measure("CommitWithHistory", CommitWithHistory, 3);
    measure("CommitWithoutHistory", CommitWithoutHistory, 3);
    measure("ImportOver", ImportOver, 3);
    measure("UndoImport", UndoImport, 3);
    measure("RestoreImport", RestoreImport, 3);
    measure("MergeThroughTool", MergeThroughTool, 3);
    measure("MergeNewVersion", MergeNewVersion);
    measure("MergeNewVersionFloor", MergeNewVersionFloor);
    measure("ReloadAfterOutsideCommit", ReloadAfterOutsideCommit, 6);
    measure("ReloadAfterOutsideCommitTyped", ReloadAfterOutsideCommitTyped, 6);
    const std::pair<const char *, void (*)(benchmark::State &)> idle[]
        = { { "IdleWindow", IdleWindow }, { "IdleWindowFloor", IdleWindowFloor } };
    for (const auto &[name, function] : idle)
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Arg(10000)
            ->Arg(100000)
            ->Arg(1000000);
    measure("Start", Start)->MinTime(2.0);
    // Each start is a process of its own; a few of them at every size even out the system's noise.
    benchmark::RegisterBenchmark("StartFloor", StartFloor)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(2.0)
        ->Arg(10000)
        ->Arg(100000)
        ->Arg(1000000);

    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printTable(reporter, QCoreApplication::applicationFilePath());
    fixtures().clear();
    benchmark::Shutdown();
    return 0;
}
