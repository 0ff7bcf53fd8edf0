// Every drawing compiled into the program renders, at the size asked, with something drawn; a
// name that is not there gives nothing rather than a blank picture.

#include "resources/Icons.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>

class ResourcesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyDrawingRenders_data();
    void everyDrawingRenders();
    void unknownDrawingGivesNullPixmap();
    void iconIsDrawnForTheSizeAsked();
    void pictureDrawnAtBuildTimeIsTheDrawing_data();
    void pictureDrawnAtBuildTimeIsTheDrawing();
};

void ResourcesTest::everyDrawingRenders_data()
{
    QTest::addColumn<QString>("name");
    IconPixmap(QStringLiteral("chip"), QSize(1, 1));   // registers the drawings
    const QStringList files = QDir(QStringLiteral(":/icons")).entryList();
    QVERIFY(files.size() >= 3);
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << QFileInfo(file).completeBaseName();
}

void ResourcesTest::everyDrawingRenders()
{
    QFETCH(QString, name);
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap pixmap = IconPixmap(name, QSize(40, 30), ratio);
        QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(40, 30));
        QCOMPARE(pixmap.size(), QSize(40, 30) * ratio);
        const QImage image = pixmap.toImage();
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        }
        // Each drawing covers a good part of its square and leaves some of it transparent.
        QVERIFY2(drawn > image.width() * image.height() / 5, qPrintable(QString::number(drawn)));
        QVERIFY(drawn < image.width() * image.height());
    }
}

void ResourcesTest::unknownDrawingGivesNullPixmap()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no-such-drawing"));
    QVERIFY(IconPixmap(QStringLiteral("no-such-drawing"), QSize(16, 16)).isNull());
    QVERIFY(IconPixmap(QStringLiteral("chip"), QSize(0, 16)).isNull());
}

// The program's icon is drawn for each size when it is asked for, exactly as the picture of that
// size; it lists no sizes, so that no platform draws them all up front.
void ResourcesTest::iconIsDrawnForTheSizeAsked()
{
    const QIcon icon = IconDrawing(QStringLiteral("korvex"));
    QVERIFY(icon.availableSizes().isEmpty());
    for (const int side : {16, 48, 256}) {
        const QImage drawn = icon.pixmap(QSize(side, side)).toImage();
        QCOMPARE(drawn.size(), QSize(side, side));
        QCOMPARE(drawn, IconPixmap(QStringLiteral("korvex"), QSize(side, side)).toImage());
    }
}

void ResourcesTest::pictureDrawnAtBuildTimeIsTheDrawing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixels");
    const QStringList files = QDir(QStringLiteral(":/drawn")).entryList();
    QVERIFY(files.contains(QStringLiteral("chip-52.rgba")));
    for (const QString &file : files) {
        const QString base = QFileInfo(file).completeBaseName();   // "binary-page-96"
        const qsizetype dash = base.lastIndexOf(QLatin1Char('-'));
        QTest::newRow(qPrintable(file)) << base.left(dash) << base.mid(dash + 1).toInt();
    }
}

// Read back at the size it was drawn for, on a screen of ordinary density and, at half the size,
// of double density, a picture has the pixels the drawing renders to now.
void ResourcesTest::pictureDrawnAtBuildTimeIsTheDrawing()
{
    QFETCH(QString, name);
    QFETCH(int, pixels);
    QImage expected(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    QSvgRenderer(QStringLiteral(":/icons/%1.svg").arg(name)).render(&painter, QRectF(0, 0, pixels, pixels));
    painter.end();

    QCOMPARE(IconPixmap(name, QSize(pixels, pixels)).toImage().convertToFormat(expected.format()), expected);
    if (pixels % 2 == 0) {
        const QPixmap dense = IconPixmap(name, QSize(pixels / 2, pixels / 2), 2.0);
        QCOMPARE(dense.deviceIndependentSize().toSize(), QSize(pixels / 2, pixels / 2));
        QImage denseImage = dense.toImage().convertToFormat(expected.format());
        denseImage.setDevicePixelRatio(1.0);
        QCOMPARE(denseImage, expected);
    }
}

QTEST_MAIN(ResourcesTest)
#include "tst_Resources.moc"
