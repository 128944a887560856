#include "ProgressText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<const char*, 5> Units{"B", "KB", "MB", "GB", "TB"};

// The unit a size is shown in: the largest one it reaches.
int unitOf(double bytes)
{
    int unit = 0;
    while (unit + 1 < int(Units.size()) && bytes >= 999.5) {
        bytes /= 1000.0;
        ++unit;
    }
    return unit;
}

// A value of the unit, with one decimal below ten units (and none for
// bytes, which do not come in parts).
QString number(double bytes, int unit, const QLocale& locale)
{
    const double value = bytes / std::pow(1000.0, unit);
    // The rounding may carry to 10 ("9.96" shows as "10"), not to "10.0".
    const bool decimal = unit > 0 && std::round(value * 10.0) < 100.0;
    return locale.toString(value, 'f', decimal ? 1 : 0);
}

QString withUnit(const QString& value, int unit)
{
    return ProgressText::tr("%1 %2").arg(value, QLatin1String(Units.at(std::size_t(unit))));
}

} // namespace

QString ProgressText::size(qint64 bytes, const QLocale& locale)
{
    const double value = double(std::max<qint64>(bytes, 0));
    const int unit = unitOf(value);
    return withUnit(number(value, unit, locale), unit);
}

QString ProgressText::doneOfTotal(qint64 done, qint64 total, const QLocale& locale)
{
    const double whole = double(std::max<qint64>(total, 0));
    const int unit = unitOf(whole);
    return tr("%1 of %2")
        .arg(number(double(std::max<qint64>(done, 0)), unit, locale), withUnit(number(whole, unit, locale), unit));
}

QString ProgressText::rate(double bytesPerSecond, const QLocale& locale)
{
    const double value = std::max(bytesPerSecond, 0.0);
    const int unit = unitOf(value);
    return tr("%1/s").arg(withUnit(number(value, unit, locale), unit));
}

QString ProgressText::duration(qint64 ms, const QLocale& locale)
{
    const qint64 seconds = (std::max<qint64>(ms, 0) + 999) / 1000;
    if (seconds < 60)
        return tr("%1 s").arg(locale.toString(seconds));
    if (seconds < 3600)
        return tr("%1 min %2 s").arg(locale.toString(seconds / 60), locale.toString(seconds % 60));
    return tr("%1 h %2 min").arg(locale.toString(seconds / 3600), locale.toString(seconds % 3600 / 60));
}

QString ProgressText::timeLeft(qint64 ms, const QLocale& locale)
{
    return tr("%1 left").arg(duration(std::max<qint64>(ms, 1), locale));
}
