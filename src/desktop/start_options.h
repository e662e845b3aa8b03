#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the program. It is read before Qt starts, so that --help and
// --version print without a display and the program's own options never reach Qt (whose "-reverse"
// would lay the windows out from right to left).
struct StartOptions
{
    enum class Action {
        Run,
        PrintHelp,
        PrintVersion,
        Fail,
    };
    Action action = Action::Run;
    // The word to show as if typed, in the left pane or, with reverse, in the right one.
    QString word;
    bool hasWord = false;
    bool reverse = false;
    // Started by the desktop's D-Bus activation: no window until one is asked for, and gone after a
    // while without questions.
    bool service = false;
    // --selection: the look-up popup for the text selected in any program, shown by the running copy.
    bool selection = false;
    // --bind-shortcut: asks the desktop's global shortcuts portal for a key that shows the popup.
    bool bindShortcut = false;
    // Why the command line cannot be followed (Action::Fail), in Czech.
    QString error;
    // Arguments that change nothing, each told about on stderr.
    QStringList ignored;
};

// Reads the arguments after the program's name.
StartOptions parseStartArguments(const QStringList &arguments);

QString startHelpText();
QString startVersionText();

// The session bus name of the copy that works on folder: the application's id for the user's own
// dictionary folder, a name of the folder's own under it for any other, so that each folder has one
// running copy and only the user's own answers the desktop's search.
QString busNameForFolder(const QString &folder, const QString &userFolder);

inline const QString kApplicationId = QStringLiteral("cz.velkoran.vuvedida");
inline const QString kApplicationPath = QStringLiteral("/cz/velkoran/vuvedida");
inline const QString kSearchProviderPath = QStringLiteral("/cz/velkoran/vuvedida/SearchProvider");
inline const QString kRunnerPath = QStringLiteral("/cz/velkoran/vuvedida/Runner");
// The actions of org.freedesktop.Application that show a word, each with the word as its parameter.
inline const QString kLookupAction = QStringLiteral("lookup");
inline const QString kReverseLookupAction = QStringLiteral("lookup-reverse");
