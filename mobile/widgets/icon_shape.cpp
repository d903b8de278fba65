/*
 * Draws a named icon by filling a vector outline in one colour, scaled to the size of the item.
 * outlines() holds the source text for each name; outline() has parsePathData() turn a text into a
 * QPainterPath when its name is first asked for and keeps the result for later items. PathReader
 * splits the text into command letters and numbers, while parsePathData() tracks the current
 * point, the start of the subpath and the last control point. setName() does this work and stores
 * the path, so paint() only has to scale and fill it.
 */
#include "mobile/widgets/icon_shape.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// Material-style outlines on a 24-unit grid. Add one here to give a new icon a name.
const QHash<QString, QString> &outlines()
{
    // The table is built on the first call and lives until the program ends. outline() compares an
    // iterator from one call with the end from another, which works because each call returns the
    // same object. If a name stands twice, the later entry replaces the earlier one. A new entry
    // may use the commands M, L, H, V, C, S and Z in either case; at any other letter, such as an
    // arc, the shape ends. Its points should lie between 0 and 24, since paint() scales but does
    // not shift or fit the outline.
    static const QHash<QString, QString> table{
        {QStringLiteral("person_add"), QStringLiteral("M15 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm-9-2V7H4v3H1v2h3v3h2v-3h3v-2H6zm9 4c-2.67 0-8 1.34-8 4v2h16v-2c0-2.66-5.33-4-8-4z")},
        {QStringLiteral("person_remove"), QStringLiteral("M14 8c0-2.21-1.79-4-4-4S6 5.79 6 8s1.79 4 4 4 4-1.79 4-4zm3 2v2h6v-2h-6zM2 18v2h16v-2c0-2.66-5.33-4-8-4s-8 1.34-8 4z")},
        {QStringLiteral("block"), QStringLiteral("M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zM4 12c0-4.42 3.58-8 8-8 1.85 0 3.55.63 4.9 1.69L5.69 16.9C4.63 15.55 4 13.85 4 12zm8 8c-1.85 0-3.55-.63-4.9-1.69L18.31 7.1C19.37 8.45 20 10.15 20 12c0 4.42-3.58 8-8 8z")},
        {QStringLiteral("edit_note"), QStringLiteral("M3 17.25V21h3.75L17.81 9.94l-3.75-3.75L3 17.25zM20.71 7.04c.39-.39.39-1.02 0-1.41l-2.34-2.34c-.39-.39-1.02-.39-1.41 0l-1.83 1.83 3.75 3.75 1.83-1.83z")},
        {QStringLiteral("chevron_right"), QStringLiteral("M10 6L8.59 7.41 13.17 12l-4.58 4.59L10 18l6-6z")},
        {QStringLiteral("share"), QStringLiteral("M18 16.08c-.76 0-1.44.3-1.96.77L8.91 12.7c.05-.23.09-.46.09-.7s-.04-.47-.09-.7l7.05-4.11c.54.5 1.25.81 2.04.81 1.66 0 3-1.34 3-3s-1.34-3-3-3-3 1.34-3 3c0 .24.04.47.09.7L8.04 9.81C7.5 9.31 6.79 9 6 9c-1.66 0-3 1.34-3 3s1.34 3 3 3c.79 0 1.5-.31 2.04-.81l7.12 4.16c-.05.21-.08.43-.08.65 0 1.61 1.31 2.92 2.92 2.92 1.61 0 2.92-1.31 2.92-2.92s-1.31-2.92-2.92-2.92z")},
        {QStringLiteral("more_horiz"), QStringLiteral("M6 10c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm12 0c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm-6 0c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2z")},
        {QStringLiteral("notifications"), QStringLiteral("M12 22c1.1 0 2-.9 2-2h-4c0 1.1.89 2 2 2zm6-6v-5c0-3.07-1.64-5.64-4.5-6.32V4c0-.83-.67-1.5-1.5-1.5s-1.5.67-1.5 1.5v.68C7.63 5.36 6 7.92 6 11v5l-2 2v1h16v-1l-2-2z")},
        {QStringLiteral("qr_code"), QStringLiteral("M3 11h8V3H3v8zm2-6h4v4H5V5zM3 21h8v-8H3v8zm2-6h4v4H5v-4zM13 3v8h8V3h-8zm6 6h-4V5h4v4zM19 19h2v2h-2zM13 13h2v2h-2zM15 15h2v2h-2zM13 17h2v2h-2zM15 19h2v2h-2zM17 17h2v2h-2zM17 13h2v2h-2zM19 15h2v2h-2z")},
        {QStringLiteral("arrow_back"), QStringLiteral("M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20v-2z")},
        {QStringLiteral("chat_bubble"), QStringLiteral("M20 2H4c-1.1 0-2 .9-2 2v18l4-4h14c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2z")},
        {QStringLiteral("contacts"), QStringLiteral("M20 0H4v2h16V0zM4 24h16v-2H4v2zM20 4H4c-1.1 0-2 .9-2 2v12c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm-8 2.75c1.24 0 2.25 1.01 2.25 2.25s-1.01 2.25-2.25 2.25S9.75 10.24 9.75 9 10.76 6.75 12 6.75zM17 17H7v-1.5c0-1.67 3.33-2.5 5-2.5s5 .83 5 2.5V17z")},
        {QStringLiteral("phone"), QStringLiteral("M6.62 10.79c1.44 2.83 3.76 5.14 6.59 6.59l2.2-2.2c.27-.27.67-.36 1.02-.24 1.12.37 2.33.57 3.57.57.55 0 1 .45 1 1V20c0 .55-.45 1-1 1-9.39 0-17-7.61-17-17 0-.55.45-1 1-1h3.5c.55 0 1 .45 1 1 0 1.25.2 2.45.57 3.57.11.35.03.74-.25 1.02l-2.2 2.2z")},
        {QStringLiteral("explore"), QStringLiteral("M12 10.9c-.61 0-1.1.49-1.1 1.1s.49 1.1 1.1 1.1c.61 0 1.1-.49 1.1-1.1s-.49-1.1-1.1-1.1zM12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm2.19 12.19L6 18l3.81-8.19L18 6l-3.81 8.19z")},
        {QStringLiteral("person"), QStringLiteral("M12 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0 2c-2.67 0-8 1.34-8 4v2h16v-2c0-2.66-5.33-4-8-4z")},
        {QStringLiteral("lock"), QStringLiteral("M18 8h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V10c0-1.1-.9-2-2-2zm-6 9c-1.1 0-2-.9-2-2s.9-2 2-2 2 .9 2 2-.9 2-2 2zm3.1-9H8.9V6c0-1.71 1.39-3.1 3.1-3.1 1.71 0 3.1 1.39 3.1 3.1v2z")},
        {QStringLiteral("account_balance_wallet"), QStringLiteral("M21 18v1c0 1.1-.9 2-2 2H5c-1.11 0-2-.9-2-2V5c0-1.1.89-2 2-2h14c1.1 0 2 .9 2 2v1h-9c-1.11 0-2 .9-2 2v8c0 1.1.89 2 2 2h9zm-9-2h10V8H12v8zm4-2.5c-.83 0-1.5-.67-1.5-1.5s.67-1.5 1.5-1.5 1.5.67 1.5 1.5-.67 1.5-1.5 1.5z")},
        {QStringLiteral("lock_clock"), QStringLiteral("M14.5 14.2l2.9 1.7-.8 1.3L13 15v-5h1.5v4.2zM22 14c0 4.41-3.59 8-8 8-2.02 0-3.86-.76-5.27-2H4c-1.15 0-2-.85-2-2V9c0-1.12.89-1.96 2-2v-.5C4 4.01 6.01 2 8.5 2c2.34 0 4.24 1.79 4.46 4.08.34-.05.69-.08 1.04-.08 4.41 0 8 3.59 8 8zM6 7h5v-.74C10.88 4.99 9.8 4 8.5 4 7.12 4 6 5.12 6 6.5V7zm14 7c0-3.31-2.69-6-6-6s-6 2.69-6 6 2.69 6 6 6 6-2.69 6-6z")},
        {QStringLiteral("add_card"), QStringLiteral("M20 4H4c-1.11 0-1.99.89-1.99 2L2 18c0 1.11.89 2 2 2h10v-2H4v-6h18V6c0-1.11-.89-2-2-2zm0 4H4V6h16v2zm4 9v2h-3v3h-2v-3h-3v-2h3v-3h2v3h3z")},
        {QStringLiteral("payments"), QStringLiteral("M19 14V6c0-1.1-.9-2-2-2H3c-1.1 0-2 .9-2 2v8c0 1.1.9 2 2 2h14c1.1 0 2-.9 2-2zm-9-1c-1.66 0-3-1.34-3-3s1.34-3 3-3 3 1.34 3 3-1.34 3-3 3zm13-6v11c0 1.1-.9 2-2 2H4v-2h17V7h2z")},
        {QStringLiteral("account_balance"), QStringLiteral("M4 10v7h3v-7H4zm6 0v7h3v-7h-3zM2 22h19v-3H2v3zm14-12v7h3v-7h-3zm-4.5-9L2 6v2h19V6l-9.5-5z")},
        {QStringLiteral("edit"), QStringLiteral("M3 17.25V21h3.75L17.81 9.94l-3.75-3.75L3 17.25zM20.71 7.04c.39-.39.39-1.02 0-1.41l-2.34-2.34c-.39-.39-1.02-.39-1.41 0l-1.83 1.83 3.75 3.75 1.83-1.83z")},
        {QStringLiteral("palette"), QStringLiteral("M12 3c-4.97 0-9 4.03-9 9s4.03 9 9 9c.83 0 1.5-.67 1.5-1.5 0-.39-.15-.74-.39-1.01-.23-.26-.38-.61-.38-.99 0-.83.67-1.5 1.5-1.5H16c2.76 0 5-2.24 5-5 0-4.42-4.03-8-9-8zm-5.5 9c-.83 0-1.5-.67-1.5-1.5S5.67 9 6.5 9 8 9.67 8 10.5 7.33 12 6.5 12zm3-4C8.67 8 8 7.33 8 6.5S8.67 5 9.5 5s1.5.67 1.5 1.5S10.33 8 9.5 8zm5 0c-.83 0-1.5-.67-1.5-1.5S13.67 5 14.5 5s1.5.67 1.5 1.5S15.33 8 14.5 8zm3 4c-.83 0-1.5-.67-1.5-1.5S16.67 9 17.5 9s1.5.67 1.5 1.5-.67 1.5-1.5 1.5z")},
        {QStringLiteral("done_all"), QStringLiteral("M18 7l-1.41-1.41-6.34 6.34 1.41 1.41L18 7zm4.24-1.41L11.66 16.17 7.48 12l-1.41 1.41L11.66 19l12-12-1.42-1.41zM.41 13.41L6 19l1.41-1.41L1.83 12 .41 13.41z")},
        {QStringLiteral("storage"), QStringLiteral("M2 20h20v-4H2v4zm2-3h2v2H4v-2zM2 4v4h20V4H2zm4 3H4V5h2v2zm-4 7h20v-4H2v4zm2-3h2v2H4v-2z")},
        {QStringLiteral("help"), QStringLiteral("M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 17h-2v-2h2v2zm2.07-7.75l-.9.92C13.45 12.9 13 13.5 13 15h-2v-.5c0-1.1.45-2.1 1.17-2.83l1.24-1.26c.37-.36.59-.86.59-1.41 0-1.1-.9-2-2-2s-2 .9-2 2H8c0-2.21 1.79-4 4-4s4 1.79 4 4c0 .88-.36 1.68-.93 2.25z")},
        {QStringLiteral("logout"), QStringLiteral("M17 7l-1.41 1.41L18.17 11H8v2h10.17l-2.58 2.58L17 17l5-5zM4 5h8V3H4c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h8v-2H4V5z")},
        {QStringLiteral("tag"), QStringLiteral("M20 10V8h-4V4h-2v4h-4V4H8v4H4v2h4v4H4v2h4v4h2v-4h4v4h2v-4h4v-4h-4v-4h4zm-6 4h-4v-4h4v4z")},
        {QStringLiteral("visibility"), QStringLiteral("M12 4.5C7 4.5 2.73 7.61 1 12c1.73 4.39 6 7.5 11 7.5s9.27-3.11 11-7.5c-1.73-4.39-6-7.5-11-7.5zM12 17c-2.76 0-5-2.24-5-5s2.24-5 5-5 5 2.24 5 5-2.24 5-5 5zm0-8c-1.66 0-3 1.34-3 3s1.34 3 3 3 3-1.34 3-3-1.34-3-3-3z")},
        {QStringLiteral("visibility_off"), QStringLiteral("M12 7c2.76 0 5 2.24 5 5 0 .65-.13 1.26-.36 1.83l2.92 2.92c1.51-1.26 2.7-2.89 3.43-4.75-1.73-4.39-6-7.5-11-7.5-1.4 0-2.74.25-3.98.7l2.16 2.16C10.74 7.13 11.35 7 12 7zM2 4.27l2.28 2.28.46.46C3.08 8.3 1.78 10.02 1 12c1.73 4.39 6 7.5 11 7.5 1.55 0 3.03-.3 4.38-.84l.42.42L19.73 22 21 20.73 3.27 3 2 4.27zM7.53 9.8l1.55 1.55c-.05.21-.08.43-.08.65 0 1.66 1.34 3 3 3 .22 0 .44-.03.65-.08l1.55 1.55c-.67.33-1.41.53-2.2.53-2.76 0-5-2.24-5-5 0-.79.2-1.53.53-2.2zm4.31-.78l3.15 3.15.02-.16c0-1.66-1.34-3-3-3l-.17.01z")},
        {QStringLiteral("badge"), QStringLiteral("M20 7h-5V4c0-1.1-.9-2-2-2h-2c-1.1 0-2 .9-2 2v3H4c-1.1 0-2 .9-2 2v11c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V9c0-1.1-.9-2-2-2zM9 12c.83 0 1.5.67 1.5 1.5S9.83 15 9 15s-1.5-.67-1.5-1.5S8.17 12 9 12zm3 6H6v-.75c0-1 2-1.5 3-1.5s3 .5 3 1.5V18zm1-9h-2V4h2v5zm5 7.5h-4V15h4v1.5zm0-3h-4V12h4v1.5z")},
        {QStringLiteral("alternate_email"), QStringLiteral("M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10h5v-2h-5c-4.34 0-8-3.66-8-8s3.66-8 8-8 8 3.66 8 8v1.43c0 .79-.71 1.57-1.5 1.57s-1.5-.78-1.5-1.57V12c0-2.76-2.24-5-5-5s-5 2.24-5 5 2.24 5 5 5c1.38 0 2.64-.56 3.54-1.47.65.89 1.77 1.47 2.96 1.47 1.97 0 3.5-1.6 3.5-3.57V12c0-5.52-4.48-10-10-10zm0 13c-1.66 0-3-1.34-3-3s1.34-3 3-3 3 1.34 3 3-1.34 3-3 3z")},
        {QStringLiteral("phone_android"), QStringLiteral("M16 1H8C6.34 1 5 2.34 5 4v16c0 1.66 1.34 3 3 3h8c1.66 0 3-1.34 3-3V4c0-1.66-1.34-3-3-3zm-2 20h-4v-1h4v1zm3.25-3H6.75V4h10.5v14z")},
        {QStringLiteral("card_giftcard"), QStringLiteral("M20 6h-2.18c.11-.31.18-.65.18-1 0-1.66-1.34-3-3-3-1.05 0-1.96.54-2.5 1.35l-.5.67-.5-.68C10.96 2.54 10.05 2 9 2 7.34 2 6 3.34 6 5c0 .35.07.69.18 1H4c-1.11 0-1.99.89-1.99 2L2 19c0 1.11.89 2 2 2h16c1.11 0 2-.89 2-2V8c0-1.11-.89-2-2-2zm-5-2c.55 0 1 .45 1 1s-.45 1-1 1-1-.45-1-1 .45-1 1-1zM9 4c.55 0 1 .45 1 1s-.45 1-1 1-1-.45-1-1 .45-1 1-1zm11 15H4v-2h16v2zm0-5H4V8h5.08L7 10.83 8.62 12 11 8.76l1-1.36 1 1.36L15.38 12 17 10.83 14.92 8H20v6z")},
        {QStringLiteral("close"), QStringLiteral("M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z")},
        {QStringLiteral("download"), QStringLiteral("M19 9h-4V3H9v6H5l7 7 7-7zM5 18v2h14v-2H5z")},
        {QStringLiteral("image"), QStringLiteral("M21 19V5c0-1.1-.9-2-2-2H5c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h14c1.1 0 2-.9 2-2zM8.5 13.5l2.5 3.01L14.5 12l4.5 6H5l3.5-4.5z")},
        {QStringLiteral("broken_image"), QStringLiteral("M21 5v6.59l-3-3.01-4 4.01-4-4-4 4-3-3.01V5c0-1.1.9-2 2-2h14c1.1 0 2 .9 2 2zm-3 6.42l3 3.01V19c0 1.1-.9 2-2 2H5c-1.1 0-2-.9-2-2v-6.58l3 2.99 4-4 4 4 4-3.99z")},
        {QStringLiteral("error_outline"), QStringLiteral("M11 15h2v2h-2zm0-8h2v6h-2zm.99-5C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 20c-4.42 0-8-3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8z")},
        {QStringLiteral("check"), QStringLiteral("M9 16.17L4.83 12l-1.42 1.41L9 19 21 7l-1.41-1.41z")},
        {QStringLiteral("search"), QStringLiteral("M15.5 14h-.79l-.28-.27C15.41 12.59 16 11.11 16 9.5 16 5.91 13.09 3 9.5 3S3 5.91 3 9.5 5.91 16 9.5 16c1.61 0 3.09-.59 4.23-1.57l.27.28v.79l5 4.99L20.49 19l-4.99-5zm-6 0C7.01 14 5 11.99 5 9.5S7.01 5 9.5 5 14 7.01 14 9.5 11.99 14 9.5 14z")},
        {QStringLiteral("group"), QStringLiteral("M16 11c1.66 0 2.99-1.34 2.99-3S17.66 5 16 5c-1.66 0-3 1.34-3 3s1.34 3 3 3zm-8 0c1.66 0 2.99-1.34 2.99-3S9.66 5 8 5C6.34 5 5 6.34 5 8s1.34 3 3 3zm0 2c-2.33 0-7 1.17-7 3.5V19h14v-2.5c0-2.33-4.67-3.5-7-3.5zm8 0c-.29 0-.62.02-.97.05 1.16.84 1.97 1.97 1.97 3.45V19h6v-2.5c0-2.33-4.67-3.5-7-3.5z")},
        {QStringLiteral("push_pin"), QStringLiteral("M16 9V4h1c.55 0 1-.45 1-1s-.45-1-1-1H7c-.55 0-1 .45-1 1s.45 1 1 1h1v5c0 1.66-1.34 3-3 3v2h5.97v7l1 1 1-1v-7H19v-2c-1.66 0-3-1.34-3-3z")},
        {QStringLiteral("notifications_off"), QStringLiteral("M20 18.69L7.84 6.14 5.27 3.49 4 4.76l2.8 2.8v.01c-.52.99-.8 2.16-.8 3.42v5l-2 2v1h13.73l2 2L21 19.72l-1-1.03zM12 22c1.11 0 2-.89 2-2h-4c0 1.11.89 2 2 2zm6-7.32V11c0-3.08-1.64-5.64-4.5-6.32V4c0-.83-.67-1.5-1.5-1.5s-1.5.67-1.5 1.5v.68c-.15.03-.29.08-.42.12-.1.03-.2.07-.3.11h-.01c-.01 0-.01 0-.02.01-.23.09-.46.2-.68.31 0 0-.01 0-.01.01L18 14.68z")},
        {QStringLiteral("forum"), QStringLiteral("M21 6h-2v9H6v2c0 .55.45 1 1 1h11l4 4V7c0-.55-.45-1-1-1zm-4 6V3c0-.55-.45-1-1-1H3c-.55 0-1 .45-1 1v14l4-4h10c.55 0 1-.45 1-1z")},
        {QStringLiteral("remove"), QStringLiteral("M19 13H5v-2h14v2z")},
        {QStringLiteral("expand_more"), QStringLiteral("M16.59 8.59L12 13.17 7.41 8.59 6 10l6 6 6-6z")},
        {QStringLiteral("add"), QStringLiteral("M19 13h-6v6h-2v-6H5v-2h6V5h2v6h6v2z")},
        {QStringLiteral("manage_search"), QStringLiteral("M7 9H2V7h5v2zm0 3H2v2h5v-2zm13.59 7l-3.83-3.83c-.8.52-1.74.83-2.76.83-2.76 0-5-2.24-5-5s2.24-5 5-5 5 2.24 5 5c0 1.02-.31 1.96-.83 2.75L22 17.59 20.59 19zM17 11c0-1.65-1.35-3-3-3s-3 1.35-3 3 1.35 3 3 3 3-1.35 3-3zM2 19h10v-2H2v2z")},
        {QStringLiteral("arrow_upward"), QStringLiteral("M4 12l1.41 1.41L11 7.83V20h2V7.83l5.58 5.59L20 12l-8-8-8 8z")},
        {QStringLiteral("arrow_downward"), QStringLiteral("M20 12l-1.41-1.41L13 16.17V4h-2v12.17l-5.58-5.59L4 12l8 8 8-8z")},
        {QStringLiteral("mic"), QStringLiteral("M12 14c1.66 0 2.99-1.34 2.99-3L15 5c0-1.66-1.34-3-3-3S9 3.34 9 5v6c0 1.66 1.34 3 3 3zm5.3-3c0 3-2.54 5.1-5.3 5.1S6.7 14 6.7 11H5c0 3.41 2.72 6.23 6 6.72V21h2v-3.28c3.28-.48 6-3.3 6-6.72h-1.7z")},
        {QStringLiteral("pause"), QStringLiteral("M6 19h4V5H6v14zm8-14v14h4V5h-4z")},
        {QStringLiteral("insert_drive_file"), QStringLiteral("M6 2c-1.1 0-1.99.9-1.99 2L4 20c0 1.1.89 2 1.99 2H18c1.1 0 2-.9 2-2V8l-6-6H6zm7 7V3.5L18.5 9H13z")},
        {QStringLiteral("location_on"), QStringLiteral("M12 2C8.13 2 5 5.13 5 9c0 5.25 7 13 7 13s7-7.75 7-13c0-3.87-3.13-7-7-7zm0 9.5c-1.38 0-2.5-1.12-2.5-2.5s1.12-2.5 2.5-2.5 2.5 1.12 2.5 2.5-1.12 2.5-2.5 2.5z")},
        {QStringLiteral("call"), QStringLiteral("M20.01 15.38c-1.23 0-2.42-.2-3.53-.56-.35-.12-.74-.03-1.01.24l-1.57 1.97c-2.83-1.35-5.48-3.9-6.89-6.83l1.95-1.66c.27-.28.35-.67.24-1.02-.37-1.11-.56-2.3-.56-3.53 0-.54-.45-.99-.99-.99H4.19C3.65 3 3 3.24 3 3.99 3 13.28 10.73 21 20.01 21c.71 0 .99-.63.99-1.18v-3.45c0-.54-.45-.99-.99-.99z")},
        {QStringLiteral("videocam"), QStringLiteral("M17 10.5V7c0-.55-.45-1-1-1H4c-.55 0-1 .45-1 1v10c0 .55.45 1 1 1h12c.55 0 1-.45 1-1v-3.5l4 4v-11l-4 4z")},
        {QStringLiteral("check_circle"), QStringLiteral("M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-2 15l-5-5 1.41-1.41L10 14.17l7.59-7.59L19 8l-9 9z")},
        {QStringLiteral("info"), QStringLiteral("M11 7h2v2h-2zm0 4h2v6h-2zm1-9C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8z")},
        {QStringLiteral("mood"), QStringLiteral("M11.99 2C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 20c-4.42 0-8-3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8zm3.5-9c.83 0 1.5-.67 1.5-1.5S16.33 8 15.5 8 14 8.67 14 9.5s.67 1.5 1.5 1.5zm-7 0c.83 0 1.5-.67 1.5-1.5S9.33 8 8.5 8 7 8.67 7 9.5 7.67 11 8.5 11zm3.5 6.5c2.33 0 4.31-1.46 5.11-3.5H6.89c.8 2.04 2.78 3.5 5.11 3.5z")},
        {QStringLiteral("keyboard"), QStringLiteral("M20 5H4c-1.1 0-1.99.9-1.99 2L2 17c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V7c0-1.1-.9-2-2-2zm-9 3h2v2h-2V8zm0 3h2v2h-2v-2zM8 8h2v2H8V8zm0 3h2v2H8v-2zm-1 2H5v-2h2v2zm0-3H5V8h2v2zm9 7H8v-2h8v2zm0-4h-2v-2h2v2zm0-3h-2V8h2v2zm3 3h-2v-2h2v2zm0-3h-2V8h2v2z")},
        {QStringLiteral("add_circle"), QStringLiteral("M13 7h-2v4H7v2h4v4h2v-4h4v-2h-4V7zm-1-5C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8z")},
        {QStringLiteral("send"), QStringLiteral("M2.01 21L23 12 2.01 3 2 10l15 2-15 2z")},
        {QStringLiteral("quote"), QStringLiteral("M6 17h3l2-4V7H5v6h3zm8 0h3l2-4V7h-6v6h3z")},
        {QStringLiteral("copy"), QStringLiteral("M16 1H4c-1.1 0-2 .9-2 2v14h2V3h12V1zm3 4H8c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h11c1.1 0 2-.9 2-2V7c0-1.1-.9-2-2-2zm0 16H8V7h11v14z")},
        {QStringLiteral("forward"), QStringLiteral("M12 8V4l8 8-8 8v-4H4V8z")},
        {QStringLiteral("undo"), QStringLiteral("M12.5 8c-2.65 0-5.05.99-6.9 2.6L2 7v9h9l-3.62-3.62c1.39-1.16 3.16-1.88 5.12-1.88 3.54 0 6.55 2.31 7.6 5.5l2.37-.78C21.08 11.03 17.15 8 12.5 8z")},
        {QStringLiteral("delete"), QStringLiteral("M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zM19 4h-3.5l-1-1h-5l-1 1H5v2h14V4z")},
        {QStringLiteral("deleteSweep"), QStringLiteral("M15 16h4v2h-4zm0-8h7v2h-7zm0 4h6v2h-6zM3 18c0 1.1.9 2 2 2h6c1.1 0 2-.9 2-2V8H3v10zM14 5h-3l-1-1H6L5 5H2v2h12z")},
        {QStringLiteral("photo_camera"), QStringLiteral("M9 2L7.17 4H4c-1.1 0-2 .9-2 2v12c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2h-3.17L15 2H9zm3 15c-2.76 0-5-2.24-5-5s2.24-5 5-5 5 2.24 5 5-2.24 5-5 5zm0-8c-1.65 0-3 1.35-3 3s1.35 3 3 3 3-1.35 3-3-1.35-3-3-3z")},
        {QStringLiteral("call_end"), QStringLiteral("M12 9c-1.6 0-3.15.25-4.6.72v3.1c0 .39-.23.74-.56.9-.98.49-1.87 1.12-2.66 1.85-.18.18-.43.28-.7.28-.28 0-.53-.11-.71-.29L.29 13.08c-.18-.17-.29-.42-.29-.7 0-.28.11-.53.29-.71C3.34 8.78 7.46 7 12 7s8.66 1.78 11.71 4.67c.18.18.29.43.29.71 0 .28-.11.53-.29.71l-2.48 2.48c-.18.18-.43.29-.71.29-.27 0-.52-.11-.7-.28-.79-.74-1.69-1.36-2.67-1.85-.33-.16-.56-.5-.56-.9v-3.1C15.15 9.25 13.6 9 12 9z")},
        {QStringLiteral("mic_off"), QStringLiteral("M19 11h-1.7c0 .74-.16 1.43-.43 2.05l1.23 1.23c.56-.98.9-2.09.9-3.28zm-4.02.17c0-.06.02-.11.02-.17V5c0-1.66-1.34-3-3-3S9 3.34 9 5v.18l5.98 5.99zM4.27 3L3 4.27l6.01 6.01V11c0 1.66 1.33 3 2.99 3 .22 0 .44-.03.65-.08l1.66 1.66c-.71.33-1.5.52-2.31.52-2.76 0-5.3-2.1-5.3-5.1H5c0 3.41 2.72 6.23 6 6.72V21h2v-3.28c.91-.13 1.77-.45 2.54-.9L19.73 21 21 19.73 4.27 3z")},
        {QStringLiteral("videocam_off"), QStringLiteral("M21 6.5l-4 4V7c0-.55-.45-1-1-1H9.82L21 17.18V6.5zM3.27 2L2 3.27 4.73 6H4c-.55 0-1 .45-1 1v10c0 .55.45 1 1 1h12c.21 0 .39-.08.54-.18L19.73 21 21 19.73 3.27 2z")},
        {QStringLiteral("switch_camera"), QStringLiteral("M20 4h-3.17L15 2H9L7.17 4H4c-1.1 0-2 .9-2 2v12c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm-5 11.5V13H9v2.5L5.5 12 9 8.5V11h6V8.5l3.5 3.5-3.5 3.5z")},
        {QStringLiteral("phone_in_talk"), QStringLiteral("M20 15.5c-1.25 0-2.45-.2-3.57-.57-.35-.11-.74-.03-1.02.24l-2.2 2.2c-2.83-1.44-5.15-3.75-6.59-6.59l2.2-2.21c.28-.26.36-.65.25-1C8.7 6.45 8.5 5.25 8.5 4c0-.55-.45-1-1-1H4c-.55 0-1 .45-1 1 0 9.39 7.61 17 17 17 .55 0 1-.45 1-1v-3.5c0-.55-.45-1-1-1zM19 12h2c0-4.97-4.03-9-9-9v2c3.87 0 7 3.13 7 7zm-4 0h2c0-2.76-2.24-5-5-5v2c1.66 0 3 1.34 3 3z")},
        {QStringLiteral("campaign"), QStringLiteral("M18 11v2h4v-2h-4zm-2 6.61c.96.71 2.21 1.65 3.2 2.39.4-.53.8-1.07 1.2-1.6-.99-.74-2.24-1.68-3.2-2.4-.4.54-.8 1.08-1.2 1.61zM20.4 5.6c-.4-.53-.8-1.07-1.2-1.6-.99.74-2.24 1.68-3.2 2.4.4.53.8 1.07 1.2 1.6.96-.72 2.21-1.65 3.2-2.4zM4 9c-1.1 0-2 .9-2 2v2c0 1.1.9 2 2 2h1v4h2v-4h1l5 3V6L8 9H4zm11.5 3c0-1.33-.58-2.53-1.5-3.35v6.69c.92-.81 1.5-2.01 1.5-3.34z")},
        {QStringLiteral("checklist"), QStringLiteral("M22 7h-9v2h9V7zm0 8h-9v2h9v-2zM5.54 11L2 7.46l1.41-1.41 2.12 2.12 4.24-4.24 1.41 1.41L5.54 11zm0 8L2 15.46l1.41-1.41 2.12 2.12 4.24-4.24 1.41 1.41L5.54 19z")},
        {QStringLiteral("radio_unchecked"), QStringLiteral("M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.42 0-8-3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8z")},
        {QStringLiteral("mood_filled"), QStringLiteral("M11.99 2C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zm3.51 6c.83 0 1.5.67 1.5 1.5s-.67 1.5-1.5 1.5-1.5-.67-1.5-1.5.67-1.5 1.5-1.5zm-7 0c.83 0 1.5.67 1.5 1.5S9.33 11 8.5 11 7 10.33 7 9.5 7.67 8 8.5 8zm3.5 9.5c-2.33 0-4.31-1.46-5.11-3.5h10.22c-.8 2.04-2.78 3.5-5.11 3.5z")},
        {QStringLiteral("delete_sweep"), QStringLiteral("M15 16h4v2h-4zm0-8h7v2h-7zm0 4h6v2h-6zM3 18c0 1.1.9 2 2 2h6c1.1 0 2-.9 2-2V8H3v10zM14 5h-3l-1-1H6L5 5H2v2h12z")},
        {QStringLiteral("hourglass_empty"), QStringLiteral("M6 2v6h.01L6 8.01 10 12l-4 4 .01.01H6V22h12v-5.99h-.01L18 16l-4-4 4-3.99-.01-.01H18V2H6zm10 14.5V20H8v-3.5l4-4 4 4zm-4-5l-4-4V4h8v3.5l-4 4z")},
        {QStringLiteral("cancel"), QStringLiteral("M12 2C6.47 2 2 6.47 2 12s4.47 10 10 10 10-4.47 10-10S17.53 2 12 2zm5 13.59L15.59 17 12 13.41 8.41 17 7 15.59 10.59 12 7 8.41 8.41 7 12 10.59 15.59 7 17 8.41 13.41 12 17 15.59z")},
        {QStringLiteral("sync"), QStringLiteral("M12 4V1L8 5l4 4V6c3.31 0 6 2.69 6 6 0 1.01-.25 1.97-.7 2.8l1.46 1.46C19.54 15.03 20 13.57 20 12c0-4.42-3.58-8-8-8zm0 14c-3.31 0-6-2.69-6-6 0-1.01.25-1.97.7-2.8L5.24 7.74C4.46 8.97 4 10.43 4 12c0 4.42 3.58 8 8 8v3l4-4-4-4v3z")},
        {QStringLiteral("error"), QStringLiteral("M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-2h2v2zm0-4h-2V7h2v6z")},
        {QStringLiteral("receipt"), QStringLiteral("M18 17H6v-2h12v2zm0-4H6v-2h12v2zm0-4H6V7h12v2zM3 22l1.5-1.5L6 22l1.5-1.5L9 22l1.5-1.5L12 22l1.5-1.5L15 22l1.5-1.5L18 22l1.5-1.5L21 22V2l-1.5 1.5L18 2l-1.5 1.5L15 2l-1.5 1.5L12 2l-1.5 1.5L9 2 7.5 3.5 6 2 4.5 3.5 3 2v20z")},
        {QStringLiteral("credit_card"), QStringLiteral("M20 4H4c-1.11 0-1.99.89-1.99 2L2 18c0 1.11.89 2 2 2h16c1.11 0 2-.89 2-2V6c0-1.11-.89-2-2-2zm0 14H4v-6h16v6zm0-10H4V6h16v2z")},
        {QStringLiteral("currency_exchange"), QStringLiteral("M6.99 11L3 15l3.99 4v-3H14v-2H6.99v-3zM21 9l-3.99-4v3H10v2h7.01v3L21 9z")},
        {QStringLiteral("add_photo_alternate"), QStringLiteral("M19 7v2.99s-1.99.01-2 0V7h-3s.01-1.99 0-2h3V2h2v3h3v2h-3zm-3 4V8h-3V5H5c-1.1 0-2 .9-2 2v12c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2v-8h-3zM5 19l3-4 2 3 3-4 4 5H5z")},
        {QStringLiteral("folder"), QStringLiteral("M10 4H4c-1.1 0-1.99.9-1.99 2L2 18c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V8c0-1.1-.9-2-2-2h-8l-2-2z")},
        {QStringLiteral("home"), QStringLiteral("M10 20v-6h4v6h5v-8h3L12 3 2 12h3v8z")},
    };
    return table;
}

