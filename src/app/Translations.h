#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

// The window's texts in the user's language: "translations/cryvault_<lang>.qm"
// among the application's resources, plus Qt's own texts (standard dialogs)
// where the system has them. Texts that other programs or files read
// (wire and file strings) are never translated.
namespace Translations {

// Installs the translators for locale on app, which keeps them; returns
// whether the application's own translation was found. Also makes locale
// the default, so help texts follow it.
bool install(QCoreApplication& app, const QLocale& locale = QLocale::system());

// The application's .qm for locale, or empty when there is none.
QString applicationFile(const QLocale& locale);

} // namespace Translations
