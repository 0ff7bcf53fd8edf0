// Who requires signatures: the machine's policy file, the user's, the run itself; the machine's
// rule is relaxed by nothing, and a policy file that is not policy requires them.

#include "releases/SigningPolicy.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each row writes up to two policy files into a fresh folder, passes their paths and the run's
// option to SigningPolicyFrom, and compares who is named as requiring signatures and which problem
// is reported.
class TestSigningPolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two contents are marks and not text to write: "-" leaves the file out and "/" puts a folder
    // in its place. Whether signatures are required is read from requiredBy being empty or not.
    void whoRequiresSignatures_data()
    {
        QTest::addColumn<QByteArray>("machine");   // the file's content; "-": no file
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("option");
        QTest::addColumn<QString>("requiredBy");  // a part of it; empty: not required
        QTest::addColumn<QString>("problem");

        QTest::newRow("nothing") << QByteArray("-") << QByteArray("-") << false << "" << "";
        // Spaces around the equals sign make no difference.
        QTest::newRow("both say no") << QByteArray("require-signed = no\n") << QByteArray("require-signed=no") << false << "" << "";
        QTest::newRow("the machine") << QByteArray("# factory rule\nrequire-signed = yes\n") << QByteArray("-") << false
                                     << "the machine's policy (" << "";
        QTest::newRow("the machine, not relaxed by the user") << QByteArray("require-signed = yes") << QByteArray("require-signed = no")
                                                              << false << "the machine's policy" << "";
        // Both ask for signatures, and the machine is the one named.
        QTest::newRow("the machine before the option") << QByteArray("require-signed = yes") << QByteArray("-") << true
                                                       << "the machine's policy" << "";
        // The user may be stricter than the machine. The blank line, the indent and the Windows
        // line end must not spoil the setting.
        QTest::newRow("the user") << QByteArray("require-signed = no") << QByteArray("\n  require-signed = yes  \r\n") << false
                                  << "your policy (" << "";
        QTest::newRow("the option") << QByteArray("-") << QByteArray("require-signed = no") << true << "--require-signed" << "";
        QTest::newRow("the last line of a file counts") << QByteArray("require-signed = yes\nrequire-signed = no\n")
                                                        << QByteArray("-") << false << "" << "";
        // A value that cannot be understood counts as required, so a slip of the pen in the file
        // does not switch the rule off.
        QTest::newRow("a misspelt value") << QByteArray("require-signed = ye") << QByteArray("-") << false
                                          << "the machine's policy" << "line 1: \"require-signed = ye\" is not a policy setting";
        QTest::newRow("an unknown setting") << QByteArray("-") << QByteArray("# mine\nrequire-sign = no") << false
                                            << "your policy" << "line 2: \"require-sign = no\" is not a policy setting";
        QTest::newRow("a folder for a file") << QByteArray("/") << QByteArray("-") << false << "the machine's policy"
                                             << "could not be read";
    }

    void whoRequiresSignatures()
    {
        QFETCH(QByteArray, machine);
        QFETCH(QByteArray, user);
        QFETCH(bool, option);
        QFETCH(QString, requiredBy);
        QFETCH(QString, problem);
        QTemporaryDir folder;
        // Returns the path even when nothing was put there, so a missing file is passed on by name
        // like any other.
        const auto place = [&folder](const char *name, const QByteArray &content) {
            const QString path = folder.filePath(name);
            if (content == "/")
                QDir().mkpath(path);
            else if (content != "-") {
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write(content);
            }
            return path;
        };
        const TSigningPolicy policy = SigningPolicyFrom(place("machine.conf", machine), place("user.conf", user), option);
        // Requiring signatures and naming who requires them have to go together.
        QCOMPARE(policy.RequireSigned, !requiredBy.isEmpty());
        QVERIFY2(policy.RequiredBy.contains(requiredBy), qPrintable(policy.RequiredBy));
        // The exact number is checked first, so first() below is not called on an empty list.
        QCOMPARE(policy.Problems.size(), problem.isEmpty() ? 0 : 1);
        if (!problem.isEmpty())
            QVERIFY2(policy.Problems.first().contains(problem), qPrintable(policy.Problems.first()));
    }
};

QTEST_GUILESS_MAIN(TestSigningPolicy)
#include "tst_SigningPolicy.moc"
