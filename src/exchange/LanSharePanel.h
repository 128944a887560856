#pragma once

#include "lan/ReceivedResource.h"
#include "lan/ReceptionQueue.h"
#include "lan/SendLedger.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class FileTypeCatalogue;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QGridLayout;
class QVBoxLayout;

namespace lan {
class LanShare;
}

// What the Share tab's local-network panel needs from the main window.
struct LanShareHost {
    std::function<void(const QString&)> setStatus;
    std::function<void(const QString& path)> viewFile;
    // Hands a received information text to the reader of the panel its first
    // line names and brings that panel forward; false when no panel has that
    // name. message: the reader's complaint, if any.
    std::function<bool(const QStringList& lines, QString& message)> readInformation;
    // A received file was saved under another name than its sender gave
    // (that name was in use): fields pointing at intended follow it.
    std::function<void(const QString& intended, const QString& saved)> fileSavedAs;
    // SENDFILE_PATH: the save-files folder, with its final separator.
    std::function<QString()> saveFolder;
};

// The Share tab's upper half: "Find" and the peer list, the file to send
// with its preview and "Send", the last received item with its preview, and
// a progress bar per transfer. Sending never waits for the network: a
// transfer runs on the facility's thread and reports back here. Received
// resources are handled one after the other, in the order they arrived,
// each with its question answered before the next is taken.
class LanSharePanel : public QWidget {
    Q_OBJECT
public:
    LanSharePanel(lan::LanShare& share, const FileTypeCatalogue& fileTypes, LanShareHost host,
                  QWidget* parent = nullptr);
    ~LanSharePanel() override;

    // The Share tab's Help, on the row of the file buttons at the right.
    void setHelpButton(QWidget* button);

    void ShrFindBtnClick();
    void TSSelectBtnClick();
    void TSViewBtnClick();
    void SendBtnClick();
    // The Encrypt tab's Send: the information text, then each result file.
    // gcm: the AES GCM panel, whose success text differs.
    void sendInformation(const QStringList& info, const QStringList& files, bool gcm);

    // Puts a file into "File to Send" with its preview, as choosing it does.
    void chooseFile(const QString& path);
    // The picture to send; empty when none is loaded.
    QImage picture() const { return m_picture; }
    // Receptions not yet handled (queued or being saved).
    int pendingReceptions() const;

    // How long the question before saving waits for an answer (the sender
    // waits as long); below 0: the usual five minutes.
    static void setAnswerTimeoutForTesting(int ms);

signals:
    void sendEnabledChanged(bool enabled);
    // One received resource has been dealt with completely.
    void receptionHandled(const QString& description);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildLayout();
    void showPeers();
    void onSendEnabled(bool enabled);
    void onSearchEnded(int found);
    quint32 sendStream(const QString& description, std::unique_ptr<QIODevice> stream, const QString& label,
                       const QString& success, int group = 0);
    void onTransferStarted(quint32 transfer, const QString& label, const QString& peer);
    QProgressBar* addTransferRow(const QString& caption, std::function<void()> cancel);
    void removeTransferRow(QProgressBar* bar);
    void onTransferProgress(quint32 transfer, int percent);
    void onTransferFinished(quint32 transfer, bool ok, const QString& message, const QString& refusal);
    void notify(const QString& message);
    void status(const QString& message);

    void enqueue(const lan::ReceivedResource& resource);
    void handleNext();
    void handle(const lan::ReceivedResource& resource);
    void receivePicture(const lan::ReceivedResource& resource);
    void receiveText(const lan::ReceivedResource& resource, bool information);
    void receiveFile(const lan::ReceivedResource& resource, bool media);
    void saveReceived(const lan::ReceivedResource& resource, const QString& sentName, bool media);
    void showKindIcon(QLabel* image, const QString& fileName);
    // Shows picture in image at the label's size, keeping its proportions.
    static void showPicture(QLabel* image, const QImage& picture);
    void finishReception(const QString& description);

    lan::LanShare& m_share;
    const FileTypeCatalogue& m_fileTypes;
    LanShareHost m_host;

    QLabel* m_heading = nullptr;
    QPushButton* m_find = nullptr;
    QLabel* m_peersCaption = nullptr;
    QComboBox* m_peers = nullptr;
    QPushButton* m_send = nullptr;
    QLabel* m_fileCaption = nullptr;
    QLineEdit* m_file = nullptr; // Edit4
    QPushButton* m_select = nullptr;
    QPushButton* m_view = nullptr;
    QStackedWidget* m_sendPreview = nullptr;
    QLabel* m_sendImage = nullptr;        // Image3
    QPlainTextEdit* m_sendMemo = nullptr; // Memo2
    QLabel* m_receiveCaption = nullptr;
    QLineEdit* m_received = nullptr; // Edit5
    QStackedWidget* m_receivePreview = nullptr;
    QLabel* m_receiveImage = nullptr;        // Image4
    QPlainTextEdit* m_receiveMemo = nullptr; // Memo3
    QWidget* m_transfers = nullptr;
    QVBoxLayout* m_transferRows = nullptr;
    QGridLayout* m_sides = nullptr;

    QImage m_picture;
    QString m_pictureError; // why the chosen picture cannot be sent, when it cannot
    QImage m_receivedPicture;
    lan::SendLedger m_sends;
    QHash<quint32, QProgressBar*> m_transferBars;
    lan::ReceptionQueue m_receptions;
    bool m_searching = false; // a Find is under way
    QStringList m_searchProblems;
};
