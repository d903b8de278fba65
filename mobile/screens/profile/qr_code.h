#pragma once

#include <QByteArray>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <qrcodegen/qrcodegen.hpp>

namespace qr {

// Logical sizes of the QR area: the code (quiet zone included) inside a white box's margin.
inline constexpr qreal kCodeSize = 220;
inline constexpr qreal kQuietZone = 10;
inline constexpr qreal kBoxMargin = 16;
inline constexpr qreal kBoxRadius = 16;
inline constexpr qreal kAreaSize = kCodeSize + 2 * kBoxMargin;
// Saved and shared pictures are this many times the logical size.
inline constexpr qreal kCaptureRatio = 3.0;

// The code of `payload` at error correction level L, never raised: a higher level would make the
// modules smaller than the page expects at the same size.
qrcodegen::QrCode encode(const QString &payload);
// Paints the white box and the code into `area` (kAreaSize square, in the painter's units).
void paintArea(QPainter &painter, const QRectF &area, const qrcodegen::QrCode &code);
// The area as a PNG of kAreaSize × ratio pixels; empty when it could not be made.
QByteArray renderAreaPng(const QString &payload, qreal ratio = kCaptureRatio);
// The IM number made safe as part of a file name: letters, digits, "-" and "_" only.
QString fileSafe(const QString &imText);

} // namespace qr

// The QR area on screen, painted by the same code as the saved picture.
class QrCodeView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString payload READ payload WRITE setPayload NOTIFY payloadChanged)

public:
    explicit QrCodeView(QQuickItem *parent = nullptr);
    QString payload() const { return _payload; }
    void setPayload(const QString &payload);
    void paint(QPainter *painter) override;

signals:
    void payloadChanged();

private:
    QString _payload;
    std::optional<qrcodegen::QrCode> _code;
};
