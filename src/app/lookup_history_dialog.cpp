#include "app/lookup_history_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/look.h"

LookupHistoryDialog::LookupHistoryDialog(const QString &paneTitle, const QStringList &lines, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LookupHistoryDialog"));
    setWindowTitle(QStringLiteral("Historie vyhledávání"));
    look::applyWindowLook(this);

    caption = new QLabel(lines.isEmpty() ? QStringLiteral("%1: zatím jste nic nevyhledali.").arg(paneTitle)
                                         : QStringLiteral("Naposledy vyhledaná slova, %1:").arg(paneTitle),
        this);
    caption->setObjectName(QStringLiteral("caption"));
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("list"));
    list->addItems(lines);
    list->setAccessibleName(caption->text());
    caption->setBuddy(list);

    auto *buttons = new QDialogButtonBox(this);
    showButton = buttons->addButton(QStringLiteral("Zobrazit"), QDialogButtonBox::AcceptRole);
    showButton->setObjectName(QStringLiteral("showButton"));
    backButton = buttons->addButton(QStringLiteral("Zpět"), QDialogButtonBox::RejectRole);
    backButton->setObjectName(QStringLiteral("backButton"));
    showButton->setDefault(true);
    showButton->setEnabled(!lines.isEmpty());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list, &QListWidget::itemActivated, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(list);
    layout->addWidget(buttons);
    resize(360, 320);

    if (!lines.isEmpty())
        list->setCurrentRow(0);
    list->setFocus();
}

int LookupHistoryDialog::pickedRow() const
{
    return result() == QDialog::Accepted && list->currentRow() >= 0 ? list->currentRow() : -1;
}
