/*
 * Builds one list entry's caption from its listed fields and stamp, masking the key unless
 * showKeys is set.
 */
#include "HistoryRecord.h"

#include "HistoryStamp.h"

#include <QCoreApplication>

QString historyCaption(const HistoryListEntry& entry, bool showKeys)
{
    QString caption = entry.OrgFilePath.value_or(QString());
    for (const std::optional<QString>* part : {&entry.DstFilePath, &entry.DstFileName, &entry.Mode, &entry.Format})
        if (*part)
            caption += QStringLiteral(" - ") + **part;
    // A key that did not open is named as such even when showKeys is on; a null key adds no part.
    // Example: only OrgFilePath "a.txt" and Mode "CBC" give "a.txt - CBC - " followed by the
    // stamp.
    if (entry.Key.unavailable)
        caption += QStringLiteral(" - ") + QCoreApplication::translate("HistoryList", "(key unavailable)");
    else if (entry.Key.value)
        caption += QStringLiteral(" - ") + (showKeys ? *entry.Key.value : QStringLiteral("••••••••"));
    caption += QStringLiteral(" - ") + FormatHistoryStamp(entry.Yearmnday.value_or(QString()));
    return caption;
}
