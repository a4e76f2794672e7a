// A record keeps its name while a replay of it runs: the replay, its bar, GET_RUNS and the host
// all hold it by its description path. Driven as a host and a user drive it: PLAY_RECORD through
// the loaded plugin, clicks and keys on the record list, then the delete the user tries next.
#include "hostharness.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>

#include <memory>

namespace {
QVariant pointer(PushEventCallback callback)
{
    return QVariant::fromValue(reinterpret_cast<void*>(callback));
}

QStringList recordFiles()
{
    return QDir(TestEnv::recordDirectory()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList runKeys(HostHarness& host)
{
    QStringList keys;
    for (const QVariant& run : host.op(GET_RUNS).toList())
        keys << run.toMap().value(QStringLiteral("key")).toString();
    return keys;
}

// Replaces the editor's text as a user does: select all, then type.
void typeInto(QLineEdit* editor, const QString& text)
{
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
} // namespace

class TestRenameDuringReplay : public QObject
{
    Q_OBJECT

    QString m_game;

    static QLabel* icon(HostHarness& host, const QString& path, const char* suffix)
    {
        return host.view->findChild<QLabel*>(path + QLatin1String(suffix));
    }
    static QLineEdit* editor(HostHarness& host, const QString& path)
    {
        return host.view->findChild<QLineEdit*>(path + QStringLiteral("#lineEdit"));
    }
    static QStackedWidget* nameStack(HostHarness& host, const QString& path)
    {
        return host.view->findChild<QStackedWidget*>(QStringLiteral("StackWidget#") + path);
    }
    static bool showList(HostHarness& host)
    {
        host.view->show();
        host.view->activateWindow();
        return QTest::qWaitForWindowActive(host.view.data());
    }
    static bool play(HostHarness& host, const QString& path)
    {
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), path});
        return host.op(PLAY_RECORD, {path}).toBool() && host.waitFor(START_WORKING);
    }

private slots:
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        PushRecorder::instance().clear();
        // Played until stopped, one step each 100 ms.
        m_game = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Game"),
                                 {{3, 53, 1, 0, 0}, {3, 53, 2, 100000, 1}}, 250000,
                                 {{keyManualStops, true}, {keyPackageName, QStringLiteral("com.example.notes")}});
        QVERIFY(!m_game.isEmpty());
    }

    void renameRefusedWhileTheReplayRuns_data()
    {
        QTest::addColumn<bool>("typedBefore");
        QTest::newRow("rename icon clicked during the replay") << false;
        QTest::newRow("name typed before the replay, committed during it") << true;
    }

    // Each way ends with the record under its old name, the host told it is in use, and the
    // delete that follows asking about the very path the run is known by.
    void renameRefusedWhileTheReplayRuns()
    {
        QFETCH(bool, typedBefore);
        const QString played = m_game;
        HostHarness host;
        host.declare(QStringLiteral("com.example.notes"), 7);
        QVERIFY(showList(host));
        QVERIFY(icon(host, m_game, "#editor"));

        if (typedBefore) {
            QTest::mouseClick(icon(host, m_game, "#editor"), Qt::LeftButton);
            QCOMPARE(nameStack(host, m_game)->currentWidget(), editor(host, m_game));
            typeInto(editor(host, m_game), QStringLiteral("Race"));
        }
        QVERIFY(play(host, played));
        QCOMPARE(runKeys(host), QStringList{played});

        if (!typedBefore) {
            showList(host);
            QTest::mouseClick(icon(host, m_game, "#editor"), Qt::LeftButton);
            // No editor to type a name into that could not be used.
            QVERIFY(nameStack(host, m_game)->currentWidget() != editor(host, m_game));
        } else if (editor(host, m_game)->hasFocus()) {
            QTest::keyClick(editor(host, m_game), Qt::Key_Return);
        }
        // else: the bar, shown with the replay, took the activation, and with it the editor's
        // focus, which commits as any focus change does.
        QVERIFY(host.waitFor(RECORD_IN_USE));
        HostEvent told;
        for (const HostEvent& event : qAsConst(host.window.events)) {
            if (event.type == RECORD_IN_USE)
                told = event;
        }
        QCOMPARE(told.text, m_game);
        QCOMPARE(told.packageName, QStringLiteral("com.example.notes"));
        QCOMPARE(told.tarvikId, 7);

        // Nothing moved: the files, the entry, the run and its bar keep the old name.
        QCOMPARE(recordFiles(), (QStringList{"Game.config", "Game.record"}));
        QLabel* label = host.view->findChild<QLabel*>(m_game + "#labelRecordName");
        QVERIFY(label && editor(host, m_game));
        QCOMPARE(label->text(), QStringLiteral("Game"));
        QCOMPARE(editor(host, m_game)->text(), QStringLiteral("Game"));
        QVERIFY(nameStack(host, m_game)->currentWidget() != editor(host, m_game));
        QCOMPARE(runKeys(host), QStringList{played});
        QWidget* bar = host.bar(0, played);
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(host.runningType(), int(TYPE_PLAYRECORDING));

        // The delete the user tries next names the path the run is known by, so the host's
        // "in use" check holds; the plugin itself changed nothing.
        QTest::mouseClick(icon(host, m_game, "#del"), Qt::LeftButton);
        QVERIFY(host.waitFor(DELETE_RECORDFILE));
        QCOMPARE(QDir::cleanPath(host.window.events.last().text), QDir::cleanPath(runKeys(host).value(0)));
        QCOMPARE(recordFiles(), (QStringList{"Game.config", "Game.record"}));
        QCOMPARE(host.window.count(RECORD_IN_USE), 1);

        // Once the replay has ended the record takes a new name again.
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
        QVERIFY(showList(host));
        QTest::mouseClick(icon(host, m_game, "#editor"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(editor(host, m_game) && editor(host, m_game)->hasFocus(), 5000);
        typeInto(editor(host, m_game), QStringLiteral("Race"));
        QTest::keyClick(editor(host, m_game), Qt::Key_Return);
        QCOMPARE(recordFiles(), (QStringList{"Race.config", "Race.record"}));
        QCOMPARE(host.window.count(RECORD_IN_USE), 1);
    }

    void otherRecordsRenameDuringAReplay()
    {
        const QString other = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Other"), {{3, 53, 1, 0, 0}},
                                              250000);
        QVERIFY(!other.isEmpty());
        HostHarness host;
        QVERIFY(showList(host));
        QVERIFY(play(host, m_game));
        QVERIFY(showList(host));
        QTest::mouseClick(icon(host, other, "#editor"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(editor(host, other)->hasFocus(), 5000);
        typeInto(editor(host, other), QStringLiteral("Race"));
        QTest::keyClick(editor(host, other), Qt::Key_Return);
        QCOMPARE(recordFiles(), (QStringList{"Game.config", "Game.record", "Race.config", "Race.record"}));
        QCOMPARE(host.window.count(RECORD_IN_USE), 0);
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
    }

    // The list belongs to the host and outlives the plugin object and its replay runs; renaming
    // then asks nobody.
    void listRenamesAfterThePluginIsGone()
    {
        auto fixture = std::make_unique<PluginFixture>();
        fixture->plugin->init();
        std::unique_ptr<QWidget> view(fixture->plugin->widget(RECORD_VIEW));
        HostWindow window;
        fixture->plugin->operate(SET_MAINUI, {QVariant::fromValue<void*>(&window)});
        fixture.reset();

        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QLabel* renameIcon = view->findChild<QLabel*>(m_game + "#editor");
        QVERIFY(renameIcon);
        QTest::mouseClick(renameIcon, Qt::LeftButton);
        auto* edit = view->findChild<QLineEdit*>(m_game + "#lineEdit");
        QVERIFY(edit && edit->hasFocus());
        typeInto(edit, QStringLiteral("Race"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(recordFiles(), (QStringList{"Race.config", "Race.record"}));
        QCOMPARE(window.count(RECORD_IN_USE), 0);
    }
};

TARVIK_TEST_MAIN(TestRenameDuringReplay)
#include "tst_renameduringreplay.moc"
