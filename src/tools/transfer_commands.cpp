// export and import: between the dictionary files and texts a maintainer can read and edit.

#include <utility>

#include "storage/folder/dictionary_folder.h"
#include "storage/text/line_collation.h"
#include "storage/text/storage_error.h"
#include "storage/text/zlib_codec.h"
#include "tools/command.h"
#include "tools/pair_text.h"
#include "tools/pairs_for_programs.h"
#include "tools/stardict_export.h"
#include "tools/tool_io.h"

namespace {

// The text of a file named on the command line: csdat.vrn or ruddat.vrn of the folder as its last
// commit left them, any other dictionary file as it is.
QByteArray readExportedText(const QString &name, const DictionaryFolder &folder)
{
    if (name == DictionaryFolder::forwardFileName())
        return readCheckedForwardText(folder);
    if (name == DictionaryFolder::reverseFileName())
        return readCheckedReverseText(folder);
    return readCheckedDictionaryText(name);
}

const QString kRaw = QStringLiteral("--raw");
const QString kTsv = QStringLiteral("--tsv");
const QString kFormat = QStringLiteral("--format");
const QString kAllowEmptyCzech = QStringLiteral("--allow-empty-czech");
const QString kKeepOrder = QStringLiteral("--keep-order");

PairTextForm formOf(const Invocation &invocation)
{
    if (invocation.has(kRaw) && invocation.has(kTsv))
        throw UsageError { QStringLiteral("--raw and --tsv cannot be used together"), invocation.command };
    if (invocation.has(kRaw))
        return PairTextForm::Raw;
    if (invocation.has(kTsv))
        return PairTextForm::Tsv;
    return PairTextForm::Plain;
}

int runExport(const Invocation &invocation, const DictionaryFolder &folder)
{
    if (invocation.has(kFormat)) {
        if (invocation.has(kRaw) || invocation.has(kTsv))
            throw UsageError { QStringLiteral("--format cannot be used with --raw or --tsv"),
                invocation.command };
        if (invocation.value(kFormat) == QStringLiteral("anki"))
            return exportAnki(invocation.arguments.at(0), folder);
        return exportForOtherPrograms(invocation.value(kFormat), invocation.arguments.at(0), folder);
    }
    const PairTextForm form = formOf(invocation);
    const QString &name = invocation.arguments.at(0);
    // A file of the folder is read as its commit left it; any other file as it is.
    const QByteArray text = readExportedText(name, folder);
    if (form == PairTextForm::Raw) {
        writeOutput(QByteArrayView(text));
        return kExitSuccess;
    }
    try {
        formatPairLines(text, form, [](QByteArrayView piece) { writeOutput(piece); });
    } catch (const PairTextError &error) {
        throw ToolFailure { QStringLiteral("%1, line %2: %3").arg(name).arg(error.line).arg(error.reason) };
    }
    return kExitSuccess;
}

// A line without "|" becomes a pair with an empty Czech word, which no lookup finds: as a rule a
// separator left out by mistake. Such lines are taken only when asked for, and then told.
void checkLinesWithoutBar(const LinesWithoutBar &withoutBar, const QString &source, bool allowed)
{
    if (withoutBar.count == 0)
        return;
    const bool one = withoutBar.count == 1;
    const QString lines = one ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(withoutBar.count);
    const QString pairs = one ? QStringLiteral("a pair") : QStringLiteral("pairs");
    if (!allowed)
        throw ToolFailure {
            QStringLiteral("%1: %2 %3 no \"|\" (%4) and would be %5 with an empty Czech word, "
                           "which no lookup finds; put \"|\" between the Czech and the "
                           "Rudlec word, or take such lines as they are with %6; nothing "
                           "was written")
                .arg(inputName(source), lines, one ? QStringLiteral("has") : QStringLiteral("have"),
                    withoutBar.where(), pairs, kAllowEmptyCzech)
        };
    printError(QStringLiteral("%1: took %2 without \"|\" (%3) as %4 with an empty Czech word")
                   .arg(inputName(source), lines, withoutBar.where(), pairs));
}

int runImport(const Invocation &invocation, const DictionaryFolder &folder)
{
    const PairTextForm form = formOf(invocation);
    const QString &source = invocation.arguments.at(0);
    // The import replaces the dictionary as it is now; should anyone commit to it while the text is
    // read and converted, that commit is not overwritten unseen.
    finishPendingIn(folder);
    const DictionaryPairVersions before = folder.versions();
    DictionaryLines lines;
    {
        const QByteArray input = readInput(source);
        LinesWithoutBar withoutBar;
        try {
            lines = parsePairText(input, form, &withoutBar);
        } catch (const PairTextError &error) {
            if (error.line == 0)
                throw ToolFailure {
                    QStringLiteral("%1: %2; nothing was written").arg(inputName(source), error.reason)
                };
            throw ToolFailure { QStringLiteral("%1, line %2: %3; nothing was written")
                                    .arg(inputName(source))
                                    .arg(error.line)
                                    .arg(error.reason) };
        }
        checkLinesWithoutBar(withoutBar, source, invocation.has(kAllowEmptyCzech));
    }
    // The pairs go in the order a save from the add or edit dialog writes them, so that the first such
    // save changes only the lines it adds, deletes or edits, not every line of an unsorted text.
    if (!invocation.has(kKeepOrder)) {
        const LineCollation collation;
        if (!collation.isSorted(lines))
            collation.sort(lines);
    }
    // A file the program could not read back is refused before it replaces a good one.
    qsizetype textSize = 0;
    for (qsizetype row = 0; row < lines.count(); ++row)
        textSize += lines.at(row).size() + 2;
    if (textSize > kMaxDictionaryTextSize)
        throw ToolFailure { QStringLiteral(
            "%1 is too large: the dictionary text would be %2 bytes, more than the "
            "program reads (%3 bytes); nothing was written")
                                .arg(inputName(source))
                                .arg(textSize)
                                .arg(kMaxDictionaryTextSize) };
    const QString forwardName = DictionaryFolder::forwardFileName();
    const QString reverseName = DictionaryFolder::reverseFileName();
    const QString wrote
        = QStringLiteral("Wrote %1 to %2 and %3").arg(pairCount(lines.count()), forwardName, reverseName);
    const CommitOutcome outcome = folder.commit(lines, CommitBase::bothFiles(before),
        CommitRequest { SaveSource::Import, std::nullopt, std::nullopt });
    switch (outcome.state) {
    case CommitOutcome::State::Committed:
        writeOutput(wrote + QStringLiteral(".\n"));
        return kExitSuccess;
    case CommitOutcome::State::CompletedOnNextOpen:
        writeOutput(wrote + QStringLiteral(": saved; will be completed when next opened.\n"));
        finishOutput();
        printError(outcome.detail);
        return kExitSuccess;
    case CommitOutcome::State::ChangedMeanwhile:
        throw ToolFailure { QStringLiteral("cannot write %1 and %2: the dictionary was changed by another "
                                           "program while the text was being read; both files are unchanged")
                                .arg(forwardName, reverseName) };
    case CommitOutcome::State::Failed:
        break;
    }
    throw ToolFailure { QStringLiteral("cannot write %1 and %2: %3; both files are unchanged")
                            .arg(forwardName, reverseName, commitFailureText(outcome)) };
}

} // namespace

