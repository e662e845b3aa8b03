#include "widgets/pair_copy_menu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>

namespace {

void showMenu(QLabel *owner, const QPoint &position, QLabel *word, QLabel *translation)
{
    auto *menu = new QMenu(owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(QStringLiteral("Kopírovat"));
    copy->setEnabled(!word->text().isEmpty() || !translation->text().isEmpty());
    // The labels may change before the entry is chosen: the pair copied is the one shown then.
    const QPointer<QLabel> wordLabel(word);
    const QPointer<QLabel> translationLabel(translation);
    QObject::connect(copy, &QAction::triggered, menu, [wordLabel, translationLabel] {
        if (wordLabel && translationLabel)
            QGuiApplication::clipboard()->setText(
                wordLabel->text() + QStringLiteral(" - ") + translationLabel->text());
    });
    menu->popup(owner->mapToGlobal(position));
}

} // namespace

void addPairCopyMenu(QLabel *word, QLabel *translation)
{
    for (QLabel *label : { word, translation }) {
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(label, &QWidget::customContextMenuRequested, label,
            [label, word, translation](
                const QPoint &position) { showMenu(label, position, word, translation); });
    }
}
