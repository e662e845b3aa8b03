#include "editing/delete_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include "widgets/lb_speed_button.h"
#include "widgets/uniform_list_view.h"

TForm3::TForm3(MainDictionary *main, QWidget *parent)
    : EditingDialog(
        main, WorkingList::Order::FileOrder, QStringLiteral("ODTop"), QStringLiteral("ODLeft"), parent)
{
    setObjectName(QStringLiteral("TForm3"));
    setUpWindow(QStringLiteral("Odstranit slovíčka"), 241, 231);

    ListBox1 = createWorkingListView(this, QStringLiteral("ListBox1"), QRect(8, 8, 225, 121));
    LbSpeedButton1 = createActionButton(this, QStringLiteral("LbSpeedButton1"), QRect(8, 138, 225, 23),
        QStringLiteral("Odstranit dvojici ze seznamu"), QStringLiteral("Odstranit vybraný text"),
        QStringLiteral(":/images/delete.svg"));
    Label1 = createNoticeLabel(this, QStringLiteral("Label1"), QRect(8, 170, 225, 13),
        QStringLiteral("...dvojice byla odebrána..."));
    LbSpeedButton2 = createConfirmButton(this, QStringLiteral("LbSpeedButton2"), QRect(8, 200, 97, 23));
    LbSpeedButton3 = createCancelButton(this, QStringLiteral("LbSpeedButton3"), QRect(136, 200, 97, 23));
    Timer1 = createNoticeTimer(QStringLiteral("Timer1"));
    setSharedControls(ListBox1, LbSpeedButton2, Label1, Timer1);

    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TForm3::ListBox1Click);
    connect(LbSpeedButton1, &LbSpeedButton::clicked, this, &TForm3::LbSpeedButton1Click);
    ListBox1->installEventFilter(this);
}

void TForm3::FormActivate()
{
    restorePlacement();
    LbSpeedButton1->setEnabled(false);
    LbSpeedButton2->setEnabled(false);
    LoadWorkingList();
    ListBox1->setFocus();
}

void TForm3::ListBox1Click()
{
    if (selectedRow() >= 0)
        LbSpeedButton1->setEnabled(true);
}

void TForm3::LbSpeedButton1Click()
{
    const qsizetype row = selectedRow();
    if (row < 0)
        return;
    workingList()->removeAt(row);
    clearSelection();
    enableConfirm();
    showSuccessNotice();
}

void TForm3::ListBox1KeyDown(int key)
{
    if (key == Qt::Key_Delete)
        LbSpeedButton1Click();
}

bool TForm3::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListBox1 && event->type() == QEvent::KeyPress)
        ListBox1KeyDown(static_cast<QKeyEvent *>(event)->key());
    // The key goes on to the list, which does nothing with Delete.
    return EditingDialog::eventFilter(watched, event);
}
