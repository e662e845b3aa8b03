#include "editing/editing_dialog.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>

#include "app/main_dictionary.h"
#include "editing/text_input.h"
#include "platform/busy_cursor.h"
#include "storage/atomic_file.h"
#include "storage/dictionary_file.h"
#include "storage/settings.h"
#include "storage/storage_error.h"
#include "widgets/lb_speed_button.h"
#include "widgets/look.h"
#include "widgets/message_boxes.h"
#include "widgets/uniform_list_view.h"

namespace {

const QString kPlacementSection = QStringLiteral("Pozice");
constexpr int kDefaultTop = 72;
constexpr int kDefaultLeft = 310;
constexpr int kItemHeight = 13;
constexpr int kWordTypingLimit = 40;
constexpr int kNoticeMilliseconds = 3000;

// Every row of a working list is one line of text 13 pixels high.
class WorkingListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kItemHeight);
        return size;
    }
};

// Lays out the buttons of a box left to right as they were added (Yes, No, Cancel), whatever order the
// desktop's own dialogs use.
class CreationOrderButtonsStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::WinLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// "Opravdu chcete uložit změny?" with "Ano", "Ne", "Storno". Enter answers "Ano"; Esc and the title
// bar's close answer "Storno". The box stands in the middle of the screen.
class ConfirmationBox : public QMessageBox
{
public:
    explicit ConfirmationBox(QWidget *parent)
        : QMessageBox(QMessageBox::Warning, QStringLiteral("Ukládání..."),
            QStringLiteral("Opravdu chcete uložit změny?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent)
    {
        button(QMessageBox::Yes)->setText(QStringLiteral("Ano"));
        button(QMessageBox::No)->setText(QStringLiteral("Ne"));
        button(QMessageBox::Cancel)->setText(QStringLiteral("Storno"));
        setDefaultButton(QMessageBox::Yes);
        setEscapeButton(QMessageBox::Cancel);
        if (auto *buttons = findChild<QDialogButtonBox *>()) {
            auto *style = new CreationOrderButtonsStyle;
            style->setParent(this);
            buttons->setStyle(style);
        }
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (const QScreen *screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

} // namespace

EditingDialog::EditingDialog(MainDictionary *main, WorkingList::Order order, const QString &topKey,
    const QString &leftKey, QWidget *parent)
    : QDialog(parent)
    , m_main(main)
    , m_list(new WorkingList(order, this))
    , m_topKey(topKey)
    , m_leftKey(leftKey)
{
}

void EditingDialog::setUpWindow(const QString &caption, int clientWidth, int clientHeight)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(caption);
    setFixedSize(clientWidth, clientHeight);
    look::applyWindowLook(this);
    move(kDefaultLeft, kDefaultTop);
}

UniformListView *EditingDialog::createWorkingListView(
    QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *view = new UniformListView(parent);
    view->setObjectName(name);
    view->setGeometry(geometry);
    view->setToolTip(QStringLiteral("Aktuální databáze"));
    // No label stands beside the working list; its hint says what it is.
    view->setAccessibleName(view->toolTip());
    view->setItemDelegate(new WorkingListDelegate(view));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, Qt::white);
    view->setPalette(palette);
    view->setModel(m_list);
    return view;
}

LbSpeedButton *EditingDialog::createConfirmButton(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *button = new LbSpeedButton(parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setText(QStringLiteral("Potvrdit"));
    button->setToolTip(QStringLiteral("Potvrdit všechny změny"));
    button->setPicture(QStringLiteral(":/images/confirm.svg"));
    button->usePlainColors();
    button->setEnabled(false);
    connect(button, &LbSpeedButton::clicked, this, &EditingDialog::ConfirmChanges);
    return button;
}

LbSpeedButton *EditingDialog::createCancelButton(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *button = new LbSpeedButton(parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setText(QStringLiteral("Zrušit"));
    button->setToolTip(QStringLiteral("Zrušit změny a vrátit se"));
    button->setPicture(QStringLiteral(":/images/cancel.svg"));
    button->usePlainColors();
    // Leaving drops every pending change without a question.
    connect(button, &LbSpeedButton::clicked, this, &QDialog::reject);
    return button;
}

LbSpeedButton *EditingDialog::createActionButton(QWidget *parent, const QString &name, const QRect &geometry,
    const QString &caption, const QString &hint, const QString &picture)
{
    auto *button = new LbSpeedButton(parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setText(caption);
    button->setToolTip(hint);
    button->setPicture(picture);
    button->useActionColors();
    button->setEnabled(false);
    return button;
}

QLabel *EditingDialog::createLabel(
    QWidget *parent, const QString &name, const QRect &geometry, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->resize(label->sizeHint());
    return label;
}

QLabel *EditingDialog::createWrappedLabel(
    QWidget *parent, const QString &name, const QRect &geometry, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    look::fitText(label);
    return label;
}

QLabel *EditingDialog::createNoticeLabel(
    QWidget *parent, const QString &name, const QRect &geometry, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, look::green());
    label->setPalette(palette);
    label->hide();
    return label;
}

QLineEdit *EditingDialog::createWordEdit(
    QWidget *parent, const QString &name, const QRect &geometry, PairHalf half)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setValidator(new WordValidator(edit, half));
    limitTypedLength(edit, kWordTypingLimit);
    return edit;
}

QTimer *EditingDialog::createNoticeTimer(const QString &name)
{
    auto *timer = new QTimer(this);
    timer->setObjectName(name);
    timer->setInterval(kNoticeMilliseconds);
    return timer;
}

void EditingDialog::setSharedControls(
    UniformListView *list, LbSpeedButton *confirm, QLabel *notice, QTimer *timer)
{
    m_view = list;
    m_confirm = confirm;
    m_notice = notice;
    m_timer = timer;
    connect(timer, &QTimer::timeout, this, &EditingDialog::Timer1Timer);
}

void EditingDialog::restorePlacement()
{
    const int top = ReadIntegerSetting(kPlacementSection, m_topKey, kDefaultTop);
    const int left = ReadIntegerSetting(kPlacementSection, m_leftKey, kDefaultLeft);
    move(left, top);
}

void EditingDialog::LoadWorkingList()
{
    m_loadFailed = false;
    m_list->clear();
    {
        BusyCursor busy;
        try {
            m_list->load(ReadDictionaryLines(kForwardDictionaryFile));
        } catch (const std::exception &) {
            m_loadFailed = true;
        }
    }
    clearSelection();
    if (m_loadFailed)
        messages::showErrorBox(this, messages::kLoadFailed);
}

void EditingDialog::ConfirmChanges()
{
    int answer = QMessageBox::Cancel;
    {
        ConfirmationBox box(this);
        answer = box.exec();
    }
    switch (answer) {
    case QMessageBox::Yes:
        SaveChanges();
        break;
    case QMessageBox::No:
        reject();
        break;
    default:
        break;
    }
}

void EditingDialog::SaveChanges()
{
    commitLines(m_list->lines());
}

bool EditingDialog::commitLines(const DictionaryLines &lines)
{
    // The confirm button is never enabled after a failed load; this guards the files should a commit
    // be reached some other way.
    if (m_loadFailed)
        return false;
    try {
        WriteDictionaryPair(lines);
    } catch (const ReplacementPending &) {
        // Saved: the journal is down, and the files are completed when the dictionary is next opened
        // (which the reload below already reads as saved).
    } catch (const std::exception &) {
        messages::showErrorBox(this, messages::kSaveFailed);
        return false;
    }
    m_main->ClearDictionary();
    m_main->LoadDictionary();
    accept();
    return true;
}

void EditingDialog::enableConfirm()
{
    if (!m_loadFailed)
        m_confirm->setEnabled(true);
}

void EditingDialog::showSuccessNotice()
{
    if (!m_timer->isActive())
        m_timer->start();
    m_notice->show();
}

void EditingDialog::Timer1Timer()
{
    m_notice->hide();
    m_timer->stop();
}

qsizetype EditingDialog::selectedRow() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void EditingDialog::clearSelection()
{
    m_view->selectionModel()->clear();
}

void EditingDialog::FormClose()
{
    WriteIntegerSetting(kPlacementSection, m_topKey, y());
    WriteIntegerSetting(kPlacementSection, m_leftKey, x());
}

void EditingDialog::done(int result)
{
    // The dialog closes even when its placement cannot be stored; the failure is reported afterwards
    // in the box for escaped errors.
    QString failure;
    try {
        FormClose();
    } catch (const StorageError &error) {
        failure = error.message();
    }
    QDialog::done(result);
    if (!failure.isEmpty())
        messages::showEscapedError(failure);
}

void EditingDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window that comes back from being minimised gets a spontaneous show event; that is not an
    // opening.
    if (!event->spontaneous())
        FormActivate();
}

void EditingDialog::keyPressEvent(QKeyEvent *event)
{
    // The dialog's only ways out are its buttons.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void EditingDialog::closeEvent(QCloseEvent *event)
{
    // Closing from the window system (there is no close box, but Alt+F4 still asks) is refused for the
    // same reason as Esc.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
