#pragma once

#include <QStringList>

#include "platform/desktop_opener.h"

// Remembers what the program asked the desktop to open, and opens nothing. With opens false it answers
// as a desktop without a program for the document or link (no xdg-open).
class RecordingOpener : public DesktopOpener
{
public:
    bool openUrl(const QString &url) override
    {
        urls << url;
        return opens;
    }
    bool openDocument(const QString &relativePath) override
    {
        documents << relativePath;
        return opens;
    }

    bool opens = true;
    QStringList urls;
    QStringList documents;
};
