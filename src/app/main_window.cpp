#include "app/main_window.h"

#include <algorithm>
#include <exception>
#include <functional>

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QToolTip>

#include "app/lookup_history_keeper.h"
#include "app/main_layout.h"
#include "app/pane_suggestions.h"
#include "app/status_bar.h"
#include "history/save_history_actions.h"
#include "platform/modal_seam.h"
#include "storage/settings/maker_settings.h"
#include "storage/settings/settings.h"
#include "storage/text/storage_error.h"
#include "widgets/application_hint.h"
#include "widgets/do_rovu_label.h"
#include "widgets/lb_speed_button.h"
#include "widgets/look.h"
#include "widgets/message_boxes.h"
#include "widgets/pair_copy_menu.h"
#include "widgets/screen_placement.h"
#include "widgets/simple_combo_box.h"

namespace {

// restorePlacement and savePlacement share this section; with different names the stored placement
// would not be found again.
const QString kPlacementSection = QStringLiteral("Pozice");

// Without a geometry the default QRect is invalid and the button keeps its place until FormResize
// sets one, as for LbSpeedButton5.
LbSpeedButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QString &hint,
    const QString &picture, const QRect &geometry = QRect())
{
    auto *button = new LbSpeedButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setPicture(picture);
    if (geometry.isValid())
        button->setGeometry(geometry);
    return button;
}

// Plain text keeps a dictionary word that contains markup characters from being interpreted as
// rich text.
DoRovuLabel *makeHoverLabel(QWidget *parent, const char *name, const QColor &color)
{
    auto *label = new DoRovuLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextColor(color);
    return label;
}

// The size is taken after the underlined font is set, because the layout later only moves the
// captions and never sizes them.
QLabel *makeCaption(QWidget *parent, const char *name, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    QFont underlined = label->font();
    underlined.setUnderline(true);
    label->setFont(underlined);
    label->adjustSize();
    return label;
}

// Uniform item sizes let the view measure one item instead of every word, which matters for a long
// dictionary.
QListView *makeHiddenList(QWidget *parent, const char *name, QAbstractItemModel *model, const QRect &geometry)
{
    auto *list = new QListView(parent);
    list->setObjectName(QLatin1String(name));
    list->setUniformItemSizes(true);
    list->setModel(model);
    list->setGeometry(geometry);
    list->setFocusPolicy(Qt::NoFocus);
    list->hide();
    return list;
}

// The window a message box belongs to: the dialog being worked in (a commit reloads the dictionary
// under it), the main window once it is shown, and no window while the program starts.
QWidget *boxParent(QWidget *mainWindow)
{
    if (QWidget *modal = modal_seam::openWindow())
        return modal;
    return mainWindow->isVisible() ? mainWindow : nullptr;
}

