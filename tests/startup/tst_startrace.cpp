// Several first starts at once under one account: every one goes on with the settings file
// whichever of them made it, and the file holds its one line.
#include "support/files.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

class TestStartRace : public QObject {
    Q_OBJECT

private slots:
    void simultaneousFirstStartsShareTheFile() {
        // Which process wins varies from run to run, so the race is repeated, each round in a
        // fresh, empty folder.
        const int rounds = 10, starts = 6;
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir program;
            // All six processes get the same moment 400 ms ahead, so that launching them one after
            // another need not spread out their starts.
            const qint64 at = QDateTime::currentMSecsSinceEpoch() + 400;
            std::vector<std::unique_ptr<QProcess>> runs;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
            for (int i = 0; i < starts; ++i) {
                runs.push_back(std::make_unique<QProcess>());
                runs.back()->setProcessEnvironment(env);
                runs.back()->start(START_RACER, {program.path(), QString::number(at)});
            }
            // Waiting begins only once all are launched; waiting inside the loop above would run
            // them in turn. Output is compared before the exit code, so a failure shows what the
            // process printed.
            for (auto& run : runs) {
                QVERIFY(run->waitForFinished(60000));
                QCOMPARE(QString::fromUtf8(run->readAllStandardOutput()), QString());
                QCOMPARE(run->exitCode(), 0);
            }
            const QStringList folders =
                QDir(program.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            // Checked first because folders[0] is used next. The exact bytes then rule out a
            // second section line from a later starter.
            QCOMPARE(folders.size(), 1);
            QCOMPARE(support::readAll(program.filePath(folders[0] + "/Pavonel.ini")),
                     QByteArray("[Pavonel]\r\n"));
        }
    }
};

QTEST_GUILESS_MAIN(TestStartRace)
#include "tst_startrace.moc"
