// check and repair: the reverse file must always be the sorted reverse of the forward file.

#include <QHash>

#include "storage/folder/dictionary_folder.h"
#include "storage/text/storage_error.h"
#include "tools/command.h"
#include "tools/tool_io.h"

namespace {

// How many differing lines of each kind a report shows.
constexpr qsizetype kShownLines = 3;

struct NumberedLine
{
    qsizetype number; // from 1
    QByteArrayView line;
};

struct Disagreement
{
    QList<QByteArrayView> missing; // derived from the forward file, absent from the reverse file
    QList<NumberedLine> extra; // in the reverse file, not derived from the forward file
    qsizetype firstOutOfOrder = 0; // number of the first reverse line that sorts before its predecessor

    bool isEmpty() const { return missing.isEmpty() && extra.isEmpty() && firstOutOfOrder == 0; }
};

// Lines that occur more often on one side than on the other, each occurrence counted. The lines are
// views into the two texts, so that a large dictionary is not copied line by line.
Disagreement compare(
    const DictionaryLines &expected, const DictionaryLines &actual, const LineCollation &collation)
{
    Disagreement result;
    {
        QHash<QByteArrayView, qsizetype> unmatched;
        unmatched.reserve(actual.count());
        for (qsizetype i = 0; i < actual.count(); ++i)
            ++unmatched[actual.at(i)];
        for (qsizetype i = 0; i < expected.count(); ++i) {
            auto it = unmatched.find(expected.at(i));
            if (it != unmatched.end() && it.value() > 0)
                --it.value();
            else
                result.missing.append(expected.at(i));
        }
    }
    QHash<QByteArrayView, qsizetype> wanted;
    wanted.reserve(expected.count());
    for (qsizetype i = 0; i < expected.count(); ++i)
        ++wanted[expected.at(i)];
    for (qsizetype i = 0; i < actual.count(); ++i) {
        auto it = wanted.find(actual.at(i));
        if (it != wanted.end() && it.value() > 0)
            --it.value();
        else
            result.extra.append({ i + 1, actual.at(i) });
    }
    for (qsizetype i = 1; i < actual.count(); ++i) {
        if (collation.compare(actual.at(i - 1), actual.at(i)) > 0) {
            result.firstOutOfOrder = i + 1;
            break;
        }
    }
    return result;
}

QString report(const Disagreement &difference, const DictionaryLines &forward, const DictionaryLines &reverse)
{
    QString text = QStringLiteral("  %1 has %2, %3 has %4\n")
                       .arg(DictionaryFolder::forwardFileName(), pairCount(forward.count()),
                           DictionaryFolder::reverseFileName(), pairCount(reverse.count()));
    if (!difference.missing.isEmpty()) {
        text += QStringLiteral("  %1 derived from %2 missing in %3, the first:\n")
                    .arg(difference.missing.size() == 1
                            ? QStringLiteral("1 line")
                            : QStringLiteral("%1 lines").arg(difference.missing.size()),
                        DictionaryFolder::forwardFileName(), DictionaryFolder::reverseFileName());
        for (qsizetype i = 0; i < std::min(kShownLines, difference.missing.size()); ++i)
            text += QStringLiteral("    ") + quotedLine(difference.missing.at(i)) + QLatin1Char('\n');
    }
    if (!difference.extra.isEmpty()) {
        text += QStringLiteral("  %1 in %2 not derived from %3, the first:\n")
                    .arg(difference.extra.size() == 1
                            ? QStringLiteral("1 line")
                            : QStringLiteral("%1 lines").arg(difference.extra.size()),
                        DictionaryFolder::reverseFileName(), DictionaryFolder::forwardFileName());
        for (qsizetype i = 0; i < std::min(kShownLines, difference.extra.size()); ++i) {
            const NumberedLine &extra = difference.extra.at(i);
            text += QStringLiteral("    line %1: %2\n").arg(extra.number).arg(quotedLine(extra.line));
        }
    }
    if (difference.firstOutOfOrder > 0) {
        const qsizetype line = difference.firstOutOfOrder;
        text += QStringLiteral("  %1 is not sorted: line %2 %3 comes after line %4 %5\n")
                    .arg(DictionaryFolder::reverseFileName())
                    .arg(line)
                    .arg(quotedLine(reverse.at(line - 1)))
                    .arg(line - 1)
                    .arg(quotedLine(reverse.at(line - 2)));
    }
    return text;
}

int runCheck(const Invocation &, const DictionaryFolder &folder)
{
    DictionaryPairText pair = readDictionaryPair(folder);
    const DictionaryLines forward = DictionaryLines::fromText(std::move(pair.forward));
    const DictionaryLines reverse = DictionaryLines::fromText(std::move(pair.reverse));
    const LineCollation collation;
    const DictionaryLines derived = DeriveReverseLines(forward, collation);
    const Disagreement difference = compare(derived, reverse, collation);
    if (difference.isEmpty()) {
        writeOutput(QStringLiteral("%1 agrees with %2: %3, sorted.\n")
                        .arg(DictionaryFolder::reverseFileName(), DictionaryFolder::forwardFileName(),
                            pairCount(reverse.count())));
        return kExitSuccess;
    }
    printError(QStringLiteral("%1 does not agree with %2")
                   .arg(DictionaryFolder::reverseFileName(), DictionaryFolder::forwardFileName()));
    printErrorText(report(difference, forward, reverse));
    printErrorText(QStringLiteral("  'vuvedida-db repair' rewrites %1 from %2\n")
                       .arg(DictionaryFolder::reverseFileName(), DictionaryFolder::forwardFileName()));
    return kExitCheckFailed;
}

int runRepair(const Invocation &, const DictionaryFolder &folder)
{
    finishPendingIn(folder);
    const DictionaryPairVersions readFrom = folder.versions();
    const DictionaryLines forward = DictionaryLines::fromText(readCheckedForwardText(folder));
    const QString done = QStringLiteral("Rewrote %1 from %2: %3")
                             .arg(DictionaryFolder::reverseFileName(), DictionaryFolder::forwardFileName(),
                                 pairCount(forward.count()));
    // The reverse file is derived from the forward file as it was read; a commit that changed it
    // meanwhile wrote its own agreeing reverse file, which must not be overwritten.
    const CommitOutcome outcome = folder.commit(forward, CommitBase::forwardFile(readFrom.forward),
        CommitRequest { SaveSource::Repair, std::nullopt, std::nullopt },
        DictionaryFolder::Files::ReverseOnly);
    switch (outcome.state) {
    case CommitOutcome::State::Committed:
        writeOutput(done + QStringLiteral(".\n"));
        return kExitSuccess;
    case CommitOutcome::State::CompletedOnNextOpen:
        writeOutput(done + QStringLiteral(": saved; will be completed when next opened.\n"));
        printError(outcome.detail);
        return kExitSuccess;
    case CommitOutcome::State::ChangedMeanwhile:
        throw ToolFailure {
            QStringLiteral("cannot write %1: %2 changed while it was being read; it is unchanged")
                .arg(DictionaryFolder::reverseFileName(), DictionaryFolder::forwardFileName())
        };
    case CommitOutcome::State::Failed:
        break;
    }
    throw ToolFailure { QStringLiteral("cannot write %1: %2; it is unchanged")
                            .arg(DictionaryFolder::reverseFileName(), commitFailureText(outcome)) };
}

} // namespace

QList<Command> consistencyCommands()
{
    CommandDescription check {
        QStringLiteral("check"),
        QString(),
        QStringLiteral("tell whether ruddat.vrn is exactly the sorted reverse of csdat.vrn"),
        QStringLiteral("Reads csdat.vrn and ruddat.vrn in the current directory and checks that ruddat.vrn\n"
                       "holds exactly the reverse lines of csdat.vrn (\"rudlec|czech\" for every\n"
                       "\"czech|rudlec\", duplicates counted), in ascending Czech order (the order of the\n"
                       "locale given with --locale instead, when one is given). Exits with 0 when they\n"
                       "agree, and with 1 and a short report of the difference when they do not."),
        {},
        0,
        0,
    };
    CommandDescription repair {
        QStringLiteral("repair"),
        QString(),
        QStringLiteral("rewrite ruddat.vrn from csdat.vrn"),
        QStringLiteral("Derives the reverse lines of csdat.vrn, sorts them in Czech order (the order of\n"
                       "the locale given with --locale instead, when one is given) and replaces ruddat.vrn\n"
                       "with them. csdat.vrn is left as it is."),
        {},
        0,
        0,
    };
    return { { check, runCheck }, { repair, runRepair } };
}