// Qt presents a top-level plain widget as a client area; to assistive technology the main window is the
// program's window, named by its caption.
QAccessibleInterface *accessibleMainWindow(const QString &className, QObject *object)
{
    // Qt asks the factories for the object's own class and then for its base classes, so a class
    // derived from TForm1 gets this interface too. A null result lets Qt go on looking.
    if (className == QLatin1String("TForm1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

TForm1::TForm1(LoadedDictionary *dictionary, QWidget *parent)
    : TForm1(new DictionaryCore(*dictionary), parent)
{
    m_ownCore.reset(m_core);
}

TForm1::TForm1(DictionaryCore *core, QWidget *parent)
    : QWidget(parent)
    , m_core(core)
    , m_dictionary(&core->dictionary())
{
    static const bool accessible = (QAccessible::installFactory(accessibleMainWindow), true);
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(messages::kApplicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/images/app_icon.svg")));
    look::applyWindowLook(this);
    setMinimumSize(main_layout::kMinimumClientSize);
    resize(main_layout::kMinimumClientSize);
    move(143, 92);
    createControls();
    addLookupHistory();
    connect(m_core, &DictionaryCore::cleared, this, &TForm1::dictionaryCleared);
    connect(m_core, &DictionaryCore::loadFinished, this, &TForm1::dictionaryLoaded);
    connect(m_core, &DictionaryCore::filesFollowed, this, &TForm1::dictionaryFollowedFiles);
    addFunctionKeys();
    addSaveHistory();
    FormResize();
    FormCreate();
    ComboBox1->setFocus();
}

TForm1::~TForm1()
{
    // The history stops following the panes before they go.
    delete m_history;
    m_history = nullptr;
}

// The controls of the window's own area get their places from FormResize (main_layout), which the
// constructor runs once they exist; only the buttons inside Panel1 and the hidden lists have fixed ones.
void TForm1::createControls()
{
    LbSpeedButton5 = makeButton(this, "LbSpeedButton5", QStringLiteral("O aplikaci"),
        QStringLiteral("Informace a kontakty"), QStringLiteral(":/images/about.svg"));
    LbSpeedButton5->useActionColors();

    DoRovuLabel1 = makeHoverLabel(this, "DoRovuLabel1", look::green());
    DoRovuLabel1->setText(QStringLiteral("Česko - Rudlecký"));
    DoRovuLabel1->setAlignment(Qt::AlignCenter);
    DoRovuLabel2 = makeHoverLabel(this, "DoRovuLabel2", look::green());
    DoRovuLabel2->setText(QStringLiteral("Rudlecko - Český"));
    DoRovuLabel2->setAlignment(Qt::AlignCenter);

    Label1 = makeCaption(this, "Label1", QStringLiteral("Česky:"));
    Label2 = makeCaption(this, "Label2", QStringLiteral("Rudlecem:"));
    Label3 = makeCaption(this, "Label3", QStringLiteral("Rudlecem:"));
    Label4 = makeCaption(this, "Label4", QStringLiteral("Česky:"));

    LabelCZ1 = makeHoverLabel(this, "LabelCZ1", Qt::black);
    LabelRUD1 = makeHoverLabel(this, "LabelRUD1", look::blue());
    LabelRUD2 = makeHoverLabel(this, "LabelRUD2", Qt::black);
    LabelCZ2 = makeHoverLabel(this, "LabelCZ2", look::blue());
    addPairCopyMenu(LabelCZ1, LabelRUD1);
    addPairCopyMenu(LabelRUD2, LabelCZ2);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setAutoFillBackground(true);
    Panel1->setFocusPolicy(Qt::NoFocus);

    LbSpeedButton1 = makeButton(Panel1, "LbSpeedButton1", QStringLiteral("Vyhledat"),
        QStringLiteral("Podrobnější vyhledávání"), QStringLiteral(":/images/search.svg"),
        QRect(11, 21, 89, 29));
    LbSpeedButton2 = makeButton(Panel1, "LbSpeedButton2", QStringLiteral("Přidat"),
        QStringLiteral("Přidat slovíčka"), QStringLiteral(":/images/add.svg"), QRect(11, 69, 89, 25));
    LbSpeedButton3 = makeButton(Panel1, "LbSpeedButton3", QStringLiteral("Smazat"),
        QStringLiteral("Smazat slovíčka"), QStringLiteral(":/images/delete.svg"), QRect(11, 106, 89, 25));
    LbSpeedButton4 = makeButton(Panel1, "LbSpeedButton4", QStringLiteral("Upravit"),
        QStringLiteral("Upravit slovíčka"), QStringLiteral(":/images/edit.svg"), QRect(11, 142, 89, 25));
    for (LbSpeedButton *button : { LbSpeedButton1, LbSpeedButton2, LbSpeedButton3, LbSpeedButton4 })
        button->usePlainColors();

    ComboBox1 = new SimpleComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setModel(m_dictionary->forwardWords());
    ComboBox1->setPrefixFinder(
        std::bind_front(&DictionaryLookup::completion, &m_core->lookup(), LookupDirection::CzechToRudlec));
    ComboBox2 = new SimpleComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setModel(m_dictionary->reverseWords());
    ComboBox2->setPrefixFinder(
        std::bind_front(&DictionaryLookup::completion, &m_core->lookup(), LookupDirection::RudlecToCzech));
    QWidget::setTabOrder(ComboBox1, ComboBox2);
    addSuggestions();

    // For a screen reader each pane is named by its title, and each result line by the caption above it.
    ComboBox1->setCaptionLabel(DoRovuLabel1);
    ComboBox2->setCaptionLabel(DoRovuLabel2);
    Label1->setBuddy(LabelCZ1);
    Label2->setBuddy(LabelRUD1);
    Label3->setBuddy(LabelRUD2);
    Label4->setBuddy(LabelCZ2);

    ListBox1 = makeHiddenList(this, "ListBox1", m_dictionary->forwardTranslations(), QRect(560, 0, 9, 9));
    ListBox2 = makeHiddenList(this, "ListBox2", m_dictionary->reverseTranslations(), QRect(568, 0, 9, 9));

    StatusBar1 = new StatusPanelBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setPanelWidths({ 152, 135, 135, 50 });
    StatusBar1->setPanelDrawer([this](QPainter &painter, int panel, const QRect &rect) {
        StatusBar1DrawPanel(painter, panel, rect);
    });
    StatusBar1->setPanelTextSource([this](int panel) { return statusPanelText(panel); });
    StatusBar1->setPanelText(2, QStringLiteral("Velkoran - Pemsa"));
    // The maker's address does not change while the program runs; reading data.ini at every redraw
    // of the bar would cost a file read per paint.
    StatusBar1->setPanelText(3, maker::webAddress());

    connect(LbSpeedButton1, &QAbstractButton::clicked, this, &TForm1::LbSpeedButton1Click);
    connect(LbSpeedButton2, &QAbstractButton::clicked, this, &TForm1::LbSpeedButton2Click);
    connect(LbSpeedButton3, &QAbstractButton::clicked, this, &TForm1::LbSpeedButton3Click);
    connect(LbSpeedButton4, &QAbstractButton::clicked, this, &TForm1::LbSpeedButton4Click);
    connect(LbSpeedButton5, &QAbstractButton::clicked, this, &TForm1::LbSpeedButton5Click);
    connect(ComboBox1, &SimpleComboBox::changed, this, &TForm1::ComboBox1Change);
    connect(ComboBox2, &SimpleComboBox::changed, this, &TForm1::ComboBox2Change);
}

void TForm1::addSuggestions()
{
    const auto makeLabel = [this](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        QPalette maroon = label->palette();
        maroon.setColor(QPalette::WindowText, look::maroon());
        label->setPalette(maroon);
        return label;
    };
    suggestionLabel1 = makeLabel("suggestionLabel1");
    suggestionLabel2 = makeLabel("suggestionLabel2");
    suggestions1 = new PaneSuggestions(
        ComboBox1, m_core->lookup(), LookupDirection::CzechToRudlec, suggestionLabel1, this);
    suggestions2 = new PaneSuggestions(
        ComboBox2, m_core->lookup(), LookupDirection::RudlecToCzech, suggestionLabel2, this);
    connect(m_core, &DictionaryCore::suggestionsReady, this, [this] {
        suggestions1->refresh();
        suggestions2->refresh();
    });
}

bool TForm1::showWord(const QString &word, LookupDirection direction)
{
    const bool forward = direction == LookupDirection::CzechToRudlec;
    SimpleComboBox *comboBox = forward ? ComboBox1 : ComboBox2;
    comboBox->setFocus(Qt::OtherFocusReason);
    comboBox->enterText(word);
    return comboBox->currentIndex() >= 0 || (forward ? suggestions1 : suggestions2)->takeFirst();
}

// Each key clicks its button instead of calling the slot, so a disabled button ignores its key as
// it ignores the mouse. The shown text is written by hand beside the key list; change both
// together.
void TForm1::addFunctionKeys()
{
    // Keys that the lookup panes' edits leave alone, so typing and editing a word keep all of theirs
    // (Ctrl+Delete deletes a word there).
    const struct
    {
        LbSpeedButton *button;
        QList<QKeySequence> keys;
        QString shown;
    } functions[] = {
        { LbSpeedButton1, { QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::Key_F3) },
            QStringLiteral("Ctrl+F, F3") },
        { LbSpeedButton2, { QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_N) },
            QStringLiteral("Insert, Ctrl+N") },
        { LbSpeedButton3, { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete) },
            QStringLiteral("Ctrl+Shift+Delete") },
        { LbSpeedButton4, { QKeySequence(Qt::Key_F2) }, QStringLiteral("F2") },
        { LbSpeedButton5, { QKeySequence(Qt::Key_F1) }, QStringLiteral("F1") },
    };
    for (const auto &function : functions) {
        auto *shortcut = new QShortcut(this);
        shortcut->setKeys(function.keys);
        // The keys work wherever the focus is in this window, but not while another window, such
        // as an open dialog, is active.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, function.button, &QAbstractButton::click);
        function.button->setKeyHint(function.shown);
    }
}

void TForm1::addLookupHistory()
{
    m_history = new LookupHistoryKeeper(m_core->lookupHistory(), m_core->lookup(), this);
    m_history->addPane(LookupPane::Czech, ComboBox1, LookupDirection::CzechToRudlec);
    m_history->addPane(LookupPane::Rudlec, ComboBox2, LookupDirection::RudlecToCzech);
}

void TForm1::addSaveHistory()
{
    auto *undo = new QShortcut(save_history::undoKey(), this);
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, &TForm1::undoLastSave);
    auto *history = new QShortcut(save_history::historyKey(), this);
    history->setContext(Qt::WindowShortcut);
    connect(history, &QShortcut::activated, this, &TForm1::openSaveHistory);
    // Its key is one no text field uses: in the lookup edits Ctrl+Z undoes typing, as everywhere.

    // The mouse reaches both from the status bar, which no designed control sits on.
    StatusBar1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StatusBar1, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("saveHistoryMenu"));
        QAction *open = menu.addAction(save_history::historyActionText(), this, &TForm1::openSaveHistory);
        open->setShortcut(save_history::historyKey());
        open->setShortcutVisibleInContextMenu(true);
        QAction *back = menu.addAction(save_history::undoActionText(), this, &TForm1::undoLastSave);
        back->setShortcut(save_history::undoKey());
        back->setShortcutVisibleInContextMenu(true);
        modal_seam::exec(menu, StatusBar1->mapToGlobal(position));
    });
}