QList<Command> transferCommands()
{
    CommandDescription exportCommand {
        QStringLiteral("export"),
        QStringLiteral("FILE"),
        QStringLiteral("print a dictionary file as text, or the database for other programs"),
        QStringLiteral(
            "Prints the lines of the dictionary file FILE (csdat.vrn, ruddat.vrn or any other) in\n"
            "the order of the file, as UTF-8, one \"left|right\" pair a line, each followed by LF.\n"
            "\n"
            "With --format stardict, FILE names a folder (made when missing) into which both\n"
            "directions of the database in the current directory are written as StarDict\n"
            "dictionaries that sdcv, GoldenDict and StarDict open: vuvedida-cs-rud (Czech to Rudlec,\n"
            "from csdat.vrn) and vuvedida-rud-cs (Rudlec to Czech, from ruddat.vrn), each an .ifo,\n"
            ".idx and .dict file in UTF-8, dated by the [Date] Update key of the data.ini beside this\n"
            "tool. The translations of a word that several pairs share make one entry, one a line;\n"
            "pairs with an empty word or translation are left out.\n"
            "\n"
            "With --format anki, FILE is written (replaced whole) with the pairs of csdat.vrn as Anki's\n"
            "text import: the header lines #separator:tab, #html:false and #guid column:3, then one\n"
            "row per pair line, Czech, Rudlec and a GUID made from the pair line itself, in UTF-8.\n"
            "The columns have no names, so Anki fills the note's fields by position in any of its\n"
            "languages: Front the Czech word, Back the Rudlec one, no tags. Importing a later export\n"
            "updates the notes imported before instead of adding them again; a pair changed since\n"
            "gets a note of its own."),
        { { kTsv, QStringLiteral("print the two words of a pair separated by a tab") },
            { kRaw, QStringLiteral("print the decompressed text exactly as stored (windows-1250, CR LF)") },
            { kFormat,
                QStringLiteral("write the database for other programs: stardict (into the folder FILE) "
                               "or anki (the file FILE)"),
                QStringLiteral("FORMAT") } },
        1,
        1,
    };
    CommandDescription importCommand {
        QStringLiteral("import"),
        QStringLiteral("TEXTFILE"),
        QStringLiteral("write csdat.vrn and ruddat.vrn from a text of pairs"),
        QStringLiteral(
            "Reads UTF-8 pair lines \"czech|rudlec\" from TEXTFILE (\"-\" reads standard input) and\n"
            "writes them as csdat.vrn sorted as a save from the add or edit dialog sorts them (by\n"
            "the Czech collation of the whole line, letter case aside), so that a later save of one\n"
            "pair changes one line; with --keep-order in the order of the text instead. The derived\n"
            "reverse lines, sorted, become ruddat.vrn; both files are in the current directory and\n"
            "are replaced together or not at all. A line that the dictionary cannot hold (a character "
            "windows-1250 lacks,\n"
            "invalid UTF-8) stops the import with its line number, and nothing is written; so does\n"
            "a line without \"|\", which would be a pair with an empty Czech word, unless\n"
            "--allow-empty-czech takes such lines (and tells on standard error which)."),
        { { kTsv, QStringLiteral("the two words of a line are separated by a tab") },
            { kRaw, QStringLiteral("the text is windows-1250 with CR LF, as 'export --raw' prints it") },
            { kAllowEmptyCzech,
                QStringLiteral("take a line without \"|\" as a pair with an empty Czech word") },
            { kKeepOrder,
                QStringLiteral("write csdat.vrn in the order of the text, not sorted (the first save "
                               "from a dialog then sorts it)") } },
        1,
        1,
    };
    return { { exportCommand, runExport }, { importCommand, runImport } };
}
