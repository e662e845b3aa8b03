#pragma once

#include <QString>

// The maker's addresses. Compiled defaults live here and nowhere else; each can be overridden by an
// optional key in data.ini, section [Web], which the program only reads.
namespace maker {

// Short enough for the status bar's address panel at the main window's designed size.
inline const QString kDefaultWebAddress = QStringLiteral("http://velkoran.test");
inline const QString kDefaultMailAddress = QStringLiteral("velkoran@example.org");
inline const QString kDefaultUpdateHost = QStringLiteral("velkoran.example.org");

QString webAddress(); // [Web] Url
QString mailAddress(); // [Web] Mail
QString updateHost(); // [Web] UpdateHost, a host name that may carry a port: "127.0.0.1:8080"

} // namespace maker