void TForm1::openSaveHistory()
{
    openDialog(m_historyWindow);
}

void TForm1::undoLastSave()
{
    save_history::undoLastSave(*m_dictionary, this);
}

// The placement is restored before the load, so the window has its final bounds even if the load
// fails. The window is still hidden here, so boxParent gives a failure box no main window as its
// parent.
void TForm1::FormCreate()
{
    m_hints = new ApplicationHintTracker(this);
    connect(m_hints, &ApplicationHintTracker::hintChanged, this, &TForm1::ApplicationHint);

    // Starting from the current palette keeps the other tooltip colours. The change applies to the
    // tooltips of the whole program.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, look::tooltipColor());
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);

    restorePlacement();
    LoadDictionary();
}

// Separate from the constructor because the dialogs are built after this window. The pointers are
// only borrowed; the window does not delete the dialogs.
void TForm1::setDialogs(QDialog *form2, QDialog *form3, QDialog *form4, QDialog *form5, QDialog *about)
{
    m_form2 = form2;
    m_form3 = form3;
    m_form4 = form4;
    m_form5 = form5;
    m_about = about;
}

void TForm1::LoadDictionary()
{
    m_dictionary->LoadDictionary();
}

void TForm1::ClearDictionary()
{
    m_dictionary->ClearDictionary();
}

