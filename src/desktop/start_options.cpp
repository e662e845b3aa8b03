/*
 * Turns the command line into a StartOptions, supplies the texts for --help and --version, and
 * derives the session bus name that a copy takes for its dictionary folder. Parsing runs in two
 * steps: a loop collects flags and words, then the combination is judged as a whole, so the order
 * of flags and words does not affect which combinations are refused. Nothing is printed or opened
 * here; the outcome is carried in action, error and ignored.
 */
#include "desktop/start_options.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {

// Gives different spellings of one folder, symbolic links included, the same text.
// canonicalFilePath() is empty for a folder that does not exist; the absolute path is then only
// tidied as text, so "/a/../b" becomes "/b".
QString canonicalFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

StartOptions parseStartArguments(const QStringList &arguments)
{
    StartOptions options;
    QStringList words;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" counts as a word, and so does everything after "--": "-- -r" looks up "-r"
        // instead of setting reverse.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            words.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Returns before the combinations are judged, so "--reverse --help" prints the help
            // although --reverse has no word.
            options.action = StartOptions::Action::PrintHelp;
            return options;
        } else if (argument == QLatin1String("--version")) {
            options.action = StartOptions::Action::PrintVersion;
            return options;
        } else if (argument == QLatin1String("--reverse") || argument == QLatin1String("-r")) {
            options.reverse = true;
        } else if (argument == QLatin1String("--service")) {
            options.service = true;
        } else if (argument == QLatin1String("--selection")) {
            options.selection = true;
        } else if (argument == QLatin1String("--bind-shortcut")) {
            options.bindShortcut = true;
        } else {
            options.ignored.append(argument);
        }
    }
    if (!words.isEmpty()) {
        // A word of several parts may be given without quotes, as typed in the pane.
        options.word = words.join(QLatin1Char(' '));
        // Kept apart from word because an empty argument ("") also counts as given: word is then
        // empty while hasWord is true.
        options.hasWord = true;
    }
    // The first branch that matches decides the message: "--reverse --service" without a word is
    // told about the missing word. The fields already read stay filled in on Fail, so action has
    // to be looked at before them.
    if (options.reverse && !options.hasWord) {
        options.action = StartOptions::Action::Fail;
        options.error = QStringLiteral("Za --reverse chybí slovo, které se má ukázat v pravém podokně.");
    } else if (options.service && options.hasWord) {
        options.action = StartOptions::Action::Fail;
        options.error = QStringLiteral("--service spouští program bez okna; slovo se mu zadat nedá.");
    } else if ((options.selection || options.bindShortcut)
        && (options.hasWord || options.reverse || options.service)) {
        options.action = StartOptions::Action::Fail;
        options.error
            = QStringLiteral("%1 se nedá spojit se slovem, s --reverse ani s --service.")
                  .arg(options.selection ? QStringLiteral("--selection") : QStringLiteral("--bind-shortcut"));
    } else if (options.selection && options.bindShortcut) {
        options.action = StartOptions::Action::Fail;
        options.error = QStringLiteral("--selection a --bind-shortcut se zadávají každý zvlášť.");
    }
    return options;
}

// The option names are spelt out here independently of the comparisons in parseStartArguments, so
// a new or renamed option has to be changed in both.
QString startHelpText()
{
    return QStringLiteral(
        "Použití: vuvedida [SLOVO]\n"
        "         vuvedida --reverse SLOVO\n"
        "         vuvedida --selection\n"
        "Vuvedida Vizadoz 3.0, slovník mezi češtinou a rudlečtinou.\n"
        "\n"
        "  SLOVO                  ukáže české slovo v levém podokně, jako by bylo napsáno\n"
        "  -r, --reverse SLOVO    ukáže rudlecké slovo v pravém podokně\n"
        "  -h, --help             vypíše tuto nápovědu\n"
        "      --version          vypíše verzi programu\n"
        "      --selection        přeloží slovo vybrané v kterémkoli programu (nebo ze schránky)\n"
        "                         v malém okně u ukazatele myši; přiřaďte mu klávesovou zkratku\n"
        "      --bind-shortcut    požádá prostředí (portál GlobalShortcuts, KDE Plasma 5.27 a novější)\n"
        "                         o klávesovou zkratku pro --selection, navrhne Ctrl+Alt+L, a běží,\n"
        "                         dokud ji má obsluhovat\n"
        "      --service          spustí program bez okna pro vyhledávání v prostředí\n"
        "                         (spouští ho D-Bus, když se na slovo ptá GNOME Shell nebo KRunner)\n"
        "\n"
        "Program otevře slovník ve složce, ve které je spuštěn, pokud v ní slovník je\n"
        "(csdat.vrn, ruddat.vrn); jinak otevře vlastní slovník uživatele, tentýž jako položka\n"
        "v nabídce (~/.local/share/vuvedida). Běží-li už program nad stejným slovníkem,\n"
        "přenese se do popředí a slovo se ukáže v jeho okně.\n");
}

QString startVersionText()
{
    // VUVEDIDA_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    return QStringLiteral("Vuvedida Vizadoz " VUVEDIDA_VERSION "\n");
}

QString busNameForFolder(const QString &folder, const QString &userFolder)
{
    // Both folders pass through canonicalFolder, so a link to the user's folder still gets the
    // plain application id. For other folders the SHA-1 in hex gives 40 characters however long
    // the path is, and the same path yields the same name in each process, which is how a second
    // start finds the first.
    const QString canonical = canonicalFolder(folder);
    if (canonical == canonicalFolder(userFolder))
        return kApplicationId;
    // Bus name elements may not begin with a digit, and a path has characters they cannot hold.
    return kApplicationId + QStringLiteral(".folder.f")
        + QString::fromLatin1(QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex());
}
