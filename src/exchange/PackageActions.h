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

    void setScrambler(const Scrambler* scrambler) { m_scrambler = scrambler; }
    bool busy() const { return m_busy; }

    void TEZipBtnClick();
    void TEUnZipBtnClick();

signals:
    void busyChanged(bool busy);
    void finished();

private:
    // The one place where work leaves the window's thread: an action owned
    // by these actions, so a package still being made or opened is cancelled
    // and waited for when the window goes. The result comes back on the
    // window's thread.
    template<typename Result>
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
};