void TForm1::dictionaryCleared()
{
    ComboBox1->clear();
    ComboBox2->clear();
    for (DoRovuLabel *label : { LabelCZ1, LabelCZ2, LabelRUD1, LabelRUD2 })
        label->clear();
    suggestions1->refresh();
    suggestions2->refresh();
}

void TForm1::dictionaryLoaded(bool succeeded)
{
    if (!succeeded) {
        // The box names the file and the reason the dictionary gave for the failure.
        QString detail;
        if (const std::optional<StorageFailure> &failure = m_dictionary->loadFailure())
            detail = messages::loadFailureDetail(*failure, m_dictionary->folder().path());
        messages::showErrorBox(boxParent(this), messages::kLoadFailed, detail);
        return;
    }
    StatusBar1->refresh();
}

void TForm1::dictionaryFollowedFiles()
{
    const struct
    {
        SimpleComboBox *comboBox;
        DoRovuLabel *word;
        DoRovuLabel *translation;
        PaneSuggestions *suggestions;
    } panes[] = { { ComboBox1, LabelCZ1, LabelRUD1, suggestions1 },
        { ComboBox2, LabelRUD2, LabelCZ2, suggestions2 } };
    for (const auto &pane : panes) {
        // Suggestions listed from the pairs before stand for nothing now.
        if (QListWidget *list = pane.suggestions->list())
            list->close();
        // What the user typed is the text before the completed rest, which a completion selects to
        // the end; a word picked from the list is all selected and was typed as a whole.
        const QLineEdit *edit = pane.comboBox->lineEdit();
        const bool completedRest = edit->hasSelectedText() && edit->selectionStart() > 0
            && edit->selectionEnd() == edit->text().size();
        const QString typed = completedRest ? edit->text().left(edit->selectionStart()) : edit->text();
        // The pair shown may be gone: the labels show the pair the text finds now, or none.
        pane.word->clear();
        pane.translation->clear();
        if (typed.isEmpty())
            pane.comboBox->clear();
        else
            pane.comboBox->enterText(typed);
        pane.suggestions->refresh();
    }
    StatusBar1->refresh();
}

