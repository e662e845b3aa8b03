#pragma once

#include <QStringList>

#include "platform/desktop_opener.h"

// Remembers what the program asked the desktop to open, and opens nothing.
class RecordingOpener : public DesktopOpener
{
public:
    void openUrl(const QString &url) override { urls << url; }
    void openDocument(const QString &relativePath) override { documents << relativePath; }

    QStringList urls;
    QStringList documents;
};
