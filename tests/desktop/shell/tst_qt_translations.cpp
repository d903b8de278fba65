// Qt's own texts come in Chinese: the catalogs are found where Qt keeps its translations.
#include "desktop/shell/qt_translations.h"

#include <QCoreApplication>
#include <QtTest>

using namespace Qt::StringLiterals;

class TstQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void qtTextsAreChinese()
    {
        // Before, Qt speaks English.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel"_s);
        const QStringList loaded = qttranslations::install();
        QVERIFY2(loaded.contains(u"qtbase"_s), qPrintable(loaded.join(u',')));
        // The standard buttons of Qt's dialogs and button boxes.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"取消"_s);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Open"), u"打开"_s);
    }
};

QTEST_GUILESS_MAIN(TstQtTranslations)
#include "tst_qt_translations.moc"
