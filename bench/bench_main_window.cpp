// The main window at 10 000, 100 000 and 1 000 000 pairs: loading both dictionary files into its lists
// and models, and answering one typed character in a lookup pane. Beside the keystroke runs what a
// plain list would do instead of the index: scan the words in order for the first that begins with
// the text.

#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/main_window.h"
#include "generated_dictionary.h"
#include "storage/settings.h"
#include "storage/windows1250.h"
#include "widgets/simple_combo_box.h"

namespace {

// One folder with the dictionary files per size, and the main window loaded from it.
struct Fixture
{
    QTemporaryDir folder;
    QByteArrayList lines;
    std::unique_ptr<TForm1> form;
};

Fixture &fixtureFor(int pairs)
{
    // One size at a time: the benchmarks run size by size, and a million pairs is enough to hold.
    static std::unique_ptr<Fixture> fixture;
    static int fixturePairs = -1;
    if (!fixture || fixturePairs != pairs) {
        fixture.reset();
        fixture = std::make_unique<Fixture>();
        fixturePairs = pairs;
        fixture->lines = bench::generatePairLines(pairs);
        bench::writeDictionaryFiles(fixture->folder.path(), fixture->lines);
        setSettingsDirectory(fixture->folder.path());
        QDir::setCurrent(fixture->folder.path());
        fixture->form = std::make_unique<TForm1>();
    }
    QDir::setCurrent(fixture->folder.path());
    return *fixture;
}

void typeCharacter(QWidget *edit, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(edit, &release);
}

// Words typed in the benchmarks: spread over the list, so their first matches lie anywhere in it.
QList<QString> sampleWords(const QByteArrayList &lines, int count)
{
    QList<QString> words;
    const qsizetype step = std::max<qsizetype>(1, lines.size() / count);
    for (qsizetype i = step / 2; i < lines.size() && words.size() < count; i += step) {
        const QString word = windows1250::decode(lines[i].left(lines[i].indexOf('|')));
        if (word.size() >= 3)
            words << word;
    }
    return words;
}

void BM_LoadDictionary(benchmark::State &state)
{
    Fixture &fixture = fixtureFor(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        fixture.form->ClearDictionary();
        state.ResumeTiming();
        fixture.form->LoadDictionary();
    }
    state.counters["pairs"] = double(fixture.form->wordCount());
}

// The third letter of a word typed after its first two: completion, current item, result labels.
void BM_TypeCharacter(benchmark::State &state)
{
    Fixture &fixture = fixtureFor(int(state.range(0)));
    QLineEdit *edit = fixture.form->ComboBox1->lineEdit();
    const QList<QString> words = sampleWords(fixture.lines, 256);
    qsizetype next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString &word = words[next++ % words.size()];
        edit->setText(word.left(2));
        state.ResumeTiming();
        typeCharacter(edit, word.at(2));
    }
}

// What a list without an index does for the same keystroke.
void BM_ScanForFirstMatch(benchmark::State &state)
{
    Fixture &fixture = fixtureFor(int(state.range(0)));
    const PairList &pairs = fixture.form->forwardPairs();
    const QList<QString> words = sampleWords(fixture.lines, 256);
    const unsigned char *lower = windows1250::lowerCaseTable();
    qsizetype next = 0;
    for (auto _ : state) {
        const QByteArray prefix
            = windows1250::toLower(*windows1250::encode(words[next++ % words.size()].left(3)));
        qsizetype found = -1;
        for (qsizetype i = 0; i < pairs.count() && found < 0; ++i) {
            const QByteArrayView word = pairs.left(i);
            if (word.size() < prefix.size())
                continue;
            qsizetype k = 0;
            while (k < prefix.size() && lower[uchar(word[k])] == uchar(prefix[k]))
                ++k;
            if (k == prefix.size())
                found = i;
        }
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

BENCHMARK(BM_LoadDictionary)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeCharacter)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanForFirstMatch)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("words", bench::wordSource().toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
