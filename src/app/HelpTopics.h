#pragma once

#include <QString>
#include <QStringList>

// The help topics and the start-up tips: which topic fits what the user is
// doing, and the texts, kept as HTML files under "help/" among the
// application's resources so that they can be written and translated
// without touching the program ("help/de/about.html" before "help/about.html").
namespace HelpTopics {

constexpr int TopicCount = 7;
constexpr int TipsPageCount = 6;

enum Topic { SelectFiles = 1, Cryvault, History, Share, Options, DisplayFiles, About };

// The topic list's entries in order (topic 1 first).
QStringList titles();

// The topic for the main window's active tab (0 Select to 4 Options), turned
// to "Display Files" when a viewer asked and to "About" for an about
// request; the about request wins.
int chooseTopic(int activeTab, bool fromViewer, bool aboutRequest);

// Topic 1 to 7 and tips page 1 to 6 as HTML; a text that is not installed
// is replaced by a line that says so.
QString topicText(int topic);
QString tipsText(int page);

} // namespace HelpTopics

// The tips page shown, 1 to 6. "Next" on the last page starts over without
// changing the text shown, so the following "Next" shows page 2; "Back" on
// the first page does nothing.
class TipsPager {
public:
    int page() const { return m_page; }
    void restart() { m_page = 1; }
    // Whether the shown text is to change to page().
    bool next();
    bool back();

private:
    int m_page = 1;
};
