#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The texts and sizes of the own moments page and the publishing page.
namespace momenttext {

inline constexpr int kMaxPhotos = 9;
inline constexpr int kMaxTextLength = 1000;
inline constexpr int kMaxGridPictures = 9;
inline const QString kPhotoUnreadable = QStringLiteral("无法读取照片");
inline const QString kDefaultPhotoName = QStringLiteral("moment.jpg");

// How long ago `t` was at `now`, counted by elapsed time: minutes under an hour, hours under a day,
// "昨天 HH:mm" for one whole day, else "M月d日 HH:mm" (times of day in the client's local time).
QString elapsed(const QDateTime &t, const QDateTime &now);

// Columns of a post's picture grid: 1 for one picture, 2 for two to four, 3 for more.
int gridColumns(int pictures);

// "❤️ " and the likers' names joined with "、", empty names left out.
QString likeLine(const QStringList &names);

// A reply target counts only when it is set, not empty and not "0".
bool isReply(const std::optional<QString> &replyToUserId);
// "name：" or "name 回复 target：", a target without a name being "对方".
QString commentLabel(const QString &name, bool reply, const QString &targetName);

// The edge of a photo tile on the publishing page: three tiles and two gaps of 5 in the width,
// at most 108.
double tileEdge(double width);

// The name a picked photo is kept under.
QString photoName(const QString &pickedName);

} // namespace momenttext
