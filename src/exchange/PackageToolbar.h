#pragma once

#include "workbench/WorkbenchContext.h"

#include <QWidget>

class EncryptTab;
class PackageActions;
class QPushButton;
class Scrambler;

// The Encrypt tab's package buttons, "Zip" and "UnZip".
class PackageToolbar : public QWidget {
    Q_OBJECT
public:
    PackageToolbar(WorkbenchContext& context, EncryptTab& tab, QWidget* parent = nullptr);

    PackageActions& actions() const { return *m_actions; }
    void setScrambler(const Scrambler* scrambler);

private:
    PackageActions* m_actions;
    QPushButton* m_zip;
    QPushButton* m_unzip;
};
