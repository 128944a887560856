/*
 * Builds the window caption and the LAN profile text from one shared suffix: the local user name
 * plus a number drawn for the show.
 */
#include "WindowCaption.h"

#include <QRandomGenerator>

namespace WindowCaption {

QString userSuffix(const QString& localUser, int number)
{
    const QString n = QString::number(number);
    // Example: "admin" with 42 gives "admin 42", and a blank or all-space name gives "42".
    return localUser.trimmed().isEmpty() ? n : localUser + QLatin1Char(' ') + n;
}

QString caption(const QString& heldCaption, const QString& suffix)
{
    return heldCaption + QStringLiteral(" - ") + suffix;
}

QString profileText(const QString& profileBase, const QString& suffix)
{
    return profileBase + QLatin1Char(':') + suffix;
}

int drawNumber()
{
    return static_cast<int>(QRandomGenerator::global()->bounded(NumberRange));
}

} // namespace WindowCaption
