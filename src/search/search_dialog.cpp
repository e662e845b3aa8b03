#include "search/search_dialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include "dictionary/main_dictionary.h"
#include "platform/modal_seam.h"
#include "search/substring_search.h"
#include "storage/settings/settings.h"
#include "storage/text/storage_error.h"
#include "widgets/lb_speed_button.h"
#include "widgets/look.h"
#include "widgets/message_boxes.h"

namespace {

const QString kFind = QStringLiteral("Find");
const QString kTopKey = QStringLiteral("VYTop");
const QString kLeftKey = QStringLiteral("VYLeft");
const QString kCaseKey = QStringLiteral("mvp");
const QString kOrderKey = QStringLiteral("sort");
const QString kAccentsKey = QStringLiteral("bezdiakritiky");
constexpr QPoint kDesignPosition(306, 65);
// "Ignorovat diakritiku" is too wide for the room right of the order buttons, so it takes a row of
// its own under the case option: the group box grows by that row, and the dialog with it, everything
// below the group box moving down by the same amount.
constexpr int kAccentsRow = 20;

const QString kResultHeading = QStringLiteral("Výsledek hledání:");
const QString kNotFound = QStringLiteral("Uvedený text nebyl nalezen");

// A plain-text document costs far more per paragraph than per character: a hundred thousand result
// lines as a hundred thousand paragraphs take a second to show. Beyond kLinesShownSingly lines the
// result comes as paragraphs of several lines joined by line separators, which the memo shows, wraps
// and copies exactly like one paragraph a line (toPlainText() gives back "\n"). Smaller results keep
// one paragraph a line, whose scroll bar follows the lines most evenly.
constexpr qsizetype kLinesShownSingly = 10'000;
constexpr int kLinesPerParagraph = 64;
// The memo takes a large result in pieces of about this many characters, each ending at a paragraph,
// one piece for each turn of the event loop: the first screen shows at once, and keys and clicks are
// answered while the rest arrives.
constexpr qsizetype kCharactersPerPiece = 256 * 1024;

void showTooShortBox(QWidget *parent)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
        QStringLiteral("Musíte zadat minimálně 2 znaky!"), QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    modal_seam::exec(box);
}

} // namespace

