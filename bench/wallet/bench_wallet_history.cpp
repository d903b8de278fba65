// The wallet page's history under a long loaded history: the time one older page of 50 transactions
// takes to reach the page's rows, the signals it causes and whether the rows already shown stay, for
// several history sizes; and the whole fetch of such a page through the state object from a local
// server, for comparison.
//   build/bench/wallet/bench_wallet_history
#include "mobile/core/api/api_client.h"
#include "mobile/core/api/async.h"
#include "mobile/providers/im_provider.h"
#include "mobile/screens/wallet/wallet_screen_model.h"
#include "support/fake_server.h"
#include "support/model_signals.h"
#include "support/provider_probe.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPage = 50;

// Transaction n of the history: ids fall as the history goes back in time.
WalletTransaction makeTx(qint64 n)
{
    static const QDateTime base(QDate(2026, 12, 1), QTime(12, 0), Qt::LocalTime);
    WalletTransaction t;
    t.id = QString::number(10'000'000 - n);
    t.amount = n % 3 == 0 ? -12.5 : 30.0;
    t.title = n % 3 == 0 ? QStringLiteral("发红包") : QStringLiteral("充值");
    t.subtitle = n % 2 == 0 ? QStringLiteral("余额充值") : QString();
    t.createdAt = base.addSecs(-n * 300);
    return t;
}

QJsonObject txJson(qint64 n)
{
    const WalletTransaction t = makeTx(n);
    return {{QStringLiteral("id"), t.id}, {QStringLiteral("amount"), t.amount}, {QStringLiteral("title"), t.title},
        {QStringLiteral("subtitle"), t.subtitle}, {QStringLiteral("created_at"), t.createdAt.toUTC().toString(Qt::ISODateWithMs)}};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The first rows as the page shows them.
QStringList shownHead(const WalletHistoryModel &m)
{
    QStringList ids;
    for (int i = 0; i < std::min(20, m.rowCount()); ++i)
        ids.append(m.data(m.index(i), WalletHistoryModel::IdRole).toString());
    return ids;
}

void run(FakeServer &server, int size)
{
    ImProvider im;
    WalletState &w = sessionOf(im).wallet;
    w.transactionList.reserve(size + 20 * kPage);
    for (int n = 0; n < size; ++n)
        w.transactionList.append(makeTx(n));
    w.transactionRevision = 1; // as after a fetched wallet
    w.walletAtEnd = false;
    im._notify(ChangeSet::wallet);
    QCoreApplication::processEvents();

    WalletScreenModel vm(&im);
    const QStringList head = shownHead(*vm.transactions());

    // The page's part: the appended page reaching the rows.
    std::vector<double> appends;
    QString appendSignals;
    bool headStayed = true;
    for (int r = 0; r < 7; ++r) {
        const qsizetype from = w.transactionList.size();
        for (qsizetype n = from; n < from + kPage; ++n)
            w.transactionList.append(makeTx(n));
        ModelSignals s(vm.transactions());
        QElapsedTimer t;
        t.start();
        im._notify(ChangeSet::wallet);
        QCoreApplication::processEvents();
        appends.push_back(double(t.nsecsElapsed()) / 1e6);
        appendSignals = s.text();
        headStayed = headStayed && shownHead(*vm.transactions()) == head;
    }

    // The whole fetch: the state object asks the local server for the page before its last
    // transaction, keeps the new ones and notifies; the page's rows follow.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/wallet"), [](const FakeRequest &request) {
        const qint64 before = request.queryItems.queryItemValue(QStringLiteral("before")).toLongLong();
        QJsonArray page;
        for (qint64 n = 10'000'000 - before + 1; page.size() < kPage; ++n)
            page.append(txJson(n));
        return FakeReply::ok(QJsonObject{{QStringLiteral("transactions"), page}});
    });
    std::vector<double> fetches;
    for (int r = 0; r < 5; ++r) {
        const int before = vm.transactions()->count();
        QElapsedTimer t;
        t.start();
        fireAndForget(vm.loadOlderNow(), "older page");
        while (vm.transactions()->count() == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        fetches.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    std::printf("%7d rows  append of %d: %7.3f ms (%s), first rows %s\n", size, kPage, median(appends),
        qPrintable(appendSignals), headStayed ? "unchanged" : "CHANGED");
    std::printf("%7d rows  fetch of %d through the state object: %7.3f ms\n", size, kPage, median(fetches));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    FakeServer server;
    ApiClient::useBaseUrl(server.baseUrl());
    for (const int size : {1000, 10000, 100000})
        run(server, size);
    return 0;
}
