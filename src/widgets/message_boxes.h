#pragma once

#include <exception>

#include <QString>

class QWidget;
struct StorageFailure;

// The program's fixed message texts and its standard boxes. In the texts, a line break separates the
// lines of a box.
namespace messages {

inline const QString kApplicationTitle = QStringLiteral("Vuvedida Vizadoz 3.0");
inline const QString kLoadFailed = QStringLiteral(
    "Chyba při načítání databáze!\nProgram nebude pracovat správně.\nKontaktujte prosím autora programu!!!");
inline const QString kSaveFailed = QStringLiteral(
    "Chyba při ukládání dat!\nProgram nebude pracovat správně.\nKontaktujte prosím autora programu!!!");

// The toolkit's standard error box: title "Error", error icon, one button "OK". Modal; returns when
// the user has answered. A detail (see failureDetail) goes under the fixed text, as the box's
// informative text, so the fixed text stays exactly as it is.
void showErrorBox(QWidget *parent, const QString &text, const QString &detail = QString());

// The box for an error that escaped a handler: titled with the application's title, error icon, the
// message with a full stop appended (see withFullStop), one OK button, and the detail as above.
void showEscapedError(const QString &message, const QString &detail = QString());

// What a failure box adds to its fixed text, in Czech: the file or folder (the error's own path, or
// location when the error names none) and the reason as the system gives it.
QString failureDetail(const StorageFailure &failure, const QString &location = QString());
QString failureDetail(const std::exception &error, const QString &location = QString());

// failureDetail for a dictionary that could not be loaded; where the reverse file is the one that
// failed, it adds that `vuvedida-db repair` makes it again from the forward file.
QString loadFailureDetail(const StorageFailure &failure, const QString &location = QString());

// A full stop is appended when the last character comes after "." in character order (a letter or a
// digit, for instance), not when it is ".", "!", a blank or another character up to ".".
QString withFullStop(const QString &message);

} // namespace messages
