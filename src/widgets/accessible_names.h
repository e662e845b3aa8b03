#pragma once

class QTabWidget;
class QWidget;

// Names for assistive technology that Qt does not derive by itself. A label that names an edit or a
// list is made its buddy where the window builds them; what has no label of its own is named here
// after the caption the user sees for it.
namespace accessible_names {

// Names every page of tabs after its tab's caption.
void namePagesAfterTabs(QTabWidget *tabs);

// Names control, the one control of its kind on page, after the caption of page's tab.
void nameAfterPage(QWidget *control, const QTabWidget *tabs, QWidget *page);

} // namespace accessible_names
