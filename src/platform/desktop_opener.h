#pragma once

#include <QString>

class QWidget;

// The desktop's "open" action on a URL or a document. Windows call it through this seam so that tests
// can record what would be opened instead of starting a browser.
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;
    // Opens a URL (http, https, mailto) with the program the desktop associates with it. False when the
    // desktop has no program for it (no xdg-open, nothing associated), so that the caller can say so.
    virtual bool openUrl(const QString &url) = 0;
    // Opens a local document (the path of the file, as its folder is named) with its default program;
    // false as above.
    virtual bool openDocument(const QString &path) = 0;
};

// The real desktop, through QDesktopServices.
class SystemDesktopOpener : public DesktopOpener
{
public:
    bool openUrl(const QString &url) override;
    bool openDocument(const QString &path) override;
};

// Open through opener; where the desktop cannot, a box over parent says so in Czech and shows the
// address, or the document's full path, as text that can be selected and copied, so that the user can
// open it by hand.
void openUrlOrSayWhy(DesktopOpener &opener, const QString &url, QWidget *parent);
void openDocumentOrSayWhy(DesktopOpener &opener, const QString &path, QWidget *parent);
