#pragma once

#include "workbench/WorkbenchContext.h"

#include <QWidget>

class EncryptTab;
class PackageActions;
class QPushButton;
class Scrambler;

// The Encrypt tab's package buttons, "Zip" and "UnZip", and "Send", which
// hands the panel's information and files to the selected peer.
class PackageToolbar : public QWidget {
    Q_OBJECT
public:
    PackageToolbar(WorkbenchContext& context, EncryptTab& tab, QWidget* parent = nullptr);

    PackageActions& actions() const { return *m_actions; }
    void setScrambler(const Scrambler* scrambler);
    // "Send" is usable only while a peer is there to send to.
    void setSendEnabled(bool enabled);

signals:
    void sendClicked();

private:
    PackageActions* m_actions;
    QPushButton* m_zip;
    QPushButton* m_unzip;
    QPushButton* m_send;
};
