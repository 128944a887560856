/*
 * Maps help topics and tip pages to HTML files found through ResourcePaths, preferring a copy in
 * the locale's language. Topic numbers start at 1, so topic n is Topics[n - 1].
 */
#include "HelpTopics.h"

#include "core/ResourcePaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

namespace HelpTopics {

namespace {

struct TopicFile {
    const char* title;
    const char* file;
};

// Titles are only marked for translation here; titles() translates them when it is called, so the
// language in force at that time applies.
const TopicFile Topics[TopicCount] = {
    {QT_TRANSLATE_NOOP("HelpTopics", "Select Files"), "select-files"},
    {QT_TRANSLATE_NOOP("HelpTopics", "Cryvault"), "cryvault"},
    {QT_TRANSLATE_NOOP("HelpTopics", "History"), "history"},
    {QT_TRANSLATE_NOOP("HelpTopics", "Share"), "share"},
    {QT_TRANSLATE_NOOP("HelpTopics", "Options"), "options"},
    {QT_TRANSLATE_NOOP("HelpTopics", "Display Files"), "display-files"},
    {QT_TRANSLATE_NOOP("HelpTopics", "About"), "about"},
};

constexpr int TabCount = 5;

QString readHelpFile(const QString& name)
{
    // For a locale named de_DE this gives de, so help/de/NAME.html is tried before help/NAME.html.
    const QString language = QLocale().name().section(QLatin1Char('_'), 0, 0);
    QStringList candidates;
    if (!language.isEmpty() && language != QLatin1String("C"))
        candidates << QStringLiteral("help/%1/%2.html").arg(language, name);
    candidates << QStringLiteral("help/%1.html").arg(name);
    for (const QString& candidate : candidates) {
        QFile file(ResourcePaths::locate(candidate));
        // An empty file name means locate found nothing, so the next candidate is tried.
        if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
    }
    return QCoreApplication::translate("HelpTopics", "<p>This help text is not installed (%1).</p>")
        .arg(name.toHtmlEscaped());
}

} // namespace

QStringList titles()
{
    QStringList list;
    for (const TopicFile& topic : Topics)
        list << QCoreApplication::translate("HelpTopics", topic.title);
    return list;
}

int chooseTopic(int activeTab, bool fromViewer, bool aboutRequest)
{
    // Tabs 0 to 4 become topics 1 to 5, so for example tab 2 gives History; any other value falls
    // back to Select Files.
    int topic = (activeTab >= 0 && activeTab < TabCount) ? activeTab + 1 : SelectFiles;
    if (fromViewer)
        topic = DisplayFiles;
    if (aboutRequest)
        topic = About;
    return topic;
}

QString topicText(int topic)
{
    if (topic < 1 || topic > TopicCount)
        return {};
    return readHelpFile(QLatin1String(Topics[topic - 1].file));
}

QString tipsText(int page)
{
    if (page < 1 || page > TipsPageCount)
        return {};
    return readHelpFile(QStringLiteral("tips-%1").arg(page));
}

} // namespace HelpTopics

bool TipsPager::next()
{
    // Past page 6 the pager wraps to 1 but reports no change, so the text on screen stays as it
    // is.
    if (m_page == HelpTopics::TipsPageCount) {
        m_page = 1;
        return false;
    }
    ++m_page;
    return true;
}

bool TipsPager::back()
{
    if (m_page == 1)
        return false;
    --m_page;
    return true;
}
