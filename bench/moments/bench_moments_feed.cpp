// The moments feed model under a large feed: the time one like, one new comment and one refreshed
// first page take to reach the model, and the model signals each causes, for several feed sizes.
//   build/bench/moments/bench_moments_feed
#include "desktop/moments/moments_workspace_model.h"
#include "mobile/models/current_user.h"
#include "mobile/providers/im_provider.h"
#include "support/model_signals.h"
#include "support/provider_probe.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

MomentPost makePost(int n)
{
    static const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::LocalTime);
    MomentPost p;
    p.id = QString::number(100000 - n);
    p.userId = QString::number(2 + n % 5);
    p.content = QStringLiteral("动态 %1").arg(n);
    p.createdAt = base.addSecs(-n * 600);
    if (n % 3 == 0)
        p.images = {QStringLiteral("/uploads/%1.png").arg(n)};
    if (n % 4 == 0)
        p.likedBy = {QStringLiteral("3"), QStringLiteral("4")};
    if (n % 5 == 0)
        p.comments = {MomentComment{QString::number(n), QStringLiteral("2"), QStringLiteral("好"), std::nullopt}};
    return p;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Sets the feed, lets the coalesced notification reach the model, and gives the milliseconds it took.
double apply(ImProvider &im, QList<MomentPost> feed)
{
    sessionOf(im).moments.feed = std::move(feed);
    QElapsedTimer t;
    t.start();
    im._notify(ChangeSet::moments);
    QCoreApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

void run(int size)
{
    ImProvider im;
    setCurrentUserId(QStringLiteral("1"));
    for (int u = 1; u <= 6; ++u) {
        User user;
        user.id = QString::number(u);
        user.nickname = QStringLiteral("用户%1").arg(u);
        sessionOf(im).users.knownUsers.insert(user.id, user);
    }
    QList<MomentPost> feed;
    feed.reserve(size);
    for (int n = 0; n < size; ++n)
        feed.append(makePost(n));

    MomentsWorkspaceModel vm;
    vm.setProvider(&im);
    (void)apply(im, feed);

    std::vector<double> likes, comments;
    QString likeSignals, commentSignals;
    for (int r = 0; r < 7; ++r) {
        const int at = size / 2 + r;
        {
            QList<MomentPost> next = feed;
            next[at].likedBy.append(QStringLiteral("1"));
            ModelSignals s(vm.feed());
            likes.push_back(apply(im, next));
            likeSignals = s.text();
            feed = next;
        }
        {
            QList<MomentPost> next = feed;
            next[at].comments.append(MomentComment{QStringLiteral("c%1").arg(r), QStringLiteral("1"),
                QStringLiteral("新评论"), std::nullopt});
            ModelSignals s(vm.feed());
            comments.push_back(apply(im, next));
            commentSignals = s.text();
            feed = next;
        }
    }

    // The first page again, as the server answers after a like: 50 posts, one of them changed, one
    // new at the top, the rest of the loaded feed gone.
    QList<MomentPost> page = feed.mid(0, 49);
    page[10].likedBy.append(QStringLiteral("5"));
    page.prepend(makePost(-1));
    ModelSignals s(vm.feed());
    const double refresh = apply(im, page);

    std::printf("%6d posts  like %7.3f ms (%s)\n", size, median(likes), qPrintable(likeSignals));
    std::printf("%6d posts  comment %7.3f ms (%s)\n", size, median(comments), qPrintable(commentSignals));
    std::printf("%6d posts  first page %7.3f ms (%s)\n", size, refresh, qPrintable(s.text()));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    for (const int size : {500, 5000})
        run(size);
    return 0;
}
