#pragma once

#include "workbench/Algorithm.h"

#include <QWidget>

class QCheckBox;
class QTabWidget;

// The Encrypt tab: one sub-tab per algorithm and the batch check box
// "Encrypt all Files in above List", which only the file ciphers offer.
class EncryptTab : public QWidget {
    Q_OBJECT
public:
    explicit EncryptTab(QWidget* parent = nullptr);

    Algorithm currentAlgorithm() const;
    void showAlgorithm(Algorithm algorithm);
    QWidget* page(Algorithm algorithm) const;

private:
    void TabControl2Change(int index);

    QTabWidget* m_tabs;
    QCheckBox* m_encryptAll;
};
