/*
 * Turns a list of styled runs into one HTML string. The QML entry point converts its maps into
 * runs and passes them to the namespace function, which gives a run its own span when it has a
 * colour or weight and otherwise appends the bare escaped text.
 */
#include "mobile/widgets/text_runs.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace textruns {

QString richText(const QList<Run> &runs)
{
    // pre-wrap keeps runs of blanks and the line breaks of the text, and still wraps at the width.
    QString out = u"<span style=\"white-space:pre-wrap\">"_s;
    for (const Run &run : runs) {
        QStringList style;
        // The hex form drops alpha, so a translucent colour takes the rgba branch.
        if (run.color.isValid() && run.color.alpha() == 255)
            style << u"color:%1"_s.arg(run.color.name(QColor::HexRgb));
        else if (run.color.isValid())
            style << u"color:rgba(%1,%2,%3,%4)"_s.arg(run.color.red())
                         .arg(run.color.green())
                         .arg(run.color.blue())
                         .arg(run.color.alpha());
        if (run.weight > 0)
            style << u"font-weight:%1"_s.arg(run.weight);
        QString text = run.text.toHtmlEscaped();
        // Done after the escaping, which would turn the inserted break tags into visible text.
        text.replace(u'\n', u"<br>"_s);
        if (style.isEmpty())
            out += text;
        else
            out += u"<span style=\""_s + style.join(u';') + u"\">"_s + text + u"</span>"_s;
    }
    return out + u"</span>"_s;
}

} // namespace textruns

QString TextRunsQml::richText(const QVariantList &runs) const
{
    QList<textruns::Run> list;
    list.reserve(runs.size());
    for (const QVariant &entry : runs) {
        const QVariantMap map = entry.toMap();
        const QVariant color = map.value(u"color"_s);
        // A missing weight converts to 0 and a missing colour stays invalid, so neither adds a
        // style.
        list.append({map.value(u"text"_s).toString(), color.isValid() ? color.value<QColor>() : QColor(),
            map.value(u"weight"_s).toInt()});
    }
    return textruns::richText(list);
}
