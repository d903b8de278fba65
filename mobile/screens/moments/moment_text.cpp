/*
 * Pure helpers that turn moment data into display text and layout numbers; apart from the local
 * time conversion they depend on their arguments alone.
 */
#include "mobile/screens/moments/moment_text.h"

#include "mobile/models/clock.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

QString momenttext::elapsed(const QDateTime &t, const QDateTime &now)
{
    // Division drops the remainder, so 119 minutes read as 1 hour. A time in the future gives a
    // negative count, shown as 0 minutes.
    const qint64 minutes = t.secsTo(now) / 60;
    if (minutes < 60)
        return QString::number(std::max<qint64>(minutes, 0)) + u" 分钟前"_s;
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + u" 小时前"_s;
    const QDateTime local = Clock::toLocal(t);
    const QString clock = local.toString(u"HH:mm"_s);
    // Holds for 24 to 47 whole hours; from 48 on the date is shown.
    if (hours / 24 == 1)
        return u"昨天 "_s + clock;
    return u"%1月%2日 "_s.arg(local.date().month()).arg(local.date().day()) + clock;
}

int momenttext::gridColumns(int pictures)
{
    if (pictures <= 1)
        return 1;
    return pictures <= 4 ? 2 : 3;
}

QString momenttext::likeLine(const QStringList &names)
{
    QStringList shown;
    for (const QString &n : names) {
        if (!n.isEmpty())
            shown.append(n);
    }
    return u"❤️ "_s + shown.join(u"、"_s);
}

bool momenttext::isReply(const std::optional<QString> &replyToUserId)
{
    return replyToUserId && !replyToUserId->isEmpty() && *replyToUserId != "0"_L1;
}

QString momenttext::commentLabel(const QString &name, bool reply, const QString &targetName)
{
    if (!reply)
        return name + u"："_s;
    return name + u" 回复 "_s + (targetName.isEmpty() ? u"对方"_s : targetName) + u"："_s;
}

double momenttext::tileEdge(double width)
{
    // A width of 310 gives 100, 340 would give 110 and is cut to 108, and anything under 10 gives
    // 0.
    return std::clamp((width - 10) / 3, 0.0, 108.0);
}

QString momenttext::photoName(const QString &pickedName)
{
    // Trimming only decides whether the name is blank; a usable name is returned as picked, outer
    // spaces included.
    const QString trimmed = pickedName.trimmed();
    return trimmed.isEmpty() ? kDefaultPhotoName : pickedName;
}
