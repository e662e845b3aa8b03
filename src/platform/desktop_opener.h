#pragma once

#include <QString>

// The desktop's "open" action on a URL or a document. Windows call it through this seam so that tests
// can record what would be opened instead of starting a browser.
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;
    // Opens a URL (http, https, mailto) with the program the desktop associates with it.
    virtual void openUrl(const QString &url) = 0;
    // Opens a local document, a path relative to the working directory, with its default program.
    virtual void openDocument(const QString &relativePath) = 0;
};

// The real desktop, through QDesktopServices.
class SystemDesktopOpener : public DesktopOpener
{
public:
    void openUrl(const QString &url) override;
    void openDocument(const QString &relativePath) override;
};
