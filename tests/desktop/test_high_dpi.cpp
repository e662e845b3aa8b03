#include <memory>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "about/about_window.h"
#include "about/recording_opener.h"
#include "app/main_window.h"
#include "editing/add_dialog.h"
#include "editing/delete_dialog.h"
#include "editing/edit_dialog.h"
#include "search/search_dialog.h"
#include "support/dictionary_fixture.h"
#include "support/main_window_geometry.h"
#include "support/test_folder.h"
#include "widgets/lb_speed_button.h"
#include "widgets/picture_label.h"

// The windows on a screen of twice the pixels (QT_SCALE_FACTOR=2, set before the application starts):
// everything keeps its designed place and size in logical pixels, and every picture is drawn from its
// SVG at the screen's resolution, never a small picture blown up. A second screen, at 1.5 times the
// first (3 device pixels per logical one), shows that a window moved there draws its pictures anew.

namespace {

constexpr qreal kScale = 2;
constexpr qreal kSecondScreenScale = 3;

// The picture of resource at logical size, rendered straight from the SVG for ratio.
QImage rendered(const QString &resource, QSizeF size, qreal ratio, const QColor &background)
{
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    QSvgRenderer(resource).render(&painter, QRectF(QPointF(0, 0), size * ratio));
    return image;
}

// The same picture drawn at 1 device pixel per logical pixel and then enlarged: what a fixed-size
// pixmap shows on a high-DPI screen.
QImage enlarged(const QString &resource, QSizeF size, qreal ratio, const QColor &background)
{
    return rendered(resource, size, 1, background)
        .scaled((size * ratio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool similar(QRgb a, QRgb b)
{
    constexpr int kRounding = 12;
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))
        + std::abs(qAlpha(a) - qAlpha(b))
        <= kRounding;
}

// Whether picture appears in image with its top-left corner at offset, pixel for pixel up to rounding.
bool matchesAt(const QImage &image, const QImage &picture, QPoint offset)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto *shown = reinterpret_cast<const QRgb *>(image.constScanLine(offset.y() + y)) + offset.x();
        const auto *wanted = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (!similar(shown[x], wanted[x]))
                return false;
        }
    }
    return true;
}

// Whether picture appears somewhere in image.
bool contains(const QImage &shownImage, const QImage &pictureImage)
{
    const QImage image = shownImage.convertToFormat(QImage::Format_ARGB32);
    const QImage picture = pictureImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y + picture.height() <= image.height(); ++y) {
        for (int x = 0; x + picture.width() <= image.width(); ++x) {
            if (matchesAt(image, picture, QPoint(x, y)))
                return true;
        }
    }
    return false;
}

} // namespace

class TestHighDpi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<RecordingOpener> m_opener;
    // The window's dictionary, which outlives it, as the program's does.
    std::unique_ptr<LoadedDictionary> m_dictionary;
    std::unique_ptr<TForm1> m_form1;
    QList<QWidget *> m_windows;

    QWidget *window(const QString &name) const
    {
        static const QStringList names = { "main", "add", "delete", "edit", "search", "about" };
        return m_windows.value(names.indexOf(name));
    }

    TAboutForm *about() const { return static_cast<TAboutForm *>(window(QStringLiteral("about"))); }

    static QWidget *control(QWidget *window, const QString &path)
    {
        QWidget *widget = window;
        for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            widget = widget ? widget->findChild<QWidget *>(name) : nullptr;
        return widget;
    }

