#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// The history of one lookup pane as a list to pick from: its pairs, newest first, as "word -
// translation" lines. Enter, a double click or "Zobrazit" picks the highlighted line, Esc or "Zpět"
// closes the list without picking.
class LookupHistoryDialog : public QDialog
{
    Q_OBJECT
public:
    LookupHistoryDialog(const QString &paneTitle, const QStringList &lines, QWidget *parent = nullptr);

    // The line picked when the dialog was accepted, or -1.
    int pickedRow() const;

    QLabel *caption;
    QListWidget *list;
    QPushButton *showButton;
    QPushButton *backButton;
};
