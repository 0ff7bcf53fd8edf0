// The trusted keys of a computer: keys made by minisign in the machine's and the user's
// folders, and every file that holds no key named with the reason.

#include "releases/TrustedKeys.h"

#include "releases/MinisignText.h"
#include "tests/support/Minisign.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// One test builds a machine folder and a user folder holding one good key each, adds four entries
// to the user's that are not keys, and reads them all in a single call.
class TestTrustedKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keysOfBothFoldersAndEveryFileThatHoldsNone()
    {
        QTemporaryDir home;
        const auto factory = MakeMinisignKeys(home.path(), "factory", "Factory line keys");
        const auto maker = MakeMinisignKeys(home.path(), "maker");
        QVERIFY(factory && maker);
        const QString machine = home.filePath("etc/trusted-keys");
        const QString user = home.filePath("user/trusted-keys");
        QVERIFY(QDir().mkpath(machine) && QDir().mkpath(user));
        QVERIFY(QFile::copy(factory->PublicFile, machine + "/factory.pub"));
        QVERIFY(QFile::copy(maker->PublicFile, user + "/maker.pub"));
        // A failed QVERIFY leaves only this lambda; the test is marked as failed but goes on.
        const auto write = [](const QString &name, const QByteArray &content) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        QFile key(maker->PublicFile);
        QVERIFY(key.open(QIODevice::ReadOnly));
        write(user + "/cut.pub", key.readLine());   // the comment line alone
        // The ending does not excuse a file: one without .pub is read and reported as well.
        write(user + "/notes.txt", "The maker's key:\nsee maker.pub\n");
        // A signature in place of a key. It decodes, but to 74 bytes, where a public key has 42: 2
        // for the algorithm, 8 for the ID and 32 for the key.
        write(user + "/signature.pub", "untrusted comment: x\nRUTX29CZxx7tmP9EDyISLTipiZp7DKV67w4ztnIW9ZfUZh2Zq2kUBzz/WZ4+dT7+ppgGOv+7yupZrA9FGv5Tdd6xW7k/f9OOdgo=\n");
        QVERIFY(QDir().mkpath(user + "/old"));

        // The third folder does not exist. It has to add neither a key nor a problem, as the
        // counts below show.
        const TTrustedKeys keys = TTrustedKeys::From({{TKeyFolderKind::Machine, machine},
                                                      {TKeyFolderKind::User, user},
                                                      {TKeyFolderKind::User, home.filePath("none")}});
        QCOMPARE(keys.Keys.size(), 2);
        // Keys come in the order of the folders given, the machine's first.
        QCOMPARE(KeyIdText(keys.Keys[0].Key.KeyId), factory->KeyId);
        QCOMPARE(keys.Keys[0].Key.Comment, QStringLiteral("Factory line keys"));
        QCOMPARE(keys.Keys[0].Folder, TKeyFolderKind::Machine);
        QCOMPARE(keys.Keys[1].FileName, user + "/maker.pub");
        // Compares addresses: Find returns a pointer into the list itself, so it is valid only
        // while that list lives unchanged.
        QCOMPARE(keys.Find(keys.Keys[1].Key.KeyId), &keys.Keys[1]);
        QCOMPARE(keys.Find("12345678"), nullptr);

        // In order of file name. These are beginnings only, as the text for the folder "old" goes
        // on with a reason that is not fixed here.
        const QStringList expected{
            user + "/cut.pub is not a minisign public key: it has one line, and needs 2 lines (is it cut short?).",
            user + "/notes.txt is not a minisign public key: line 1 does not begin with \"untrusted comment: \".",
            user + "/old holds no trusted key: ",
            user + "/signature.pub is not a minisign public key: line 2 holds 74 bytes, and should hold 42.",
        };
        // Equal sizes are made sure of first, so that the loop's index fits both lists.
        QCOMPARE(keys.Problems.size(), expected.size());
        for (int k = 0; k < expected.size(); ++k)
            QVERIFY2(keys.Problems[k].startsWith(expected[k]), qPrintable(keys.Problems[k]));
    }
};

QTEST_GUILESS_MAIN(TestTrustedKeys)
#include "tst_TrustedKeys.moc"