private slots:
    void initTestCase()
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        QCOMPARE(screens.at(0)->devicePixelRatio(), kScale);
        QCOMPARE(screens.at(1)->devicePixelRatio(), kSecondScreenScale);
    }

    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        fixture::writeDictionary({ "kos|ptáček", "pes|hafan" });
        m_opener = std::make_unique<RecordingOpener>();
        m_dictionary = std::make_unique<LoadedDictionary>(DictionaryFolder(QStringLiteral(".")));
        m_form1 = std::make_unique<TForm1>(m_dictionary.get());
        TForm1 *main = m_form1.get();
        LoadedDictionary *dictionary = &main->dictionary();
        m_windows = { main, new TForm2(dictionary, main), new TForm3(dictionary, main),
            new TForm4(dictionary, main), new TForm5(dictionary, main),
            new TAboutForm(dictionary, m_opener.get(), main) };
        for (QWidget *widget : m_windows) {
            widget->show();
            QVERIFY(QTest::qWaitForWindowExposed(widget));
            QCOMPARE(widget->devicePixelRatioF(), kScale);
        }
    }

    void cleanup()
    {
        m_windows.clear();
        m_form1.reset();
        m_dictionary.reset();
        m_opener.reset();
        m_folder.reset();
    }

    // Logical geometry as designed. A label that is as large as its text is checked for its place and
    // for room for all of its text.
    void windowsKeepTheirDesignedGeometry_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QRect>("designed");
        QTest::addColumn<bool>("sizedToText");

        const struct
        {
            const char *window;
            const char *path;
            QRect designed;
            bool sizedToText;
        } rows[] = {
            { "main", "", QRect(QPoint(0, 0), kDesignedMainWindow.client), false },
            { "main", "ComboBox1", kDesignedMainWindow.comboBox1, false },
            { "main", "ComboBox2", kDesignedMainWindow.comboBox2, false },
            { "main", "Panel1", kDesignedMainWindow.panel1, false },
            { "main", "Panel1/LbSpeedButton1", QRect(11, 21, 89, 29), false },
            { "main", "Panel1/LbSpeedButton2", QRect(11, 69, 89, 25), false },
            { "main", "Panel1/LbSpeedButton3", QRect(11, 106, 89, 25), false },
            { "main", "Panel1/LbSpeedButton4", QRect(11, 142, 89, 25), false },
            { "main", "LbSpeedButton5", kDesignedMainWindow.lbSpeedButton5, false },
            { "main", "Label1", QRect(kDesignedMainWindow.label1, QSize(0, 0)), true },
            { "main", "Label2", QRect(kDesignedMainWindow.label2, QSize(0, 0)), true },
            { "main", "Label3", QRect(kDesignedMainWindow.label3, QSize(0, 0)), true },
            { "main", "Label4", QRect(kDesignedMainWindow.label4, QSize(0, 0)), true },
            { "main", "LabelCZ1", kDesignedMainWindow.labelCZ1, false },
            { "main", "LabelRUD1", kDesignedMainWindow.labelRUD1, false },
            { "main", "LabelRUD2", kDesignedMainWindow.labelRUD2, false },
            { "main", "LabelCZ2", kDesignedMainWindow.labelCZ2, false },
            { "main", "StatusBar1", QRect(0, 322, 578, 19), false },
            { "add", "", QRect(0, 0, 241, 294), false },
            { "add", "PageControl1", QRect(8, 8, 225, 249), false },
            { "add", "ListBox1", QRect(6, 6, 204, 97), false },
            { "add", "Label1", QRect(6, 114, 0, 0), true },
            { "add", "Edit1", QRect(72, 110, 138, 21), false },
            { "add", "Label2", QRect(6, 142, 0, 0), true },
            { "add", "Edit2", QRect(72, 138, 138, 21), false },
            { "add", "LbSpeedButton3", QRect(6, 168, 204, 23), false },
            { "add", "Label3", QRect(6, 200, 204, 13), false },
            { "add", "Memo1", QRect(6, 6, 204, 107), false },
            { "add", "Label4", QRect(8, 120, 201, 27), false },
            { "add", "Label7", QRect(8, 152, 201, 27), false },
            { "add", "Label5", QRect(6, 184, 0, 0), true },
            { "add", "Label6", QRect(54, 184, 59, 27), false },
            { "add", "LbSpeedButton1", QRect(8, 264, 97, 23), false },
            { "add", "LbSpeedButton2", QRect(136, 264, 97, 23), false },
            { "delete", "", QRect(0, 0, 241, 231), false },
            { "delete", "ListBox1", QRect(8, 8, 225, 121), false },
            { "delete", "LbSpeedButton1", QRect(8, 138, 225, 23), false },
            { "delete", "Label1", QRect(8, 170, 225, 13), false },
            { "delete", "LbSpeedButton2", QRect(8, 200, 97, 23), false },
            { "delete", "LbSpeedButton3", QRect(136, 200, 97, 23), false },
            { "edit", "", QRect(0, 0, 241, 263), false },
            { "edit", "ListBox1", QRect(8, 8, 225, 97), false },
            { "edit", "Label2", QRect(8, 116, 0, 0), true },
            { "edit", "Edit1", QRect(72, 112, 161, 21), false },
            { "edit", "Label1", QRect(8, 144, 0, 0), true },
            { "edit", "Edit2", QRect(72, 140, 161, 21), false },
            { "edit", "LbSpeedButton3", QRect(8, 170, 225, 23), false },
            { "edit", "Label3", QRect(8, 202, 225, 13), false },
            { "edit", "LbSpeedButton1", QRect(8, 232, 97, 23), false },
            { "edit", "LbSpeedButton2", QRect(136, 232, 97, 23), false },
            { "search", "", QRect(0, 0, 281, 382), false },
            { "search", "Label1", QRect(8, 8, 265, 41), false },
            { "search", "Edit1", QRect(8, 60, 161, 21), false },
            { "search", "LbSpeedButton2", QRect(184, 59, 89, 23), false },
            { "search", "GroupBox1", QRect(8, 88, 265, 109), false },
            { "search", "GroupBox1/Label2", QRect(16, 20, 0, 0), true },
            { "search", "GroupBox1/RadioButton1", QRect(64, 20, 0, 0), true },
            { "search", "GroupBox1/RadioButton2", QRect(64, 40, 0, 0), true },
            { "search", "GroupBox1/CheckBox1", QRect(16, 62, 0, 0), true },
            { "search", "GroupBox1/CheckBox2", QRect(16, 82, 0, 0), true },
            { "search", "Label3", QRect(8, 204, 265, 13), false },
            { "search", "Memo1", QRect(8, 220, 265, 124), false },
            { "search", "LbSpeedButton1", QRect(8, 352, 265, 23), false },
            { "about", "", QRect(0, 0, 289, 350), false },
            { "about", "Image1", QRect(8, 8, 273, 66), false },
            { "about", "PageControl1", QRect(8, 82, 273, 231), false },
            { "about", "LbSpeedButton1", QRect(8, 320, 273, 23), false },
            { "about", "TabSheet1/DoRovuLabel1", QRect(8, 10, 0, 0), true },
            { "about", "TabSheet1/Label1", QRect(24, 32, 0, 0), true },
            { "about", "TabSheet1/Label2", QRect(24, 54, 0, 0), true },
            { "about", "AsUrlLabel1", QRect(8, 78, 0, 0), true },
            { "about", "AsUrlLabel2", QRect(8, 100, 0, 0), true },
            { "about", "TabSheet1/Label7", QRect(8, 128, 247, 33), false },
            { "about", "LbSpeedButton3", QRect(8, 168, 249, 23), false },
            { "about", "Memo2", QRect(6, 6, 252, 190), false },
            { "about", "Label8", QRect(8, 10, 0, 0), true },
            { "about", "Label5", QRect(8, 32, 0, 0), true },
            { "about", "Label4", QRect(8, 48, 249, 13), false },
            { "about", "LbSpeedButton2", QRect(8, 72, 249, 23), false },
            { "about", "TreeView1", QRect(8, 124, 249, 70), false },
        };
        for (const auto &row : rows) {
            QTest::addRow("%s %s", row.window, *row.path ? row.path : "client area") << QString::fromLatin1(
                row.window) << QString::fromLatin1(row.path) << row.designed << row.sizedToText;
        }
    }

    void windowsKeepTheirDesignedGeometry()
    {
        QFETCH(QString, window);
        QFETCH(QString, path);
        QFETCH(QRect, designed);
        QFETCH(bool, sizedToText);
        QWidget *widget = control(this->window(window), path);
        QVERIFY2(widget, qPrintable(path));
        const QRect geometry = path.isEmpty() ? widget->rect() : widget->geometry();
        if (sizedToText) {
            QCOMPARE(geometry.topLeft(), designed.topLeft());
            QVERIFY2(geometry.width() >= widget->sizeHint().width(), "the text does not fit");
        } else {
            QCOMPARE(geometry, designed);
        }
        // A label of fixed size shows all of its text.
        if (const auto *label = qobject_cast<const QLabel *>(widget); label && !sizedToText) {
            const QRect box = label->contentsRect();
            const QFontMetrics metrics = label->fontMetrics();
            if (label->wordWrap()) {
                const QRect needed = metrics.boundingRect(box, Qt::TextWordWrap, label->text());
                QVERIFY2(needed.height() <= box.height(), "the last line of the text is cut off");
            } else {
                QVERIFY2(metrics.horizontalAdvance(label->text()) <= box.width(),
                    "the end of the text is cut off");
            }
        }
    }

    // Every picture button draws its picture from the SVG at two device pixels per logical pixel.
    void buttonPicturesAreSharp_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *name : { "main", "add", "delete", "edit", "search", "about" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void buttonPicturesAreSharp()
    {
        QFETCH(QString, window);
        const QList<LbSpeedButton *> buttons = this->window(window)->findChildren<LbSpeedButton *>();
        QVERIFY(!buttons.isEmpty());
        for (LbSpeedButton *button : buttons) {
            QVERIFY2(!button->picturePath().isEmpty(), qPrintable(button->objectName()));
            button->setEnabled(true);
            const QImage shown = button->grab().toImage();
            QCOMPARE(shown.size(), button->size() * kScale);
            const QColor background = shown.pixelColor(4, 4);
            const QSizeF pictureSize = button->iconSize();
            QVERIFY2(contains(shown, rendered(button->picturePath(), pictureSize, kScale, background)),
                qPrintable(button->objectName() + QStringLiteral(" does not show its sharp picture")));
            QVERIFY(!contains(shown, enlarged(button->picturePath(), pictureSize, kScale, background)));
        }
    }

    void bannerIsSharp()
    {
        // The banner covers its whole box, so the colour under it does not matter.
        const QString banner = QStringLiteral(":/images/banner.svg");
        const QImage shown = about()->Image1->grab().toImage();
        QCOMPARE(shown.size(), QSize(273, 66) * kScale);
        QVERIFY(contains(shown, rendered(banner, QSizeF(273, 66), kScale, Qt::white)));
        QVERIFY(!contains(shown, enlarged(banner, QSizeF(273, 66), kScale, Qt::white)));
    }

    // A window moved to a screen of another resolution draws its pictures for that screen.
    void picturesFollowTheScreen()
    {
        TAboutForm *form = about();
        QScreen *second = QGuiApplication::screens().at(1);
        form->windowHandle()->setScreen(second);
        form->move(second->geometry().topLeft() + QPoint(20, 20));
        QTRY_COMPARE(form->devicePixelRatioF(), kSecondScreenScale);
        form->repaint();

        QCOMPARE(form->Image1->pixmap().devicePixelRatio(), kSecondScreenScale);
        QCOMPARE(form->Image1->pixmap().size(), QSize(273, 66) * kSecondScreenScale);
        const QImage button = form->LbSpeedButton1->grab().toImage();
        QVERIFY(contains(button,
            rendered(form->LbSpeedButton1->picturePath(), QSizeF(16, 16), kSecondScreenScale,
                button.pixelColor(4, 4))));
    }

    // The window and taskbar icon comes from the SVG at any size.
    void windowIconIsSharp()
    {
        const QIcon icon = m_form1->windowIcon();
        const QPixmap pixmap = icon.pixmap(QSize(32, 32), kScale);
        QCOMPARE(pixmap.size(), QSize(64, 64));
        QCOMPARE(pixmap.devicePixelRatio(), kScale);
        const QImage expected
            = rendered(QStringLiteral(":/images/app_icon.svg"), QSizeF(32, 32), kScale, Qt::transparent);
        QVERIFY(contains(pixmap.toImage(), expected));
    }
};

int main(int argc, char *argv[])
{
    // Two offscreen screens side by side, the second at 1.5 times the resolution of the first; the
    // scale factor doubles both.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens": [
        {"name": "first", "x": 0, "y": 0, "width": 1600, "height": 1200, "logicalDpi": 96, "dpr": 1},
        {"name": "second", "x": 1600, "y": 0, "width": 2400, "height": 1800, "logicalDpi": 96, "dpr": 1.5}
    ]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestHighDpi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_high_dpi.moc"
