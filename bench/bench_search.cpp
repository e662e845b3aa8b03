// The detailed search at 10 000, 100 000 and 1 000 000 pairs, case-insensitive, with a two-letter text
// that matches often ("ka") and one that matches nothing ("qx"):
//   BM_DialogSearch  what a click on "Hledej" costs: the search, the result text, Memo1 and the heading,
//                    and the window's handling of the pending events (layout and painting, offscreen);
//   BM_SearchPairs   the widget-free search and result text alone;
//   BM_Floor         the least any case-insensitive search must do: lower-case a copy of all words and
//                    run one memmem pass over it.
#include <cstring>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "dictionary/main_dictionary.h"
#include "generated_dictionary.h"
#include "search/search_dialog.h"
#include "search/substring_search.h"
#include "storage/pair_list.h"
#include "storage/windows1250.h"

namespace {

// Holds a generated dictionary in memory, so the dialog and searchPairs get their pairs through
// the MainDictionary interface without any files. The forward list is filled once in the
// constructor, the reverse list stays empty, and clearing or loading does nothing, so the text
// stays the same between iterations.
class BenchDictionary : public MainDictionary
{
public:
    explicit BenchDictionary(int count)
    {
        const QByteArrayList lines = bench::generatePairLines(count);
        QByteArray text;
        // Each line, the last one included, gets its own line end, and the whole text then goes to
        // the list in one append.
        for (const QByteArray &line : lines)
            text += line + "\r\n";
        m_forward.appendText(text);
    }
    const PairList &forwardPairs() const override { return m_forward; }
    const PairList &reversePairs() const override { return m_reverse; }
    void ClearDictionary() override { }
    void LoadDictionary() override { }

private:
    PairList m_forward;
    PairList m_reverse;
};

// Builds a dictionary on the first request for its size and keeps it until the process ends. The
// library may call a benchmark function several times while it settles the iteration count, and
// only the first call pays for the generation. The returned reference stays valid when other sizes
// are added.
const BenchDictionary &dictionary(int count)
{
    static std::map<int, std::unique_ptr<BenchDictionary>> cache;
    auto &entry = cache[count];
    if (!entry)
        entry = std::make_unique<BenchDictionary>(count);
    return *entry;
}

void setCounters(benchmark::State &state, qsizetype found)
{
    state.counters["pairs"] = double(state.range(0));
    state.counters["found"] = double(found);
}

void BM_DialogSearch(benchmark::State &state, const char *text)
{
    const BenchDictionary &words = dictionary(int(state.range(0)));
    TForm5 form(&words);
    // Showing the window and handling its first events here keeps that one-time cost out of the
    // timed loop.
    form.show();
    QApplication::processEvents();
    form.CheckBox1->setChecked(false);
    form.RadioButton1->setChecked(true);
    form.Edit1->setText(QString::fromLatin1(text));
    for (auto _ : state) {
        form.LbSpeedButton2Click();
        QApplication::processEvents();
    }
    // The count comes from a separate, untimed search with default options, not from the dialog.
    const SubstringSearchResult result = searchPairs(words.forwardPairs(), form.Edit1->text(), {});
    setCounters(state, result.count);
    state.SetLabel(bench::wordSource().toStdString());
}

void BM_SearchPairs(benchmark::State &state, const char *latin1Text)
{
    const BenchDictionary &words = dictionary(int(state.range(0)));
    const QString text = QString::fromLatin1(latin1Text);
    qsizetype found = 0;
    for (auto _ : state) {
        const SubstringSearchResult result = searchPairs(words.forwardPairs(), text, {});
        // The result dies with its iteration, so the count is copied out for the counter after the
        // loop.
        found = result.count;
        benchmark::DoNotOptimize(result.lines.constData());
    }
    setCounters(state, found);
}

void BM_Floor(benchmark::State &state, const char *needle)
{
    // The search is by exact bytes in lowered text, so the needle must already be lower case.
    const PairList &pairs = dictionary(int(state.range(0))).forwardPairs();
    const size_t length = std::strlen(needle);
    qsizetype hits = 0;
    for (auto _ : state) {
        const QByteArray lowered = windows1250::toLower(pairs.text());
        // Reset for each pass, so the counter reports one pass and not the sum over the
        // iterations.
        hits = 0;
        const char *at = lowered.constData();
        const char *end = at + lowered.size();
        while (const void *hit = memmem(at, size_t(end - at), needle, length)) {
            ++hits;
            // Moving on by one byte also counts overlapping hits: "aa" in "aaa" gives 2. A line
            // with two hits adds two, hence the counter name "occurrences".
            at = static_cast<const char *>(hit) + 1;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["pairs"] = double(state.range(0));
    state.counters["occurrences"] = double(hits);
}

void sizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->ArgName("pairs")->Unit(benchmark::kMillisecond);
}

// The middle argument becomes part of the reported name, as in
// BM_DialogSearch/frequent_ka/pairs:10000, which a filter can select.
BENCHMARK_CAPTURE(BM_DialogSearch, frequent_ka, "ka")->Apply(sizes);
BENCHMARK_CAPTURE(BM_DialogSearch, nowhere_qx, "qx")->Apply(sizes);
BENCHMARK_CAPTURE(BM_SearchPairs, frequent_ka, "ka")->Apply(sizes);
BENCHMARK_CAPTURE(BM_SearchPairs, nowhere_qx, "qx")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Floor, frequent_ka, "ka")->Apply(sizes);
BENCHMARK_CAPTURE(BM_Floor, nowhere_qx, "qx")->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so anything left over is a mistyped option and
    // ends the run before any measuring.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
