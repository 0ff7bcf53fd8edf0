// A write's percentage, the one rule the programmer, korvex-cli, the journal and the gauge
// share: whole percent of the bytes acknowledged, rounded down; 100 only with every byte.

#include "storage/WritePercent.h"

#include <QTest>

#include <limits>

// Feeds WritePercent pairs of acknowledged and total bytes and compares whole percents. The rows
// cover rounding down (150 of 400 is 37.5, so 37), counts outside the write, which are held to 0
// and 100, an empty write, which counts as done, and totals near the top of qint64, where
// multiplying by 100 first would overflow.
class WritePercentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void percentOfTheBytesAcknowledged_data()
    {
        QTest::addColumn<qint64>("acknowledged");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent");
        constexpr qint64 most = std::numeric_limits<qint64>::max();

        QTest::newRow("none yet") << qint64(0) << qint64(400) << 0;
        QTest::newRow("an eighth") << qint64(50) << qint64(400) << 12;
        QTest::newRow("half up would be 38") << qint64(150) << qint64(400) << 37;
        // 10000 * 100 / 10001 is about 99.99; rounding to nearest would claim 100 with a byte
        // still missing.
        QTest::newRow("one byte short of 10,001") << qint64(10000) << qint64(10001) << 99;
        QTest::newRow("every byte") << qint64(400) << qint64(400) << 100;
        QTest::newRow("nothing to send") << qint64(0) << qint64(0) << 100;
        QTest::newRow("more than the write") << qint64(401) << qint64(400) << 100;
        QTest::newRow("below zero") << qint64(-1) << qint64(400) << 0;
        QTest::newRow("counts a hundredfold would overflow") << qint64(1) << most << 0;
        // The largest qint64 is odd, so halving it rounds down and leaves just under 50 percent.
        QTest::newRow("half of the largest") << most / 2 << most << 49;
        QTest::newRow("one short of the largest") << most - 1 << most << 99;
    }
    void percentOfTheBytesAcknowledged()
    {
        QFETCH(qint64, acknowledged);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        QCOMPARE(WritePercent(acknowledged, total), percent);
    }
};

QTEST_GUILESS_MAIN(WritePercentTest)
#include "tst_WritePercent.moc"