TForm5::TForm5(const MainDictionary *main, QWidget *parent)
    : DialogFrame(parent)
    , m_main(main)
    , m_pieceTimer(new QTimer(this))
{
    m_pieceTimer->setSingleShot(true);
    m_pieceTimer->setInterval(0);
    connect(m_pieceTimer, &QTimer::timeout, this, &TForm5::showNextPiece);

    setObjectName(QStringLiteral("Form5"));
    setUpFrame(QStringLiteral("Podrobné vyhledávání"), QSize(281, 362 + kAccentsRow), kDesignPosition);
    keepPlacement(kTopKey, kLeftKey);

    Label1 = place(new QLabel(this), QStringLiteral("Label1"), QRect(8, 8, 265, 41));
    Label1->setText(QStringLiteral("Zde můžete zadat jakoukoli část výrazu a program vyhledá každou dvojici, "
                                   "která tuto část obsahuje. Zadejte minimálně 2 znaky:"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    look::fitText(Label1);

    Edit1 = place(new QLineEdit(this), QStringLiteral("Edit1"), QRect(8, 60, 161, 21));
    Edit1->setMaxLength(50);
    QPalette white = Edit1->palette();
    white.setColor(QPalette::Base, Qt::white);
    Edit1->setPalette(white);
    Edit1->installEventFilter(this);

    LbSpeedButton2 = place(new LbSpeedButton(this), QStringLiteral("LbSpeedButton2"), QRect(184, 59, 89, 23));
    LbSpeedButton2->setText(QStringLiteral("Hledej"));
    LbSpeedButton2->setToolTip(QStringLiteral("Vyhledat text"));
    LbSpeedButton2->setPicture(QStringLiteral(":/images/find.svg"));
    LbSpeedButton2->useActionColors();

    GroupBox1 = place(new QGroupBox(QStringLiteral("Možnosti hledání"), this), QStringLiteral("GroupBox1"),
        QRect(8, 88, 265, 89 + kAccentsRow));
    Label2 = place(
        new QLabel(QStringLiteral("Řazení:"), GroupBox1), QStringLiteral("Label2"), QRect(16, 20, 37, 13));
    RadioButton1 = place(new QRadioButton(QStringLiteral("Česky - Rudlecem"), GroupBox1),
        QStringLiteral("RadioButton1"), QRect(64, 20, 108, 17));
    RadioButton2 = place(new QRadioButton(QStringLiteral("Rudlecem - Česky"), GroupBox1),
        QStringLiteral("RadioButton2"), QRect(64, 40, 108, 17));
    CheckBox1 = place(new QCheckBox(QStringLiteral("Rozlišovat malá a velká písmena"), GroupBox1),
        QStringLiteral("CheckBox1"), QRect(16, 62, 177, 17));
    CheckBox2 = place(new QCheckBox(QStringLiteral("Ignorovat diakritiku"), GroupBox1),
        QStringLiteral("CheckBox2"), QRect(16, 62 + kAccentsRow, 177, 17));
    RadioButton1->setChecked(true);
    // The label sizes itself to its text; the options keep their laid-out width unless the window
    // font needs more room for their captions.
    Label2->adjustSize();
    for (QWidget *option : { static_cast<QWidget *>(RadioButton1), static_cast<QWidget *>(RadioButton2),
             static_cast<QWidget *>(CheckBox1), static_cast<QWidget *>(CheckBox2) })
        option->resize(std::max(option->width(), option->sizeHint().width()), option->height());

    Label3 = place(
        new QLabel(kResultHeading, this), QStringLiteral("Label3"), QRect(8, 184 + kAccentsRow, 265, 13));

    Memo1 = place(new QPlainTextEdit(this), QStringLiteral("Memo1"), QRect(8, 200 + kAccentsRow, 265, 124));
    Memo1->setReadOnly(true);
    // Nothing in a read-only memo is undone; a result given in pieces keeps no undo steps either.
    Memo1->setUndoRedoEnabled(false);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setPalette(white);

    LbSpeedButton1 = place(
        new LbSpeedButton(this), QStringLiteral("LbSpeedButton1"), QRect(8, 332 + kAccentsRow, 265, 23));
    LbSpeedButton1->setText(QStringLiteral("Zpět"));
    LbSpeedButton1->setToolTip(QStringLiteral("Zavřít okno"));
    LbSpeedButton1->setPicture(QStringLiteral(":/images/back.svg"));
    LbSpeedButton1->usePlainColors();
    setLeaveButton(LbSpeedButton1);

    // The instructions name the search text; the heading, which reports the count, names the results.
    Label1->setBuddy(Edit1);
    Label3->setBuddy(Memo1);

    setTabOrder(Edit1, Memo1);
    setTabOrder(Memo1, CheckBox1);
    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);

    connect(LbSpeedButton2, &QAbstractButton::clicked, this, &TForm5::LbSpeedButton2Click);
    connect(LbSpeedButton1, &QAbstractButton::clicked, this, &TForm5::LbSpeedButton1Click);
}

void TForm5::FormActivate()
{
    restorePlacement();
    CheckBox1->setChecked(ReadBoolSetting(kFind, kCaseKey, false));
    CheckBox2->setChecked(ReadBoolSetting(kFind, kAccentsKey, false));
    const bool czechFirst = ReadBoolSetting(kFind, kOrderKey, true);
    RadioButton1->setChecked(czechFirst);
    RadioButton2->setChecked(!czechFirst);
    stopShowingResult();
    Memo1->clear();
    Edit1->clear();
    showHeading(kResultHeading);
    Edit1->setFocus();
}

void TForm5::FormClose()
{
    stopShowingResult();
    savePlacement();
    WriteBoolSetting(kFind, kCaseKey, CheckBox1->isChecked());
    WriteBoolSetting(kFind, kOrderKey, RadioButton1->isChecked());
    WriteBoolSetting(kFind, kAccentsKey, CheckBox2->isChecked());
}

void TForm5::LbSpeedButton2Click()
{
    const QString text = Edit1->text();
    if (text.size() < 2) {
        showTooShortBox(this);
        return;
    }
    stopShowingResult();
    Memo1->clear();

    static const PairList kNoPairs;
    const PairList &pairs = m_main ? m_main->forwardPairs() : kNoPairs;
    SubstringSearchOptions options;
    options.caseSensitive = CheckBox1->isChecked();
    options.ignoreAccents = CheckBox2->isChecked();
    options.czechFirst = RadioButton1->isChecked();
    options.singleLinesUpTo = kLinesShownSingly;
    options.linesPerParagraph = kLinesPerParagraph;
    SubstringSearchResult result = searchPairs(pairs, text, options);

    if (result.count == 0) {
        showHeading(QStringLiteral("Výsledek hledání - ") + kNotFound);
        Memo1->setPlainText(kNotFound);
    } else {
        showResultText(std::move(result.lines));
        showHeading(
            QStringLiteral("Výsledek hledání: Počet nalezených výrazů: ") + QString::number(result.count));
    }
    // The first result line at the top, the caret before it, nothing selected.
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->ensureCursorVisible();
}

bool TForm5::isShowingResult() const
{
    return m_pieceTimer->isActive();
}

void TForm5::showResultText(QString text)
{
    qsizetype end = text.size();
    if (end > kCharactersPerPiece) {
        end = text.indexOf(QLatin1Char('\n'), kCharactersPerPiece);
        if (end < 0)
            end = text.size();
    }
    if (end == text.size()) {
        Memo1->setPlainText(text);
        return;
    }
    Memo1->setPlainText(text.first(end));
    m_pendingText = std::move(text);
    m_pendingFrom = end; // at the "\n" that ends the piece shown
    m_pieceTimer->start();
}

void TForm5::showNextPiece()
{
    const qsizetype size = m_pendingText.size();
    qsizetype end = m_pendingFrom + kCharactersPerPiece < size
        ? m_pendingText.indexOf(QLatin1Char('\n'), m_pendingFrom + kCharactersPerPiece)
        : size;
    if (end < 0)
        end = size;
    // A cursor of its own at the end: the memo's caret and scroll position stay where the reader has
    // them.
    QTextCursor atEnd(Memo1->document());
    atEnd.movePosition(QTextCursor::End);
    atEnd.insertText(QStringView(m_pendingText).sliced(m_pendingFrom, end - m_pendingFrom).toString());
    m_pendingFrom = end;
    if (end < size)
        m_pieceTimer->start();
    else
        stopShowingResult();
}

void TForm5::stopShowingResult()
{
    m_pieceTimer->stop();
    m_pendingText = QString();
    m_pendingFrom = 0;
}

void TForm5::LbSpeedButton1Click()
{
    reject();
}

bool TForm5::Edit1KeyDown(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // Each key-down counts, repeated ones of a held key included.
    LbSpeedButton2Click();
    return true;
}

bool TForm5::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress)
        return Edit1KeyDown(static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

void TForm5::showHeading(const QString &text)
{
    Label3->setText(text);
    look::fitText(Label3);
}