// Reads the numbers and commands of path data in turn; a malformed number stops it.
class PathReader {
public:
    // The reader keeps a view and not a copy, so the text must outlive it.
    explicit PathReader(QStringView data)
        : _data(data)
    {
    }

    // Separators are skipped before the test, so blanks or commas at the tail do not count as more
    // data.
    bool atEnd()
    {
        _skip();
        return _pos >= _data.size();
    }
    // The next command letter, if one stands next.
    bool command(QChar *out)
    {
        // Any letter is taken here, known or not; parsePathData() decides what it means. On false
        // nothing but separators has been consumed, so the same character can still be read as
        // something else.
        _skip();
        if (_pos < _data.size() && _data[_pos].isLetter()) {
            *out = _data[_pos++];
            return true;
        }
        return false;
    }
    // Finds the end of a number by its characters, because path data packs numbers without
    // separators: a sign or a second dot starts the next one. The text ".39-.39.39-1.02" gives
    // .39, -.39, .39 and -1.02 in four calls. The value in *out may be used only when the result
    // is true.
    bool number(qreal *out)
    {
        _skip();
        const qsizetype start = _pos;
        if (_pos < _data.size() && (_data[_pos] == u'-' || _data[_pos] == u'+'))
            ++_pos;
        bool digits = false;
        while (_pos < _data.size() && _data[_pos].isDigit()) {
            ++_pos;
            digits = true;
        }
        // One dot at most belongs to a number. In "1.1.9" the scan stops at the second dot, so
        // this call yields 1.1 and the next one .9. Digits on one side of the dot are enough,
        // which lets ".9" through.
        if (_pos < _data.size() && _data[_pos] == u'.') {
            ++_pos;
            while (_pos < _data.size() && _data[_pos].isDigit()) {
                ++_pos;
                digits = true;
            }
        }
        // An exponent counts only when a digit follows the letter and its optional sign. The
        // lookahead runs on a separate index, so for "2e" the position stays on the letter, which
        // is then read as a command, while "1.5e3" is consumed whole as 1500.
        if (digits && _pos < _data.size() && (_data[_pos] == u'e' || _data[_pos] == u'E')) {
            qsizetype e = _pos + 1;
            if (e < _data.size() && (_data[e] == u'-' || _data[e] == u'+'))
                ++e;
            if (e < _data.size() && _data[e].isDigit()) {
                _pos = e;
                while (_pos < _data.size() && _data[_pos].isDigit())
                    ++_pos;
            }
        }
        // A lone sign or dot is not a number; the position goes back to where it stood, so a
        // failed attempt consumes only separators.
        if (!digits) {
            _pos = start;
            return false;
        }
        // The conversion uses the C locale, so a dot is the decimal point whatever the user's
        // language settings are. A value too large for a double, such as 1e999, also gives false.
        bool ok = false;
        *out = _data.sliced(start, _pos - start).toDouble(&ok);
        return ok;
    }
    // Whether a number (not a command) stands next, so a command repeats.
    bool numberNext()
    {
        // Looks at one character and does not consume it. A sign or dot without digits passes this
        // test and then fails in number(), which ends the parse.
        _skip();
        if (_pos >= _data.size())
            return false;
        const QChar c = _data[_pos];
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }

private:
    void _skip()
    {
        // Blanks and commas mean the same and a run of them is one gap, so "1 2", "1, 2" and
        // "1,,2" read alike.
        while (_pos < _data.size() && (_data[_pos].isSpace() || _data[_pos] == u','))
            ++_pos;
    }

