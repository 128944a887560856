#pragma once

// The page of Display Files as a half-open range [L1, L2) over the folder's
// TOTPICTS entries, fifty entries a page.
class DisplayPaging {
public:
    static constexpr int PageSize = 50;

    // The first page of a folder of total entries; fewer than 75 entries
    // (total / 50 rounds to at most 1) all go on one page.
    void open(int total);
    void prior();
    void forward();

    int TOTPICTS = 0;
    int L1 = 0;
    int L2 = 0;

private:
    int m_firstEnd = 0;
};
