#include "widgets/accessible_names.h"

#include <QTabWidget>

namespace accessible_names {

void namePagesAfterTabs(QTabWidget *tabs)
{
    for (int index = 0; index < tabs->count(); ++index)
        tabs->widget(index)->setAccessibleName(tabs->tabText(index));
}

void nameAfterPage(QWidget *control, const QTabWidget *tabs, QWidget *page)
{
    control->setAccessibleName(tabs->tabText(tabs->indexOf(page)));
}

} // namespace accessible_names
