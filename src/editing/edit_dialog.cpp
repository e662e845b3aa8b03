#include "editing/edit_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "editing/text_input.h"
#include "storage/text/dictionary_text.h"
#include "storage/text/windows1250.h"
#include "widgets/lb_speed_button.h"
#include "widgets/uniform_list_view.h"

namespace {

// Changes an edit's text only when it differs, so an unchanged half causes no change event.
void setTextIfDifferent(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        setWordText(edit, text);
}

} // namespace

TForm4::TForm4(MainDictionary *main, QWidget *parent)
    : EditingDialog(
        main, WorkingList::Order::Sorted, QStringLiteral("EDTop"), QStringLiteral("EDLeft"), parent)
{
    setObjectName(QStringLiteral("TForm4"));
    setUpWindow(QStringLiteral("Editovat slovíčka"), 241, 263);

    ListBox1 = createWorkingListView(this, QStringLiteral("ListBox1"), QRect(8, 8, 225, 97));
    Label2 = createLabel(this, QStringLiteral("Label2"), QRect(8, 116, 32, 13), QStringLiteral("Česky:"));
    Edit1 = createWordEdit(this, QStringLiteral("Edit1"), QRect(72, 112, 161, 21), PairHalf::Czech);
    Label1 = createLabel(this, QStringLiteral("Label1"), QRect(8, 144, 52, 13), QStringLiteral("Rudlecem:"));
    Edit2 = createWordEdit(this, QStringLiteral("Edit2"), QRect(72, 140, 161, 21));
    LbSpeedButton3 = createActionButton(this, QStringLiteral("LbSpeedButton3"), QRect(8, 170, 225, 23),
        QStringLiteral("Editovat změněnou dvojici"), QStringLiteral("Změnit starý text za nový"),
        QStringLiteral(":/images/edit.svg"));
    Label3 = createNoticeLabel(this, QStringLiteral("Label3"), QRect(8, 202, 225, 13),
        QStringLiteral("...dvojice byla editována..."));
    LbSpeedButton1 = createConfirmButton(this, QStringLiteral("LbSpeedButton1"), QRect(8, 232, 97, 23));
    LbSpeedButton2 = createCancelButton(this, QStringLiteral("LbSpeedButton2"), QRect(136, 232, 97, 23));
    Timer1 = createNoticeTimer(QStringLiteral("Timer1"));
    setSharedControls(ListBox1, LbSpeedButton1, Label3, Timer1);
    setEditsEnabled(false);
    Label2->setBuddy(Edit1);
    Label1->setBuddy(Edit2);

    setTabOrder(ListBox1, Edit1);
    setTabOrder(Edit1, Edit2);

    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TForm4::ListBox1Click);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm4::Edit1Change);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm4::Edit1Change);
    connect(LbSpeedButton3, &LbSpeedButton::clicked, this, &TForm4::LbSpeedButton3Click);
    // Enter in either half applies the change; the edits are then disabled, so the list takes the
    // focus for the next pair.
    for (QLineEdit *edit : { Edit1, Edit2 }) {
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            if (!LbSpeedButton3->isEnabled())
                return;
            LbSpeedButton3->click();
            ListBox1->setFocus();
        });
    }
}

void TForm4::setEditsEnabled(bool enabled)
{
    Edit1->setEnabled(enabled);
    Edit2->setEnabled(enabled);
}

void TForm4::FormActivate()
{
    restorePlacement();
    LbSpeedButton1->setEnabled(false);
    LbSpeedButton3->setEnabled(false);
    setEditsEnabled(false);
    Edit1->clear();
    Edit2->clear();
    LoadWorkingList();
}

void TForm4::ListBox1Click()
{
    const qsizetype row = selectedRow();
    if (row < 0)
        return;
    setEditsEnabled(true);
    const PairHalves halves = SplitPairLine(workingList()->line(row));
    setTextIfDifferent(Edit2, windows1250::decode(halves.right));
    setTextIfDifferent(Edit1, windows1250::decode(halves.left));
}

void TForm4::Edit1Change()
{
    LbSpeedButton3->setEnabled(!Edit1->text().isEmpty() && !Edit2->text().isEmpty());
}

void TForm4::LbSpeedButton3Click()
{
    const qsizetype row = selectedRow();
    if (row < 0)
        return;
    // The edits take only text that windows-1250 holds, so both halves always encode.
    const std::optional<QByteArray> czech = windows1250::encode(Edit1->text());
    const std::optional<QByteArray> rudlec = windows1250::encode(Edit2->text());
    if (!czech || !rudlec)
        return;
    clearSelection();
    const qsizetype newRow = workingList()->replaceAt(row, *czech + '|' + *rudlec);
    ListBox1->scrollTo(workingList()->index(int(newRow)));
    enableConfirm();
    LbSpeedButton3->setEnabled(false);
    showSuccessNotice();
    setEditsEnabled(false);
    Edit1->clear();
    Edit2->clear();
}
