#pragma once

#include <QString>

// What a history record's source file is, from its extension, by the file
// catalogue's lists: whether the record keeps the source's picture or text,
// and which kind icon its list entry shows. This is the one place the
// history asks the question, so the catalogue behind it can change alone.
struct HistorySourceKind {
    // The record keeps the source as a PNG picture (picture list).
    bool picture = false;
    // The record keeps the source's lines (text list, which holds documents
    // such as DOC and PDF as well).
    bool text = false;
    // The kinds that pick the entry's icon.
    bool document = false;
    bool database = false;
    bool music = false;
    bool video = false;
    bool sound = false;
};

HistorySourceKind historySourceKind(const QString& path);

// The icon of a list entry: "Picture" when the source's own picture was
// loaded, else "Question", replaced in this order by each kind found: "Text",
// "Document", "Database", "Music", "Video", "Sound" (the last one wins).
QString historyIconName(const HistorySourceKind& kind, bool pictureLoaded);
