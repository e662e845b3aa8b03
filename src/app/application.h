#pragma once

#include <QApplication>

class QLocale;

// The program's application object: its title and icon, and the one place where an error that
// escaped an event handler is caught. Such an error is shown in a box under the application's title
// with its message, and the program goes on with the next input.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Installs Qt's own translation (context menus of edits, scroll bar actions, standard buttons) for
// locale when it is Czech and Qt's translations are installed; true when it was installed. Every other
// locale keeps Qt's English texts, as the program's own texts are Czech only.
bool installQtTranslation(const QLocale &locale);
