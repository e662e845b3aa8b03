// The edit dialog at 10 000, 100 000 and 1 000 000 pairs, offscreen:
//   BM_OpenEditDialog      what opening the dialog costs: FormActivate reads csdat.vrn, puts the working
//                          list in order and the list view takes it, plus the pending layout and painting;
//                          with a sorted forward file (as every commit from the add or edit dialog leaves
//                          it) and with one in random order (sorted once at the opening);
//   BM_LoadWorkingList     the widget-free part of the opening: the read and the sorted working list;
//   BM_FloorReadForward    the least any opening must do: ReadDictionaryFile of the forward file;
//   BM_CommitEditDialog    a click on "Potvrdit" answered with "Ano" after one applied change: the
//                          confirmation box, writeDictionaryPair (join, derive and sort the reverse lines,
//                          compress both at level 9, write and sync both files) and the close with its
//                          placement write. The main window's reload is left out (its own benchmark
//                          measures LoadDictionary): the dictionary here does nothing when asked;
//   BM_FloorCompressBoth   the least any commit must do: compress both texts at level 9.
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "dictionary/main_dictionary.h"
#include "editing/edit_dialog.h"
#include "editing/working_list.h"
#include "generated_dictionary.h"
#include "storage/dictionary_file.h"
#include "storage/line_collation.h"
#include "storage/settings.h"
#include "storage/zlib_codec.h"
#include "widgets/lb_speed_button.h"
#include "widgets/uniform_list_view.h"

namespace {

class IdleDictionary : public MainDictionary
{
public:
    const PairList &forwardPairs() const override { return m_pairs; }
    const PairList &reversePairs() const override { return m_pairs; }
    void ClearDictionary() override { }
    void LoadDictionary() override { }

private:
    PairList m_pairs;
};

// A folder holding the two dictionary files of count pairs; it becomes the working directory and the
// settings folder while a benchmark of that size runs.
class DictionaryFolder
{
public:
    DictionaryFolder(int count, bool sorted)
        : m_lines(bench::generatePairLines(count))
    {
        if (sorted)
            LineCollation().sort(m_lines);
        bench::writeDictionaryFiles(m_dir.path(), m_lines);
    }

    void enter() const
    {
        QDir::setCurrent(m_dir.path());
        setSettingsDirectory(m_dir.path());
    }

    const QByteArrayList &lines() const { return m_lines; }

private:
    QTemporaryDir m_dir;
    QByteArrayList m_lines;
};

// sorted: the forward file as every commit from the add or edit dialog leaves it; otherwise in the
// generator's random order, as a file put together by other means may be.
DictionaryFolder &folder(int count, bool sorted = true)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<DictionaryFolder>> cache;
    auto &entry = cache[{ count, sorted }];
    if (!entry)
        entry = std::make_unique<DictionaryFolder>(count, sorted);
    entry->enter();
    return *entry;
}

void answerAno()
{
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return answerAno();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("Ano"))
                button->click();
        }
    });
}

void BM_OpenEditDialog(benchmark::State &state, bool sortedFile)
{
    folder(int(state.range(0)), sortedFile);
    IdleDictionary main;
    TForm4 form(&main);
    for (auto _ : state) {
        form.show();
        QApplication::processEvents();
        state.PauseTiming();
        form.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["pairs"] = double(form.ListBox1->model()->rowCount());
    state.SetLabel(bench::wordSource().toStdString());
}

void BM_LoadWorkingList(benchmark::State &state, bool sortedFile)
{
    folder(int(state.range(0)), sortedFile);
    WorkingList list(WorkingList::Order::Sorted);
    for (auto _ : state)
        list.load(ReadDictionaryFile(kForwardDictionaryFile));
    state.counters["pairs"] = double(list.count());
}

void BM_FloorReadForward(benchmark::State &state)
{
    folder(int(state.range(0)));
    qsizetype lines = 0;
    for (auto _ : state) {
        const QByteArrayList read = ReadDictionaryFile(kForwardDictionaryFile);
        lines = read.size();
        benchmark::DoNotOptimize(read.constData());
    }
    state.counters["pairs"] = double(lines);
}

void BM_CommitEditDialog(benchmark::State &state)
{
    folder(int(state.range(0)));
    IdleDictionary main;
    TForm4 form(&main);
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        form.show();
        QApplication::processEvents();
        form.ListBox1->setCurrentIndex(form.ListBox1->model()->index(0, 0));
        form.Edit2->setText(QStringLiteral("zm\u011bna %1").arg(int(flip)));
        flip = !flip;
        form.LbSpeedButton3->click();
        answerAno();
        state.ResumeTiming();
        form.LbSpeedButton1->click();
        QApplication::processEvents();
    }
    if (form.isVisible())
        state.SkipWithError("the commit did not close the dialog");
    state.counters["pairs"] = double(state.range(0));
}

void BM_FloorCompressBoth(benchmark::State &state)
{
    const DictionaryFolder &data = folder(int(state.range(0)));
    const QByteArray forward = joinDictionaryLines(data.lines());
    const QByteArray reverse = joinDictionaryLines(DeriveReverseLines(data.lines()));
    for (auto _ : state) {
        const QByteArray a = compressText(forward, 9);
        const QByteArray b = compressText(reverse, 9);
        benchmark::DoNotOptimize(a.constData());
        benchmark::DoNotOptimize(b.constData());
    }
    state.counters["pairs"] = double(state.range(0));
}

void sizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->ArgName("pairs")->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_OpenEditDialog, sorted_file, true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_OpenEditDialog, unsorted_file, false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_LoadWorkingList, sorted_file, true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_LoadWorkingList, unsorted_file, false)->Apply(sizes);
BENCHMARK(BM_FloorReadForward)->Apply(sizes);
BENCHMARK(BM_CommitEditDialog)->Apply(sizes);
BENCHMARK(BM_FloorCompressBoth)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Sorting follows the Czech collation whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setSettingsDirectory(QString());
    return 0;
}
