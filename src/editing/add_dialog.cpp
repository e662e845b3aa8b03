#include "editing/add_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include "editing/multi_entry.h"
#include "editing/text_input.h"
#include "storage/text/windows1250.h"
#include "widgets/accessible_names.h"
#include "widgets/lb_speed_button.h"
#include "widgets/message_boxes.h"
#include "widgets/uniform_list_view.h"

namespace {

const QString kMultiEntryError
    = QStringLiteral("Chyba v zápisu dat!\nPravděpodobně jste nezadali správně oddělovač * v Multi zápisu.\n"
                     "Pište do Multi zápisů výrazy ve tvaru Česky*Rudlecky!!!");

} // namespace

TForm2::TForm2(MainDictionary *main, QWidget *parent)
    : EditingDialog(
        main, WorkingList::Order::Sorted, QStringLiteral("PRTop"), QStringLiteral("PRLeft"), parent)
{
    setObjectName(QStringLiteral("TForm2"));
    setUpWindow(QStringLiteral("Přidat slovíčka"), 241, 294);

    PageControl1 = place(new QTabWidget(this), QStringLiteral("PageControl1"), QRect(8, 8, 225, 249));

    // The pages are children of the tab control from the start, so that their controls take the
    // window's font at once.
    TabSheet1 = place(new QWidget(PageControl1), QStringLiteral("TabSheet1"), QPoint(0, 0));
    // A page has the window's colour, as the flat buttons on it expect.
    TabSheet1->setAutoFillBackground(true);
    ListBox1 = createWorkingListView(TabSheet1, QStringLiteral("ListBox1"), QRect(6, 6, 204, 97));
    Label1
        = createLabel(TabSheet1, QStringLiteral("Label1"), QRect(6, 114, 32, 13), QStringLiteral("Česky:"));
    Edit1 = createWordEdit(TabSheet1, QStringLiteral("Edit1"), QRect(72, 110, 138, 21), PairHalf::Czech);
    Label2 = createLabel(
        TabSheet1, QStringLiteral("Label2"), QRect(6, 142, 52, 13), QStringLiteral("Rudlecem:"));
    Edit2 = createWordEdit(TabSheet1, QStringLiteral("Edit2"), QRect(72, 138, 138, 21));
    LbSpeedButton3 = createActionButton(TabSheet1, QStringLiteral("LbSpeedButton3"), QRect(6, 168, 204, 23),
        QStringLiteral("Přidat dvojici do seznamu"), QStringLiteral("Přidat text do databáze"),
        QStringLiteral(":/images/add.svg"));
    Label3 = createNoticeLabel(TabSheet1, QStringLiteral("Label3"), QRect(6, 200, 204, 13),
        QStringLiteral("...dvojice byla doplněna..."));
    PageControl1->addTab(TabSheet1, QStringLiteral("Po jednom"));

    TabSheet2 = place(new QWidget(PageControl1), QStringLiteral("TabSheet2"), QPoint(0, 0));
    TabSheet2->setAutoFillBackground(true);
    Memo1 = place(new MultiEntryMemo(TabSheet2), QStringLiteral("Memo1"), QRect(6, 6, 204, 107));
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(memoPalette);
    Label4 = createWrappedLabel(TabSheet2, QStringLiteral("Label4"), QRect(8, 120, 201, 27),
        QStringLiteral("Do tohoto listu můžete psát více dvojic výrazů ve tvaru: Česky*Rudlecem"));
    Label7 = createWrappedLabel(TabSheet2, QStringLiteral("Label7"), QRect(8, 152, 201, 27),
        QStringLiteral("Znakem * oddělujte jednotlivé výrazy Č*R. Pro psaní další dvojice použijte Enter."));
    Label5
        = createLabel(TabSheet2, QStringLiteral("Label5"), QRect(6, 184, 46, 13), QStringLiteral("Příklad:"));
    QFont bold = Label5->font();
    bold.setBold(true);
    Label5->setFont(bold);
    Label5->resize(Label5->sizeHint());
    Label6 = createWrappedLabel(
        TabSheet2, QStringLiteral("Label6"), QRect(54, 184, 59, 27), QStringLiteral("pes*čokl kůň*hejtr"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Multi zápis"));
    PageControl1->setCurrentWidget(TabSheet1);
    accessible_names::namePagesAfterTabs(PageControl1);
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label4->setBuddy(Memo1);

    LbSpeedButton1 = createConfirmButton(this, QStringLiteral("LbSpeedButton1"), QRect(8, 264, 97, 23));
    LbSpeedButton2 = createCancelButton(this, QStringLiteral("LbSpeedButton2"), QRect(136, 264, 97, 23));
    Timer1 = createNoticeTimer(QStringLiteral("Timer1"));
    setSharedControls(ListBox1, LbSpeedButton1, Label3, Timer1);

    setTabOrder(PageControl1, ListBox1);
    setTabOrder(ListBox1, Edit1);
    setTabOrder(Edit1, Edit2);

    connect(Edit1, &QLineEdit::textChanged, this, &TForm2::Edit1Change);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm2::Edit1Change);
    connect(LbSpeedButton3, &LbSpeedButton::clicked, this, &TForm2::LbSpeedButton3Click);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TForm2::Memo1Change);
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { editReturnPressed(Edit1, Edit2); });
    connect(Edit2, &QLineEdit::returnPressed, this, [this] { editReturnPressed(Edit2, Edit1); });
}

void TForm2::editReturnPressed(QLineEdit *edit, QLineEdit *other)
{
    // Enter adds the pair once both halves are typed; with one half missing it goes to that half.
    if (LbSpeedButton3->isEnabled()) {
        LbSpeedButton3->click();
        Edit1->setFocus();
    } else if (!edit->text().isEmpty() && other->text().isEmpty()) {
        other->setFocus();
    }
}

void TForm2::FormActivate()
{
    restorePlacement();
    LbSpeedButton3->setEnabled(false);
    LbSpeedButton1->setEnabled(false);
    Edit1->clear();
    Edit2->clear();
    m_clearingMemo = true;
    Memo1->clear();
    m_clearingMemo = false;
    LoadWorkingList();
}

void TForm2::Edit1Change()
{
    LbSpeedButton3->setEnabled(!Edit1->text().isEmpty() && !Edit2->text().isEmpty());
}

void TForm2::LbSpeedButton3Click()
{
    // The edits take only text that windows-1250 holds, so both halves always encode.
    const std::optional<QByteArray> czech = windows1250::encode(Edit1->text());
    const std::optional<QByteArray> rudlec = windows1250::encode(Edit2->text());
    if (!czech || !rudlec)
        return;
    const qsizetype row = workingList()->add(*czech + '|' + *rudlec);
    ListBox1->scrollTo(workingList()->index(int(row)));
    enableConfirm();
    LbSpeedButton3->setEnabled(false);
    Edit1->clear();
    Edit2->clear();
    showSuccessNotice();
}

void TForm2::Memo1Change()
{
    if (!m_clearingMemo)
        enableConfirm();
}

void TForm2::SaveChanges()
{
    const std::optional<QByteArray> text = windows1250::encode(Memo1->lineText());
    const std::optional<DictionaryLines> pairs = text ? parseMultiEntry(*text) : std::nullopt;
    if (!pairs) {
        messages::showErrorBox(this, kMultiEntryError);
        return;
    }
    // The memo's pairs are committed together with the working list but join it only through a
    // successful commit, so a failed write leaves the list as it was and confirming again adds each
    // pair once.
    if (pairs->isEmpty())
        commitLines(workingList()->lines());
    else
        commitLines(workingList()->linesWith(*pairs), *pairs);
}
