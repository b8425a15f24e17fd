// SPDX-FileCopyrightText: 2026 The Pakmart developers
// SPDX-License-Identifier: LGPL-2.1-or-later

// The request for the pictures of products: what is taken from the real server and from replies
// that no sane server sends.

#include "../request/requests.h"

#include "catalog/capigetpictures.h"
#include "tests/server/serverprocess.h"

#include <QtTest>

namespace
{

const QByteArray sum(64, 'a');

QByteArray Picture(const QByteArray& serial, const QByteArray& name)
{
    return "<picture serialnumber=\"" + serial + "\">" + name + "</picture>";
}

} // namespace

class GetPicturesTest : public QObject
{
    Q_OBJECT

private:
    struct Told {
        int lists = 0;
        QString folder;
        QMap<int, QString> names;
        QString failure = QStringLiteral("none");
        bool succeeded = false;
    };
    ScriptedServer m_server;

    Told ask()
    {
        Told told;
        bool done = false;
        auto* request = new CAPIGetPictures(true);
        connect(request, &CAPIGetPictures::signalPictures, this,
                [&told](const QUrl& folder, const QMap<int, QString>& names) {
                    ++told.lists;
                    told.folder = folder.toString();
                    told.names = names;
                });
        connect(request, &CAPI::signalFailure, this,
                [&told](AgentError::Code code) { told.failure = AgentError::Name(code); });
        connect(request, &CAPI::APIComplete, this, [&](bool succeeded) {
            told.succeeded = succeeded;
            done = true;
        });
        if (request->Execute())
            [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 60000); }();
        return told;
    }
    Told askScripted(const QByteArray& body)
    {
        Setting("agent api url", m_server.url("/api").toStdString());
        m_server.answer(
            "/api", Directory({ { "CAPIGetPictures", m_server.url("/agent/CAPIGetPictures") } }));
        m_server.answer(
            "/agent/CAPIGetPictures",
            ScriptedServer::http("<agentfunction resultcode=\"OK\">" + body + "</agentfunction>"));
        return ask();
    }
    QString server() const { return QString::fromLatin1(m_server.url("/")); }

private slots:
    void picturesComeFromTheServer()
    {
        const QString folder = QString::fromLocal8Bit(qgetenv("TEST_DIR"));
        const QString store = ServerProcess::makeDemoStore(folder);
        QVERIFY(
            WriteTextFile(store + QLatin1String("/icons"), "Serial: 1001\nPicture: " + sum + "\n"));
        const ServerProcess server(store);
        QVERIFY(server.isRunning());
        Setting("agent api url", server.url().toStdString() + "/getagentapi.php");
        const Told told = ask();
        QCOMPARE(told.failure, QStringLiteral("none"));
        QVERIFY(told.succeeded);
        QCOMPARE(told.folder, server.url() + QLatin1String("/pictures/"));
        QCOMPARE(told.names, (QMap<int, QString>{ { 1001, QString::fromLatin1(sum + ".png") } }));
    }
    void aStoreWithoutPicturesDoesNotKnowTheFunction()
    {
        Setting("agent api url", m_server.url("/api").toStdString());
        m_server.answer("/api", Directory({ { "CAPIGetAisles", m_server.url("/x") } }));
        QCOMPARE(ask().failure, QStringLiteral("unknown-function"));
    }
    void foldersAreWebAddresses()
    {
        const QString other = QStringLiteral("https://pictures.example/");
        const QList<QPair<QByteArray, QString>> rows{
            { "../pictures", server() + QLatin1String("pictures/") },
            { "..%2Fpic+tures", server() + QLatin1String("pic tures/") },
            { "/pictures/", server() + QLatin1String("pictures/") },
            { "https://pictures.example", other },
            { "file:///etc", QString() },
            { "ftp://pictures.example", QString() },
            { "http://", QString() },
            { "../p?query", QString() },
            { "../p#part", QString() },
            { "http://user:word@pictures.example", QString() },
        };
        for (const auto& row : rows) {
            const Told told = askScripted("<pictures folder=\"" + row.first + "\"/>");
            QCOMPARE(told.folder, row.second);
            QCOMPARE(told.lists, row.second.isEmpty() ? 0 : 1);
            QCOMPARE(told.failure,
                     row.second.isEmpty() ? QStringLiteral("reply-not-understood")
                                          : QStringLiteral("none"));
            QCOMPARE(told.succeeded, !row.second.isEmpty());
        }
    }
    void aReplyWithoutAListIsAnError()
    {
        QCOMPARE(askScripted("").failure, QStringLiteral("reply-not-understood"));
        QCOMPARE(askScripted("<aisles folder=\"../p\"/>").failure,
                 QStringLiteral("reply-not-understood"));
    }
    void onlyNamesThatAreSumsAreTaken()
    {
        const Told told = askScripted(
            "<pictures folder=\"../p\">" + Picture("1", sum + ".png") + Picture("0", sum + ".png")
            + Picture("-1", sum + ".png") + Picture("x", sum + ".png")
            + Picture("99999999999", sum + ".png") + Picture("2", sum + ".jpg") + Picture("3", sum)
            + Picture("4", sum.mid(1) + ".png") + Picture("5", sum.toUpper() + ".png")
            + Picture("6", "../" + sum.mid(3) + ".png") + Picture("7", "g" + sum.mid(1) + ".png")
            + Picture("8", sum + "a.png") + "<other/></pictures>");
        QCOMPARE(told.failure, QStringLiteral("none"));
        QCOMPARE(told.names.keys(), QList<int>{ 1 });
    }
    void theListIsLimited()
    {
        QByteArray body;
        for (int i = 1; i <= 100010; ++i)
            body += Picture(QByteArray::number(i), sum + ".png");
        QCOMPARE(askScripted("<pictures folder=\"../p\">" + body + "</pictures>").names.size(),
                 100000);
    }
};

QTEST_MAIN(GetPicturesTest)
#include "tst_capigetpictures.moc"
