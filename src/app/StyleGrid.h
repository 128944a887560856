#pragma once

#include <QSize>

// How the built-in styles list lays out its names: up to three columns, as
// many as the width holds when every column is as wide as the longest name
// needs, and as many rows as that takes, all in view.
struct StyleGrid {
    static constexpr int MostColumns = 3;

    int columns = 1;
    QSize cell;     // one name's place
    int height = 0; // all rows

    static StyleGrid fit(int width, int widestName, int count, int rowHeight);
};
