#pragma once

#include <QCoreApplication>
#include <QLocale>
#include <QString>

// The figures a progress shows, in the user's language: sizes in decimal
// units as file managers show them ("3.4 GB"), a rate ("410 MB/s") and the
// time left ("6 s left"). Numbers follow the locale given (a decimal comma
// in German); the units are the international ones.
class ProgressText {
    Q_DECLARE_TR_FUNCTIONS(ProgressText)
public:
    // "512 B", "1.5 KB", "410 MB", "3.4 GB": one decimal below ten units.
    static QString size(qint64 bytes, const QLocale& locale = QLocale());
    // "1.2 of 3.4 GB": both in the unit of the total.
    static QString doneOfTotal(qint64 done, qint64 total, const QLocale& locale = QLocale());
    // "410 MB/s".
    static QString rate(double bytesPerSecond, const QLocale& locale = QLocale());
    // "6 s left", "2 min 5 s left", "1 h 10 min left"; seconds are rounded
    // up, so a running task never says it has nothing left.
    static QString timeLeft(qint64 ms, const QLocale& locale = QLocale());
    // "12 s", "3 min 20 s", "1 h 5 min": how long something took.
    static QString duration(qint64 ms, const QLocale& locale = QLocale());
};
