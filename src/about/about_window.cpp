#include "about/about_window.h"

#include <algorithm>
#include <utility>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>

#include "about/update_list.h"
#include "dictionary/main_dictionary.h"
#include "history/save_history_actions.h"
#include "platform/busy_cursor.h"
#include "platform/desktop_opener.h"
#include "storage/files/file_io.h"
#include "storage/settings/maker_settings.h"
#include "storage/settings/settings.h"
#include "widgets/accessible_names.h"
#include "widgets/as_url_label.h"
#include "widgets/do_rovu_label.h"
#include "widgets/lb_speed_button.h"
#include "widgets/look.h"
#include "widgets/picture_label.h"

namespace {

const QString kProgramTitle = QStringLiteral("Vuvedida Vizadoz 3.0");
const QString kBannerPicture = QStringLiteral(":/images/banner.svg");
const QString kHelpPage = QStringLiteral("Help/readme.htm");
constexpr QSize kBannerSize(273, 66);
// Inner width of a page of PageControl1, as laid out.
constexpr int kPageWidth = 265;

const QString kConnectionFailed = QStringLiteral("CHYBA: Spojení selhalo, zkontrolujte připojení.");
const QString kListNotSaved = QStringLiteral("CHYBA: Seznam aktualizací nelze uložit.");

QFont withUnderline(QFont font, bool underline)
{
    font.setUnderline(underline);
    return font;
}

// Items of the update tree are underlined in blue while the pointer is over them, as links are.
class HotTrackDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_MouseOver) {
            option->font.setUnderline(true);
            option->palette.setColor(QPalette::Text, look::blue());
        }
    }
};

} // namespace

TAboutForm::TAboutForm(MainDictionary *main, DesktopOpener *opener, QWidget *parent)
    : DialogFrame(parent)
    , m_main(main)
    , m_opener(opener)
{
    setObjectName(QStringLiteral("AboutForm"));
    // The window always opens at its design position: its placement is not kept.
    setUpFrame(QStringLiteral("O aplikaci..."), QSize(289, 350), QPoint(306, 128));

    Image1 = place(new PictureLabel(kBannerPicture, kBannerSize, this), QStringLiteral("Image1"),
        QRect(QPoint(8, 8), kBannerSize));
    // The banner shows the program's name.
    Image1->setAccessibleName(kProgramTitle);

    PageControl1 = place(new QTabWidget(this), QStringLiteral("PageControl1"), QRect(8, 82, 273, 231));
    PageControl1->tabBar()->setAttribute(Qt::WA_Hover);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    // A page has the window's colour, as the opaque labels and the flat buttons on it expect.
    for (QWidget *page : { TabSheet1, TabSheet3, TabSheet2 })
        page->setAutoFillBackground(true);
    PageControl1->addTab(TabSheet1, QStringLiteral("Program"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Licence a šíření"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Aktualizace"));
    PageControl1->setCurrentIndex(0);
    accessible_names::namePagesAfterTabs(PageControl1);

    buildProgramTab(opener);
    buildLicenceTab();
    buildUpdateTab();

    LbSpeedButton1 = place(new LbSpeedButton(this), QStringLiteral("LbSpeedButton1"), QRect(8, 320, 273, 23));
    LbSpeedButton1->setText(QStringLiteral("Zpět"));
    LbSpeedButton1->setToolTip(QStringLiteral("Zavřít okno"));
    LbSpeedButton1->setPicture(QStringLiteral(":/images/back.svg"));
    LbSpeedButton1->usePlainColors();

    connect(LbSpeedButton1, &QAbstractButton::clicked, this, &TAboutForm::SpeedButton1Click);
    connect(LbSpeedButton3, &QAbstractButton::clicked, this, &TAboutForm::LbSpeedButton3Click);
    connect(LbSpeedButton2, &QAbstractButton::clicked, this, &TAboutForm::LbSpeedButton2Click);
    setLeaveButton(LbSpeedButton1);
    addButtonKeys(LbSpeedButton3, { QKeySequence(Qt::Key_F1) });
    addButtonKeys(LbSpeedButton2, { QKeySequence(Qt::Key_F5) });
    addButtonKeys(mergeButton, { QKeySequence(Qt::CTRL | Qt::Key_O) });
    connect(mergeButton, &QAbstractButton::clicked, this, &TAboutForm::mergeButtonClick);
    m_chooseFolder = [](QWidget *parent) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Složka s novou verzí databáze"));
    };
}