    QStringView _data;
    // Index of the next unread character. It may equal the size of the text, so each access
    // compares it with the size first.
    qsizetype _pos = 0;
};

} // namespace

IconShape::IconShape(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // The implicit size equals the grid of the outlines, so an icon that is given no size is drawn
    // at one unit for each grid step.
    setImplicitSize(24, 24);
    setAntialiasing(true);
}

void IconShape::setName(const QString &name)
{
    // Setting the same name again neither looks up the outline, nor repaints, nor signals.
    if (name == _name)
        return;
    // An unknown name is kept and announced like a known one; its path is empty, so the item draws
    // nothing.
    _name = name;
    // Read here, on the thread that owns the items: paint() runs on the render thread.
    _path = outline(name);
    // update() only schedules a repaint, and the new path is already in place when it comes.
    update();
    emit nameChanged();
}

void IconShape::setColor(const QColor &color)
{
    if (color == _color)
        return;
    // The colour is not part of the stored outline, so a change needs a repaint but no new path.
    _color = color;
    update();
    emit colorChanged();
}

void IconShape::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    // The base class has to be told of each change, because the item's own handling of its
    // geometry happens there.
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The outline is scaled while painting, so a new size needs a new drawing; a mere move keeps
    // the one already made.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void IconShape::paint(QPainter *painter)
{
    // The path is empty before a name is set and for an unknown name. An item without width or
    // height has no area to fill, and its scale factor would be zero.
    if (_path.isEmpty() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // Each axis has its own factor, so the outline fills the item and is stretched when the item
    // is not square. At 48 by 24 the factors are 2 and 1, and the grid point (16, 12) lands on
    // (32, 12).
    painter->scale(width() / 24.0, height() / 24.0);
    // Only the inside is filled and no line is drawn, so strokes in an icon must be outlined as
    // areas in the path data.
    painter->fillPath(_path, _color);
}

bool IconShape::knows(const QString &name)
{
    // Looks only at the table and parses nothing. The match is exact, including case, so "Home" is
    // not found although "home" is.
    return outlines().contains(name);
}

QPainterPath IconShape::outline(const QString &name)
{
    // One cache for all items, without a lock, so this method must be called from one thread only.
    // setName() calls it on the thread that owns the items and paint() does not call it.
    static QHash<QString, QPainterPath> read;
    const auto cached = read.constFind(name);
    if (cached != read.constEnd())
        return *cached;
    // An unknown name is not put into the cache, so such names cannot make it grow; each request
    // for one searches both tables again.
    const auto data = outlines().constFind(name);
    if (data == outlines().constEnd())
        return {};
    // Data that breaks off or holds an unknown command still gives a path, up to the last complete
    // segment, and that shortened path is what gets cached.
    const QPainterPath path = parsePathData(*data);
    // The cache, the caller and the item can each hold the path cheaply, because copies of a
    // QPainterPath share their data until one is changed.
    read.insert(name, path);
    return path;
}

// Builds the path one command at a time. Numbers are turned into absolute grid positions at once,
// so the path and the saved points never hold relative values. There is no error result: whatever
// cannot be read ends the work, and the segments finished so far are returned.
QPainterPath IconShape::parsePathData(QStringView data)
{
    QPainterPath path;
    // With this rule the direction of a contour decides whether it cuts a hole. A ring needs its
    // inner circle drawn against the outer one: the windings +1 and -1 add up to 0 and the middle
    // stays empty. Two contours in the same direction add up to 2, and the area stays filled.
    path.setFillRule(Qt::WindingFill);
    PathReader in(data);
    // The pen position, always absolute. It starts at (0, 0), so a relative move at the very
    // beginning acts like an absolute one.
    QPointF current;
    QPointF subpathStart;
    // The second control point of the last cubic, which a smooth cubic mirrors.
    QPointF lastControl;
    // Says whether lastControl belongs to the segment just before. It starts false, since there is
    // no curve to mirror yet.
    bool lastWasCubic = false;
    QChar cmd;
    while (!in.atEnd()) {
        // Fails when something other than a letter stands where a command is due, for example a
        // number right after Z. The path built up to there is returned.
        if (!in.command(&cmd))
            break;
        // The case of the letter says only whether its numbers are offsets from the current point.
        // The uppercase form then picks the branch, so each branch serves both cases.
        const bool relative = cmd.isLower();
        const QChar op = cmd.toUpper();
        // Z takes no numbers, so it is handled before the loop below, which tries to read at least
        // one group.
        if (op == u'Z') {
            path.closeSubpath();
            // A relative move after Z counts from the start of the closed subpath. In "M11
            // 7h2v2h-2zm0 4" the pen is at (11, 9) before the z and back at (11, 7) after it, so
            // the move goes to (11, 11); without this line it would go to (11, 13).
            current = subpathStart;
            lastWasCubic = false;
            continue;
        }
        // Set anew for each command letter; only the branch for M reads it.
        bool first = true;
        // A command letter applies to every group of numbers that follows it.
        do {
            // Taken anew for each group, so repeated relative groups build on one another. From
            // (12, 4), "l-8 8 8 8" draws to (4, 12) and then to (12, 20). For an uppercase command
            // the origin is (0, 0) and the numbers stand as they are.
            const QPointF origin = relative ? current : QPointF();
            // Six is the largest group read below, for C. Each branch uses only the entries that
            // its own read() has filled.
            qreal v[6];
            // Fills the first n entries and stops at the first failure. The branches call it
            // before they touch current or path, so a group that is cut short adds nothing.
            const auto read = [&](int n) {
                for (int i = 0; i < n; ++i) {
                    if (!in.number(&v[i]))
                        return false;
                }
                return true;
            };
            if (op == u'M') {
                if (!read(2))
                    return path;
                // Also the pen position for the next command, whether this pair opens a subpath or
                // draws a line.
                current = origin + QPointF(v[0], v[1]);
                // Pairs after the first of a move are lines.
                if (first) {
                    path.moveTo(current);
                    // Only the pair that opens a subpath is remembered, so Z returns there and not
                    // to a later point of the same command.
                    subpathStart = current;
                } else {
                    path.lineTo(current);
                }
                // A move or a line breaks the chain of curves; otherwise a following S would
                // mirror a control point from an earlier, unconnected curve.
                lastWasCubic = false;
            } else if (op == u'L') {
                if (!read(2))
                    return path;
                current = origin + QPointF(v[0], v[1]);
                path.lineTo(current);
                lastWasCubic = false;
            } else if (op == u'H') {
                if (!read(1))
                    return path;
                // Only x changes and y stays where the pen is: from (20, 11), "H7.83" draws to
                // (7.83, 11). The offset is added by hand because a single number makes no point
                // to add to origin.
                current.setX((relative ? current.x() : 0) + v[0]);
                path.lineTo(current);
                lastWasCubic = false;
            } else if (op == u'V') {
                if (!read(1))
                    return path;
                // The counterpart for y: from (20, 13), "v-2" draws to (20, 11).
                current.setY((relative ? current.y() : 0) + v[0]);
                path.lineTo(current);
                lastWasCubic = false;
            } else if (op == u'C') {
                if (!read(6))
                    return path;
                // All three points are offsets from the start of the curve, not from one another.
                // From (15, 12), "c2.21 0 4-1.79 4-4" gives the control points (17.21, 12) and
                // (19, 10.21) and the end (19, 8).
                const QPointF c1 = origin + QPointF(v[0], v[1]);
                const QPointF c2 = origin + QPointF(v[2], v[3]);
                current = origin + QPointF(v[4], v[5]);
                path.cubicTo(c1, c2, current);
                // Saved as an absolute position, so a following S finds it right whether this
                // curve was given as C or as c.
                lastControl = c2;
                lastWasCubic = true;
            } else if (op == u'S') {
                if (!read(4))
                    return path;
                // The first control point is the last one mirrored through the current point,
                // which makes the joint smooth. After a curve that ends at (19, 8) with the
                // control point (19, 10.21), it is (38 - 19, 16 - 10.21) = (19, 5.79). Without a
                // curve before it, the current point itself is used. This must be worked out
                // before current moves to the new end below.
                const QPointF c1 = lastWasCubic ? current * 2 - lastControl : current;
                const QPointF c2 = origin + QPointF(v[0], v[1]);
                current = origin + QPointF(v[2], v[3]);
                path.cubicTo(c1, c2, current);
                // Stored again so that a run of smooth groups after one letter mirrors each time
                // from the group just drawn, not from the first curve.
                lastControl = c2;
                lastWasCubic = true;
            } else {
                // A letter without a branch ends the parse, because the number of values it takes
                // is not known here and the text after it could not be read reliably.
                return path;
            }
            // From here on, further pairs of an M are drawn as lines, and the loop goes on for as
            // long as another number follows.
            first = false;
        } while (in.numberNext());
    }
    // Reached at the end of the text or where no command letter could be read. A subpath left open
    // is still filled, since filling treats it as closed.
    return path;
}
