/*
 * Installs the translations for a locale in two layers: Qt's own "qtbase" catalogue from Qt's
 * translation folder, then the application's .qm from its resources. The .qm is chosen by trying
 * each of the locale's UI languages, from most to least preferred.
 */
#include "Translations.h"

#include "core/ResourcePaths.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace Translations {

QString applicationFile(const QLocale& locale)
{
    // Most specific first: de_AT, then de.
    for (const QString& name : locale.uiLanguages()) {
        // uiLanguages writes "de-AT", while the files use underscores, so the dash is swapped
        // before the lookup.
        QString code = name;
        code.replace(QLatin1Char('-'), QLatin1Char('_'));
        for (const QString& candidate : {code, code.section(QLatin1Char('_'), 0, 0)}) {
            const QString path = ResourcePaths::locate(QStringLiteral("translations/cryvault_%1.qm").arg(candidate));
            if (!path.isEmpty())
                return path;
        }
    }
    return {};
}

bool install(QCoreApplication& app, const QLocale& locale)
{
    QLocale::setDefault(locale);
    // Both translators are children of app, so app deletes them later. One that fails to load is
    // deleted at once and never installed, and a missing Qt catalogue does not change the return
    // value.
    auto* qt = new QTranslator(&app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;

    const QString file = applicationFile(locale);
    if (file.isEmpty())
        return false;
    auto* own = new QTranslator(&app);
    if (!own->load(file)) {
        delete own;
        return false;
    }
    QCoreApplication::installTranslator(own);
    return true;
}

} // namespace Translations