// The forward direction has the Czech word on the left, so it goes to LabelCZ1; the reverse
// direction below swaps the roles.
void TForm1::ComboBox1Change()
{
    showResult(ComboBox1, forwardPairs(), LabelCZ1, LabelRUD1);
}

void TForm1::ComboBox2Change()
{
    showResult(ComboBox2, reversePairs(), LabelRUD2, LabelCZ2);
}

// The combo box item and the pair share one position, so the item number is the index into pairs.
// With no current item (-1), or one beyond the list, the labels keep the last pair found. Passing
// the pairs of the other direction would show an unrelated translation.
void TForm1::showResult(
    const SimpleComboBox *comboBox, const PairList &pairs, DoRovuLabel *word, DoRovuLabel *translation)
{
    const int item = comboBox->currentIndex();
    if (item < 0 || item >= pairs.count())
        return;
    word->setText(pairs.leftText(item));
    translation->setText(pairs.rightText(item));
}

void TForm1::openDialog(QDialog *dialog)
{
    if (dialog)
        modal_seam::exec(*dialog);
}

// The numbers of buttons and forms do not all match: this button opens m_form5, while buttons 2 to
// 4 open the form of their own number.
void TForm1::LbSpeedButton1Click()
{
    openDialog(m_form5);
}

void TForm1::LbSpeedButton2Click()
{
    openDialog(m_form2);
}

void TForm1::LbSpeedButton3Click()
{
    openDialog(m_form3);
}

void TForm1::LbSpeedButton4Click()
{
    openDialog(m_form4);
}

void TForm1::LbSpeedButton5Click()
{
    openDialog(m_about);
}

// Counts the items of the forward combo box, so the number follows its model without a counter to
// maintain.
QString TForm1::WordCountText() const
{
    return QStringLiteral("Počet slovíček: %1").arg(std::max(0, ComboBox1->count()));
}

// Panels 0 and 1 are worked out at each call; the others return the text stored in the bar.
QString TForm1::statusPanelText(int panel) const
{
    switch (panel) {
    case 0:
        return WordCountText();
    case 1:
        // The tracker is made in FormCreate, after the bar, so a request for the text before that
        // gets an empty one.
        return m_hints ? afterFirstBar(m_hints->hint()) : QString();
    default:
        // This must be panelText(): shownText() asks the text source, which is this method, and
        // would recurse without end.
        return StatusBar1->panelText(panel);
    }
}

// What is drawn comes from the tracker through statusPanelText. Storing the hint here is what
// triggers the repaint and the accessibility event, and setPanelText skips both when the hint is
// unchanged.
void TForm1::ApplicationHint()
{
    StatusBar1->setPanelText(1, m_hints->hint());
}

// Called by the bar for each visible panel, with the painter clipped to rect and its state
// restored afterwards, so font and pen need no resetting here. The text starts 4 pixels in from
// the left edge.
void TForm1::StatusBar1DrawPanel(QPainter &painter, int panel, const QRect &rect)
{
    static const QColor kTextColors[] = { Qt::black, look::maroon(), look::green(), look::navy() };
    painter.setFont(look::windowFont());
    // One colour for each of the four panels; the clamp keeps the index inside the table if the
    // bar ever gets more.
    painter.setPen(kTextColors[std::clamp(panel, 0, 3)]);
    painter.fillRect(rect, look::windowColor());
    painter.drawText(QRect(rect.left() + 4, rect.top(), std::max(0, rect.width() - 4), rect.height()),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, statusPanelText(panel));
}