void TAboutForm::buildProgramTab(DesktopOpener *opener)
{
    DoRovuLabel1 = place(new DoRovuLabel(TabSheet1), QStringLiteral("DoRovuLabel1"), QRect(8, 10, 124, 13));
    DoRovuLabel1->setText(kProgramTitle);
    DoRovuLabel1->setTextColor(Qt::black);

    Label1 = place(new QLabel(QStringLiteral("Velkoran - Pemsa"), TabSheet1), QStringLiteral("Label1"),
        QRect(24, 32, 147, 13));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette green = Label1->palette();
    green.setColor(QPalette::WindowText, look::green());
    Label1->setPalette(green);

    Label2 = place(new QLabel(QStringLiteral("Velkoran, 2004-2026"), TabSheet1), QStringLiteral("Label2"),
        QRect(24, 54, 126, 13));

    const QFont font = look::windowFont();
    const QString web = maker::webAddress();
    AsUrlLabel1
        = place(new AsUrlLabel(opener, TabSheet1), QStringLiteral("AsUrlLabel1"), QRect(8, 78, 121, 13));
    AsUrlLabel1->setText(web);
    AsUrlLabel1->setUrl(web);
    AsUrlLabel1->setToolTip(QStringLiteral("Velkoran Web"));
    AsUrlLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AsUrlLabel1->setNormalLook(withUnderline(font, true), look::blue());
    AsUrlLabel1->setHoverLook(withUnderline(font, false), Qt::red);

    const QString mail = maker::mailAddress();
    AsUrlLabel2
        = place(new AsUrlLabel(opener, TabSheet1), QStringLiteral("AsUrlLabel2"), QRect(8, 100, 85, 13));
    AsUrlLabel2->setText(mail);
    AsUrlLabel2->setUrl(
        QStringLiteral("mailto:") + mail + QStringLiteral("?subject=Program ") + kProgramTitle);
    AsUrlLabel2->setToolTip(QStringLiteral("Velkoran E-mail"));
    AsUrlLabel2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AsUrlLabel2->setNormalLook(withUnderline(font, true), Qt::red);
    AsUrlLabel2->setHoverLook(withUnderline(font, false), Qt::red);
    for (AsUrlLabel *label : { AsUrlLabel1, AsUrlLabel2 }) {
        QPalette background = label->palette();
        background.setColor(QPalette::Window, look::windowColor());
        label->setPalette(background);
    }

    Label7 = place(new QLabel(TabSheet1), QStringLiteral("Label7"), QRect(8, 128, 247, 33));
    Label7->setText(QStringLiteral("Díky všem, kteří se podíleli na tvorbě této aplikace, hlavně na doplnění "
                                   "databáze novými výrazy."));
    Label7->setWordWrap(true);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    look::fitText(Label7);

    // Labels without a fixed size follow their text; the two links keep their laid-out width unless
    // the maker's address needs more, up to the edge of the page.
    for (QLabel *label : { static_cast<QLabel *>(DoRovuLabel1), Label1, Label2 })
        label->adjustSize();
    for (AsUrlLabel *label : { AsUrlLabel1, AsUrlLabel2 }) {
        const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
        label->resize(std::clamp(needed, label->width(), std::max(label->width(), kPageWidth - label->x())),
            label->height());
    }

    LbSpeedButton3
        = place(new LbSpeedButton(TabSheet1), QStringLiteral("LbSpeedButton3"), QRect(8, 168, 249, 23));
    LbSpeedButton3->setText(QStringLiteral("Nápověda"));
    LbSpeedButton3->setToolTip(QStringLiteral("Nápověda"));
    LbSpeedButton3->setPicture(QStringLiteral(":/images/help.svg"));
    LbSpeedButton3->useActionColors();
}

QStringList TAboutForm::licenceLines()
{
    return {
        QStringLiteral("Licenční podmínky programu"),
        kProgramTitle,
        QString(),
        QStringLiteral("Program je freeware. Smíte ho "),
        QStringLiteral("zdarma používat doma, ve škole "),
        QStringLiteral("i v práci, bez časového omezení."),
        QString(),
        QStringLiteral("Program smíte volně kopírovat "),
        QStringLiteral("a šířit dál, ale jen celý, beze "),
        QStringLiteral("změn a zdarma. Za jeho šíření "),
        QStringLiteral("nesmíte žádat žádný poplatek."),
        QString(),
        QStringLiteral("Program je poskytován tak, jak "),
        QStringLiteral("je, bez jakékoli záruky. Autor "),
        QStringLiteral("neodpovídá za škody vzniklé "),
        QStringLiteral("jeho používáním."),
        QString(),
        QStringLiteral("Databázi slovíček smíte "),
        QStringLiteral("doplňovat. Pošlete-li autorovi "),
        QStringLiteral("nové výrazy, souhlasíte s tím, "),
        QStringLiteral("že je smí zařadit do dalších "),
        QStringLiteral("verzí databáze a volně šířit."),
        QString(),
        QStringLiteral("Prodej programu nebo jeho "),
        QStringLiteral("přidání do placených sbírek je "),
        QStringLiteral("možný jen se svolením autora."),
        QString(),
        QStringLiteral("Kontakt na autora:"),
        QStringLiteral("Velkoran - Pemsa"),
        QStringLiteral("Web: ") + maker::webAddress(),
        QStringLiteral("E-mail: ") + maker::mailAddress(),
        QString(),
        QStringLiteral("Děkujeme, že program používáte!"),
    };
}

