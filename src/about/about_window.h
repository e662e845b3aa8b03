#pragma once

#include <functional>

#include <QStringList>

#include "platform/http_download.h"
#include "widgets/dialog_frame.h"

class AsUrlLabel;
class DesktopOpener;
class DoRovuLabel;
class LbSpeedButton;
class MainDictionary;
class PictureLabel;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;

// "O aplikaci...": version, database date and size, credits, licence, help, and on its third tab the
// online check for news from the maker's server. Created once and hidden between showings; the tab
// shown last stays selected. Esc goes back as "Zpět" does, F1 opens the help and F5 checks for news;
// in the update tree Enter and Space open a link as a click does. Beside the update check, "Sloučit
// verzi..." (Ctrl+O) merges a new version of the database from a folder with the user's own pairs.
class TAboutForm : public DialogFrame
{
    Q_OBJECT
public:
    TAboutForm(MainDictionary *main, DesktopOpener *opener, QWidget *parent = nullptr);

    PictureLabel *Image1;
    QTabWidget *PageControl1;
    LbSpeedButton *LbSpeedButton1;

    // "Program"
    QWidget *TabSheet1;
    DoRovuLabel *DoRovuLabel1;
    QLabel *Label1;
    QLabel *Label2;
    AsUrlLabel *AsUrlLabel1;
    AsUrlLabel *AsUrlLabel2;
    QLabel *Label7;
    LbSpeedButton *LbSpeedButton3;

    // "Licence a šíření"
    QWidget *TabSheet3;
    QPlainTextEdit *Memo2;

    // "Aktualizace"
    QWidget *TabSheet2;
    QLabel *Label8;
    QLabel *Label5;
    QLabel *Label4;
    LbSpeedButton *LbSpeedButton2;
    QLabel *Label6;
    QTreeWidget *TreeView1;
    // Merges a new version of the database, chosen as a folder, with the user's own pairs.
    LbSpeedButton *mergeButton;

    // The URLs of the link nodes created since the window was shown; a link node's data is its index.
    QStringList LinkUrls;
    // The lines of the last downloaded update list.
    QStringList UpdateLines;
    QString UpdateUrl;

    void SpeedButton1Click();
    void LbSpeedButton3Click();
    void LbSpeedButton2Click();
    void TreeView1Click();
    void mergeButtonClick();

    // Asks for the folder of a new version (empty when the user gives up); a file dialog unless a
    // test sets another.
    using FolderChooser = std::function<QString(QWidget *parent)>;
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    bool DownloadFile(const QString &url, const QString &localFileName);
    QString UrlFileName() const;
    QString SelectedLinkUrl() const;

    // Bounds of the update download; tests shorten the time-outs.
    void setDownloadOptions(const HttpDownloadOptions &options) { m_downloadOptions = options; }
    // Where the update list is put while it is read: beside the program in a portable folder, in the
    // user's cache folder otherwise (updateListDirectory).
    QString localUpdateFile() const;

    // The licence text as shown, one entry a line.
    static QStringList licenceLines();

protected:
    void FormActivate() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setStatus(const QString &text, const QString &detail = QString());
    // The database's date and word count, as Label4 shows them.
    void showDatabaseState();
    void buildProgramTab(DesktopOpener *opener);
    void buildLicenceTab();
    void buildUpdateTab();

    MainDictionary *m_main;
    FolderChooser m_chooseFolder;
    DesktopOpener *m_opener;
    HttpDownloadOptions m_downloadOptions;
    HttpDownloadResult m_download;
};