void TForm1::FormResize()
{
    const QSize outer = main_layout::outerSize(size());
    const main_layout::Geometry g = main_layout::forOuterSize(outer.width(), outer.height());
    ComboBox1->setGeometry(g.comboBox1);
    Panel1->setGeometry(g.panel1);
    ComboBox2->setGeometry(g.comboBox2);
    DoRovuLabel1->setGeometry(g.doRovuLabel1);
    DoRovuLabel2->setGeometry(g.doRovuLabel2);
    Label1->move(g.label1);
    Label2->move(g.label2);
    Label3->move(g.label3);
    Label4->move(g.label4);
    LabelCZ1->setGeometry(g.labelCZ1);
    LabelRUD1->setGeometry(g.labelRUD1);
    LabelRUD2->setGeometry(g.labelRUD2);
    LabelCZ2->setGeometry(g.labelCZ2);
    LbSpeedButton5->setGeometry(g.lbSpeedButton5);
    StatusBar1->setGeometry(0, height() - StatusPanelBar::kHeight, width(), StatusPanelBar::kHeight);
    // The suggestions take the free row between the lower result labels and the status bar.
    const int suggestionTop = g.labelRUD1.bottom() + 7;
    const int suggestionHeight = std::max(0, std::min(16, StatusBar1->y() - suggestionTop - 1));
    // Each ends where the window's area does, so that what it says fits where it can be read.
    const auto within
        = [this](const QRect &label) { return std::min(label.width(), width() - label.left()); };
    suggestionLabel1->setGeometry(g.labelRUD1.left(), suggestionTop, within(g.labelRUD1), suggestionHeight);
    suggestionLabel2->setGeometry(g.labelCZ2.left(), suggestionTop, within(g.labelCZ2), suggestionHeight);
    StatusBar1->setPanelWidth(0, g.statusPanel0Width);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

// The defaults for missing keys are the designed place and size, the same as the constructor sets.
// savePlacement must write the same keys in the same units.
void TForm1::restorePlacement()
{
    const int top = ReadIntegerSetting(kPlacementSection, QStringLiteral("HLTop"), 92);
    const int left = ReadIntegerSetting(kPlacementSection, QStringLiteral("HLLeft"), 143);
    const int height = ReadIntegerSetting(kPlacementSection, QStringLiteral("HLHeight"), 375);
    const int width = ReadIntegerSetting(kPlacementSection, QStringLiteral("HLWidth"), 586);
    const bool maximized = ReadBoolSetting(kPlacementSection, QStringLiteral("Mxmlz"), false);

    // The stored size is the outer one; the window is never smaller than its designed size, never
    // larger than the screen and always within reach on it.
    const QPoint stored(left, top);
    const screen_placement::Placement placement = screen_placement::clampedToArea(stored,
        QSize(width, height), screen_placement::availableAreaAt(stored), main_layout::kMinimumOuterSize);
    move(placement.position);
    // resize() takes the client size, so the frame figures come off again: a stored 586 x 375
    // becomes 578 x 341.
    resize(placement.size - QSize(main_layout::kFrameWidth, main_layout::kFrameHeight));
    // Set before the window is shown, so a maximised window keeps these bounds for when it is restored.
    setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
}

// pos() and move() both count the window frame, and the size is stored with the frame figures
// added, so restorePlacement gets back what was saved here.
void TForm1::savePlacement()
{
    if (isMaximized()) {
        // The stored normal bounds stay those of the last close in the normal state.
        WriteBoolSetting(kPlacementSection, QStringLiteral("Mxmlz"), true);
        // size() is now the maximised size; storing it would lose the bounds to return to.
        return;
    }
    // Stored as the next start will restore it: a window dragged partly off the screen comes back
    // within reach.
    const screen_placement::Placement kept
        = screen_placement::clampedToArea(pos(), main_layout::outerSize(size()),
            screen_placement::availableAreaAt(pos()), main_layout::kMinimumOuterSize);
    WriteBoolSetting(kPlacementSection, QStringLiteral("Mxmlz"), false);
    WriteIntegerSetting(kPlacementSection, QStringLiteral("HLTop"), kept.position.y());
    WriteIntegerSetting(kPlacementSection, QStringLiteral("HLLeft"), kept.position.x());
    WriteIntegerSetting(kPlacementSection, QStringLiteral("HLHeight"), kept.size.height());
    WriteIntegerSetting(kPlacementSection, QStringLiteral("HLWidth"), kept.size.width());
}

void TForm1::FormClose()
{
    // The pair last shown is a look-up, however briefly it was shown.
    if (m_history)
        m_history->settleAll();
    try {
        savePlacement();
    } catch (const StorageError &error) {
        // The window closes all the same; the keys after the failing one stay as they were.
        messages::showEscapedError(error.message(), messages::failureDetail(error));
    }
}

// The placement is saved before the close is accepted, and a failure to save does not keep the
// window open.
void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}
