#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "app/display_start.h"

namespace {

// A message's context points into the program's constant data (file, function and category names),
// which outlives the start.
struct HeldMessage
{
    QtMsgType type;
    const char *file;
    int line;
    const char *function;
    const char *category;
    QString text;
};

QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

QList<HeldMessage> &heldMessages()
{
    static QList<HeldMessage> messages;
    return messages;
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        heldMessages().append({ type, context.file, context.line, context.function, context.category, text });
        return;
    }
    // Qt gives up on the display only this way; nothing of the program has run on it yet.
    const QByteArray line = (noDisplayMessage() + QLatin1Char('\n')).toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
    std::_Exit(2);
}

} // namespace

QString noDisplayMessage()
{
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty()
        ? qEnvironmentVariable("DISPLAY")
        : qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("vuvedida: okno nelze otevřít, není k dispozici žádný displej (proměnné "
                              "DISPLAY a WAYLAND_DISPLAY nejsou nastaveny).");
    return QStringLiteral("vuvedida: okno nelze otevřít, k displeji %1 se nelze připojit.").arg(display);
}

void beginDisplayStart()
{
    heldMessages().clear();
    previousHandler() = qInstallMessageHandler(holdMessage);
}

void endDisplayStart()
{
    qInstallMessageHandler(previousHandler());
    const QList<HeldMessage> messages = std::exchange(heldMessages(), {});
    for (const HeldMessage &message : messages) {
        const QMessageLogContext context(message.file, message.line, message.function, message.category);
        if (previousHandler())
            previousHandler()(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
}