void TAboutForm::buildLicenceTab()
{
    Memo2 = place(new QPlainTextEdit(TabSheet3), QStringLiteral("Memo2"), QRect(6, 6, 252, 190));
    Memo2->setReadOnly(true);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The lines are broken to fit; wrapping only catches a maker's address longer than planned.
    Memo2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette colours = Memo2->palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Text, Qt::white);
    Memo2->setPalette(colours);
    Memo2->setPlainText(licenceLines().join(QLatin1Char('\n')));
    accessible_names::nameAfterPage(Memo2, PageControl1, TabSheet3);
}

void TAboutForm::buildUpdateTab()
{
    Label8 = place(new QLabel(QStringLiteral("Informace o aktuálním stavu:"), TabSheet2),
        QStringLiteral("Label8"), QRect(8, 10, 137, 13));
    Label8->adjustSize();

    Label5 = place(new QLabel(TabSheet2), QStringLiteral("Label5"), QPoint(8, 32));
    Label5->setToolTip(QStringLiteral("Verze programu"));
    Label5->adjustSize();

    Label4 = place(new QLabel(TabSheet2), QStringLiteral("Label4"), QRect(8, 48, 249, 13));
    Label4->setToolTip(QStringLiteral("Verze databáze"));

    LbSpeedButton2
        = place(new LbSpeedButton(TabSheet2), QStringLiteral("LbSpeedButton2"), QRect(8, 72, 249, 23));
    LbSpeedButton2->setText(QStringLiteral("Zjistit nové aktualizace na internetu"));
    LbSpeedButton2->setToolTip(QStringLiteral("Zjistit aktualizace na netu"));
    LbSpeedButton2->setPicture(QStringLiteral(":/images/update.svg"));
    LbSpeedButton2->useActionColors();

    // In the free room right of the program's version, so that every designed control keeps its place.
    mergeButton = place(new LbSpeedButton(TabSheet2), QStringLiteral("mergeButton"), QRect(130, 27, 127, 19));
    mergeButton->setText(QStringLiteral("Sloučit verzi..."));
    mergeButton->setToolTip(QStringLiteral("Sloučit novou verzi databáze se svými dvojicemi"));
    mergeButton->setKeyHint(QStringLiteral("Ctrl+O"));
    mergeButton->setAccessibleName(QStringLiteral("Sloučit novou verzi databáze"));
    mergeButton->setPicture(QStringLiteral(":/images/merge.svg"));
    mergeButton->useActionColors();

    Label6 = place(new QLabel(TabSheet2), QStringLiteral("Label6"), QPoint(8, 108));
    Label6->adjustSize();

    TreeView1 = place(new QTreeWidget(TabSheet2), QStringLiteral("TreeView1"), QRect(8, 124, 249, 70));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setIndentation(19);
    TreeView1->setRootIsDecorated(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setMouseTracking(true);
    TreeView1->viewport()->setAttribute(Qt::WA_Hover);
    TreeView1->setItemDelegate(new HotTrackDelegate(TreeView1));
    QPalette white = TreeView1->palette();
    white.setColor(QPalette::Base, Qt::white);
    TreeView1->setPalette(white);
    TreeView1->viewport()->installEventFilter(this);
    TreeView1->installEventFilter(this);
    accessible_names::nameAfterPage(TreeView1, PageControl1, TabSheet2);
}

void TAboutForm::FormActivate()
{
    setStatus(QString());
    Label5->setText(QStringLiteral("Verze programu: 3.0"));
    Label5->adjustSize();
    showDatabaseState();
    LinkUrls.clear();
    UpdateLines.clear();
    TreeView1->clear();
}

void TAboutForm::showDatabaseState()
{
    const qsizetype count = m_main ? m_main->wordCount() : 0;
    const QString date = ReadTextSetting(
        QStringLiteral("Date"), QStringLiteral("Update"), QStringLiteral("datum nezjištěno"));
    Label4->setText(
        QStringLiteral("Databáze: ") + date + QStringLiteral(", počet slovíček: ") + QString::number(count));
    look::fitText(Label4);
}

void TAboutForm::FormClose()
{
    LinkUrls.clear();
    UpdateLines.clear();
}

void TAboutForm::SpeedButton1Click()
{
    reject();
}

void TAboutForm::LbSpeedButton3Click()
{
    if (m_opener)
        openDocumentOrSayWhy(
            *m_opener, m_main ? joinedPath(m_main->folder().path(), kHelpPage) : kHelpPage, this);
}

void TAboutForm::setStatus(const QString &text, const QString &detail)
{
    Label6->setText(text);
    Label6->setToolTip(detail);
    Label6->adjustSize();
}

QString TAboutForm::UrlFileName() const
{
    return UpdateUrl.sliced(UpdateUrl.lastIndexOf(QLatin1Char('/')) + 1);
}

QString TAboutForm::localUpdateFile() const
{
    return updateListDirectory() + QLatin1Char('/') + UrlFileName();
}

bool TAboutForm::DownloadFile(const QString &url, const QString &localFileName)
{
    m_download = downloadToFile(url, localFileName, m_downloadOptions);
    return m_download.succeeded();
}

void TAboutForm::LbSpeedButton2Click()
{
    const QString server = QStringLiteral("http://") + maker::updateHost();
    setStatus(QStringLiteral("Připojuje se k ") + server);
    UpdateUrl = server + QStringLiteral("/download/rsupdate.inf");
    TreeView1->clear();

    const QString localFile = localUpdateFile();
    bool downloaded = false;
    {
        BusyCursor busy;
        // Draw the status text and the emptied tree before the window blocks; no clicks are taken
        // meanwhile, so a check cannot start inside another one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        downloaded = DownloadFile(UpdateUrl, localFile);
    }
    if (!downloaded) {
        // The server answered but the list has nowhere to go: that is no fault of the connection.
        if (m_download.outcome == HttpDownloadResult::Outcome::FileNotWritten)
            setStatus(
                kListNotSaved, QStringLiteral("Umístění: %1\nPříčina: %2").arg(localFile, m_download.reason));
        else
            setStatus(kConnectionFailed, QStringLiteral("Příčina: ") + m_download.reason);
        return;
    }

    // The list is read as it was downloaded, not back from the file, which another process could have
    // replaced meanwhile.
    UpdateLines = update_list::splitLines(std::exchange(m_download.body, QByteArray()));
    if (UpdateLines.isEmpty()) {
        // Nothing to test or show: an empty answer counts as no answer, and like a failed download it
        // leaves no file behind.
        QFile::remove(localFile);
        setStatus(kConnectionFailed);
        return;
    }
    setStatus(QStringLiteral("Připojeno, stahuji nový soubor"));

    if (update_list::reportsNotFound(UpdateLines)) {
        setStatus(QStringLiteral("CHYBA: Vzdálený objekt nenalezen."));
        return;
    }

    for (const update_list::Heading &heading : update_list::headings(UpdateLines)) {
        auto *headingNode = new QTreeWidgetItem(TreeView1, QStringList(heading.caption));
        for (const update_list::Link &link : heading.links) {
            auto *linkNode = new QTreeWidgetItem(headingNode, QStringList(link.caption));
            LinkUrls.append(link.url);
            linkNode->setData(0, Qt::UserRole, int(LinkUrls.size() - 1));
        }
    }
    setStatus(QStringLiteral("Výsledek:"));
    QFile::remove(localFile);
}

void TAboutForm::mergeButtonClick()
{
    if (!m_main || !m_chooseFolder)
        return;
    const QString folder = m_chooseFolder(this);
    if (folder.isEmpty())
        return;
    // The merge may bring the new version's date along with its pairs.
    if (save_history::mergeFromFolder(*m_main, folder, this))
        showDatabaseState();
}

QString TAboutForm::SelectedLinkUrl() const
{
    const QList<QTreeWidgetItem *> selected = TreeView1->selectedItems();
    if (selected.isEmpty() || !selected.first()->parent())
        return QString();
    bool ok = false;
    const int index = selected.first()->data(0, Qt::UserRole).toInt(&ok);
    if (!ok || index < 0 || index >= LinkUrls.size())
        return QString();
    return LinkUrls.at(index);
}

void TAboutForm::TreeView1Click()
{
    const QString url = SelectedLinkUrl();
    if (url.isEmpty())
        return;
    // The list comes from the network: only web and mail links are handed to the desktop.
    if (m_opener && update_list::isOpenableUrl(url))
        openUrlOrSayWhy(*m_opener, url, this);
    TreeView1->clearSelection();
    TreeView1->setCurrentItem(nullptr);
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The press has selected the node under the pointer by now.
        TreeView1Click();
    }
    if (watched == TreeView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        QTreeWidgetItem *item = TreeView1->currentItem();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && item
            && item->parent()) {
            // A link opens from the keyboard as from a click; the keyboard stays on the link.
            item->setSelected(true);
            TreeView1Click();
            TreeView1->selectionModel()->setCurrentIndex(
                TreeView1->indexFromItem(item), QItemSelectionModel::NoUpdate);
            return true;
        }
    }
    return DialogFrame::eventFilter(watched, event);
}
