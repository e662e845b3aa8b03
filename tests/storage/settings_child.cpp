// A child process for the test of two copies writing data.ini at once.
//   settings_child FOLDER PREFIX COUNT
// Keeps its data.ini in FOLDER, says "ready" and waits for a line on its input, so that the test can
// start both copies' writes together, then writes the keys PREFIX0 ... PREFIX<COUNT-1> of [Pozice], each
// with its own number as value, one write each. Exits with 1 and the reason when a write fails.
#include <cstdio>

#include <QCoreApplication>

#include "storage/settings/settings.h"
#include "storage/text/storage_error.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: settings_child FOLDER PREFIX COUNT\n", stderr);
        return 2;
    }
    setSettingsDirectory(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = QByteArray(argv[3]).toInt();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    try {
        for (int i = 0; i < count; ++i)
            WriteIntegerSetting(QStringLiteral("Pozice"), prefix + QString::number(i), i);
    } catch (const StorageError &error) {
        std::fprintf(stderr, "%s: %s\n", error.what(), error.reason().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
