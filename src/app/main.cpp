#include "about/about_window.h"
#include "app/application.h"
#include "app/main_window.h"
#include "editing/add_dialog.h"
#include "editing/delete_dialog.h"
#include "editing/edit_dialog.h"
#include "platform/desktop_opener.h"
#include "search/search_dialog.h"

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    SystemDesktopOpener desktop;

    // The main window comes first: creating it restores its placement and loads the dictionary, so a
    // load failure is reported before any other window exists. The dialogs are destroyed before it.
    TForm1 form1;
    TForm2 form2(&form1, &form1);
    TForm3 form3(&form1, &form1);
    TForm4 form4(&form1, &form1);
    TForm5 form5(&form1, &form1);
    TAboutForm aboutForm(&form1, &desktop, &form1);
    form1.setDialogs(&form2, &form3, &form4, &form5, &aboutForm);

    form1.show();
    return application.exec();
}
