#pragma once

#include "InfoTexts.h"

#include "workbench/Algorithm.h"
#include "workbench/WorkbenchContext.h"
#include "zip/ZipPackage.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class EncryptTab;
class QProgressDialog;
class QThread;
class QWidget;
class Scrambler;

// The Zip and UnZip actions of the Encrypt tab. Packing and unpacking run
// off the window's thread with a progress dialog and Cancel; the panels are
// read before and filled after, on the window's thread. The AES panel's key
// and selections are never used for the package key, and are as they were
// after either action (unless the package itself carries AES settings).
class PackageActions : public QObject {
    Q_OBJECT
public:
    PackageActions(WorkbenchContext& context, EncryptTab& tab, QWidget* dialogParent);
    // A package still being made or opened is cancelled and waited for, so
    // no work outlives the window.
    ~PackageActions() override;

    void setScrambler(const Scrambler* scrambler) { m_scrambler = scrambler; }
    bool busy() const { return m_busy; }

    void TEZipBtnClick();
    void TEUnZipBtnClick();

    // Test hooks: the package file the next UnZip opens (empty: the dialog
    // is cancelled), where the modal warning goes, and who answers the
    // question whether an unprotected package is opened all the same.
    static void setNextPackageFileForTesting(std::optional<QString> path);
    static void setWarningSinkForTesting(std::function<void(const QString&)> sink);
    static void setOpenAnywayHookForTesting(std::function<bool(const QString& question)> hook);

signals:
    void busyChanged(bool busy);
    void finished();

private:
    // The one place where work leaves the window's thread; it delivers the
    // result back on it.
    template <typename Result>
    void runInBackground(const QString& label, std::function<Result(const ZipPackage::Progress&)> work,
                         std::function<void(const Result&)> done);
    void setBusy(bool busy);
    void unpack(const QString& file, const QString& folder, const PackageKey::Protection& protection,
                const SymmetricInfo& aesBefore);
    void unzipped(const ZipPackage::OpenResult& result, const QString& file, const QString& folder,
                  const SymmetricInfo& aesBefore);
    void warn(const QString& text);
    bool openAnyway(const QString& question);
    QString choosePackageFile();

    WorkbenchContext& m_context;
    EncryptTab& m_tab;
    QWidget* m_dialogParent;
    const Scrambler* m_scrambler = nullptr;
    bool m_busy = false;
    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};
