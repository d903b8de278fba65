/*
 * Turns text into a QR code and draws it, both for the screen item and for a PNG. The two routes
 * meet in paintArea, which scales every logical size by the width of the target area, so the saved
 * picture and the view keep the same proportions. The view encodes once per payload and keeps the
 * result, so repainting does not encode again.
 */
#include "qr_code.h"

#include <QBuffer>
#include <QImage>
#include <QPainterPath>
#include <cmath>

namespace qr {

// The library picks the segment mode from the text and, with mask -1, the mask pattern as well. It
// throws when the payload does not fit the largest version, so callers must expect an exception.
qrcodegen::QrCode encode(const QString &payload)
{
    const QByteArray utf8 = payload.toUtf8();
    const std::vector<qrcodegen::QrSegment> segments = qrcodegen::QrSegment::makeSegments(utf8.constData());
    return qrcodegen::QrCode::encodeSegments(segments, qrcodegen::QrCode::Ecc::LOW,
        qrcodegen::QrCode::MIN_VERSION, qrcodegen::QrCode::MAX_VERSION, -1, false);
}

void paintArea(QPainter &painter, const QRectF &area, const qrcodegen::QrCode &code)
{
    const qreal unit = area.width() / kAreaSize;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath box;
    box.addRoundedRect(area, kBoxRadius * unit, kBoxRadius * unit);
    painter.fillPath(box, Qt::white);

    // Modules are filled edge to edge from rounded pixel positions, so no seam shows between them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int n = code.getSize();
    // The symbol starts after margin and quiet zone. For a 756 pixel area the unit is 756 / 252 =
    // 3, so it starts at 26 * 3 = 78 and is 200 * 3 = 600 wide.
    const QRectF symbol(area.x() + (kBoxMargin + kQuietZone) * unit, area.y() + (kBoxMargin + kQuietZone) * unit,
        (kCodeSize - 2 * kQuietZone) * unit, (kCodeSize - 2 * kQuietZone) * unit);
    const qreal module = symbol.width() / n;
    // Neighbours share a rounded edge, so widths may differ by a pixel. With 21 modules in those
    // 600 pixels, the edges fall at 78, 107 and 135, giving widths of 29 and 28.
    const auto edge = [&](qreal origin, int i) { return int(std::lround(origin + i * module)); };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (!code.getModule(x, y))
                continue;
            const int left = edge(symbol.x(), x);
            const int top = edge(symbol.y(), y);
            painter.fillRect(QRect(left, top, edge(symbol.x(), x + 1) - left, edge(symbol.y(), y + 1) - top), Qt::black);
        }
    }
    painter.restore();
}

QByteArray renderAreaPng(const QString &payload, qreal ratio)
{
    const int side = int(std::lround(kAreaSize * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is encoded; the image must not be
        // saved while a painter is still active on it.
        QPainter painter(&image);
        paintArea(painter, QRectF(0, 0, side, side), encode(payload));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

// Filters by UTF-16 unit and drops everything else, path separators and dots included: "../a-1"
// becomes "a-1". The result can be empty.
QString fileSafe(const QString &imText)
{
    QString out;
    for (const QChar c : imText) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-'
            || u == u'_')
            out.append(c);
    }
    return out;
}

} // namespace qr

QrCodeView::QrCodeView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setImplicitSize(qr::kAreaSize, qr::kAreaSize);
    setAntialiasing(true);
}

void QrCodeView::setPayload(const QString &payload)
{
    if (_payload == payload)
        return;
    _payload = payload;
    // The old code goes first, so an empty payload leaves nothing to paint.
    _code.reset();
    if (!payload.isEmpty())
        _code = qr::encode(payload);
    emit payloadChanged();
    update();
}

void QrCodeView::paint(QPainter *painter)
{
    if (!_code)
        return;
    const qreal side = std::min(width(), height());
    // Centres the largest square that fits: in an item of 300 by 252 the side is 252 and the left
    // offset 24.
    qr::paintArea(*painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), *_code);
}
