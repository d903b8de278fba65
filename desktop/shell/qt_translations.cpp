/*
 * Loads two of Qt's own catalogs in Chinese, installs them on the application and returns the
 * names of those that worked.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qttranslations {

QStringList install()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QStringList loaded;
    for (const QString &catalog : {QStringLiteral("qtbase"), QStringLiteral("qtdeclarative")}) {
        // Owned by the application, which keeps it installed for the whole run.
        auto *translator = new QTranslator(QCoreApplication::instance());
        // The file name is put together from catalog, separator and locale, as in qtbase_zh_CN,
        // with shorter forms tried as well.
        if (translator->load(chinese, catalog, QStringLiteral("_"), folder) && QCoreApplication::installTranslator(translator))
            loaded << catalog;
        else
            delete translator;
    }
    return loaded;
}

} // namespace qttranslations
